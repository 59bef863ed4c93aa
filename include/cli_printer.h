/*
 * cli_printer.h - libcliprn's printer object: the library's views of a
 * show response, read through functions the host hands in, with settings
 * and an output of the printer's own.
 *
 * A host fills a struct cli_host with its functions, makes a printer and
 * calls cli_printer_show with the view it wants and its response:
 *
 *   static const struct cli_host host = { my_next, my_path, my_value, NULL };
 *   cli_printer *p = cli_printer_new();
 *   cli_printer_set_width(p, 132);
 *   int err = cli_printer_show(p, CLI_VIEW_LISTING, &host, session, rsp);
 *   cli_printer_free(p);
 *
 * The views print exactly what the drivers of cli_print.h print with the
 * same settings (but for the check lines, see cli_printer_set_messages):
 * CLI_VIEW_LISTING as cli_generic_show_plain (a response
 * that opens with a "brief" or "summary" keyword is handed to the
 * tables), CLI_VIEW_TABLE as cli_generic_show_table, CLI_VIEW_JSON as
 * cli_generic_show_json.  Three views are the printer's only.
 * CLI_VIEW_CSV prints the
 * tables CLI_VIEW_TABLE prints, each whole (no row or column limit, no
 * segments, no padding), as RFC 4180 CSV: a record of the headings, one
 * record a row, each ended by "\n", an empty line between two tables; a
 * field holding a comma, a quote, CR or LF quoted, its quotes doubled; a
 * missing value (the table's "-") an empty field; with CLI_TEXT_SAFE the
 * table's escapes, and a field that starts with = + - @, a tab or CR
 * quoted after a ' so that a spreadsheet takes it as text.  Its limit
 * messages go to the message stream, else stderr, never into the CSV
 * (docs/csv-view.md).  Two are on the JSON
 * view's document (docs/formats.md): CLI_VIEW_XML prints its tree as one
 * XML document (its texts' control characters, with CLI_TEXT_SAFE, as
 * character references), CLI_VIEW_JSON_LINES one compact JSON object a
 * line for each entry of each outermost list, as the entry ends, and the
 * attributes outside every list as a last line.  A host needs no exported function, no
 * -rdynamic, and includes this header alone: it defines or includes every
 * name the printer's host uses (the ids, the modes and flags, the width's
 * limits, from cli_common.h).
 *
 * Reading a response.  For every attribute the printer calls, in this
 * order and each exactly once:
 *
 *   id    = host->next(ctx, rsp, &handle);
 *   path  = host->path(ctx, id, &is_key);
 *   value = host->value(ctx, id, handle);
 *   type  = host->type(ctx, id, handle);   JSON, XML, JSON Lines, listing, when given
 *
 * `type` returns the value's JSON type (CLI_VALUE_STRING to
 * CLI_VALUE_EMPTY_OBJECT, cli_common.h), with CLI_VALUE_ARRAY or-ed in for
 * one member of a list of values at its path: the JSON view writes such
 * members as one array, even of one member, each typed by the rest of the
 * type; CLI_VALUE_EMPTY_LIST is [] and CLI_VALUE_EMPTY_OBJECT is {},
 * whatever the text (give it as NULL: the listing and the tables print
 * "-"); an unknown type is a string.  docs/json-view.md has the rules.
 *
 * `ctx` and `rsp` are the host's, passed through unchanged.  `handle` is
 * the host's to set with each id (it starts at 0) and is handed back to
 * `value` and `type`.  A null path reads as "", a null value as "-" (and
 * null in JSON).  The strings stay the host's: they are used only until
 * the next call of `next`, and never freed.  `next` returns an attribute
 * id, a marker (CLI_ATTR_NEWLINE, CLI_ATTR_TOGGLE_CONTEXT,
 * CLI_ATTR_TOGGLE_LAYOUT), CLI_ATTR_END at the end of the response, or
 * CLI_ATTR_CANCEL to stop the call at once: nothing more is written (the
 * JSON view no more of its document: none of a document held whole, and
 * one already written in part, past its budget, stays unfinished; the
 * listing and tables nothing of what they still held) and
 * cli_printer_show returns ECANCELED.  A shell whose client has gone, whose user pressed ^C or
 * quit a pager cancels so, even while its filter prints nothing.
 *
 * Lists of scalars in the listing.  A type with CLI_VALUE_ARRAY or-ed in
 * marks an item's value as one member of a list of scalars at its path;
 * successive members with the same path form one list.  The listing
 * prints a list as one item, its values joined with "," (no space), so
 * that it stays apart from the ", " between items:
 *
 *   flags is BROADCAST,MULTICAST,UP,LOWER_UP, mtu is 1400
 *
 * The item is laid out whole: the joining rule measures all of it, and
 * the 999-byte cut (without CLI_LISTING_WHOLE) applies to it as to any
 * line.  A list ends at anything but a member of its path: another path,
 * a value without the flag, a key (never a member), a marker, the end.
 * A host without a `type` function has no lists, and the listing asks for
 * no type.  The tables join a path's values in one cell, as always.
 *
 * Threads: a printer is used by one thread at a time; any number of
 * printers may live in one thread or in many, each with its own settings,
 * output and mode flags.  A printer's function called by another thread
 * while one of its functions runs (a call, a setter) is caught: it writes
 * "libcliprn: FUNCTION: printer used by another thread while one of its
 * calls runs" to stderr and aborts the process, rather than racing.  A
 * printer neither reads nor changes the
 * per-thread settings of cli_print.h, cli_print_last_error or the
 * process-wide g_auto_layout and g_path_context.  A host function may
 * call another printer (or the same one, which then shows with the
 * settings it has) from inside a call.  A function of cli_print.h it
 * calls there runs with the thread's settings and record, not the
 * printer's, as one called from inside a driver of cli_print.h does when
 * this printer was shown from one.
 *
 * Installed as PREFIX/include/cliprn/cli_printer.h; the pkg-config file
 * (cliprn) and the CMake package (cliprn::cliprn) put that folder on a
 * host's include path.  C99 and C++.
 */
#ifndef CLI_PRINTER_H
#define CLI_PRINTER_H

#include "cli_common.h"

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* struct cli_host (the host's reader of its responses), the value types
 * (CLI_VALUE_*) and the views (CLI_VIEW_*) are in cli_common.h, included
 * above. */

typedef struct cli_printer cli_printer;

/* A printer with the defaults: width 78, text as bytes, table flags 0,
 * every column and no sort,
 * output to `stdout` (whatever stream it names at each call), auto layout
 * on and path context off.  NULL when memory runs out.  Free it with
 * cli_printer_free. */
CLI_PRINT_API cli_printer *cli_printer_new(void);

/* Frees the printer; NULL is ignored.  From inside one of its own calls
 * (a host function, a writer), the printer is freed when the outermost of
 * its running calls ends, which finishes printing as it began; meanwhile
 * its setters return -1 and cli_printer_show EINVAL.  Freeing it twice,
 * or from another thread while one of its calls runs, writes
 * "libcliprn: cli_printer_free: ..." to stderr and aborts the process. */
CLI_PRINT_API void cli_printer_free(cli_printer *p);

/* ---- Settings ---------------------------------------------------------------
 * Each printer's own, kept until changed.  Each setter returns 0, or -1
 * for a NULL printer (or one freed inside a call still running) or a
 * value it refuses, which leaves the setting as it was.  The rules are
 * those of cli_print.h's per-thread setters.  A setter called from inside
 * the printer's own call takes effect at its next call: the running call
 * keeps the settings it started with.  A text replaced meanwhile is freed
 * at once unless a running call reads it, so setting a text any number
 * of times during a call holds no more memory than setting it once. */

/* The screen width: 20 to 1000 (CLI_WIDTH_MIN, CLI_WIDTH_MAX); 0
 * restores 78 (CLI_WIDTH_DEFAULT).  As cli_print_set_width. */
CLI_PRINT_API int cli_printer_set_width(cli_printer *p, int columns);

/* The text mode, CLI_TEXT_UTF8 and CLI_TEXT_SAFE combined with `|`, or
 * CLI_TEXT_BYTES.  As cli_print_set_text. */
CLI_PRINT_API int cli_printer_set_text(cli_printer *p, int mode);

/* The table flags, CLI_TABLE_WHOLE, CLI_TABLE_TRIM and CLI_TABLE_WRAP
 * combined with `|`, or 0.  As cli_print_set_table: CLI_TABLE_WRAP makes
 * every line of a table fit the width, a long cell (or one holding a
 * newline) continuing on the next lines of its row within its column;
 * with CLI_TABLE_TRIM too, no line ends in a space, continuation lines
 * included. */
CLI_PRINT_API int cli_printer_set_table(cli_printer *p, int flags);

/* The columns the tables print: a comma-separated list of column names
 * (headings, compared without regard to ASCII case), printed in that
 * order after the key column, which always comes first; a name that
 * matches no column prints nothing.  They are chosen from all of a
 * table's columns, before the 50-column limit drops any: a chosen column
 * always prints.  A name that matches no column of any table of a call
 * that printed a table gives one note, "No table has a column named:
 * NAME!", on the message stream, else on stderr (never in the output).
 * NULL or "" restores every column.  The text is copied.  As
 * cli_print_set_columns (whose note goes to its message stream only);
 * -1 also when out of memory. */
CLI_PRINT_API int cli_printer_set_columns(cli_printer *p, const char *names);

/* Sorts each table's rows (a whole table's with CLI_TABLE_WHOLE) by the
 * cells of the column named `name`, descending when `descending` is
 * nonzero: numbers (with a unit such as "10G" or "1.5M") as numbers and
 * before other texts, which compare by bytes; ties in response order; the
 * placeholder "-" last.  The sort column is chosen from all of a table's
 * columns, before the 50-column limit drops any.  A name that matches no
 * column of any table of a call gives one note, "No table has a column
 * to sort by named: NAME!", as with cli_printer_set_columns.  NULL or ""
 * sorts nothing.  The text is copied.  As cli_print_set_sort; -1 also
 * when out of memory. */
CLI_PRINT_API int cli_printer_set_sort(cli_printer *p, const char *name, int descending);

/* The first `n` printed columns (1, the default, to CLI_KEY_COLUMNS_MAX)
 * start every segment of a table split to fit the width.  As
 * cli_print_set_key_columns. */
CLI_PRINT_API int cli_printer_set_key_columns(cli_printer *p, int n);

/* Prints only the list entries for which the expression `expr` holds, in
 * every view, as cli_print_set_filter describes ("type == disk and size >
 * 100G", "operstate == UP", "name =~ '^eth' or not mtu <= 1500";
 * docs/filter.md).  NULL or "" removes it.  The expression is compiled
 * once, here; a call that runs while the host sets another keeps the one
 * it started with.  Returns 0, or -1 for no printer, an expression that
 * does not parse or compile, or out of memory, which leaves the filter
 * as it was; cli_printer_filter_error then says why. */
CLI_PRINT_API int cli_printer_set_filter(cli_printer *p, const char *expr);

/* The error of the printer's last cli_printer_set_filter ("at character
 * N: expected ..."), or "" after a success; "" for NULL.  Valid until the
 * printer's next cli_printer_set_filter or its free. */
CLI_PRINT_API const char *cli_printer_filter_error(cli_printer *p);

/* The listing flags, CLI_LISTING_WHOLE (lines written whole, never cut at
 * 999 bytes), or 0.  As cli_print_set_listing. */
CLI_PRINT_API int cli_printer_set_listing(cli_printer *p, int flags);

/* The printer writes to `stream` from now on (and no longer to a writer);
 * it never flushes or closes it.  NULL: whatever `stdout` names at each
 * call.  The listing's and the JSON view's text goes out a line at a time
 * when the stream is line-buffered or unbuffered, up to 4 KiB at a time
 * when it is fully buffered; a table segment 4 KiB at a time, and whole
 * when it is done.  Set another stream before closing this one. */
CLI_PRINT_API int cli_printer_set_output(cli_printer *p, FILE *stream);

/* The printer hands its bytes to `write(ctx, text, len)` from now on,
 * instead of a stream: the bytes the stream would have received, in
 * order, in pieces of whatever size suits the library: each piece is a
 * run of whole lines, the listing's and the JSON view's each line as it
 * ends, a table's up to 4 KiB at a time (only a line longer than 4 KiB,
 * and a listing's or a table's last line when the response ends without
 * one, come otherwise).  `text` is not zero-terminated and is valid only
 * during the call; `len` is never 0.
 * A nonzero return is an errno: the call writes nothing more, stops
 * reading the response and returns it.  A NULL `write` restores the
 * stream the printer had (`stdout` if none). */
CLI_PRINT_API int cli_printer_set_writer(cli_printer *p,
                                         int (*write)(void *ctx, const char *text, size_t len),
                                         void *ctx);

/* The printer's limit messages and check lines go to `stream` from now
 * on, each line written whole, instead of into its output (stream or
 * writer).  NULL (the default) keeps the limit messages in the output, in
 * their place, and sends the check lines (a line that records a host's
 * broken promise, such as a path with no token) and the notes on names
 * that match no column to whatever `stderr` names at the time: never into
 * the output, unlike cli_print.h's drivers.
 * As cli_print_set_messages; a write error on `stream` (or stderr) is
 * returned by cli_printer_show if nothing failed before it, and the
 * output goes on. */
CLI_PRINT_API int cli_printer_set_messages(cli_printer *p, FILE *stream);

/* ---- Showing a response ------------------------------------------------- */

/* Prints the response `rsp`, read through `host` with `ctx`, in `view`,
 * with the printer's settings, to its output.  The markers toggle the
 * printer's own mode flags (CLI_ATTR_TOGGLE_LAYOUT its auto layout,
 * CLI_ATTR_TOGGLE_CONTEXT its path context), which last for its later
 * calls.  The JSON, XML and JSON Lines views skip the markers; to the tables, as to
 * cli_generic_show_table, a marker id is an attribute id (only
 * CLI_ATTR_END and CLI_ATTR_CANCEL are not).
 * Returns 0 when everything meant to be written was written; ECANCELED
 * when the host cancelled; otherwise the errno of the call's first
 * failure: the writer's or the stream's error (the call stops at once),
 * or ENOMEM (a copy was lost and shown as "-"; the JSON and XML views
 * then print nothing more of their document, see cli_generic_show_json,
 * and the JSON Lines view no line more), or EOVERFLOW (the JSON and XML
 * views: a change to a part of a long document already written).  EINVAL, with nothing read or written, for a NULL printer or
 * host, a host without `next`, `path` or `value`, an unknown view, or a
 * printer freed from inside one of its calls that still runs.
 * Limit messages are part of the output, as with the drivers of
 * cli_print.h, and check lines go to stderr, unless
 * cli_printer_set_messages sent both elsewhere.  Never flushes. */
CLI_PRINT_API int cli_printer_show(cli_printer *p, int view, const struct cli_host *host,
                                   void *ctx, void *rsp);

#ifdef __cplusplus
}
#endif

#endif /* CLI_PRINTER_H */
