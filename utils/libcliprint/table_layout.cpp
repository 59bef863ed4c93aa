/*
 * table_layout.cpp - splitting a table into segments and printing them.
 *
 * Map:
 *   - fill_segment: the segment rule (column 0, then the columns whose
 *     text still ends within the screen width).
 *   - write_padded, print_segment: one segment's heading line, rule line,
 *     rows and empty line, each cell padded to its column's width plus
 *     kColumnGap spaces.
 *   - print_segments, split_into_segments: the exported bodies.
 */
#include "table_layout.h"

#include "output.h"
#include "table_model.h"
#include "text_measure.h"

#include <algorithm>
#include <cstring>

namespace libcliprn {

namespace {

// Lays out the next segment from column `first` on: column 0, then the
// columns whose text still ends within the screen width.  A segment with
// only column 0 always takes the next column.  Returns the first column
// left for the following segment.
int fill_segment(const disp_table *t, int first, table_split *seg)
{
    int ncols = stored_cols(t);
    seg->cols[0] = 0;
    seg->ncols = 1;
    long running = static_cast<long>(t->cols[0].width) + kColumnGap;
    int k = first;
    while (k < ncols && seg->ncols < CLI_MAX_SPLIT_COLS) {
        long width = t->cols[k].width;
        if (seg->ncols > 1 && running + width > screen_width())
            break;
        seg->cols[seg->ncols++] = k;
        running += width + kColumnGap;
        k++;
    }
    return k;
}

// A cell and its padding.  The common text, which every mode writes as it
// is and measures a column a byte, is decided on inline.
[[gnu::always_inline]] inline void write_padded(HeldOutput *out, const char *text, size_t len,
                                                int width)
{
    int mode = settings().text;
    size_t measure = len;
    if (!needs_text_mode(mode, text, len)) {
        out->add(text, len);
    } else {
        out->add_host_text(text, len);
        measure = measure_in_text_mode(text, len, mode);
    }
    out->add_repeated(' ', width - width_of(measure) + kColumnGap);
}

void print_segment(const disp_table *t, const table_split *seg)
{
    int ncols = stored_cols(t);
    int nrows = stored_rows(t);
    int nseg = std::clamp(seg->ncols, 0, CLI_MAX_SPLIT_COLS);
    auto column = [&](int i) -> const table_col * {
        int c = seg->cols[i];
        return c >= 0 && c < ncols ? &t->cols[c] : nullptr;
    };

    HeldOutput out;
    for (int i = 0; i < nseg; i++)
        if (const table_col *col = column(i)) {
            const char *header = col->header ? col->header : "";
            write_padded(&out, header, std::strlen(header), col->width);
        }
    out.add("\n", 1);
    for (int i = 0; i < nseg; i++)
        if (const table_col *col = column(i)) {
            out.add_repeated('-', col->width);
            out.add_repeated(' ', kColumnGap);
        }
    out.add("\n", 1);
    for (int row = 0; row < nrows; row++) {
        for (int i = 0; i < nseg; i++)
            if (const table_col *col = column(i)) {
                const char *cell = cell_text(col, row);
                write_padded(&out, cell, std::strlen(cell), col->width);
            }
        out.add("\n", 1);
    }
    out.add("\n", 1);
}

}  // namespace

void print_segments(const disp_table *t)
{
    int nsplits = std::clamp(t->nsplits, 0, CLI_MAX_SPLITS);
    for (int s = 0; s < nsplits; s++)
        print_segment(t, &t->splits[s]);
    if (nsplits < CLI_MAX_SPLITS)
        return;
    // The stored segments are full: lay out and print the columns after
    // them the same way, one segment at a time.
    const table_split *last = &t->splits[CLI_MAX_SPLITS - 1];
    int last_ncols = std::clamp(last->ncols, 1, CLI_MAX_SPLIT_COLS);
    int next = last->cols[last_ncols - 1] + 1;
    while (next > 0 && next < stored_cols(t)) {
        table_split seg;
        next = fill_segment(t, next, &seg);
        print_segment(t, &seg);
    }
}

void split_into_segments(disp_table *t)
{
    t->nsplits = 0;
    int ncols = stored_cols(t);
    if (ncols == 0)
        return;
    int next = 1;
    do {
        next = fill_segment(t, next, &t->splits[t->nsplits++]);
    } while (next < ncols && t->nsplits < CLI_MAX_SPLITS);
}

}  // namespace libcliprn
