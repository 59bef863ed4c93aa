/*
 * table_records.h - the bodies of the exported table record functions, on
 * the host's disp_table.  Private to the library: the boundary (abi/) is
 * the only place the engine meets the table record.
 */
#ifndef LIBCLIPRN_TABLE_RECORDS_H
#define LIBCLIPRN_TABLE_RECORDS_H

#include "cli_print.h"

#include <algorithm>

namespace libcliprn {

// The rows and columns of a record within its capacities.
inline int stored_rows(const disp_table *t)
{
    return std::clamp(t->nrows, 0, CLI_MAX_ROWS);
}

inline int stored_cols(const disp_table *t)
{
    return std::clamp(t->ncols, 0, CLI_MAX_COLS);
}

inline const char *value_of(const attr_entry *ie)
{
    return ie->value ? ie->value : CLI_PLACEHOLDER;
}

// add_new_table_col: a new column from `ie`, its value in row `row`.
void add_column(disp_table *t, const attr_entry *ie, int row);
// update_table_col: ie's value into the cell (col, row).
void update_cell(disp_table *t, const attr_entry *ie, int col, int row);
// free_disp_table: releases every text of the columns in use.
void release_table(disp_table *t);
// split_table: fills t->splits with the segments that fit the screen width.
void split_into_segments(disp_table *t);
// print_table: writes every segment.
void print_segments(const disp_table *t);

}  // namespace libcliprn

#endif
