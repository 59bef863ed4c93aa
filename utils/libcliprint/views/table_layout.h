/*
 * table_layout.h - a table's segments and their printing.  Private to the
 * library.
 *
 * split_into_segments and print_segments are the bodies of split_table
 * and print_table; print_columns lays out and prints the table driver's
 * own tables the same way, one segment at a time, with the columns and
 * rows in the order the driver chose.  With CLI_TABLE_TRIM every line
 * ends with its last text that is not empty; with CLI_TABLE_WRAP the
 * columns are narrowed to fit the screen and long cells continue on the
 * next lines of their row.
 */
#ifndef LIBCLIPRN_TABLE_LAYOUT_H
#define LIBCLIPRN_TABLE_LAYOUT_H

#include "cli_print.h"
#include "views/table_model.h"

namespace libcliprn {

// The driver's table as printed: `ncols` columns in printing order (the
// key column first) and `nrows` rows, row `rows[i]` printed i-th (rows in
// order when `rows` is null).
struct PrintedTable {
    const GrowingColumn *const *cols;
    int ncols;
    const int *rows;
    int nrows;
};

// split_table: fills t->splits with the segments that fit the screen width.
void split_into_segments(disp_table *t);
// print_table: writes every segment.
void print_segments(const disp_table *t);
// Lays out and prints the driver's table in segments, as split_table and
// print_table would.  `widths` has room for table.ncols widths.
void print_columns(const PrintedTable &table, int *widths);

}  // namespace libcliprn

#endif
