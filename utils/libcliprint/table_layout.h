/*
 * table_layout.h - a table's segments and their printing.  Private to the
 * library.
 *
 * split_into_segments and print_segments are the bodies of split_table
 * and print_table; the table driver calls them for each table it fills.
 */
#ifndef LIBCLIPRN_TABLE_LAYOUT_H
#define LIBCLIPRN_TABLE_LAYOUT_H

#include "cli_print.h"

namespace libcliprn {

// split_table: fills t->splits with the segments that fit the screen width.
void split_into_segments(disp_table *t);
// print_table: writes every segment.
void print_segments(const disp_table *t);

}  // namespace libcliprn

#endif
