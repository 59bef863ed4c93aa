/*
 * cli_common.h - the names both of libcliprn's interfaces share: the ids a
 * response's reader returns, the capacities, the texts with a meaning to
 * the library, the screen width's limits, the text modes, the table
 * flags, and a printer's host (struct cli_host, the value types and the
 * views), which the library's engine reads whichever interface a call came
 * through.
 *
 * A host does not include it by itself: cli_print.h, cli_host.h and
 * cli_printer.h include it.  It compiles as C99 and as C++.
 */
#ifndef CLI_COMMON_H
#define CLI_COMMON_H

#if defined(__GNUC__)
#define CLI_PRINT_API __attribute__((visibility("default")))
#else
#define CLI_PRINT_API
#endif

/* Results of a host's "next" function (cmd_rsp_attr_getnext, or
 * cli_host.next) that are not attribute ids.  The table driver knows only
 * CLI_ATTR_END (and CLI_ATTR_CANCEL through the printer); to it every
 * other result is an id.  The markers are the ints whose bit pattern is
 * 0x80000003 to 0x80000007, written without an out-of-range conversion. */
#define CLI_ATTR_END (-1)                               /* no more attributes */
#define CLI_ATTR_NEWLINE (-0x7fffffff - 1 + 0x3)        /* listing: one newline */
#define CLI_ATTR_TOGGLE_CONTEXT (-0x7fffffff - 1 + 0x5) /* listing: invert the path context */
#define CLI_ATTR_TOGGLE_LAYOUT (-0x7fffffff - 1 + 0x6)  /* listing: invert the auto layout */
#define CLI_ATTR_CANCEL (-0x7fffffff - 1 + 0x7)         /* printer only: end the call now */

/* Capacities of the records. */
#define CLI_MAX_TOKENS 30     /* tokens kept from one path */
#define CLI_MAX_KEY_LEVELS 30 /* key slots of a listing; 29 levels can be open */
#define CLI_MAX_COLS 50       /* columns of one table */
#define CLI_MAX_ROWS 100      /* rows of one table */
#define CLI_MAX_SPLITS 10     /* segments stored in one table */
#define CLI_MAX_SPLIT_COLS 20 /* columns of one segment, key column included */

/* Texts with a meaning to the library. */
#define CLI_PLACEHOLDER "-"                  /* shown for a missing or unknown value */
#define CLI_KEYWORD_VALUE "keyword"          /* the value of a keyword: no data */
#define CLI_UNKNOWN_VALUE "null:unknown-val" /* a value holding it is unknown */

/* Limits and default of the screen width. */
#define CLI_WIDTH_MIN 20
#define CLI_WIDTH_MAX 1000
#define CLI_WIDTH_DEFAULT 78

/* Text modes, combined with `|`. */
#define CLI_TEXT_BYTES 0 /* texts are bytes; every measure counts bytes (default) */
#define CLI_TEXT_UTF8 1  /* measures count terminal columns of UTF-8 text */
#define CLI_TEXT_SAFE 2  /* controls, bidi and zero-width characters are written as \xHH */

/* Table flags, combined with `|`; 0 (the default) keeps the capacities and
 * the padding. */
#define CLI_TABLE_WHOLE 1 /* the table driver keeps every row and column */
#define CLI_TABLE_TRIM 2  /* no padding at the end of a table line */
#define CLI_TABLE_WRAP 4  /* long cells continue on the next lines of their row */

/* The columns every segment of a table driver's table repeats
 * (cli_print_set_key_columns): 1, the key column alone, by default. */
#define CLI_KEY_COLUMNS_MAX 5

/* Listing flags, combined with `|`; 0 (the default) keeps the 999-byte cut
 * of a listing line. */
#define CLI_LISTING_WHOLE 1 /* listing lines are written whole, never cut */

/* The host's reader of its responses, handed to a printer
 * (cli_printer_show); cli_printer.h says in which order the library calls
 * its functions.  Every function but `type` must be given. */
struct cli_host {
    /* The next attribute id of `rsp` (its handle in *handle), a marker id,
     * CLI_ATTR_END or CLI_ATTR_CANCEL. */
    int (*next)(void *ctx, void *rsp, int *handle);
    /* The path of attribute `id`, segments separated by "/"; *is_key set
     * nonzero when the attribute is the key of a list entry.  NULL reads
     * as "". */
    const char *(*path)(void *ctx, int id, int *is_key);
    /* The printable value of attribute `id`.  NULL reads as "-". */
    const char *(*value)(void *ctx, int id, int handle);
    /* The JSON type of the value (CLI_VALUE_STRING to CLI_VALUE_NULL);
     * may be NULL: every value is then a string. */
    int (*type)(void *ctx, int id, int handle);
};

/* Value types, for the JSON view (the listing reads only CLI_VALUE_ARRAY
 * below; the tables read none): the listing and the tables print every
 * value as its text.  A NUMBER whose text is a JSON number is
 * written as that number, a BOOLEAN whose text is "true" or "false" as
 * that literal, a NULL as null; any other text (and an unknown type)
 * stays a string.  A value holding "null:unknown-val", or a null value,
 * is null whatever its type.  An EMPTY_LIST is the empty list [] and an
 * EMPTY_OBJECT the empty object {}, whatever the text: give such a value
 * as NULL (or "-"), so that the listing and the tables, which print the
 * text, show the placeholder "-".  An empty list or object given to a
 * name that already holds a list or an object adds nothing to it. */
#define CLI_VALUE_STRING 0
#define CLI_VALUE_NUMBER 1
#define CLI_VALUE_BOOLEAN 2
#define CLI_VALUE_NULL 3
#define CLI_VALUE_EMPTY_LIST 4
#define CLI_VALUE_EMPTY_OBJECT 5
/* Or-ed into one of the types above: the value is one member of a list
 * at its path, which the JSON view writes as an array even with one
 * member; successive members with the same path form one list (the
 * listing prints them as one item, its values joined with ",", and the
 * tables join them in one cell).  Each member is typed as above:
 * CLI_VALUE_ARRAY | CLI_VALUE_NUMBER is a member written as a number.
 * CLI_VALUE_ARRAY | CLI_VALUE_EMPTY_OBJECT opens a list entry as a key
 * does, but without a key member: a new object appended to the list,
 * which the attributes after it whose paths extend the list's fill (a
 * list of objects without keys).  A type with any other bit set is
 * unknown: a plain string. */
#define CLI_VALUE_ARRAY 0x100

/* Views of cli_printer_show. */
#define CLI_VIEW_LISTING 0 /* cli_generic_show_plain: hand-over to tables included */
#define CLI_VIEW_TABLE 1   /* cli_generic_show_table */
#define CLI_VIEW_JSON 2    /* cli_generic_show_json */
#define CLI_VIEW_XML 3        /* the JSON view's tree as one XML document */
#define CLI_VIEW_CSV 4        /* each table of the table view as CSV, whole */
#define CLI_VIEW_JSON_LINES 5 /* one JSON object a line for each outermost list entry */

#endif /* CLI_COMMON_H */
