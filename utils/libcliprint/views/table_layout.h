/*
 * table_layout.h - a table's segments and their printing.  Private to the
 * library.
 *
 * split_into_segments and print_segments are the bodies of split_table
 * and print_table; print_columns lays out and prints the table driver's
 * own tables the same way, one segment at a time.  With CLI_TABLE_TRIM
 * every line ends with its last text that is not empty.
 */
#ifndef LIBCLIPRN_TABLE_LAYOUT_H
#define LIBCLIPRN_TABLE_LAYOUT_H

#include "cli_print.h"
#include "views/table_model.h"

namespace libcliprn {

// split_table: fills t->splits with the segments that fit the screen width.
void split_into_segments(disp_table *t);
// print_table: writes every segment.
void print_segments(const disp_table *t);
// Lays out and prints the first `nrows` rows of the `ncols` columns at
// `cols` in segments, as split_table and print_table would.
void print_columns(const GrowingColumn *cols, int ncols, int nrows);

}  // namespace libcliprn

#endif
