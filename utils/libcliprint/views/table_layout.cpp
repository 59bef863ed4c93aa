/*
 * table_layout.cpp - splitting a table into segments and printing them.
 *
 * Map:
 *   - lay_out_widths: the widths: each column's own, or with
 *     CLI_TABLE_WRAP those narrowed so that every line fits the screen
 *     (wrapped_width, the longest line of a column's texts).
 *   - fill_segment: the segment rule (the key columns, column 0 or the
 *     first few the table driver repeats, then the columns whose text, and
 *     with wrapped cells their gap, still ends within the screen width).
 *   - SegmentColumns: a segment's columns and widths, found once per
 *     segment.
 *   - add_spaces, write_padded, write_cells, write_rule, print_segment: one segment's
 *     heading line, rule line, rows and empty line, each cell padded to
 *     its column's width plus kColumnGap spaces; with CLI_TABLE_TRIM a
 *     line stops after its last text that is not empty.
 *   - next_piece, without_end_spaces, write_wrapped_cells: with
 *     CLI_TABLE_WRAP a heading or a row takes as many lines as its longest
 *     text needs, each cell cut into pieces that fit its column; with
 *     CLI_TABLE_TRIM too, no piece ends in a space.
 *   - print_segments_from, print_columns: the columns from one on in
 *     segments, and the driver's printing.
 *
 * The steps take the columns as LaidColumns, the one column type of the
 * layout: the driver's GrowingColumns are read through it (laid_column),
 * and so are the record's table_cols at the boundary
 * (abi/table_records.cpp).
 */
#include "views/table_layout.h"

#include "core/text_measure.h"
#include "core/utf8.h"
#include "output/output.h"
#include "views/table_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace libcliprn {

namespace {


// ---- Widths ------------------------------------------------------------

// The measure of the longest line of `text`: a newline ends a line, unless
// safe text writes it as an escape.
size_t longest_line(std::string_view text)
{
    if (safe_text())
        return text_measure(text.data(), text.size());
    size_t widest = 0;
    for (;;) {
        const void *end = std::memchr(text.data(), '\n', text.size());
        size_t len = end ? static_cast<size_t>(static_cast<const char *>(end) - text.data())
                         : text.size();
        widest = std::max(widest, text_measure(text.data(), len));
        if (!end)
            return widest;
        text.remove_prefix(len + 1);
    }
}

// A column's width with wrapped cells: the longest line of its heading and
// of its first `nrows` cells, at most `limit`.
int wrapped_width(const LaidColumn *col, int nrows, int limit)
{
    auto widest = static_cast<size_t>(limit);
    size_t longest = longest_line(heading_view(col));
    for (int row = 0; row < nrows && longest < widest; row++)
        longest = std::max(longest, longest_line(cell_view(col, row)));
    return width_of(std::min(longest, widest));
}

// The width a column is printed at.  The driver's columns hold exactly
// the measure of their widest text.  A record's width is the host's to
// set (`host_width`): up to the screen width it is printed as it is,
// beyond that at most the widest text of the column's heading and first
// `nrows` cells needs, so that a width of 10^9 does not pad a line to a
// gigabyte.
int printed_width(const LaidColumn *col, int nrows)
{
    if (!col->host_width || col->width <= screen_width())
        return col->width;
    size_t widest = text_measure(col->header);
    for (int row = 0; row < nrows; row++) {
        std::string_view text = cell_view(col, row);
        widest = std::max(widest, text_measure(text.data(), text.size()));
    }
    return std::min(col->width, std::max(screen_width(), width_of(widest)));
}

}  // namespace

namespace {

// With wrapped cells, the widths of the `nkeys` key columns, which share
// `budget` columns: each takes what its longest line needs when that fits
// an even share of what is left, the narrowest first, so that a short key
// leaves its room to the wider ones.  One key column takes the budget.
void lay_out_key_widths(const LaidColumn *cols, int nkeys, int nrows, int budget, int *widths)
{
    if (nkeys == 1) {
        widths[0] = wrapped_width(&cols[0], nrows, budget);
        return;
    }
    int order[CLI_KEY_COLUMNS_MAX];
    for (int j = 0; j < nkeys; j++) {
        widths[j] = wrapped_width(&cols[j], nrows, budget);
        order[j] = j;
    }
    std::stable_sort(order, order + nkeys, [&](int a, int b) { return widths[a] < widths[b]; });
    int left = budget;
    for (int i = 0; i < nkeys; i++) {
        int j = order[i];
        widths[j] = std::min(widths[j], std::max(left / (nkeys - i), 0));
        left -= widths[j];
    }
}

}  // namespace

// Fills widths[0 to ncols - 1] (and fit_widths, the widths the segment
// rule reads: each column's own).  With wrapped cells both are the
// narrowed widths: the key columns take at most half of the line between
// them (all of it when printed alone) and every other column what leaves
// the key columns and itself, with their gaps, inside the width.
void lay_out_widths(const LaidColumn *cols, int ncols, int nrows, bool wrap, int nkeys,
                    int *fit_widths, int *widths)
{
    if (!wrap) {
        for (int j = 0; j < ncols; j++) {
            fit_widths[j] = cols[j].width;
            widths[j] = printed_width(&cols[j], nrows);
        }
        return;
    }
    if (ncols == 0)
        return;
    nkeys = std::clamp(nkeys, 1, std::min(ncols, CLI_KEY_COLUMNS_MAX));
    int width = screen_width();
    int key_budget = ncols > nkeys ? (width - (nkeys + 1) * kColumnGap) / 2
                                   : width - nkeys * kColumnGap;
    lay_out_key_widths(cols, nkeys, nrows, key_budget, widths);
    int limit = width - (nkeys + 1) * kColumnGap;
    for (int j = 0; j < nkeys; j++)
        limit -= widths[j];
    for (int j = nkeys; j < ncols; j++)
        widths[j] = wrapped_width(&cols[j], nrows, limit);
    std::copy(widths, widths + ncols, fit_widths);
}

// ---- Segments ----------------------------------------------------------

// Lays out the next segment from column `first` on: the key columns,
// then the columns whose text still ends within the screen width (with
// wrapped cells, whose gap does too).  A segment with only the key
// columns always takes the next column.  Returns the first column left
// for the following segment.
int fill_segment(const LaidTable &t, int first, Segment *seg)
{
    int nkeys = std::clamp(t.nkeys, 1, std::max(1, std::min(t.ncols, CLI_KEY_COLUMNS_MAX)));
    seg->ncols = 0;
    long running = 0;
    for (int j = 0; j < nkeys; j++) {
        seg->cols[seg->ncols++] = j;
        running += static_cast<long>(t.fit_widths[j]) + kColumnGap;
    }
    long tail = t.wrap ? kColumnGap : 0;
    int k = std::max(first, nkeys);
    while (k < t.ncols && seg->ncols < CLI_MAX_SPLIT_COLS) {
        long width = t.fit_widths[k];
        if (seg->ncols > nkeys && running + width + tail > screen_width())
            break;
        seg->cols[seg->ncols++] = k;
        running += width + kColumnGap;
        k++;
    }
    return k;
}

namespace {

// The columns of one segment, in printing order, with their widths; a
// stored index outside the table is left out.
struct SegmentColumns {
    SegmentColumns(const LaidTable &t, const Segment &seg)
    {
        int nseg = std::clamp(seg.ncols, 0, CLI_MAX_SPLIT_COLS);
        for (int i = 0; i < nseg; i++) {
            int k = seg.cols[i];
            if (k >= 0 && k < t.ncols) {
                col[count] = &t.cols[k];
                width[count] = t.widths[k];
                count++;
            }
        }
    }
    const LaidColumn *col[CLI_MAX_SPLIT_COLS];
    int width[CLI_MAX_SPLIT_COLS];
    int count = 0;
};

// ---- Lines -------------------------------------------------------------

// A cell's text, written as the text mode says.  Returns its measure.
// The common text, which every mode writes as it is and measures a
// column a byte, is decided on inline.
[[gnu::always_inline]] inline size_t write_cell_text(HeldOutput *out, std::string_view text)
{
    int mode = settings().text;
    if (!needs_text_mode(mode, text.data(), text.size())) {
        out->add(text.data(), text.size());
        return text.size();
    }
    out->add_host_text(text.data(), text.size());
    return measure_in_text_mode(text.data(), text.size(), mode);
}

// A cell and its padding: the gap after a text as wide as its column,
// less after a wider one (64-bit: a width or a measure may reach the
// limits of an int).
[[gnu::always_inline]] inline void write_padded(HeldOutput *out, std::string_view text, int width)
{
    auto measure = static_cast<int64_t>(write_cell_text(out, text));
    int64_t pad = int64_t{width} - measure + kColumnGap;
    out->add_spaces(pad > 0 ? static_cast<size_t>(pad) : 0);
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

// One line of a segment, `text_of(i)` giving the text of its i-th column.
template <class TextOf>
void write_cells(HeldOutput *out, const SegmentColumns &seg, bool trim, TextOf text_of)
{
    int last = -1;
    int padded = padded_cells(seg.count, trim, &last, [&](int i) { return !text_of(i).empty(); });
    for (int i = 0; i < padded; i++)
        write_padded(out, text_of(i), seg.width[i]);
    if (last >= 0)
        write_cell_text(out, text_of(last));
    out->add("\n", 1);
}

// Where a cell's next line ends: `len` bytes from where it starts are
// written, and the line after starts at `next`.
struct Piece {
    size_t len;
    size_t next;
};

// The line of `text` that starts at `pos`, in a column `width` wide: up to
// a newline (not written; safe text escapes it instead), else the
// characters that fit, cut after the last space among them when the
// text goes on; a space just past the end stays on the line, in the gap.
// A character wider than the column goes alone on its line.  A character
// is one as the measures and safe text read it: one code point or maximal
// invalid subpart, or a byte when neither the UTF-8 mode nor safe text is
// on.
Piece next_piece(std::string_view text, size_t pos, int width)
{
    bool newline_ends = !safe_text();
    bool bytes = settings().text == CLI_TEXT_BYTES;
    auto room = static_cast<size_t>(width);
    size_t measure = 0;
    size_t last_space = std::string_view::npos;
    Piece piece{text.size() - pos, text.size()};  // the rest fits
    // The character of `len` bytes at `i`: false once the line ends
    // before it or with it.
    auto take = [&](size_t i, size_t len) {
        char c = text[i];
        if (c == '\n' && newline_ends) {
            piece = {i - pos, i + 1};
            return false;
        }
        size_t columns = 1;
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            columns = text_measure(text.data() + i, len);
        if (measure + columns > room) {
            if (i == pos)
                piece = {len, i + len};
            else if (c == ' ')
                piece = {i + 1 - pos, i + 1};
            else if (last_space != std::string_view::npos)
                piece = {last_space + 1 - pos, last_space + 1};
            else
                piece = {i - pos, i};
            return false;
        }
        if (c == ' ')
            last_space = i;
        measure += columns;
        return true;
    };
    for_each_code_point(text.data() + pos, text.size() - pos, [&](const Utf8Piece &p) {
        size_t at = pos + p.at;
        if (p.cp != kAsciiRun && !bytes)
            return take(at, p.len);
        for (size_t i = at; i < at + p.len; i++)  // ASCII, or bytes in the byte mode
            if (!take(i, 1))
                return false;
        return true;
    });
    return piece;
}

// A piece without the spaces it ends with: the space a line breaks after,
// or the text's own.  Trimmed lines drop them, so that no line ends in a
// space; a padded cell prints the same bytes either way.
std::string_view without_end_spaces(std::string_view piece)
{
    size_t len = piece.size();
    while (len > 0 && piece[len - 1] == ' ')
        len--;
    return piece.substr(0, len);
}

// One heading or row with wrapped cells: as many lines as its longest
// text needs, each column's text cut into pieces that fit its width, the
// columns whose text has ended empty.
template <class TextOf>
void write_wrapped_cells(HeldOutput *out, const SegmentColumns &seg, bool trim, TextOf text_of)
{
    std::string_view text[CLI_MAX_SPLIT_COLS];
    size_t pos[CLI_MAX_SPLIT_COLS] = {};
    for (int i = 0; i < seg.count; i++)
        text[i] = text_of(i);
    bool first = true;
    bool more = true;
    while (more) {
        std::string_view piece[CLI_MAX_SPLIT_COLS];
        more = false;
        for (int i = 0; i < seg.count; i++) {
            if (first || pos[i] < text[i].size()) {
                Piece p = next_piece(text[i], pos[i], seg.width[i]);
                piece[i] = text[i].substr(pos[i], p.len);
                if (trim)
                    piece[i] = without_end_spaces(piece[i]);
                pos[i] = p.next;
            }
            more = more || pos[i] < text[i].size();
        }
        first = false;
        write_cells(out, seg, trim, [&](int i) { return piece[i]; });
    }
}

template <class TextOf>
void write_row(HeldOutput *out, const SegmentColumns &seg, bool trim, bool wrap, TextOf text_of)
{
    if (wrap)
        write_wrapped_cells(out, seg, trim, text_of);
    else
        write_cells(out, seg, trim, text_of);
}

// The rule line: each column's width in dashes, and the gap.
void write_rule(HeldOutput *out, const SegmentColumns &seg, bool trim)
{
    int last = -1;
    int padded = padded_cells(seg.count, trim, &last, [&](int i) { return seg.width[i] > 0; });
    for (int i = 0; i < padded; i++) {
        write_dashes(out, seg.width[i]);
        out->add_spaces(kColumnGap);
    }
    if (last >= 0)
        write_dashes(out, seg.width[last]);
    out->add("\n", 1);
}

}  // namespace

void print_segment(const LaidTable &t, const Segment &split, HeldOutput *out)
{
    SegmentColumns seg(t, split);
    bool trim = trimmed_lines();
    write_row(out, seg, trim, t.wrap, [&](int i) { return heading_view(seg.col[i]); });
    write_rule(out, seg, trim);
    for (int r = 0; r < t.nrows; r++) {
        int row = t.rows ? t.rows[r] : r;
        write_row(out, seg, trim, t.wrap, [&](int i) { return cell_view(seg.col[i], row); });
    }
    out->add_char('\n');
    out->write_held();
}

void print_segments_from(const LaidTable &t, int next, HeldOutput *out)
{
    while (next > 0 && next < t.ncols) {
        Segment seg;
        next = fill_segment(t, next, &seg);
        print_segment(t, seg, out);
    }
}

// The columns from `next` on are laid out beside the key columns in
// windows: a window's segments are printed while at least a segment's
// worth of its columns is left (or it reaches the table's end), and the
// next window starts where they stopped, so that each segment is laid out
// over the same columns it would be in one window of the whole table.
// The widths do not depend on the window: a column's own, or with wrapped
// cells narrowed beside the key columns, which every window holds.
void print_columns(const ColumnSource &table, int key_columns, LaidColumn *window, int *widths,
                   HeldOutput *out)
{
    if (table.ncols == 0)
        return;
    LaidTable t{};
    t.cols = window;
    t.fit_widths = widths;
    t.widths = widths;
    t.rows = table.rows;
    t.nrows = table.nrows;
    t.wrap = wrapped_cells();
    t.nkeys = std::clamp(key_columns, 1, std::min(table.ncols, CLI_KEY_COLUMNS_MAX));
    for (int j = 0; j < t.nkeys; j++)
        window[j] = table.column(table.ctx, j);
    int next = t.nkeys;  // the table's next column to print
    do {
        int count = std::min(kWindowColumns - t.nkeys, table.ncols - next);
        for (int i = 0; i < count; i++)
            window[t.nkeys + i] = table.column(table.ctx, next + i);
        t.ncols = t.nkeys + count;
        bool last = next + count == table.ncols;
        lay_out_widths(window, t.ncols, t.nrows, t.wrap, t.nkeys, widths, widths);
        int k = t.nkeys;
        do {
            Segment seg;
            k = fill_segment(t, k, &seg);
            print_segment(t, seg, out);
        } while (k < t.ncols && (last || t.ncols - k >= CLI_MAX_SPLIT_COLS));
        next += k - t.nkeys;
    } while (next < table.ncols);
}

}  // namespace libcliprn
