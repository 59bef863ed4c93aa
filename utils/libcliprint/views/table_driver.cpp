/*
 * table_driver.cpp - prints a response as tables.
 *
 * Map:
 *   - CellStore: the cells of every column and their lengths, a run of the
 *     table's room for rows a column, in two arrays grown with realloc.
 *   - DriverCells: the cells of the driver's table, copies in a TextArena
 *     and the placeholder shared; a cell joined past its room moves to a
 *     heap text of its own.
 *   - DroppedPaths: the paths dropped past the columns, each kept once.
 *   - ColumnIndex: a wide whole table's columns by path.
 *   - TableBuilder: fills a table from the response's attributes (a key
 *     starts a row, a key with another path a new table), then prints it
 *     (table_layout.h).  It keeps the record's capacities (100 rows, 50
 *     columns) unless the table flags hold CLI_TABLE_WHOLE or the tables
 *     are printed as CSV (table_csv.h), which are whole.
 *   - show_table, show_csv: the driver's loop over the response
 *     (intake.h).
 *
 * The driver's table is a GrowingColumn a column, each with a run of the
 * CellStore for as many rows as the table has room for: CLI_MAX_ROWS, or
 * for a whole table a room that doubles from one row as the table grows.
 * The column records, the store and the texts' blocks stay for the
 * tables that follow.
 * Out of memory the driver still reads the response to the end: a text
 * it could not copy prints as "-", a value it had no cell for is left
 * out, a table that can take no further row is printed and a fresh one
 * started; each such loss is recorded (record_failure).
 */
#include "views/table_driver.h"

#include "core/arena.h"
#include "intake/intake.h"
#include "output/output.h"
#include "views/table_csv.h"
#include "views/table_layout.h"
#include "views/table_model.h"
#include "views/table_order.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace libcliprn {
namespace {

// How the driver's tables are printed: in segments (the table view), or
// as CSV.  A template argument: the table view's loop pays nothing for
// what only CSV needs.
enum class TablePrint { kSegments, kCsv };

// The cells of the driver's table and their lengths: a run of `stride`
// cells a column, column j's from j * stride, in two arrays.  A new
// column's run is added with realloc, which remaps a large block instead
// of copying it, so that a table of a million columns grows without a
// second copy.  A whole table's room for rows doubles by spreading the
// runs apart: in place within the arrays' room, else each run copied once
// to its place in new arrays.  Which cells are heap texts of their own is
// kept a byte a cell, once one is.  The arrays stay for the tables that
// follow.
class CellStore {
public:
    CellStore() = default;
    CellStore(const CellStore &) = delete;
    CellStore &operator=(const CellStore &) = delete;
    ~CellStore()
    {
        std::free(cells_);
        std::free(lengths_);
        std::free(heap_);
    }

    // Runs `stride` cells apart from now on: an empty table.
    void restart(int stride) { stride_ = static_cast<size_t>(stride); }

    // Gives `col`, column `j`, its run, every cell null; false when out of
    // memory.  The runs may move: see repoint.
    bool add_run(GrowingColumn *col, int j)
    {
        size_t first = static_cast<size_t>(j) * stride_;
        if (!hold(first + stride_))
            return false;
        std::fill_n(cells_ + first, stride_, nullptr);
        if (heap_)
            std::fill_n(heap_ + first, stride_, uint8_t{0});
        point(col, j);
        return true;
    }

    // Spreads the runs of the first `ncols` columns `stride` cells apart
    // (more than now), the new cells null; false, nothing changed, when
    // out of memory.  Within the room the runs move apart in place; past
    // it each is copied once, to its place in new arrays.  The runs move:
    // see repoint.
    bool spread(int ncols, int stride)
    {
        auto wider = static_cast<size_t>(stride);
        auto n = static_cast<size_t>(ncols);
        if (n * wider <= room_) {
            for (size_t j = n; j-- > 0;) {
                move_run(cells_, cells_, j, wider, static_cast<char *>(nullptr));
                move_run(lengths_, lengths_, j, wider, uint32_t{0});
                if (heap_)
                    move_run(heap_, heap_, j, wider, uint8_t{0});
            }
            stride_ = wider;
            return true;
        }
        size_t room = n * wider;  // the rows double already: no room past them
        auto *cells = static_cast<char **>(std::malloc(room * sizeof(char *)));
        auto *lengths = static_cast<uint32_t *>(std::malloc(room * sizeof(uint32_t)));
        auto *heap = heap_ ? static_cast<uint8_t *>(std::malloc(room)) : nullptr;
        if (!cells || !lengths || (heap_ && !heap)) {
            std::free(cells);
            std::free(lengths);
            std::free(heap);
            return false;
        }
        for (size_t j = 0; j < n; j++) {
            move_run(cells_, cells, j, wider, static_cast<char *>(nullptr));
            move_run(lengths_, lengths, j, wider, uint32_t{0});
            if (heap_)
                move_run(heap_, heap, j, wider, uint8_t{0});
        }
        if (heap_)
            std::fill(heap + n * wider, heap + room, uint8_t{0});
        replace(&cells_, cells);
        replace(&lengths_, lengths);
        if (heap_)
            replace(&heap_, heap);
        room_ = room;
        stride_ = wider;
        return true;
    }

    // Points each of the first `ncols` columns that has cells at its run.
    void repoint(GrowingColumn *cols, int ncols) const
    {
        for (int j = 0; j < ncols; j++)
            if (cols[j].cells)
                point(&cols[j], j);
    }

    // Counts the times the runs moved: the columns then need repoint.
    uint64_t moves() const { return moves_; }

    bool on_heap(const GrowingColumn *col, int row) const
    {
        return heap_ && heap_[at(col, row)];
    }
    // Marks the cell a heap text; false when out of memory for the marks.
    bool mark_heap(const GrowingColumn *col, int row)
    {
        if (!heap_) {
            heap_ = static_cast<uint8_t *>(std::calloc(room_, 1));
            if (!heap_)
                return false;
        }
        heap_[at(col, row)] = 1;
        return true;
    }
    void unmark_heap(const GrowingColumn *col, int row) { heap_[at(col, row)] = 0; }

private:
    size_t at(const GrowingColumn *col, int row) const
    {
        return static_cast<size_t>(col->cells + row - cells_);
    }

    void point(GrowingColumn *col, int j) const
    {
        col->cells = cells_ + static_cast<size_t>(j) * stride_;
        col->lengths = lengths_ + static_cast<size_t>(j) * stride_;
    }

    // Moves run `j` from j * stride_ in `from` to j * wider in `to` (the
    // same array, or new ones), the cells past it `empty`.
    template <class T>
    void move_run(const T *from, T *to, size_t j, size_t wider, T empty) const
    {
        std::memmove(to + j * wider, from + j * stride_, stride_ * sizeof(T));
        std::fill(to + j * wider + stride_, to + (j + 1) * wider, empty);
    }

    template <class T>
    void replace(T **array, T *by)
    {
        std::free(*array);
        *array = by;
        moves_++;
    }

    // Room for at least `n` cells in every array, doubling.
    bool hold(size_t n)
    {
        if (n <= room_)
            return true;
        size_t room = std::max({n, 2 * room_, size_t{64}});
        if (!grow_array(&cells_, room) || !grow_array(&lengths_, room))
            return false;
        if (heap_) {
            if (!grow_array(&heap_, room))
                return false;
            std::fill(heap_ + room_, heap_ + room, uint8_t{0});
        }
        room_ = room;
        return true;
    }

    template <class T>
    bool grow_array(T **array, size_t room)
    {
        auto *grown = static_cast<T *>(std::realloc(*array, room * sizeof(T)));
        if (!grown)
            return false;
        moves_ += grown != *array;
        *array = grown;
        return true;
    }

    char **cells_ = nullptr;
    uint32_t *lengths_ = nullptr;
    uint8_t *heap_ = nullptr;  // null until a cell is a heap text
    size_t room_ = 0;          // of each array (an array grown alone has more)
    size_t stride_ = 0;
    uint64_t moves_ = 0;
};

// The cells of the driver's own table: copies in a TextArena and the
// placeholder shared, none released on its own, in the table's CellStore.
// A cell joined past its room moves to a heap text of its own (grown with
// realloc from then on, as a record's cell would), released when the
// table is cleared.
template <TablePrint kPrint>
class DriverCells {
public:
    DriverCells() = default;
    DriverCells(const DriverCells &) = delete;
    DriverCells &operator=(const DriverCells &) = delete;

    // A copy that lives until reset(); null, and the loss recorded, when
    // out of memory.  For CSV the placeholder of a missing value is not
    // copied but shared, as the placeholder of an empty cell is: CSV tells
    // a missing value by it from a value "-".
    char *copy(const char *s, size_t n)
    {
        if constexpr (kPrint == TablePrint::kCsv) {
            if (s == g_placeholder_value)
                return g_placeholder_value;
        }
        return arena_.copy(std::string_view(s, n));  // which records a failed copy
    }
    void store(GrowingColumn *col, int row, const char *s, size_t n)
    {
        drop(col, row);
        col->cells[row] = copy(s, n);
        set_length(col, row, n);
    }
    void store_placeholder(GrowingColumn *col, int row)
    {
        drop(col, row);
        col->cells[row] = g_placeholder_value;
        set_length(col, row, sizeof g_placeholder_value - 1);
    }
    static size_t length_of(const GrowingColumn *col, int row)
    {
        uint32_t len = col->lengths[row];
        return len != GrowingColumn::kLongCell ? len : std::strlen(col->cells[row]);
    }
    static void set_length(GrowingColumn *col, int row, size_t len)
    {
        col->lengths[row] =
            len < GrowingColumn::kLongCell ? static_cast<uint32_t>(len) : GrowingColumn::kLongCell;
    }
    char *grow(GrowingColumn *col, int row, size_t len, size_t size)
    {
        char *cell = col->cells[row];
        char *grown = nullptr;
        if (store_.on_heap(col, row)) {
            grown = static_cast<char *>(std::realloc(cell, size));
        } else {
            grown = static_cast<char *>(std::malloc(size));
            if (grown && !store_.mark_heap(col, row)) {
                std::free(grown);
                grown = nullptr;
            }
            if (grown) {
                std::memcpy(grown, cell, len);
                col->heap_texts = true;
            }
        }
        if (!grown)
            record_failure(ENOMEM);
        return grown;
    }
    // Recounted once, before the table is printed.
    static void narrowed(GrowingColumn *col) { col->width_stale = true; }

    // Drops the heap texts among the first `nrows` cells of `col` and
    // empties the column; its run is made anew (null) for the next table.
    void clear(GrowingColumn *col, int nrows)
    {
        if (col->heap_texts) {
            for (int row = 0; row < nrows; row++)
                drop(col, row);
        }
        *col = GrowingColumn{};
    }

    // Every copy made is dropped; the arena's blocks stay for the next table.
    void reset() { arena_.reset(); }

    CellStore &store() { return store_; }

private:
    void drop(GrowingColumn *col, int row)
    {
        if (store_.on_heap(col, row)) {
            std::free(col->cells[row]);
            store_.unmark_heap(col, row);
        }
        col->cells[row] = nullptr;
    }

    static constexpr size_t kArenaBlock = 8192;

    // The texts of one table, in blocks that serve table after table.
    TextArena arena_{kArenaBlock, kArenaBlock, kArenaBlock};
    CellStore store_;
};

// A whole table's columns by path, once it has more than the record
// holds (a table within the record's capacity is searched faster along
// its columns): open addressing of column numbers, at most three quarters
// full, found by a hash of the path and compared whole, so that a column
// costs 5 to 11 bytes here.
class ColumnIndex {
public:
    // The column of the `ncols` at `cols` whose path is `path`, or -1.
    int find(std::string_view path, const GrowingColumn *cols) const
    {
        if (count_ == 0)
            return -1;
        size_t mask = slots_.size() - 1;
        for (size_t i = slot_of(path); slots_[i] != kFree; i = (i + 1) & mask) {
            if (path == cols[slots_[i]].path)
                return static_cast<int>(slots_[i]);
        }
        return -1;
    }

    // Adds column `j`, whose path no column before has.  Throws bad_alloc,
    // the columns added before still found.
    void add(int j, const GrowingColumn *cols)
    {
        if (4 * (count_ + 1) > 3 * slots_.size())
            rehash(slots_.empty() ? 1024 : 2 * slots_.size(), cols);
        place(slot_of(cols[j].path), static_cast<uint32_t>(j));
        count_++;
    }

    void clear()
    {
        if (count_ == 0)
            return;
        std::fill(slots_.begin(), slots_.end(), kFree);
        count_ = 0;
    }

private:
    static constexpr uint32_t kFree = UINT32_MAX;

    size_t slot_of(std::string_view path) const
    {
        return static_cast<size_t>(path_hash(path.data(), path.size()) >> shift_);
    }

    void place(size_t i, uint32_t j)
    {
        size_t mask = slots_.size() - 1;
        while (slots_[i] != kFree)
            i = (i + 1) & mask;
        slots_[i] = j;
    }

    void rehash(size_t slots, const GrowingColumn *cols)
    {
        std::vector<uint32_t> old(slots, kFree);
        old.swap(slots_);
        shift_ = 64;
        for (size_t n = slots; n > 1; n /= 2)
            shift_--;
        for (uint32_t j : old)
            if (j != kFree)
                place(slot_of(cols[j].path), j);
    }

    std::vector<uint32_t> slots_;  // column numbers, a power of 2 of them
    size_t count_ = 0;
    int shift_ = 64;  // a hash's top bits name its slot
};

// The paths a table dropped past its columns, each kept once so that its
// limit message prints once per table.  A path is kept without the start
// it shares with the key path (the table's column 0, which a row's paths
// extend or run beside), after a byte that says how long that start is:
// the path is that much of the key path and the rest, so two paths are
// kept alike only when they are the same.  They are kept in one text; an
// open-addressing table of their offsets finds them by a hash of what is
// kept, and the lookup compares the texts, so two paths of one hash are
// two entries and a path is found only where it was added: no message is
// lost to a collision, nor printed twice.  A path costs the bytes past
// that start, two more, and 5 to 11 of the table, where a hash set of
// copies took some 70; the text and the table stay for the next table,
// emptied.
class DroppedPaths {
public:
    DroppedPaths() = default;
    DroppedPaths(const DroppedPaths &) = delete;
    DroppedPaths &operator=(const DroppedPaths &) = delete;
    ~DroppedPaths() { std::free(texts_); }

    // Whether `path` was added; `key_path` is the table's column 0 path.
    bool contains(std::string_view path, std::string_view key_path) const
    {
        if (count_ == 0)
            return false;
        Kept kept = kept_part(path, key_path);
        size_t mask = slots_.size() - 1;
        for (size_t i = slot_of(kept); slots_[i] != kFree; i = (i + 1) & mask) {
            if (holds(slots_[i], kept))
                return true;
        }
        return false;
    }

    // Adds `path`, which it does not hold.  Throws bad_alloc, the paths
    // added before still held.
    void add(std::string_view path, std::string_view key_path)
    {
        Kept kept = kept_part(path, key_path);
        size_t need = kept.text.size() + 2;
        if (need > UINT32_MAX - size_)
            throw std::bad_alloc();  // offsets are 32 bits
        if (need > room_ - size_)
            grow(size_ + need);
        if (4 * (count_ + 1) > 3 * slots_.size())
            rehash(slots_.empty() ? 64 : 2 * slots_.size());
        auto at = static_cast<uint32_t>(size_);
        texts_[size_] = kept.shared;
        std::memcpy(texts_ + size_ + 1, kept.text.data(), kept.text.size());
        texts_[size_ + need - 1] = '\0';
        size_ += need;
        place(slot_of(kept), at);
        count_++;
    }

    void clear()
    {
        if (count_ == 0)
            return;
        size_ = 0;
        std::fill(slots_.begin(), slots_.end(), kFree);
        count_ = 0;
    }

private:
    static constexpr uint32_t kFree = UINT32_MAX;

    // What is kept of a path: the length of the start it shares with the
    // key path (at most 255 bytes of it) and the rest.
    struct Kept {
        char shared;
        std::string_view text;
    };

    static Kept kept_part(std::string_view path, std::string_view key_path)
    {
        size_t limit = std::min({path.size(), key_path.size(), size_t{255}});
        size_t n = 0;
        while (n < limit && path[n] == key_path[n])
            n++;
        return {static_cast<char>(n), path.substr(n)};
    }

    size_t slot_of(const Kept &kept) const
    {
        uint64_t h = path_hash(kept.text.data(), kept.text.size()) ^ static_cast<uint8_t>(kept.shared);
        h *= 0x9e3779b97f4a7c15ULL;  // the shared length into the top bits too
        return static_cast<size_t>(h >> shift_);
    }

    bool holds(uint32_t at, const Kept &kept) const
    {
        const char *text = texts_ + at;
        return text[0] == kept.shared && std::string_view(text + 1) == kept.text;
    }

    void place(size_t i, uint32_t at)
    {
        size_t mask = slots_.size() - 1;
        while (slots_[i] != kFree)
            i = (i + 1) & mask;
        slots_[i] = at;
    }

    void rehash(size_t slots)
    {
        std::vector<uint32_t> old(slots, kFree);
        old.swap(slots_);
        shift_ = 64;
        for (size_t n = slots; n > 1; n /= 2)
            shift_--;
        for (uint32_t at : old) {
            if (at != kFree) {
                const char *text = texts_ + at;
                place(slot_of(Kept{text[0], text + 1}), at);
            }
        }
    }

    // Grows the texts' room to at least `size` bytes, by half: realloc
    // remaps a large block instead of copying it, so growing takes no
    // second copy of the texts.
    void grow(size_t size)
    {
        size_t room = std::max({size, room_ + room_ / 2, size_t{4096}});
        auto *grown = static_cast<char *>(std::realloc(texts_, room));
        if (!grown)
            throw std::bad_alloc();
        texts_ = grown;
        room_ = room;
    }

    // The shared length, the rest and a zero byte each, one after another.
    char *texts_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
    std::vector<uint32_t> slots_;   // offsets into texts_, a power of 2 of them
    size_t count_ = 0;
    int shift_ = 64;                // a hash's top bits name its slot
};

// The table driver's state for one call: the table being filled and the
// paths whose values were dropped because the table was full.  The
// columns chosen and the rows sorted are decided when a table is printed.
template <TablePrint kPrint>
class TableBuilder {
public:
    // Prints its tables into `out`.
    TableBuilder(bool whole, HeldOutput *out) : whole_(whole || kCsv), out_(out) {}
    TableBuilder(const TableBuilder &) = delete;
    TableBuilder &operator=(const TableBuilder &) = delete;
    ~TableBuilder()
    {
        clear();
        std::free(cols_);
    }

    // Out of memory it throws bad_alloc with the table as it was, less the
    // attribute's value.
    // `serial` is the path's split (CachedTokens::serial).  Inline in
    // each host's loop, however many are made (the filter's is a third).
    [[gnu::always_inline]] void add(const CellSource &ie, uint64_t serial)
    {
        if (ie.is_key)
            add_key(ie, serial);
        else
            add_item(ie, serial);
    }

    // Print the table: the columns chosen, the rows in the order asked
    // (cli_print_set_columns, cli_print_set_sort).
    void finish()
    {
        fill_empty_cells();
        const Settings &s = settings();
        if (ncols_ > 0)
            remember_matched_names(s);
        every_column_ = !s.table_columns;
        if (!every_column_) {
            try {
                choose_columns(cols_, ncols_, s.table_columns, &chosen_);
            } catch (const std::bad_alloc &) {
                record_failure(ENOMEM);  // every column then
                every_column_ = true;
            }
        }
        try {
            sort_rows(cols_, ncols_, nrows_, held_rows(), s.table_sort, s.table_sort_descending,
                      &printed_rows_);
        } catch (const std::bad_alloc &) {
            record_failure(ENOMEM);  // the rows in response order then
            printed_rows_.clear();
        }
        const int *rows = printed_rows_.empty() ? nullptr : printed_rows_.data();
        if constexpr (kCsv) {
            printed_cols_.clear();
            for (int k = 0; k < printed_count(); k++)
                printed_cols_.push_back(printed_column(k));  // within the room add_column kept
            LaidTable table{};
            table.cols = printed_cols_.data();
            table.ncols = static_cast<int>(printed_cols_.size());
            table.rows = rows;
            table.nrows = nrows_;
            print_csv(table, out_);
        } else {
            ColumnSource table{&TableBuilder::printed_column_of, this, printed_count(), rows,
                               nrows_};
            print_columns(table, s.key_columns, window_.data(), widths_.data(), out_);
        }
    }

    // One note for each name of the chosen columns (each once) and the
    // sort that no table of the call had a column for, once a table was
    // printed: a name that matches nothing says so, where it would
    // otherwise print nothing or sort nothing without a word.  Out of
    // line: once a call, and kept out of the driver's loop.
    [[gnu::noinline]] void report_unmatched_names() const
    {
        if (!printed_a_table_ || names_lost_ || output_failed())
            return;
        const Settings &s = settings();
        size_t index = 0;
        for_each_name(s.table_columns, [&](std::string_view name) {
            size_t earlier = 0;
            bool repeated = false;
            for_each_name(s.table_columns, [&](std::string_view other) {
                repeated = repeated || (earlier++ < index && same_name(other, name));
            });
            index++;
            if (!repeated && !was_matched(name))
                report_note("No table has a column named: ", name, "!\n");
        });
        if (s.table_sort && !was_matched(s.table_sort))
            report_note("No table has a column to sort by named: ", s.table_sort, "!\n");
    }

    void finish_and_clear()
    {
        finish();
        out_->add_char('\n');  // after the table's last segment (or CSV record), itself written
        out_->write_held();
        clear();
    }

private:
    // Back to an empty table.  Only what the driver filled is cleared;
    // the column records and the cell store stay for the next table.
    void clear()
    {
        int held = held_rows();
        for (int j = 0; j < ncols_; j++)
            cells_.clear(&column(j), held);
        dropped_.clear();
        remembers_drops_ = true;
        index_.clear();
        indexed_ = false;
        cells_.reset();
        ncols_ = 0;
        nrows_ = 0;
        row_room_ = 0;  // the next table's first column sets it anew
        short_of_cells_ = false;
        last_join_ = LastJoin{};
    }

    GrowingColumn &column(int j) { return cols_[j]; }

    // The rows that have cells: all, unless memory ran out for more room.
    int held_rows() const { return std::min(nrows_, row_room_); }

    // The columns printed, in printing order: every column, or those chosen.
    int printed_count() const
    {
        return every_column_ ? ncols_ : static_cast<int>(chosen_.size());
    }
    LaidColumn printed_column(int k) const
    {
        const GrowingColumn &col = every_column_ ? cols_[k] : *chosen_[static_cast<size_t>(k)];
        return laid_column(col, row_room_);
    }
    static LaidColumn printed_column_of(const void *table, int k)
    {
        return static_cast<const TableBuilder *>(table)->printed_column(k);
    }

    void add_key(const CellSource &ie, uint64_t serial)
    {
        last_join_ = LastJoin{};  // a key changes cells the record of it does not follow
        next_column_ = 1;         // a row's items mostly come in column order
        if (ncols_ == 0) {
            add_column(ie, serial, 0);
            nrows_ = 1;
            return;
        }
        if (!has_path(0, ie.path, serial) || (!whole_ && nrows_ >= CLI_MAX_ROWS)) {
            finish_and_clear();
            add_column(ie, serial, 0);
            nrows_ = 1;
            return;
        }
        start_row(ie);
    }

    // Whether column `j` has the path `path`, whose split is `serial`:
    // told by the split the column was last found by, else by the texts
    // (and then the column remembers this split).
    bool has_path(int j, const char *path, uint64_t serial)
    {
        GrowingColumn &col = column(j);
        if (serial != 0 && col.path_serial == serial)
            return true;
        if (!same_text(path, col.path))
            return false;
        col.path_serial = serial;
        return true;
    }

    // Whether the cell (col, row) exists: always, unless memory ran out
    // for the cells of some column of this table.
    bool has_cell(const GrowingColumn &col, int row) const
    {
        return !short_of_cells_ || (col.cells && row < row_room_);
    }

    // After the cell store may have moved its arrays (a new column's run):
    // the columns follow.
    void follow_cell_store()
    {
        if (cells_.store().moves() == store_moves_)
            return;
        cells_.store().repoint(cols_, ncols_);
        store_moves_ = cells_.store().moves();
    }

    // A key with column 0's path begins a new row, as update_table_col
    // does for column 0, except that the row's other cells stay empty
    // (null) rather than each getting a placeholder: most rows fill them,
    // and a placeholder made now would only be dropped again.
    // fill_empty_cells() gives the cells still empty theirs, and widens
    // their columns to it, before the table is printed.  A whole table
    // full to its room doubles it; out of memory for that, the rows past
    // the room have no cells (the loss recorded).
    void start_row(const CellSource &ie)
    {
        if (nrows_ == row_room_) {
            // The runs move apart: every column follows.
            bool spread = cells_.store().spread(ncols_, 2 * row_room_);
            cells_.store().repoint(cols_, ncols_);
            store_moves_ = cells_.store().moves();
            if (spread) {
                row_room_ *= 2;
            } else {
                record_failure(ENOMEM);
                short_of_cells_ = true;
            }
        }
        if (has_cell(column(0), nrows_))
            join_cell(cells_, &column(0), nrows_, ie.value, ie.value_len);
        else
            record_failure(ENOMEM);
        nrows_++;
    }

    void fill_empty_cells()
    {
        int held = held_rows();
        for (int j = 0; j < ncols_; j++) {
            GrowingColumn *col = &column(j);
            if (!col->cells) {
                widen_to(col, kPlaceholderMeasure);  // every row prints it
                continue;
            }
            if (col->width_stale) {
                recount_width(col, held);
                col->width_stale = false;
            }
            for (int row = 0; row < held; row++)
                if (!col->cells[row])
                    set_placeholder(cells_, col, row);
            if (held < nrows_)
                widen_to(col, kPlaceholderMeasure);  // the rows without a cell
        }
    }

    [[gnu::always_inline]] void add_item(const CellSource &ie, uint64_t serial)
    {
        if (ncols_ == 0)
            return;  // attributes before the first key have no row
        int row = nrows_ - 1;
        int j = matching_column(ie.path, serial);
        if (j >= 0) {
            // Column 0 too only gets the value joined: the row keeps its cells.
            GrowingColumn *col = &column(j);
            if (!has_cell(*col, row))
                record_failure(ENOMEM);
            else if (!col->cells[static_cast<size_t>(row)])
                put_value(col, row, ie);
            else
                join_cell(cells_, col, row, ie.value, ie.value_len, &last_join_);
            return;
        }
        if (whole_ || ncols_ < CLI_MAX_COLS)
            add_column(ie, serial, row);
        else
            add_past_limit(ie, serial, row);
    }

    // A path past the record's 50 columns.  The chosen columns and the
    // sort column are chosen from all of a table's columns: a path whose
    // heading they name gets its column all the same.  Any other path's
    // values are dropped, with the limit message once per path and table
    // when every column is printed (else it would not have printed).  Out
    // of line: the loop that adds the common items stays as small.
    [[gnu::noinline]] void add_past_limit(const CellSource &ie, uint64_t serial, int row)
    {
        std::string_view path(ie.path);
        if (remembers_drops_ && dropped_.contains(path, column(0).path))
            return;
        const Settings &s = settings();
        const char *token = token_at(ie.ts, ie.ts->end);
        if (names_heading(s.table_columns, token) ||
            (s.table_sort && same_heading(token, s.table_sort))) {
            add_column(ie, serial, row);
            return;
        }
        drop_column(path, !s.table_columns);
    }

    // The first value of an empty cell, the common case: put_first_value
    // without a placeholder to replace.
    void put_value(GrowingColumn *col, int row, const CellSource &ie)
    {
        char *copy = cells_.copy(ie.value, ie.value_len);
        col->cells[static_cast<size_t>(row)] = copy;
        size_t len = copy ? ie.value_len : 0;  // no copy when out of memory
        Cells::set_length(col, row, len);
        size_t measure = text_measure(ie.value, len);
        widen_to(col, measure);
        last_join_ = LastJoin{copy, len, measure, len + 1};
    }

    // A new column from `ie`, its value in row `row`.  Out of memory for
    // its cells it is made without them, so that the path's values are
    // still found (and lost) there; without a copy of its path it is not
    // made at all.
    void add_column(const CellSource &ie, uint64_t serial, int row)
    {
        hold_columns(static_cast<size_t>(ncols_) + 1);
        if constexpr (kCsv) {
            if (printed_cols_.capacity() < cols_room_)
                printed_cols_.reserve(cols_room_);  // printing every column then allocates nothing
        } else if (window_.empty()) {
            widths_.resize(kWindowColumns);  // first: the window is made last
            window_.resize(kWindowColumns);
        }
        if (ncols_ == 0) {
            // The record's rows at once; a whole table's room grows from
            // one row, so that a table of many columns and few rows stays
            // small.
            row_room_ = whole_ ? 1 : CLI_MAX_ROWS;
            cells_.store().restart(row_room_);
        }
        GrowingColumn *col = &column(ncols_);
        *col = GrowingColumn{};
        bool has_run = row < row_room_ && cells_.store().add_run(col, ncols_);
        follow_cell_store();
        ncols_++;
        if (has_run) {
            fill_new_column(cells_, col, held_rows(), ie, row);
        } else {
            record_failure(ENOMEM);
            short_of_cells_ = true;
            name_column(cells_, col, ie);
            col->width = width_of(text_measure(col->header));
        }
        if (!col->path) {
            // A column without its path would not be found again: the
            // value is lost instead, and the path's next value tries anew.
            cells_.clear(col, std::min(std::max(nrows_, row + 1), row_room_));
            ncols_--;
            return;
        }
        col->path_serial = serial;
        index_column(ncols_ - 1);
    }

    // Room for `n` column records, doubling, with realloc (a record is
    // plain data): a table of a million columns grows without a second
    // copy of its records.  Throws bad_alloc, the records as they were.
    void hold_columns(size_t n)
    {
        if (n <= cols_room_)
            return;
        size_t room = std::max(n, cols_room_ == 0 ? size_t{CLI_MAX_COLS} : 2 * cols_room_);
        auto *grown = static_cast<GrowingColumn *>(std::realloc(cols_, room * sizeof *cols_));
        if (!grown)
            throw std::bad_alloc();
        cols_ = grown;
        cols_room_ = room;
    }

    // The column whose path is `path`, or -1.  The driver adds a column only
    // for a path that no column has, so at most one matches; the items of a
    // row mostly come in column order, so the column after the last match
    // is tried first.  Then a whole table of many columns looks the path
    // up in its index; any other table compares the path with each column.
    int matching_column(const char *path, uint64_t serial)
    {
        int hint = next_column_ < ncols_ ? next_column_ : 0;
        if (has_path(hint, path, serial))
            return matched(hint);
        // A value repeated (a leaf list) has the column of the last match.
        int last = next_column_ - 1;
        if (last >= 0 && last < ncols_ && has_path(last, path, serial))
            return last;
        if (indexed_) {
            int found = index_.find(path, cols_);
            if (found < 0)
                return -1;
            column(found).path_serial = serial;
            return matched(found);
        }
        for (int j = (hint + 1) % ncols_; j != hint; j = (j + 1) % ncols_)
            if (has_path(j, path, serial))
                return matched(j);
        return -1;
    }

    int matched(int j)
    {
        next_column_ = j + 1;
        return j;
    }

    // Puts the new column `j` into the index of column paths, which a whole
    // table makes once it has more columns than the record holds (a table
    // within the record's capacity is searched faster along its columns).
    // Out of memory the index is dropped and the columns are searched.
    void index_column(int j)
    {
        if (!whole_ || (!indexed_ && ncols_ <= kIndexedFrom))
            return;
        try {
            if (!indexed_) {
                for (int k = 0; k < j; k++)
                    index_.add(k, cols_);
                indexed_ = true;
            }
            index_.add(j, cols_);
        } catch (const std::bad_alloc &) {
            // The output stays the same, but the call ran out of memory.
            record_failure(ENOMEM);
            index_.clear();
            indexed_ = false;
        }
    }

    // Drops the values of `path` for the rest of the table, with the
    // limit message when `report`: the paths dropped are remembered
    // (DroppedPaths), so that each is found in constant time and forgotten
    // with the table.  Out of memory to remember one, the table reports
    // no further path rather than one twice.
    void drop_column(std::string_view path, bool report)
    {
        if (!remembers_drops_)
            return;
        if (report)
            report_limit("Too many columns in this table: ", path.data(), "!\n");
        try {
            dropped_.add(path, column(0).path);
        } catch (const std::bad_alloc &) {
            record_failure(ENOMEM);
            remembers_drops_ = false;
        }
    }

    // Remembers which names of the chosen columns and the sort this table
    // has a column for (the key column too), for the notes at the call's
    // end.  Out of memory, no note is given rather than a false one.
    void remember_matched_names(const Settings &s)
    {
        printed_a_table_ = true;
        if (!s.table_columns && !s.table_sort)
            return;
        try {
            for_each_name(s.table_columns, [&](std::string_view name) { remember_if_matched(name); });
            if (s.table_sort)
                remember_if_matched(s.table_sort);
        } catch (const std::bad_alloc &) {
            record_failure(ENOMEM);
            names_lost_ = true;
        }
    }

    void remember_if_matched(std::string_view name)
    {
        if (was_matched(name))
            return;
        for (int j = 0; j < ncols_; j++) {
            if (same_heading(column(j).header, name)) {
                matched_names_.emplace_back(name);
                return;
            }
        }
    }

    bool was_matched(std::string_view name) const
    {
        for (const std::string &matched : matched_names_)
            if (same_name(matched, name))
                return true;
        return false;
    }

    using Cells = DriverCells<kPrint>;
    static constexpr bool kCsv = kPrint == TablePrint::kCsv;

    const bool whole_;  // CLI_TABLE_WHOLE, or CSV: no capacity of rows or columns
    HeldOutput *out_;   // the tables' output
    GrowingColumn *cols_ = nullptr;  // ncols_ in use, of cols_room_
    size_t cols_room_ = 0;
    int ncols_ = 0;
    int nrows_ = 0;
    int row_room_ = 0;  // the cells every column's run has (0 before the first column)
    bool short_of_cells_ = false;  // some row or column has no cells
    Cells cells_;
    uint64_t store_moves_ = 0;  // the cell store's moves the columns follow
    DroppedPaths dropped_;  // past the limit, not chosen
    // A whole table's columns by path, once it has more than kIndexedFrom.
    static constexpr int kIndexedFrom = CLI_MAX_COLS;
    ColumnIndex index_;
    bool indexed_ = false;
    bool remembers_drops_ = true;  // every path dropped is in dropped_
    LastJoin last_join_;
    int next_column_ = 0;
    // The table as printed, kept for the tables that follow: the columns
    // chosen (unless every one is printed), the rows sorted, and the room
    // a segment's window of columns is laid out in (CSV: every column).
    bool every_column_ = true;
    std::vector<const GrowingColumn *> chosen_;
    std::vector<LaidColumn> printed_cols_;
    std::vector<int> printed_rows_;  // empty: in response order
    std::vector<LaidColumn> window_;
    std::vector<int> widths_;
    // The names of the chosen columns and the sort that a table of the
    // call had a column for, and whether the call printed a table.
    std::vector<std::string> matched_names_;
    bool printed_a_table_ = false;
    bool names_lost_ = false;
};

// Whether the path's last token is "brief" or "summary", decided for most
// paths by the token's length, which the path cache keeps.
[[gnu::always_inline]] inline bool is_keyword_path(const CachedTokens &split)
{
    int len = split.known_length(split.ts.end);
    if (len >= 0 && len != sizeof "brief" - 1 && len != sizeof "summary" - 1)
        return false;
    return is_table_keyword(&split.ts, split.ts.end);
}

// Adds one attribute to the table; out of memory, its value is lost and
// the loss recorded, and the response is read on.  Always inline: the
// driver's loop is made once for each kind of host, and the inliner would
// otherwise call it.
template <class Table>
[[gnu::always_inline]] inline void add_to_table(Table *table, const CellSource &ie,
                                                uint64_t serial)
{
    try {
        table->add(ie, serial);
    } catch (const std::bad_alloc &) {
        record_failure(ENOMEM);
    }
}

// Not inlined into show_table, whose frame holds the output: the loop's
// own frame stays small.
template <TablePrint kPrint, class Host>
[[gnu::noinline]] void tabulate_response(const Host &r, HeldOutput *out)
{
    TableBuilder<kPrint> table(whole_tables(), out);
    DriverPathCache paths;  // the table keeps its own copies of what it shows
    int id, handle;
    while (next_attribute(r, &id, &handle)) {
        HostAttribute a = read_host_attribute(r, id, handle, &paths);
        const TokenList *ts = &a.split->ts;
        if (!is_keyword_path(*a.split))
            add_to_table(&table, CellSource{a.path, a.value, a.value_len, a.is_key, ts},
                         a.split->serial);
    }
    if (output_failed())  // else the rest would be lost
        return;
    table.finish();
    table.report_unmatched_names();
}

}  // namespace

void show_table(const Response &r)
{
    HeldOutput out;  // each segment is written as it is printed
    with_host<true>(r, [&out](const auto &host) {
        tabulate_response<TablePrint::kSegments>(host, &out);
    });
}

void show_csv(const Response &r)
{
    // CSV is data from end to end: a limit message of reading the response
    // (a path of too many tokens) goes where the check lines go, with a
    // printer's to stderr when it has no message stream, never into it.
    struct MessagesApart {
        Settings &s;
        std::FILE *was;
        ~MessagesApart() { s.messages = was; }
    } apart{settings(), settings().messages};
    if (!apart.was && apart.s.checks_apart)
        apart.s.messages = stderr;
    HeldOutput out;  // each table is written as it is printed
    with_host<true>(r, [&out](const auto &host) {
        tabulate_response<TablePrint::kCsv>(host, &out);
    });
}

}  // namespace libcliprn
