/*
 * table_model.h - the table model: columns, cells and their widths.
 * Private to the library.
 *
 * Map:
 *   - GrowingColumn: a column of the table driver's own table, with as
 *     many cells as the table has rows, and their lengths.
 *   - CellSource: the attribute a column or cell is filled from.
 *   - the cell steps, for either kind of column (a GrowingColumn, or the
 *     original interface's table record's column, whose bodies are at the
 *     boundary in abi/table_records.cpp) and either kind of cells (a Cells policy: the
 *     record's heap texts or the table driver's arena texts):
 *     set_placeholder, make_heading, join_cell (put_first_value, or
 *     append_joined_value after a ","), fill_new_column.  A column's width
 *     is the measure of the longest of its heading and the texts its cells
 *     finally hold.
 *
 * A Cells policy gives copy(s, n), store(col, row, s, n),
 * store_placeholder(col, row), grow(col, row, len, size), length_of(col,
 * row) and set_length(col, row, len) (the length of a cell's text, which
 * the driver keeps and a record counts), and narrowed(col) (a cell's text
 * became narrower than the column may be).  A column
 * gives header, path, is_key, width and cells[row] for every row in use.
 */
#ifndef LIBCLIPRN_TABLE_MODEL_H
#define LIBCLIPRN_TABLE_MODEL_H

#include "cli_common.h"
#include "intake/path_split.h"
#include "core/text_measure.h"
#include "core/texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace libcliprn {

inline constexpr int kColumnGap = 3;  // spaces after every table cell

// A column of the table driver's own table: its heading, path, key flag,
// width and cells.  The cells and their lengths are the column's run of
// the driver's cell store (one run a column, as many cells as the table
// has room for rows), so that a column of a wide table costs its record
// and one cell a row; `cells` is null for a column that memory ran out
// for, whose rows print the placeholder.
struct GrowingColumn {
    static constexpr uint32_t kLongCell = UINT32_MAX;  // a length not kept: counted when read

    char *header = nullptr;
    char *path = nullptr;
    char **cells = nullptr;
    uint32_t *lengths = nullptr;  // of the cells, as stored
    // The split of the path the column was last found by (CachedTokens::
    // serial): an attribute with that split has the column's path, found
    // without comparing texts.  0 when none.
    uint64_t path_serial = 0;
    int width = 0;
    bool is_key = false;
    bool width_stale = false;  // a narrower text replaced one as wide as the column
    bool heap_texts = false;   // some cell is a heap text of its own
};

template <class Column>
void widen_to(Column *col, size_t measure)
{
    col->width = std::max(col->width, width_of(measure));
}

inline constexpr size_t kPlaceholderMeasure = 1;  // "-" takes one column in every text mode

// The width from scratch: the heading and every cell held.  Needed only
// when a cell that counted as a placeholder now holds a narrower text: the
// record's cells recount at once (100 rows at most), the driver's once,
// before the table is printed, so that a whole table stays linear
// whatever its cells hold.
template <class Column>
void recount_width(Column *col, int ncells)
{
    col->width = width_of(text_measure(col->header));
    for (int row = 0; row < ncells; row++)
        if (const char *cell = col->cells[row])
            widen_to(col, text_measure(cell));
}

template <class Cells, class Column>
void set_placeholder(Cells &cells, Column *col, int row)
{
    cells.store_placeholder(col, row);
    widen_to(col, kPlaceholderMeasure);
}

// The attribute a column or a cell is filled from: what a record
// function's attribute entry holds, or what the driver read (its token list
// borrowed from the path cache, not copied).
struct CellSource {
    const char *path;  // null reads as ""
    const char *value;  // never null
    size_t value_len;
    int is_key;
    const TokenList *ts;
};

// Heading of a column: the attribute's last token with a lower-case first
// letter raised; "" when the path has no token.
template <class Cells>
char *make_heading(Cells &cells, const CellSource &ie)
{
    const char *token = token_at(ie.ts, ie.ts->end);
    char *header = cells.copy(token ? token : "", text_length(token));
    if (header && header[0] >= 'a' && header[0] <= 'z')
        header[0] = static_cast<char>(header[0] - 'a' + 'A');
    return header;
}

// The cell the table driver joined a value to last, its length, its
// measure and the bytes allocated for it.  Repeated values of one attribute arrive one
// after another; knowing the cell's length and keeping room to grow makes
// joining k values cost O(k) in all, not O(k^2).  The record has no place
// for a length, so the driver keeps it here.
struct LastJoin {
    const char *text = nullptr;
    size_t len = 0;
    size_t measure = 0;
    size_t room = 0;
};

// The first value of a cell, in place of nothing or the placeholder.
template <class Cells, class Column>
void put_first_value(Cells &cells, Column *col, int row, const char *value, size_t value_len,
                     LastJoin *last)
{
    char **cell = &col->cells[row];
    bool counted_placeholder = *cell != nullptr;
    cells.store(col, row, value, value_len);
    size_t len = *cell ? value_len : 0;  // no copy when out of memory
    size_t measure = text_measure(value, len);
    if (counted_placeholder && measure < kPlaceholderMeasure)
        cells.narrowed(col);  // the placeholder may have been the widest text
    else
        widen_to(col, measure);
    if (last)
        *last = LastJoin{*cell, len, measure, len + 1};
}

// Appends "," and `value` to what the cell holds, growing it (doubling its
// room when the driver follows it in `last`).  Out of memory, the cell
// keeps what it had.
template <class Cells, class Column>
[[gnu::always_inline]] inline void append_joined_value(Cells &cells, Column *col, int row,
                                                     const char *value, size_t value_len,
                                                     LastJoin *last)
{
    char **cell = &col->cells[row];
    bool known = last && last->text == *cell;
    size_t old_len = known ? last->len : cells.length_of(col, row);
    // The measure of a join is the sum of its parts: "," is one column and
    // joins no character of the one text with the other's.
    size_t old_measure = known ? last->measure : text_measure(*cell, old_len);
    size_t room = known ? last->room : old_len + 1;
    size_t new_measure = old_measure + 1 + text_measure(value, value_len);
    size_t new_len = old_len + 1 + value_len;
    char *joined = *cell;
    if (new_len + 1 > room) {
        room = last ? std::max(new_len + 1, 2 * room) : new_len + 1;
        joined = cells.grow(col, row, old_len, room);
        if (!joined)
            return;
    }
    joined[old_len] = ',';
    std::memcpy(joined + old_len + 1, value, value_len);
    joined[new_len] = '\0';
    *cell = joined;
    cells.set_length(col, row, new_len);
    widen_to(col, new_measure);
    if (last)
        *last = LastJoin{joined, new_len, new_measure, room};
}

// Puts `value` (`value_len` bytes) into a cell: it replaces a missing value
// or the placeholder, and is otherwise appended after a comma.  `last`,
// when given, is the driver's LastJoin, read when it names this cell and
// updated.
template <class Cells, class Column>
void join_cell(Cells &cells, Column *col, int row, const char *value, size_t value_len,
               LastJoin *last = nullptr)
{
    const char *held = col->cells[row];
    if (!held || same_text(held, CLI_PLACEHOLDER))
        put_first_value(cells, col, row, value, value_len, last);
    else
        append_joined_value(cells, col, row, value, value_len, last);
}

// A new column's heading, path and key flag, from `ie`.
template <class Cells, class Column>
void name_column(Cells &cells, Column *col, const CellSource &ie)
{
    col->header = make_heading(cells, ie);
    const char *path = ie.path ? ie.path : "";
    col->path = cells.copy(path, std::strlen(path));
    col->is_key = ie.is_key;
}

// add_new_table_col's steps on a column just taken, for either kind of
// column and cells: its rows 0 to `nrows` - 1 other than `row` get the
// placeholder, row `row` gets the value.
template <class Cells, class Column>
void fill_new_column(Cells &cells, Column *col, int nrows, const CellSource &ie, int row)
{
    col->width = 0;
    // Row `row` gets the value, not a placeholder the value then replaces:
    // the width counts only what the cells finally hold.
    for (int r = 0; r < nrows; r++)
        if (r != row)
            set_placeholder(cells, col, r);
    name_column(cells, col, ie);
    cells.store(col, row, ie.value, ie.value_len);
    widen_to(col, col->cells[row] ? text_measure(ie.value, ie.value_len) : 0);
    widen_to(col, text_measure(col->header));
}

}  // namespace libcliprn

#endif
