/*
 * table_layout.cpp - splitting a table into segments and printing them.
 *
 * Map:
 *   - fill_segment: the segment rule (column 0, then the columns whose
 *     text still ends within the screen width).
 *   - SegmentColumns: a segment's columns, found once per segment.
 *   - write_padded, write_cells, write_rule, print_segment: one segment's
 *     heading line, rule line, rows and empty line, each cell padded to
 *     its column's width plus kColumnGap spaces; with CLI_TABLE_TRIM a
 *     line stops after its last text that is not empty.
 *   - print_segments, split_into_segments, print_columns: the bodies of
 *     print_table and split_table, and the driver's printing.
 *
 * The steps take the columns as an array of either kind (the record's
 * table_col or the driver's GrowingColumn), with their count.
 */
#include "views/table_layout.h"

#include "output/output.h"
#include "views/table_model.h"
#include "core/text_measure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace libcliprn {

namespace {

// Lays out the next segment from column `first` on: column 0, then the
// columns whose text still ends within the screen width.  A segment with
// only column 0 always takes the next column.  Returns the first column
// left for the following segment.
template <class Column>
int fill_segment(const Column *cols, int ncols, int first, table_split *seg)
{
    seg->cols[0] = 0;
    seg->ncols = 1;
    long running = static_cast<long>(cols[0].width) + kColumnGap;
    int k = first;
    while (k < ncols && seg->ncols < CLI_MAX_SPLIT_COLS) {
        long width = cols[k].width;
        if (seg->ncols > 1 && running + width > screen_width())
            break;
        seg->cols[seg->ncols++] = k;
        running += width + kColumnGap;
        k++;
    }
    return k;
}

// The width a column is printed at.  The driver's columns hold exactly
// the measure of their widest text.
inline int printed_width(const GrowingColumn *col, int /*nrows*/)
{
    return col->width;
}

// A record's width is the host's to set: up to the screen width it is
// printed as it is, beyond that at most the widest text of the column's
// heading and first `nrows` cells needs, so that a width of 10^9 does not
// pad a line to a gigabyte.
int printed_width(const table_col *col, int nrows)
{
    if (col->width <= screen_width())
        return col->width;
    size_t widest = text_measure(col->header);
    for (int row = 0; row < nrows; row++)
        widest = std::max(widest, text_measure(cell_text(col, row)));
    return std::min(col->width, std::max(screen_width(), width_of(widest)));
}

// The columns of one segment, in printing order, and their printed
// widths; a stored index outside the table is left out.
template <class Column>
struct SegmentColumns {
    SegmentColumns(const Column *cols, int ncols, int nrows, const table_split *seg)
    {
        int nseg = std::clamp(seg->ncols, 0, CLI_MAX_SPLIT_COLS);
        for (int i = 0; i < nseg; i++) {
            if (seg->cols[i] >= 0 && seg->cols[i] < ncols) {
                col[count] = &cols[seg->cols[i]];
                width[count++] = printed_width(&cols[seg->cols[i]], nrows);
            }
        }
    }
    const Column *col[CLI_MAX_SPLIT_COLS];
    int width[CLI_MAX_SPLIT_COLS];
    int count = 0;
};

// A cell's text, written as the text mode says.  Returns its measure.
// The common text, which every mode writes as it is and measures a
// column a byte, is decided on inline.
[[gnu::always_inline]] inline size_t write_cell_text(HeldOutput *out, const char *text,
                                                     size_t len)
{
    int mode = settings().text;
    if (!needs_text_mode(mode, text, len)) {
        out->add(text, len);
        return len;
    }
    out->add_host_text(text, len);
    return measure_in_text_mode(text, len, mode);
}

// A cell and its padding: the gap after a text as wide as its column,
// less after a wider one (64-bit: a width or a measure may reach the
// limits of an int).
[[gnu::always_inline]] inline void write_padded(HeldOutput *out, const char *text, size_t len,
                                                int width)
{
    auto measure = static_cast<int64_t>(write_cell_text(out, text, len));
    int64_t pad = int64_t{width} - measure + kColumnGap;
    out->add_repeated(' ', pad > 0 ? static_cast<size_t>(pad) : 0);
}

// A rule of `width` dashes; none for a width below 0.
inline void write_dashes(HeldOutput *out, int width)
{
    out->add_repeated('-', width > 0 ? static_cast<size_t>(width) : 0);
}

// How many of a line's `count` cells are written padded: all of them, or
// with trimmed lines those before the last whose text is not empty
// (`*last`, -1 when there is none), which is written alone.
template <class NotEmpty>
int padded_cells(int count, bool trim, int *last, NotEmpty not_empty)
{
    if (!trim)
        return count;
    *last = count - 1;
    while (*last >= 0 && !not_empty(*last))
        (*last)--;
    return std::max(*last, 0);
}

// One line of a segment, `text_of(col)` giving each cell's text.
template <class Column, class TextOf>
void write_cells(HeldOutput *out, const SegmentColumns<Column> &seg, bool trim, TextOf text_of)
{
    int last = -1;
    int padded = padded_cells(seg.count, trim, &last,
                              [&](int i) { return text_of(seg.col[i])[0] != '\0'; });
    for (int i = 0; i < padded; i++) {
        const char *text = text_of(seg.col[i]);
        write_padded(out, text, std::strlen(text), seg.width[i]);
    }
    if (last >= 0) {
        const char *text = text_of(seg.col[last]);
        write_cell_text(out, text, std::strlen(text));
    }
    out->add("\n", 1);
}

// The rule line: each column's width in dashes, and the gap.
template <class Column>
void write_rule(HeldOutput *out, const SegmentColumns<Column> &seg, bool trim)
{
    int last = -1;
    int padded = padded_cells(seg.count, trim, &last, [&](int i) { return seg.width[i] > 0; });
    for (int i = 0; i < padded; i++) {
        write_dashes(out, seg.width[i]);
        out->add_repeated(' ', kColumnGap);
    }
    if (last >= 0)
        write_dashes(out, seg.width[last]);
    out->add("\n", 1);
}

template <class Column>
void print_segment(const Column *cols, int ncols, int nrows, const table_split *split)
{
    SegmentColumns<Column> seg(cols, ncols, nrows, split);
    bool trim = trimmed_lines();
    HeldOutput out;
    write_cells(&out, seg, trim,
                [](const Column *col) { return col->header ? col->header : ""; });
    write_rule(&out, seg, trim);
    for (int row = 0; row < nrows; row++)
        write_cells(&out, seg, trim, [row](const Column *col) { return cell_text(col, row); });
    out.add("\n", 1);
}

// Lays out and prints the columns from `next` on, one segment at a time.
template <class Column>
void print_segments_from(const Column *cols, int ncols, int nrows, int next)
{
    while (next > 0 && next < ncols) {
        table_split seg;
        next = fill_segment(cols, ncols, next, &seg);
        print_segment(cols, ncols, nrows, &seg);
    }
}

}  // namespace

void print_segments(const disp_table *t)
{
    int ncols = stored_cols(t);
    int nrows = stored_rows(t);
    int nsplits = std::clamp(t->nsplits, 0, CLI_MAX_SPLITS);
    for (int s = 0; s < nsplits; s++)
        print_segment(t->cols, ncols, nrows, &t->splits[s]);
    if (nsplits < CLI_MAX_SPLITS)
        return;
    // The stored segments are full: lay out and print the columns after
    // them the same way, one segment at a time.
    const table_split *last = &t->splits[CLI_MAX_SPLITS - 1];
    int last_ncols = std::clamp(last->ncols, 1, CLI_MAX_SPLIT_COLS);
    int last_col = last->cols[last_ncols - 1];
    print_segments_from(t->cols, ncols, nrows, last_col < ncols ? last_col + 1 : ncols);
}

void split_into_segments(disp_table *t)
{
    t->nsplits = 0;
    int ncols = stored_cols(t);
    if (ncols == 0)
        return;
    int next = 1;
    do {
        next = fill_segment(t->cols, ncols, next, &t->splits[t->nsplits++]);
    } while (next < ncols && t->nsplits < CLI_MAX_SPLITS);
}

void print_columns(const GrowingColumn *cols, int ncols, int nrows)
{
    if (ncols == 0)
        return;
    int next = 1;
    do {
        table_split seg;
        next = fill_segment(cols, ncols, next, &seg);
        print_segment(cols, ncols, nrows, &seg);
    } while (next < ncols);
}

}  // namespace libcliprn
