/*
 * table_records.cpp - the bodies of the table record functions
 * (add_new_table_col to print_table): the host's disp_table, read at the
 * boundary.  Filling runs the table model's cell steps on the record's own
 * heap texts (HeapCells); splitting and printing lay the record's columns
 * out with the table layout's steps, read through LaidColumns
 * (RecordLaid), without allocating.
 */
#include "abi/table_records.h"

#include "abi/records.h"
#include "views/table_layout.h"
#include "views/table_model.h"

#include <algorithm>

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
    void narrowed(table_col *col) { recount_width(col, CLI_MAX_ROWS); }
    static size_t length_of(const table_col *col, int row) { return std::strlen(col->cells[row]); }
    static void set_length(table_col *, int, size_t) {}
};

// The attribute entry as the model's cell steps read it, its tokens in
// the engine's list `tokens`.
CellSource source_of(const attr_entry *ie, const TokenList *tokens)
{
    const char *value = value_of(ie);
    return CellSource{ie->path, value, std::strlen(value), ie->is_key, tokens};
}

// A record's table as laid out: its columns in their order, read through
// LaidColumns, their widths the host's.
struct RecordLaid {
    explicit RecordLaid(const disp_table *t)
    {
        int ncols = stored_cols(t);
        for (int j = 0; j < ncols; j++) {
            const table_col &col = t->cols[j];
            cols[j] = LaidColumn{col.header, col.width, col.cells, nullptr, CLI_MAX_ROWS, true};
        }
        bool wrap = wrapped_cells();
        lay_out_widths(cols, ncols, stored_rows(t), wrap, 1, fit_widths, widths);
        laid = LaidTable{cols, fit_widths, widths, ncols, nullptr, stored_rows(t), wrap};
    }
    LaidColumn cols[CLI_MAX_COLS] = {};
    int fit_widths[CLI_MAX_COLS] = {};
    int widths[CLI_MAX_COLS] = {};
    LaidTable laid;
};

// A stored segment as the layout reads it (the count within the record's).
Segment segment_of(const table_split &split)
{
    Segment seg{};
    seg.ncols = std::clamp(split.ncols, 0, CLI_MAX_SPLIT_COLS);
    std::copy(split.cols, split.cols + seg.ncols, seg.cols);
    return seg;
}

}  // namespace

void add_column(disp_table *t, const attr_entry *ie, int row)
{
    if (t->ncols < 0 || t->ncols >= CLI_MAX_COLS || row < 0 || row >= CLI_MAX_ROWS)
        return;
    HeapCells cells;
    table_col *col = &t->cols[t->ncols++];
    TokenList tokens = token_list_of(ie->ts);
    fill_new_column(cells, col, stored_rows(t), source_of(ie, &tokens), row);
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

void print_segments(const disp_table *t)
{
    RecordLaid record(t);
    const LaidTable &laid = record.laid;
    HeldOutput out;
    int nsplits = std::clamp(t->nsplits, 0, CLI_MAX_SPLITS);
    for (int s = 0; s < nsplits; s++)
        print_segment(laid, segment_of(t->splits[s]), &out);
    if (nsplits < CLI_MAX_SPLITS)
        return;
    // The stored segments are full: lay out and print the columns after
    // them the same way, one segment at a time.
    const table_split *last = &t->splits[CLI_MAX_SPLITS - 1];
    int last_ncols = std::clamp(last->ncols, 1, CLI_MAX_SPLIT_COLS);
    int last_col = last->cols[last_ncols - 1];
    print_segments_from(laid, last_col < laid.ncols ? last_col + 1 : laid.ncols, &out);
}

void split_into_segments(disp_table *t)
{
    t->nsplits = 0;
    RecordLaid record(t);
    if (record.laid.ncols == 0)
        return;
    int next = 1;
    do {
        Segment seg;
        next = fill_segment(record.laid, next, &seg);
        table_split *split = &t->splits[t->nsplits++];
        split->ncols = seg.ncols;
        std::copy(seg.cols, seg.cols + seg.ncols, split->cols);
    } while (next < record.laid.ncols && t->nsplits < CLI_MAX_SPLITS);
}

}  // namespace libcliprn
