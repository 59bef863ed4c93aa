/*
 * cli_common.h - the names both of libcliprn's interfaces share: the ids a
 * response's reader returns, the capacities, the texts with a meaning to
 * the library, the screen width's limits, the text modes and the table
 * flags.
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

#endif /* CLI_COMMON_H */
