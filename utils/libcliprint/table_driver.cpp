/*
 * table_driver.cpp - prints a response as tables.
 *
 * Map:
 *   - DriverCells: the cells of the driver's table, copies in a TextArena
 *     and the placeholder shared; a cell joined past its room moves to a
 *     heap text of its own.
 *   - TableBuilder: fills a table from the response's attributes (a key
 *     starts a row, a key with another path a new table), then splits
 *     and prints it (table_layout.h).
 *   - show_table: the driver's loop over the response (intake.h).
 */
#include "table_driver.h"

#include "arena.h"
#include "intake.h"
#include "output.h"
#include "table_layout.h"
#include "table_model.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace libcliprn {
namespace {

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

    char *copy(const char *s, size_t n) { return arena_.copy(std::string_view(s, n)); }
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
        char *moved;
        if (on_heap_[index(col, row)]) {
            moved = static_cast<char *>(std::realloc(cell, size));
        } else {
            moved = static_cast<char *>(std::malloc(size));
            if (moved) {
                std::memcpy(moved, cell, len);
                on_heap_[index(col, row)] = true;
            }
        }
        if (!moved)
            record_failure(ENOMEM);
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

    static constexpr size_t kArenaBlock = 8192;

    const table_col *first_col_;
    // The texts of one table, in blocks that serve table after table.
    TextArena arena_{kArenaBlock, kArenaBlock, kArenaBlock};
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
        fill_empty_cells();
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
            add_column_to(*cells_, t, ie, value_len, t->nrows);
            t->nrows++;
            return;
        }
        if (!same_text(ie->path, t->cols[0].path) || t->nrows >= CLI_MAX_ROWS) {
            finish_and_clear();
            t->nrows = 1;
            add_column_to(*cells_, t, ie, value_len, 0);
            return;
        }
        start_row(ie, value_len);
        t->nrows++;
    }

    // A key with column 0's path begins a new row, as update_table_col
    // does for column 0, except that the row's other cells stay empty
    // (null) rather than each getting a placeholder: most rows fill them,
    // and a placeholder made now would only be dropped again.
    // fill_empty_cells() gives the cells still empty theirs, and widens
    // their columns to it, before the table is split and printed.
    void start_row(attr_entry *ie, size_t value_len)
    {
        disp_table *t = t_.get();
        int row = t->nrows;
        join_cell(*cells_, &t->cols[0], row, value_of(ie), value_len);
    }

    void fill_empty_cells()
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
            add_column_to(*cells_, t, ie, value_len, row);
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
        report_limit("Too many columns in this table: ", path, "!\n");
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
    DriverPathCache paths;  // the table keeps its own copies of what it shows
    for (;;) {
        if (output_failed())
            return;  // a write failed: the rest would be lost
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
