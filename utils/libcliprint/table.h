/*
 * table.h - the tables: the table model, segments and their printing, and
 * the table driver.  Private to the library.
 *
 * The functions are the bodies of the exported table functions; each
 * takes non-null records and checks every index against the capacities.
 */
#ifndef LIBCLIPRN_TABLE_H
#define LIBCLIPRN_TABLE_H

#include "cli_print.h"

namespace libcliprn {

// add_new_table_col: a new column from `ie`, its value in row `row`.
void add_column(disp_table *t, const attr_entry *ie, int row);
// update_table_col: ie's value into the cell (col, row).
void update_cell(disp_table *t, const attr_entry *ie, int col, int row);
// free_disp_table: releases every text of the columns in use.
void release_table(disp_table *t);
// split_table: fills t->splits with the segments that fit the terminal.
void split_into_segments(disp_table *t);
// print_table: writes every segment.
void print_segments(const disp_table *t);

// cli_generic_show_table: prints the response as tables.
void show_table(void *rsp);

}  // namespace libcliprn

#endif
