/*
 * cliprn_python.h - libcliprn-python, the Python package's companion: the
 * C side of the package's host and writer, and cliprn's JSON document
 * reader as a response a printer reads.  The package calls it through
 * ctypes (cliprn/_library.py declares the same names); no host is meant
 * to link it.
 *
 * Why C between the library and Python.  A ctypes callback that fails
 * before its first line runs (Python raises a pending ^C, another
 * signal's exception or a RecursionError on entering it) returns an
 * uninitialised value to its C caller.  So the library never calls
 * Python for a value: the host functions here answer from the call's
 * state, which a Python function fills (`read_item`, called from `next`)
 * and which is set to a defined "no answer" before each Python call.  A
 * Python function that leaves it so has failed: the call is cancelled
 * (CLI_ATTR_CANCEL, or ECANCELED from the writer) and no Python function
 * of it is called again.
 */
#ifndef CLIPRN_PYTHON_H
#define CLIPRN_PYTHON_H

#include "cli_printer.h"

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CLIPRN_PYTHON_API __attribute__((visibility("default")))

/* The layout of struct cliprn_python_call and the functions below; the
 * package refuses a companion of another. */
#define CLIPRN_PYTHON_ABI 1

/* What `id` holds while read_item has not answered, and `status` while a
 * writer has not: neither is an id or an errno. */
#define CLIPRN_PYTHON_NO_ANSWER (-0x7fffffff - 1)

/* One cli_printer_show call of the package: its `ctx`, and its writer's. */
struct cliprn_python_call {
    /* Set by the package before the call. */
    void (*read_item)(struct cliprn_python_call *call);
    void (*write_text)(struct cliprn_python_call *call, const char *text, size_t len);
    void (*write_message)(struct cliprn_python_call *call, const char *text, size_t len);
    /* The current item, set by read_item: `id` last, as the answer. */
    int id;
    int is_key;
    int type;
    const char *path;
    const char *value;
    /* A writer's answer: 0, or an errno. */
    int status;
    /* Nonzero once a Python function failed to answer. */
    int failed;
};

/* The host whose ctx (and rsp) is a struct cliprn_python_call. */
CLIPRN_PYTHON_API const struct cli_host *cliprn_python_host(void);

/* The writer whose ctx is a struct cliprn_python_call: hands each piece to
 * write_text. */
CLIPRN_PYTHON_API int cliprn_python_write(void *ctx, const char *text, size_t len);

/* A stream whose writes go to the call's write_message, unbuffered (the
 * printer writes each message line whole); NULL when out of memory.
 * Closed with cliprn_python_close_messages. */
CLIPRN_PYTHON_API FILE *cliprn_python_open_messages(struct cliprn_python_call *call);
CLIPRN_PYTHON_API int cliprn_python_close_messages(FILE *stream);

CLIPRN_PYTHON_API int cliprn_python_abi(void);

/* ---- JSON documents, read as `cliprn --from-json` reads them ------------ */

typedef struct cliprn_python_document cliprn_python_document;

/* Reads the `size` bytes of `text` as a JSON document, laid out as
 * `cliprn --from-json` lays it out for `view` (CLI_VIEW_LISTING,
 * CLI_VIEW_TABLE or CLI_VIEW_JSON): `list_name` (NULL: "entry") is the
 * list a root array is read as, `key_names` the `key_count` --key names
 * and, for the tables, `column_names` the `column_count` names of -o and
 * -x (-x's last), which the reading looks for among the columns.  NULL
 * when the document is refused, with *error the message
 * "NAME:LINE:COL: what" (NULL when memory ran out).  Free a document with
 * cliprn_python_free_document and a message with
 * cliprn_python_free_message. */
CLIPRN_PYTHON_API cliprn_python_document *
cliprn_python_read_json(const char *text, size_t size, const char *name, const char *list_name,
                        const char *const *key_names, size_t key_count,
                        const char *const *column_names, size_t column_count, int view,
                        char **error);
CLIPRN_PYTHON_API void cliprn_python_free_document(cliprn_python_document *document);
CLIPRN_PYTHON_API void cliprn_python_free_message(char *message);

/* The notes of the reading (a --key name that keys no entry). */
CLIPRN_PYTHON_API size_t cliprn_python_document_notes(const cliprn_python_document *document);
CLIPRN_PYTHON_API const char *cliprn_python_document_note(const cliprn_python_document *document,
                                                            size_t index);

/* Whether a table has a column named like column name `index` (without
 * regard to ASCII case), and else the names of up to three columns that
 * end in "-" and it (`*count` of them), for cliprn's note. */
CLIPRN_PYTHON_API int cliprn_python_document_column_found(const cliprn_python_document *document,
                                                          size_t index, size_t *count);
CLIPRN_PYTHON_API const char *
cliprn_python_document_column_ending(const cliprn_python_document *document, size_t index,
                                     size_t n);

/* Whether the document has attributes but no key (cliprn prints such a
 * document as a listing where tables are asked for). */
CLIPRN_PYTHON_API int cliprn_python_document_lacks_key(const cliprn_python_document *document);

/* The runs of tables with their own key columns (cliprn's one printer call
 * a run); 0 runs: one call, the printer's own key columns. */
CLIPRN_PYTHON_API size_t cliprn_python_document_runs(const cliprn_python_document *document);
CLIPRN_PYTHON_API void cliprn_python_document_run(const cliprn_python_document *document,
                                                  size_t index, size_t *first, size_t *end,
                                                  int *key_columns);
CLIPRN_PYTHON_API size_t cliprn_python_document_size(const cliprn_python_document *document);

/* What a call serves of a document: its items from `next` to `end`.  Every
 * 1024 items `poll` is called with it (when set), which sets `cancel` to
 * stop the call; a poll that does not answer cancels too. */
struct cliprn_python_serving {
    cliprn_python_document *document;
    size_t next;
    size_t end;
    void (*poll)(struct cliprn_python_serving *serving);
    int cancel;  /* CLIPRN_PYTHON_NO_ANSWER before each poll */
    int toggles; /* the path-context toggles served, so that a call cut
                  * short can be known to have left the printer's flag so */
};

/* The host whose ctx (and rsp) is a struct cliprn_python_serving. */
CLIPRN_PYTHON_API const struct cli_host *cliprn_python_document_host(void);

#ifdef __cplusplus
}
#endif

#endif /* CLIPRN_PYTHON_H */
