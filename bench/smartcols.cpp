/*
 * Prints the cells as a series of libsmartcols tables, each built, printed and released before the
 * next is begun.
 */
#include "smartcols.h"

#include <libsmartcols.h>

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// Builds one libsmartcols table of rows [first, last) and prints it.
bool print_rows(const TableCells &t, size_t first, size_t last)
{
    libscols_table *tb = scols_new_table();
    if (!tb)
        return false;
    bool ok = scols_table_set_stream(tb, stdout) == 0 &&
              scols_table_set_column_separator(tb, "   ") == 0;
    for (size_t c = 0; ok && c < t.headings.size(); c++)
        ok = scols_table_new_column(tb, t.headings[c].c_str(), 0, 0) != nullptr;
    const size_t ncols = t.headings.size();
    for (size_t r = first; ok && r < last; r++) {
        libscols_line *line = scols_table_new_line(tb, nullptr);
        ok = line != nullptr;
        // Cells are stored row by row: with 4 columns, row 2, column 1 is cells[9].
        for (size_t c = 0; ok && c < ncols; c++)
            ok = scols_line_set_data(line, c, t.cells[r * ncols + c]) == 0;
    }
    ok = ok && scols_print_table(tb) == 0;
    // Reached after a failure too, since ok only skips the steps in between.
    scols_unref_table(tb);
    return ok;
}

}  // namespace

bool print_with_smartcols(const TableCells &t, size_t rows_per_table)
{
    // rows_per_table must be above zero for first to advance; 250 rows by 100 give [0,100),
    // [100,200) and [200,250).
    for (size_t first = 0; first < t.rows; first += rows_per_table) {
        if (first > 0)
            std::fputc('\n', stdout);
        if (!print_rows(t, first, std::min(t.rows, first + rows_per_table)))
            return false;
    }
    return true;
}

}  // namespace bench
