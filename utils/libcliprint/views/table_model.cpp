/*
 * table_model.cpp - the table model's exported bodies, on the record's own
 * heap texts (see table_model.h).
 */
#include "views/table_model.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace libcliprn {
namespace {

// The cells of the exported functions' records: malloc'd texts that the
// record owns and free_disp_table releases.
struct HeapCells {
    char *copy(const char *s, size_t n) { return copy_text(std::string_view(s, n)); }
    // Puts a copy of the `n` bytes at `s` into the cell, releasing its text.
    void store(table_col *col, int row, const char *s, size_t n)
    {
        replace_text(&col->cells[row], copy(s, n));
    }
    void store_placeholder(table_col *col, int row)
    {
        replace_text(&col->cells[row], copy_text(CLI_PLACEHOLDER));
    }
    // Room for `size` bytes in the cell, its `len` bytes kept; null (the
    // cell unchanged) when out of memory.
    char *grow(table_col *col, int row, size_t /*len*/, size_t size)
    {
        char *grown = static_cast<char *>(std::realloc(col->cells[row], size));
        if (!grown)
            record_failure(ENOMEM);
        return grown;
    }
    void narrowed(table_col *col) { recount_width(col); }
    static size_t length_of(const table_col *col, int row) { return std::strlen(col->cells[row]); }
    static void set_length(table_col *, int, size_t) {}
};

}  // namespace

void add_column(disp_table *t, const attr_entry *ie, int row)
{
    if (t->ncols < 0 || t->ncols >= CLI_MAX_COLS || row < 0 || row >= CLI_MAX_ROWS)
        return;
    HeapCells cells;
    table_col *col = &t->cols[t->ncols++];
    fill_new_column(cells, col, stored_rows(t), source_of(ie), row);
}

void update_cell(disp_table *t, const attr_entry *ie, int col, int row)
{
    if (col < 0 || col >= stored_cols(t) || row < 0 || row >= CLI_MAX_ROWS)
        return;
    HeapCells cells;
    if (col == 0) {
        for (int j = 1; j < stored_cols(t); j++)
            set_placeholder(cells, &t->cols[j], row);
    }
    const char *value = value_of(ie);
    join_cell(cells, &t->cols[col], row, value, std::strlen(value));
}

void release_table(disp_table *t)
{
    int ncols = stored_cols(t);
    for (int j = 0; j < ncols; j++) {
        table_col *col = &t->cols[j];
        release_text(&col->header);
        release_text(&col->path);
        for (char *&cell : col->cells)
            release_text(&cell);
    }
}

}  // namespace libcliprn
