/*
 * table_layout.h - a table's segments and their printing.  Private to the
 * library.
 *
 * print_columns lays out and prints the table driver's own tables, one
 * segment at a time, with the columns and rows in the order the driver
 * chose; the record functions split_table and print_table lay out the
 * host's record with the same steps (lay_out_widths, fill_segment,
 * print_segment) at the boundary.  With CLI_TABLE_TRIM every line
 * ends with its last text that is not empty; with CLI_TABLE_WRAP the
 * columns are narrowed to fit the screen and long cells continue on the
 * next lines of their row.  The layout reads the record's columns and the
 * driver's (GrowingColumn, through laid_column) as LaidColumns; the
 * driver's a window of columns at a time.
 */
#ifndef LIBCLIPRN_TABLE_LAYOUT_H
#define LIBCLIPRN_TABLE_LAYOUT_H

#include "cli_common.h"
#include "views/table_model.h"
#include "output/output.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace libcliprn {

// A column as the layout reads it, whoever holds it: its heading, its
// width and its cells, each with its length (`lengths` null: each counted
// when read).  A cell past `ncells` or null prints as the placeholder.
struct LaidColumn {
    const char *header;
    int width;
    char *const *cells;
    const uint32_t *lengths;  // GrowingColumn::kLongCell: counted when read
    size_t ncells;
    bool host_width;  // a record's width, set by the host: printed within bounds
};

// The driver's column, whose run holds `ncells` cells (none without cells).
inline LaidColumn laid_column(const GrowingColumn &col, int ncells)
{
    return LaidColumn{col.header, col.width, col.cells, col.lengths,
                      col.cells ? static_cast<size_t>(ncells) : 0, false};
}

inline std::string_view heading_view(const LaidColumn *col)
{
    return col->header ? std::string_view(col->header) : std::string_view();
}

inline std::string_view cell_view(const LaidColumn *col, int row)
{
    auto at = static_cast<size_t>(row);
    if (at >= col->ncells || !col->cells[at])
        return CLI_PLACEHOLDER;
    if (!col->lengths || col->lengths[at] == GrowingColumn::kLongCell)
        return col->cells[at];
    return std::string_view(col->cells[at], col->lengths[at]);
}

// A table as it is laid out: its columns in printing order, the widths
// the segment rule reads and those each is printed at, its rows in
// printing order (null: 0 to nrows - 1), whether cells wrap, and how many
// of its first columns every segment repeats.
struct LaidTable {
    const LaidColumn *cols;  // cols[0] is the key column
    const int *fit_widths;
    const int *widths;
    int ncols;
    const int *rows;
    int nrows;
    bool wrap;      // CLI_TABLE_WRAP
    int nkeys = 1;  // 1 to ncols: the columns that start every segment
};

// One segment: the repeated key columns and the columns printed beside
// them, as indexes of the laid table's columns.
struct Segment {
    int cols[CLI_MAX_SPLIT_COLS];
    int ncols;
};

// Fills widths[0 to ncols - 1] with the widths the columns are printed at
// and fit_widths with those the segment rule reads: their own, or with
// wrapped cells those narrowed to fit the screen beside the `nkeys` key
// columns (1 to ncols).
void lay_out_widths(const LaidColumn *cols, int ncols, int nrows, bool wrap, int nkeys,
                    int *fit_widths, int *widths);
// Lays out the segment that starts at column `first`; returns the first
// column left for the next one.
int fill_segment(const LaidTable &t, int first, Segment *seg);
// Prints one segment into `out`: heading, rule, rows, an empty line; then
// writes it, so that a segment is handed on as soon as it is printed.
void print_segment(const LaidTable &t, const Segment &seg, HeldOutput *out);
// Lays out and prints the columns from `next` on, one segment at a time.
void print_segments_from(const LaidTable &t, int next, HeldOutput *out);
// The driver's table as print_columns reads it: its `ncols` columns in
// printing order, column(ctx, k) the k-th, and its rows in printing order.
struct ColumnSource {
    LaidColumn (*column)(const void *ctx, int k);
    const void *ctx;
    int ncols;
    const int *rows;  // null: 0 to nrows - 1
    int nrows;
};

// The columns print_columns lays out at a time: a table of any number of
// columns is laid out in windows of its columns, so that printing it
// takes no room a column.
inline constexpr int kWindowColumns = 256;

// Lays out and prints the driver's table in segments, as split_table and
// print_table would, each segment repeating the first `key_columns`
// columns (at most the table's).  The layout is made here, a window of
// columns at a time in `window` and `widths` (room for kWindowColumns
// each); a segment is the same whatever the window it is laid out in.
void print_columns(const ColumnSource &table, int key_columns, LaidColumn *window, int *widths,
                   HeldOutput *out);

}  // namespace libcliprn

#endif
