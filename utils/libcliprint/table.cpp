/*
 * table.cpp - prints a response as tables.
 *
 * Map of this file:
 *   1. Cells: placeholders, headings and join_cell, which puts a value in
 *      a cell or joins it to what the cell holds after a ",".  A column's
 *      width is the measure (cell_measure) of the longest of its heading
 *      and the texts its cells finally hold.
 *   2. The model: add_column, update_cell, release_table.
 *   3. Segments: fill_segment holds the segment rule (column 0, then the
 *      columns whose text still ends within the screen width);
 *      split_into_segments and print_segments lay out and print a table.
 *   4. The driver: TableBuilder fills a table from the response's
 *      attributes (a key starts a row, a key with another path a table);
 *      show_table runs it.
 */
#include "table.h"

#include "display.h"
#include "output.h"
#include "texts.h"
#include "tokens.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace libcliprn {
namespace {

constexpr int kColumnGap = 3;  // spaces after every table cell

/* ==== 1. Cells ============================================================= */


int stored_rows(const disp_table *t)
{
    return std::clamp(t->nrows, 0, CLI_MAX_ROWS);
}

int stored_cols(const disp_table *t)
{
    return std::clamp(t->ncols, 0, CLI_MAX_COLS);
}

void widen_to(table_col *col, size_t measure)
{
    col->width = std::max(col->width, width_of(measure));
}

// text_measure, with every mode's common text (ASCII without controls)
// measured inline: a table measures every cell twice.
[[gnu::always_inline]] inline size_t cell_measure(const char *s, size_t n)
{
    int text = g_settings.text;
    return needs_text_mode(text, s, n) ? measure_in_text_mode(s, n, text) : n;
}

size_t measure_of(const char *text)
{
    return text ? cell_measure(text, std::strlen(text)) : 0;
}

constexpr size_t kPlaceholderMeasure = 1;  // "-" takes one column in every text mode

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
        return static_cast<char *>(std::realloc(col->cells[row], size));
    }
};

// The width from scratch: the heading and every cell held.  Needed only
// when a cell that counted as a placeholder now holds a narrower text.
[[gnu::noinline]] void recount_width(table_col *col)
{
    col->width = width_of(measure_of(col->header));
    for (const char *cell : col->cells)
        if (cell)
            widen_to(col, measure_of(cell));
}

template <class Cells>
void set_placeholder(Cells &cells, table_col *col, int row)
{
    cells.store_placeholder(col, row);
    widen_to(col, kPlaceholderMeasure);
}

const char *value_of(const attr_entry *ie)
{
    return ie->value ? ie->value : CLI_PLACEHOLDER;
}

// Heading of a column: the attribute's last token with a lower-case first
// letter raised; "" when the path has no token.
template <class Cells>
char *make_heading(Cells &cells, const attr_entry *ie)
{
    const char *token = token_at(&ie->ts, ie->ts.end);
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

// Puts `value` (`value_len` bytes) into a cell: it replaces a missing value
// or the placeholder, and is otherwise appended after a comma.  `last`,
// when given, is the driver's LastJoin, read when it names this cell and
// updated.
template <class Cells>
void join_cell(Cells &cells, table_col *col, int row, const char *value, size_t value_len,
               LastJoin *last = nullptr)
{
    char **cell = &col->cells[row];
    if (!*cell || same_text(*cell, CLI_PLACEHOLDER)) {
        bool counted_placeholder = *cell != nullptr;
        cells.store(col, row, value, value_len);
        size_t len = *cell ? value_len : 0;  // no copy when out of memory
        size_t measure = cell_measure(value, len);
        if (counted_placeholder && measure < kPlaceholderMeasure)
            recount_width(col);
        else
            widen_to(col, measure);
        if (last)
            *last = LastJoin{*cell, len, measure, len + 1};
        return;
    }
    bool known = last && last->text == *cell;
    size_t old_len = known ? last->len : std::strlen(*cell);
    // The measure of a join is the sum of its parts: "," is one column and
    // joins no character of the one text with the other's.
    size_t old_measure = known ? last->measure : cell_measure(*cell, old_len);
    size_t room = known ? last->room : old_len + 1;
    size_t new_measure = old_measure + 1 + cell_measure(value, value_len);
    size_t new_len = old_len + 1 + value_len;
    char *joined = *cell;
    if (new_len + 1 > room) {
        room = last ? std::max(new_len + 1, 2 * room) : new_len + 1;
        joined = cells.grow(col, row, old_len, room);
        if (!joined)
            return;  // out of memory: the cell keeps what it had
    }
    joined[old_len] = ',';
    std::memcpy(joined + old_len + 1, value, value_len);
    joined[new_len] = '\0';
    *cell = joined;
    widen_to(col, new_measure);
    if (last)
        *last = LastJoin{joined, new_len, new_measure, room};
}

// The cell as printed: a missing copy shows as the placeholder.
const char *cell_text(const table_col *col, int row)
{
    const char *cell = col->cells[row];
    return cell ? cell : CLI_PLACEHOLDER;
}

// add_new_table_col's steps, for either kind of cells.
template <class Cells>
void add_column(Cells &cells, disp_table *t, const attr_entry *ie, size_t value_len, int row)
{
    table_col *col = &t->cols[t->ncols++];
    col->width = 0;
    // Row `row` gets the value, not a placeholder the value then replaces:
    // the width counts only what the cells finally hold.
    int nrows = stored_rows(t);
    for (int r = 0; r < nrows; r++)
        if (r != row)
            set_placeholder(cells, col, r);
    col->header = make_heading(cells, ie);
    const char *path = ie->path ? ie->path : "";
    col->path = cells.copy(path, std::strlen(path));
    col->is_key = ie->is_key;
    const char *value = value_of(ie);
    cells.store(col, row, value, value_len);
    widen_to(col, col->cells[row] ? cell_measure(value, value_len) : 0);
    widen_to(col, measure_of(col->header));
}

}  // namespace

/* ==== 2. The model ========================================================= */

void add_column(disp_table *t, const attr_entry *ie, int row)
{
    if (t->ncols < 0 || t->ncols >= CLI_MAX_COLS || row < 0 || row >= CLI_MAX_ROWS)
        return;
    HeapCells cells;
    add_column(cells, t, ie, std::strlen(value_of(ie)), row);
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

/* ==== 3. Segments ========================================================== */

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
[[gnu::always_inline]] inline void write_padded(StagedOutput *out, const char *text, size_t len,
                                                int width)
{
    int mode = g_settings.text;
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

    StagedOutput out;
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

/* ==== 4. The driver ======================================================== */

namespace {

// The texts of the driver's table (cells, headings, paths), in blocks that
// serve table after table and are released with the driver: a pointer bump
// a text instead of a malloc and a free.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;
    ~TextArena()
    {
        for (Block &block : blocks_)
            std::free(block.data);
    }

    // `n` bytes, or null when out of memory.
    char *allocate(size_t n)
    {
        for (; current_ < blocks_.size(); current_++, used_ = 0) {
            Block &block = blocks_[current_];
            if (block.size - used_ >= n) {
                char *p = block.data + used_;
                used_ += n;
                return p;
            }
        }
        return allocate_in_new_block(n);
    }

    // Every text given out is dropped; the blocks stay for the next table.
    void reset()
    {
        current_ = 0;
        used_ = 0;
    }

private:
    static constexpr size_t kBlockSize = 8192;

    struct Block {
        char *data;
        size_t size;
    };

    char *allocate_in_new_block(size_t n)
    {
        size_t size = std::max(kBlockSize, n);
        char *data = static_cast<char *>(std::malloc(size));
        if (!data)
            return nullptr;
        try {
            blocks_.push_back(Block{data, size});
        } catch (...) {
            std::free(data);
            return nullptr;
        }
        current_ = blocks_.size() - 1;
        used_ = n;
        return data;
    }

    std::vector<Block> blocks_;
    size_t current_ = 0;  // the block being filled
    size_t used_ = 0;     // bytes of it given out
};

// The cells of the driver's own table: copies in a TextArena and the
// placeholder shared, none released on its own.  A cell joined past its
// room moves to a heap text of its own (grown with realloc from then on,
// as a record's cell would), released when the table is cleared.
class DriverCells {
public:
    // `first_col`: the driver's table's column array.
    explicit DriverCells(const table_col *first_col) : first_col_(first_col) {}
    DriverCells(const DriverCells &) = delete;
    DriverCells &operator=(const DriverCells &) = delete;

    char *copy(const char *s, size_t n)
    {
        char *text = arena_.allocate(n + 1);
        if (text) {
            std::memcpy(text, s, n);
            text[n] = '\0';
        }
        return text;
    }
    void store(table_col *col, int row, const char *s, size_t n)
    {
        drop(col, row);
        col->cells[row] = copy(s, n);
    }
    void store_placeholder(table_col *col, int row)
    {
        drop(col, row);
        col->cells[row] = g_placeholder_value;
    }
    char *grow(table_col *col, int row, size_t len, size_t size)
    {
        char *cell = col->cells[row];
        if (on_heap_[index(col, row)])
            return static_cast<char *>(std::realloc(cell, size));
        char *moved = static_cast<char *>(std::malloc(size));
        if (moved) {
            std::memcpy(moved, cell, len);
            on_heap_[index(col, row)] = true;
        }
        return moved;
    }

    // Empties the first `nrows` rows of the first `ncols` columns of `t`
    // (the driver fills no others) and drops every text.
    void clear(disp_table *t, int ncols, int nrows)
    {
        for (int j = 0; j < ncols; j++) {
            table_col *col = &t->cols[j];
            col->header = nullptr;
            col->path = nullptr;
            col->is_key = 0;
            col->width = 0;
            for (int row = 0; row < nrows; row++)
                drop(col, row);
        }
        arena_.reset();
    }

private:
    // The place of a cell of the driver's table in on_heap_; the column is
    // found from its address in the table's column array.
    size_t index(const table_col *col, int row) const
    {
        return static_cast<size_t>(col - first_col_) * CLI_MAX_ROWS + static_cast<size_t>(row);
    }

    void drop(table_col *col, int row)
    {
        size_t i = index(col, row);
        if (on_heap_[i]) {
            std::free(col->cells[row]);
            on_heap_[i] = false;
        }
        col->cells[row] = nullptr;
    }

    const table_col *first_col_;
    TextArena arena_;
    std::bitset<CLI_MAX_COLS * CLI_MAX_ROWS> on_heap_;  // the cells moved to the heap
};

// The table driver's state for one call: the table being filled and the
// paths whose values were dropped because the table was full.
class TableBuilder {
public:
    TableBuilder() : t_(new disp_table{}), cells_(new DriverCells(t_->cols)) {}
    ~TableBuilder() { clear(); }

    void add(attr_entry *ie, size_t value_len)
    {
        if (ie->is_key)
            add_key(ie, value_len);
        else
            add_item(ie, value_len);
    }

    // Split and print the table, then start afresh.
    void finish()
    {
        give_placeholders();
        split_into_segments(t_.get());
        print_segments(t_.get());
    }

    void finish_and_clear()
    {
        finish();
        write_text("\n");
        clear();
        dropped_paths_.clear();
    }

private:
    // Back to an empty table.  Only what the driver filled is cleared: the
    // record is too large to zero per table.
    void clear()
    {
        disp_table *t = t_.get();
        cells_->clear(t, stored_cols(t), stored_rows(t));
        t->ncols = 0;
        t->nrows = 0;
        t->nsplits = 0;
    }

    void add_key(attr_entry *ie, size_t value_len)
    {
        disp_table *t = t_.get();
        last_join_ = LastJoin{};  // a key changes cells the record of it does not follow
        if (t->ncols == 0) {
            add_column(*cells_, t, ie, value_len, t->nrows);
            t->nrows++;
            return;
        }
        if (!same_text(ie->path, t->cols[0].path) || t->nrows >= CLI_MAX_ROWS) {
            finish_and_clear();
            t->nrows = 1;
            add_column(*cells_, t, ie, value_len, 0);
            return;
        }
        start_row(ie, value_len);
        t->nrows++;
    }

    // A key with column 0's path begins a new row, as update_table_col
    // does for column 0, except that the row's other cells stay empty
    // (null) rather than each getting a placeholder: most rows fill them,
    // and a placeholder made now would only be dropped again.
    // give_placeholders() gives the cells still empty theirs, and widens
    // their columns to it, before the table is split and printed.
    void start_row(attr_entry *ie, size_t value_len)
    {
        disp_table *t = t_.get();
        int row = t->nrows;
        join_cell(*cells_, &t->cols[0], row, value_of(ie), value_len);
    }

    void give_placeholders()
    {
        disp_table *t = t_.get();
        int nrows = stored_rows(t);
        for (int j = 0; j < stored_cols(t); j++)
            for (int row = 0; row < nrows; row++)
                if (!t->cols[j].cells[row])
                    set_placeholder(*cells_, &t->cols[j], row);
    }

    void add_item(attr_entry *ie, size_t value_len)
    {
        disp_table *t = t_.get();
        if (t->ncols == 0)
            return;  // attributes before the first key have no row
        int row = t->nrows - 1;
        int j = matching_column(ie->path);
        if (j >= 0) {
            // Column 0 too only gets the value joined: the row keeps its cells.
            join_cell(*cells_, &t->cols[j], row, value_of(ie), value_len, &last_join_);
            return;
        }
        if (t->ncols < CLI_MAX_COLS)
            add_column(*cells_, t, ie, value_len, row);
        else
            report_dropped_column(ie->path);
    }

    // The column whose path is `path`, or -1.  The driver adds a column only
    // for a path that no column has, so at most one matches; the items of a
    // row mostly come in column order, so the column after the last match
    // is tried first.
    int matching_column(const char *path)
    {
        const disp_table *t = t_.get();
        int hint = next_column_ < t->ncols ? next_column_ : 0;
        int j = hint;
        do {
            if (same_text(path, t->cols[j].path)) {
                next_column_ = j + 1;
                return j;
            }
            j = (j + 1) % t->ncols;
        } while (j != hint);
        return -1;
    }

    void report_dropped_column(const char *path)
    {
        if (std::find(dropped_paths_.begin(), dropped_paths_.end(), path) !=
            dropped_paths_.end())
            return;
        dropped_paths_.emplace_back(path);
        write_held_output();
        write_text("Too many columns in this table: ");
        write_host_text(path);
        write_text("!\n");
    }

    std::unique_ptr<disp_table> t_;
    std::unique_ptr<DriverCells> cells_;  // after t_: it finds its cells from t_'s columns
    std::vector<std::string> dropped_paths_;
    LastJoin last_join_;
    int next_column_ = 0;
};

}  // namespace

void show_table(void *rsp)
{
    TableBuilder table;
    PathTokens paths;  // the table keeps its own copies of what it shows
    for (;;) {
        int handle;
        int id = next_id(rsp, &handle);
        if (id == CLI_ATTR_END)
            break;
        attr_entry ie;
        size_t value_len = read_attribute(id, handle, &ie, &paths);
        if (!is_table_keyword(&ie))
            table.add(&ie, value_len);
    }
    table.finish();
}

}  // namespace libcliprn
