/*
 * cli_print.h - libcliprn, the printer of a command-line shell's show
 * responses.
 *
 * The host calls one of the drivers with the handle of a response:
 *
 *   cli_generic_show_plain(rsp)   an indented listing: keys become heading
 *                                 lines, other attributes become items such
 *                                 as "speed is 100", joined with ", " while
 *                                 a line stays within 72 characters (the
 *                                 screen width less 6).  A
 *                                 response that opens with a "brief" or
 *                                 "summary" keyword is handed to the table
 *                                 driver.
 *   cli_generic_show_table(rsp)   tables: one row per key, one column per
 *                                 attribute path, split into segments that
 *                                 fit a 78-column terminal (the screen
 *                                 width).
 *   cli_generic_show_json(rsp)    the same response as one JSON document.
 *
 * The drivers pull the response through the host's functions (cli_host.h)
 * and write to the output stream (by default the process's buffered
 * `stdout`, whatever stream `stdout` names at the time), which they never
 * flush.  Problems are reported as text in that output; nothing is
 * returned, but cli_print_last_error tells whether the last driver call
 * wrote everything it meant to.
 *
 * Threads: calls may run at the same time in different threads.  The
 * output settings and cli_print_last_error belong to the calling thread:
 * each thread starts with the defaults and sets its own.  The two mode
 * flags are process-wide: a listing call reads them once when it starts
 * and writes back a flag its markers inverted when it ends (atomic
 * accesses), so concurrent calls never see them change halfway, and the
 * last call to end decides what they hold.  A host reading or writing
 * them while calls run in other threads must use atomic accesses as well
 * (__atomic_load_n, __atomic_store_n).  What threads must not share: an
 * output stream (two threads writing one FILE mix their text), a
 * response, or a record (token_stack, attr_entry, prn_state, disp_table).
 *
 * Records are plain structs made ready by zeroing them.  Every text a
 * record holds is the record's own malloc'd copy, released with free() by
 * the record's release function.  The record functions read every count,
 * position, level and width within the record's capacities, whatever it
 * holds: a field out of its range counts as a limit reached (no message
 * beyond those below) and nothing outside the record is read or written;
 * a prn_state's open levels end at the first whose key position does not
 * rise within the key slots (the keys past them are released), and a
 * width above the screen width prints as print_table says.
 *
 * Installed as PREFIX/include/cliprn/cli_print.h beside cli_host.h; the
 * pkg-config file (cliprn) and the CMake package (cliprn::cliprn) put that
 * folder on a host's include path, so a host writes #include "cli_print.h".
 *
 * Measures (the listing's line measure, a column's width, the padding of
 * cells) count bytes by default; with CLI_TEXT_UTF8 they count terminal
 * columns (see cli_print_set_text).  The numbers 72 and 78 below are those
 * of the default screen width (see cli_print_set_width).
 */
#ifndef CLI_PRINT_H
#define CLI_PRINT_H

#include "cli_common.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, "1.MINOR.PATCH"; the text is static. */
CLI_PRINT_API const char *cli_print_version(void);

/* ---- Output settings ------------------------------------------------------
 * Per thread, never reset by the library: a setting stays in force for
 * every later call of the thread that made it, and no other thread sees
 * it.  Each thread starts with the defaults, which print as the library
 * always has. */

/* Every driver, print_token_stack and every message of the library write
 * to `stream` from now on; the library never flushes or closes it.  NULL
 * (the default) means the stream that `stdout` names at the time of each
 * call.  The listing and the JSON view hand their text over a line at a
 * time when `stream` is line-buffered or unbuffered, up to 4 KiB at a time
 * when it is fully buffered; a table segment goes over 4 KiB at a time,
 * and whole when it is done.
 * Before closing the stream it set, a host sets another one (or NULL): the
 * library cannot tell that a stream was closed, and writing to a closed
 * stream is undefined. */
CLI_PRINT_API void cli_print_set_output(FILE *stream);

/* 0 when the calling thread's last driver call (cli_generic_show_plain,
 * _table or _json, and the calls the host made from its three functions
 * while it ran, also from the host functions of a printer it showed
 * there) wrote everything it meant to; otherwise the errno of the
 * first failure: a write error (EPIPE, ENOSPC, EIO...: the call stops
 * reading the response and returns at once, writing nothing more), or
 * ENOMEM (a copy or the whole call was lost to memory: the listing and the
 * tables show "-" for a missing copy and go on).  The record functions
 * (path_to_tokens to print_table) do not start afresh: they add their
 * failures to those of the thread's last driver call, and a write error
 * stops only their own writing.  The library writes through stdio and
 * never flushes: an error on text still held in the stream's buffer
 * surfaces at the host's own fflush or fclose, not here. */
CLI_PRINT_API int cli_print_last_error(void);

/* The screen width, 78 by default: the listing folds long items at
 * `columns` and joins items while a line's measure stays within
 * `columns` - 6 (72 at 78); tables split into segments that fit `columns`.
 * The 999-byte line cut and every capacity stay as they are.  0 restores
 * 78.  Returns 0, or -1 for a width outside 20 to 1000 (other than 0),
 * which leaves the width as it was. */
CLI_PRINT_API int cli_print_set_width(int columns);

/* How texts are measured and written.
 * CLI_TEXT_UTF8: every measure counts terminal columns: a UTF-8 character
 *   counts its display width (East Asian wide and fullwidth 2, combining
 *   marks and other zero-width characters 0, other printable characters
 *   1, as utf8proc gives them; independent of the process's locale); each
 *   ASCII byte counts 1; each byte that is not part of a valid UTF-8
 *   sequence counts 1.  The 999-byte cut of a listing line moves back to a
 *   character boundary.
 * CLI_TEXT_SAFE: what would act on a terminal or change what a reader
 *   sees is written as \xHH (lower-case hex) for each of its bytes and
 *   measured as the four characters written a byte.  The text is read as
 *   UTF-8 for this in either measure mode, and these are written so:
 *     - the bytes below 0x20 and 0x7F (the C0 controls and DEL);
 *     - the C1 controls U+0080 to U+009F, as UTF-8 (both bytes) and as
 *       single bytes 0x80 to 0x9F that are not part of valid UTF-8;
 *     - the bidirectional controls U+202A to U+202E (embeddings and
 *       overrides), U+2066 to U+2069 (isolates), U+200E, U+200F and
 *       U+061C (marks);
 *     - the zero-width characters U+200B to U+200D, U+2060 and U+FEFF;
 *     - with CLI_TEXT_UTF8, every other byte that is not valid UTF-8
 *       (without it such a byte stands for itself, as in Latin-1).
 *   The library's own line breaks and separators are written as they are.
 * Returns 0, or -1 for an unknown bit, which leaves the mode as it was. */
CLI_PRINT_API int cli_print_set_text(int flags);

/* How the table driver (cli_generic_show_table, and the listing's
 * hand-over of a "brief" or "summary" response) holds and prints tables;
 * print_table follows CLI_TABLE_TRIM too.
 * CLI_TABLE_WHOLE: a table keeps every row and any number of columns: it
 *   ends only at a key with another path than its column 0 or at the end
 *   of the response, no value is dropped, no "Too many columns" message
 *   is printed, and one set of column widths serves the whole table.  Its
 *   segments are formed as without the flag, over all of its columns.
 *   The driver's memory grows linearly with the largest table.  The
 *   record functions (add_new_table_col to print_table) keep the record's
 *   capacities.
 * CLI_TABLE_TRIM: the heading, rule and row lines end with their last
 *   cell whose text is not empty: the spaces after it are not written (a
 *   value's own trailing spaces are), and a line whose cells are all empty
 *   is empty.  Segments are split as without the flag.
 * CLI_TABLE_WRAP: every line of every segment fits the screen width, and
 *   no byte of a cell is lost.  The key column is at most (width - 6) / 2
 *   wide (width - 3 when it is printed alone), every other column at most
 *   what leaves the key column and itself inside the width, each with its
 *   gap of three spaces; a column is as wide as the longest line of its
 *   heading and cells, up to that limit.  A column joins a segment only
 *   when its gap fits too (without the flag only its text must fit).  A
 *   longer text, or one holding a newline, continues on the next lines of
 *   its row, within its column, the row's other cells empty there (a
 *   heading likewise): a line of a cell ends at a newline (which is not
 *   written), else after the last space that fits (a space just past the
 *   column's end stays at the end of the line, in the gap), else inside a
 *   word at a character boundary (a character wider than the column goes
 *   alone on its line).  With CLI_TEXT_SAFE a newline is written as \x0a,
 *   as every control byte, and ends no line.  With CLI_TABLE_TRIM too, no
 *   line ends in a space: each line of a cell drops the spaces it ends
 *   with (the one it broke after, or the cell's own).  A table then prints
 *   at most its cells' text and about one screen width per line it takes.
 *   print_table and split_table follow it as well.
 * The flags are the calling thread's setting and stay in force for its
 * later calls.  Returns 0, or -1 for an unknown bit, which leaves the
 * flags as they were. */
CLI_PRINT_API int cli_print_set_table(int flags);

/* ---- The table view's columns and rows ----------------------------------
 * Two more settings of the calling thread for the table driver
 * (cli_generic_show_table, and the listing's hand-over of a "brief" or
 * "summary" response); the record functions (add_new_table_col to
 * print_table) follow neither.  A column's name is its heading (the
 * path's last token, first letter raised), compared without regard to
 * ASCII case.  The texts are copied; each setting stays in force for the
 * thread's later calls.  Both are off by default. */

/* Chooses the columns the tables print.  `names` is a comma-separated
 * list of column names ("speed,state"): each table prints its key column
 * first, whatever the list holds, then for each name in the list's order
 * the columns of that name (in the table's order, when several columns
 * share a heading).  A column is printed once, at its first name; a name
 * that matches no column of a table, or names its key column, prints
 * nothing; blanks (spaces and tabs) around a name are ignored, and so
 * are empty names.  Segments are formed over the printed columns only.
 * The columns are chosen from all of a table's columns: the columns not
 * printed are still read, and count towards a table's 50 columns, but a
 * chosen column past the 50th is kept and printed all the same (the
 * other paths past the limit are then dropped without a limit message,
 * as they would not print).  A name that matches no column of any table
 * of a driver call that printed a table gives one note, "No table has a
 * column named: NAME!", on the message stream when one is set
 * (cli_print_set_messages), else none: the output stays as it was.
 * NULL or "" restores every column in its order (the default).
 * Returns 0, or -1 when out of memory, which leaves the choice as it
 * was. */
CLI_PRINT_API int cli_print_set_columns(const char *names);

/* Sorts the rows of each table by the cells of the column named `name`
 * (the first column of that name, the key column included): ascending,
 * or descending when `descending` is nonzero.  Two cells that both read
 * as numbers compare as numbers: an optional sign, digits with an
 * optional decimal part ("1500", "-2", "0.25"), and an optional unit: K,
 * M, G, T, P or E in either case (times 1000 each; times 1024 when an "i"
 * follows), which may end in "B" or "b" ("10G", "1.5M", "4KiB"); a lone
 * "B" or "b" is a unit of 1.  Numbers come before the other texts (in
 * either direction), which compare by their bytes ("eth10" before
 * "eth2").  Cells that compare equal keep their order in the response,
 * and the placeholder "-" (no value) comes last in either direction.
 * Without CLI_TABLE_WHOLE each table of up to 100 rows is sorted on its
 * own; with it, the whole table.  A name that matches no column of a
 * table leaves its rows in response order.  The sort column is chosen
 * from all of a table's columns: past the 50th it is kept (and printed
 * when every column is).  A name that matches no column of any table of
 * the call gives one note, "No table has a column to sort by named:
 * NAME!", as cli_print_set_columns does.  NULL or "" sorts nothing (the
 * default).  Returns 0, or -1 when out of memory, which leaves the sort
 * as it was. */
CLI_PRINT_API int cli_print_set_sort(const char *name, int descending);

/* How many columns every segment of a table repeats when a table wider
 * than the screen is split: the first `n` printed columns (the key column
 * and, after cli_print_set_columns, the first n - 1 columns chosen), from
 * 1, the key column alone (the default), to CLI_KEY_COLUMNS_MAX (5).
 * Each segment starts with them, then takes the next columns while their
 * text (with CLI_TABLE_WRAP, their gap too) still ends within the screen
 * width, the repeated columns counted in that width; a column too wide
 * to fit beside them gets a segment of its own with them.  A table of n
 * columns or fewer prints them all in one segment.  With CLI_TABLE_WRAP
 * the repeated columns share at most (width - 3 * (n + 1)) / 2 columns
 * (width - 3 * n when nothing else is printed), the narrowest taking what
 * its longest line needs first, and every other column is at most what
 * leaves them and itself inside the width.  Rows, sort, CLI_TABLE_WHOLE
 * and CLI_TABLE_TRIM are as with 1.  Only the table driver follows it;
 * split_table and print_table repeat column 0.  Per thread, as the other
 * settings.  Returns 0, or -1 for n outside 1 to CLI_KEY_COLUMNS_MAX,
 * which leaves the setting as it was. */
CLI_PRINT_API int cli_print_set_key_columns(int n);

/* Prints only the list entries for which the expression `expr` holds, in
 * every view; the others are read and not printed.  An entry is a key
 * and the attributes after it, with its nested entries, as the JSON view
 * nests them (docs/filter.md); attributes outside every entry always
 * print.  The language:
 *   - a comparison NAME OP VALUE: NAME is an attribute's last path token,
 *     as a column is named (ASCII case aside; "-" and "_" as they are);
 *     VALUE a word or a text in double or single quotes (a backslash
 *     escapes the quote or a backslash); OP one of == != < <= > >=, which
 *     compare two texts that both read as numbers as numbers (the sort's
 *     rule: "1500", "0.25", "100G", "1.5M", "4KiB") and others by their
 *     bytes, or =~ !~, a POSIX extended regular expression found anywhere
 *     in the value;
 *   - `and`, `or`, `not` (in that order of precedence, `not` first) and
 *     parentheses, at most 64 levels deep; at most 64 names.
 * A name with several values holds a comparison when one of them does;
 * != and !~ hold when == and =~ do not, so a name the entry lacks (or
 * whose value is missing or unknown) holds only != and !~.
 * The expression decides the outermost entries that hold all of its
 * names (among their own attributes): "type == disk" keeps disks with
 * their partitions.  An entry that lacks some of them but encloses
 * entries that hold them all is printed when one of those is, with its
 * own attributes: "interface == eth0" keeps the routes that have a next
 * hop through eth0, with those next hops only.  An outermost entry that
 * encloses none is decided with the names it lacks missing.
 * An outermost entry is held until it ends (memory bounded by the
 * largest one).  NULL or "" removes the filter (the default).  Returns 0,
 * or -1 when the expression does not parse, a regular expression does not
 * compile or memory runs out, which leaves the filter as it was;
 * cli_print_filter_error then says where and what was expected.  Per
 * thread, as the other settings. */
CLI_PRINT_API int cli_print_set_filter(const char *expr);

/* The error of the calling thread's last cli_print_set_filter, such as
 * "at character 6: expected a comparison operator (==, !=, <, <=, >, >=,
 * =~, !~), found \"disk\"", or "" after a success.  Valid until the next
 * cli_print_set_filter of the thread. */
CLI_PRINT_API const char *cli_print_filter_error(void);

/* The limit messages ("Too many tokens in this path: ...!", "Too many
 * columns in this table: ...!", "Too many levels of keys (30)") and the
 * check lines ("Assertion failed (...) ! ...") go to `stream` from now
 * on, each line written whole, instead of into the output, where a pipe
 * would read them as data.  NULL (the default) keeps them in the output,
 * in their place among its lines.  The library never flushes or closes
 * the stream; a write error on it is recorded for cli_print_last_error
 * and the output goes on.  Per thread, as the other settings. */
CLI_PRINT_API void cli_print_set_messages(FILE *stream);

/* How the listing (cli_generic_show_plain) writes its lines.
 * CLI_LISTING_WHOLE: no line is cut at 999 bytes: a key line or an item
 *   longer than that is written whole, and the terminal folds it, as the
 *   listing's measure of a long item (the last row of it folded at the
 *   screen width) already assumes.  Out of memory a line is cut as
 *   without the flag (and cli_print_last_error gives ENOMEM).
 * The flags are the calling thread's setting and stay in force for its
 * later calls.  Returns 0, or -1 for an unknown bit, which leaves the
 * flags as they were. */
CLI_PRINT_API int cli_print_set_listing(int flags);

/* ---- Path tokens and attribute entries ---------------------------------- */

/* The tokens of one path, in order; "show", "configure" and "__readonly__"
 * segments and empty segments are not kept. */
typedef struct token_stack {
    int start;                    /* first token to display */
    int end;                      /* last token to display; -1 when none */
    int count;                    /* tokens stored, at most CLI_MAX_TOKENS */
    char *tokens[CLI_MAX_TOKENS]; /* owned copies; null from `count` on */
} token_stack;

/* One attribute of a response, as a driver read it. */
typedef struct attr_entry {
    char *path;     /* from cmd_path_get: the host's string, not owned */
    char *value;    /* from cmd_attr_2str (not owned), or the placeholder "-" */
    int is_key;     /* key flag from cmd_path_get */
    int not_config; /* 1 unless tokens[start] is "configure" */
    token_stack ts; /* the path's tokens, owned by ts */
} attr_entry;

/* Splits `path` at "/" into `ts`, which is overwritten (not released) first.
 * Empty pieces and the words "show", "configure" and "__readonly__" are
 * skipped.  At the 30th token it prints "Too many tokens in this path:
 * PATH!" and stops.  Afterwards start is 0 and end is count - 1.  `path`
 * is not modified; a null path gives no token. */
CLI_PRINT_API void path_to_tokens(const char *path, token_stack *ts);

/* Frees tokens[0] to tokens[count-1] and sets them to null; start, end and
 * count are left as they are. */
CLI_PRINT_API void free_token_stack(token_stack *ts);

/* Debugging aid: prints "tokens: (START-END)", " TOKEN" for each displayed
 * token, and a newline. */
CLI_PRINT_API void print_token_stack(token_stack *ts);

/* ---- Listing -------------------------------------------------------------- */

/* What the listing driver remembers between the attributes of a response. */
typedef struct prn_state {
    char *keys[CLI_MAX_KEY_LEVELS]; /* owned key-prefix tokens of the open
                                       levels; keys[k] holds path token k */
    int key_pos[CLI_MAX_KEY_LEVELS]; /* index of the last token of each level */
    int levels;          /* open key levels, 0 to CLI_MAX_KEY_LEVELS - 1 */
    token_stack prev_ts; /* owned tokens of the previous attribute */
    int in_entry;        /* 1 after a key, until the next non-key */
    int indent;          /* indentation level; -1 after a key with no prefix */
    int line_len;        /* visible length of the open output line */
} prn_state;

/* Updates the key nesting in `ps` from `ie` and sets ie->ts.start and
 * ie->ts.end to the run of tokens the listing prints before the value.
 * `ps` may be null: then only the repeated-leaf rule and the choice of
 * `start` apply.  `ps` keeps its own copy of ie's tokens in prev_ts. */
CLI_PRINT_API void get_display_tokens(attr_entry *ie, prn_state *ps);

/* Frees the key strings of the open levels and the tokens of prev_ts, and
 * sets those pointers to null; the other fields are left as they are. */
CLI_PRINT_API void free_prn_state(prn_state *ps);

/* Prints the response `rsp` as an indented listing (see the top of this
 * file).  Ends with two newlines, except when handed to the table driver.
 * When memory runs out it still reads the response to the end and prints
 * every line: a path it could not copy shows each of its displayed tokens
 * as "-" ("- is 100", "- eth0"), and a key whose tokens were lost keeps
 * the nesting its known tokens and their number give (a lost token is
 * taken to be the one the open levels hold at its place), with no check
 * line. */
CLI_PRINT_API void cli_generic_show_plain(void *rsp);

/* Process-wide modes of the listing, inverted by the response's markers and
 * never reset by the library, so a toggle stays in force for later calls.
 * A listing call reads them once at its start and writes back at its end
 * (see Threads above); get_display_tokens reads g_path_context atomically.
 * g_auto_layout (initially 1): join items and break lines automatically.
 * g_path_context (initially 0): show more of each path than its last token. */
CLI_PRINT_API extern int g_auto_layout;
CLI_PRINT_API extern int g_path_context;

/* ---- Tables -------------------------------------------------------------- */

/* One column: its heading, the path that identifies it, and its cells. */
typedef struct table_col {
    char *header; /* owned: last path token, first letter upper-cased */
    char *path;   /* owned: full path of the attribute that made the column */
    int is_key;   /* key flag of that attribute */
    int width;    /* measure of the longest text the column holds, heading included */
    char *cells[CLI_MAX_ROWS]; /* owned, one per row; "-" marks no value */
} table_col;

/* One printed segment: column 0 and the columns that fit beside it. */
typedef struct table_split {
    int cols[CLI_MAX_SPLIT_COLS]; /* column indexes in printing order; cols[0] is 0 */
    int ncols;                    /* entries in use */
} table_split;

/* One table, filled by the table driver, then split and printed. */
typedef struct disp_table {
    table_col cols[CLI_MAX_COLS]; /* in order of first appearance; 0 is the key */
    int ncols;                    /* columns in use */
    int nrows;                    /* rows in use; kept by the caller */
    table_split splits[CLI_MAX_SPLITS]; /* segments computed by split_table */
    int nsplits;                  /* segments in use */
} disp_table;

/* Appends a column made from `ie` (heading, path, key flag), gives its rows
 * 0 to nrows - 1 the placeholder "-" and puts ie's value in row `row`.
 * Adds nothing to a table of CLI_MAX_COLS columns or for a row outside
 * 0 to CLI_MAX_ROWS - 1.  Does not change nrows. */
CLI_PRINT_API void add_new_table_col(disp_table *t, attr_entry *ie, int row);

/* Puts ie's value into the cell at (col, row): it replaces a missing value
 * or "-", and is otherwise appended after a ",".  Column 0 begins a new
 * row: the row's other cells first become "-".  Changes nothing for a
 * column outside 0 to ncols - 1 or a row outside 0 to CLI_MAX_ROWS - 1. */
CLI_PRINT_API void update_table_col(disp_table *t, attr_entry *ie, int col, int row);

/* Frees the heading, path and cells of every column in use and sets those
 * pointers to null; the counts are left as they are. */
CLI_PRINT_API void free_disp_table(disp_table *t);

/* Distributes the columns over segments that repeat column 0 and fit the
 * screen width (78 columns by default), greedily and in order; a column
 * too wide to fit beside column 0 gets a segment of its own.  Stores at most CLI_MAX_SPLITS segments; the
 * rest of a wider table is laid out again by print_table.  Allocates
 * nothing. */
CLI_PRINT_API void split_table(disp_table *t);

/* Prints every segment: the heading line, the rule line, one line per row,
 * each cell padded to its column's width plus three spaces, and an empty
 * line.  When all CLI_MAX_SPLITS segments are in use it goes on with the
 * columns after them in the same way, so every column is printed once.
 * A width above the screen width is printed as at most the larger of the
 * screen width and the widest text of the column (its heading and cells
 * 0 to nrows - 1), so a width of 10^9 prints a few lines, not gigabytes;
 * a width below 0 prints no dash. */
CLI_PRINT_API void print_table(disp_table *t);

/* Prints the response `rsp` as tables (see the top of this file). */
CLI_PRINT_API void cli_generic_show_table(void *rsp);

/* ---- JSON view ----------------------------------------------------------- */

/* Prints the response `rsp` as one JSON document, for scripts.  Paths split
 * as for the listing, but every token is kept (no limit, no message); a
 * path with no token is the name "".  The document nests at most 100 names
 * deep: from a path's 100th token on, its tokens are one name, joined by
 * "/" (nothing is dropped; one attribute prints at most about 2 x 100^2
 * bytes of indentation besides its text).  The marker ids and the "brief" or
 * "summary" keywords are skipped; the mode flags are neither read nor
 * changed.  A null value, or one holding "null:unknown-val", is null; every
 * other value is a string of exactly its bytes (invalid UTF-8 becomes
 * U+FFFD).  A key opens a list entry: it is appended to the array named by
 * its last token (a path ending in two equal tokens names it once), and
 * the attributes whose paths extend the key's path go into it.  A value
 * "keyword" makes objects only.  A name given twice in one object becomes
 * an array of everything given under it, in order.  Members keep the order
 * in which they first appear.  The C1 controls U+0080 to U+009F and the
 * bidirectional controls CLI_TEXT_SAFE lists are written as \u escapes
 * (lower-case hex).  Written with two spaces of indentation a
 * level and a final newline; an empty response prints "{}".  The document
 * is held whole while it takes at most about 1 MiB, so a later attribute
 * may still add to any part of it.  A longer one is written as it is read:
 * each time the document held has grown past that budget, the text is
 * written up to the last closed entry of the outermost open list that has
 * one (list entries never reopen; inside one open entry held past 4 MiB,
 * of its innermost list), so memory stays within a few MiB however long
 * the response; all of it is released before the call returns.  When memory runs out the response is still
 * read to the end and nothing more is printed: nothing at all while the
 * document was held whole; once part of it was written, the document is
 * left unfinished (no closing brackets), so that no reader takes it for
 * the whole, and cli_print_last_error gives ENOMEM.  The same happens,
 * with EOVERFLOW, when an attribute would change a part already written
 * (a name written before the list entries, given again after them), which
 * only a response past the budget can meet. */
CLI_PRINT_API void cli_generic_show_json(void *rsp);

#ifdef __cplusplus
}
#endif

#endif /* CLI_PRINT_H */
