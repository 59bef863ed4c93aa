// The table record's exported operations called directly: filling
// (add_new_table_col, update_table_col), release (free_disp_table),
// segments (split_table) and printing (print_table).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli_print.h"
#include "test_host.h"

namespace {

// An attribute entry as a driver makes it; owns its texts and tokens.
class Entry {
public:
    Entry(std::string path, std::string value, bool is_key = false)
        : path_(std::move(path)), value_(std::move(value))
    {
        ie_.path = path_.data();
        ie_.value = value_.data();
        ie_.is_key = is_key ? 1 : 0;
        ie_.not_config = 1;
        path_to_tokens(ie_.path, &ie_.ts);
    }
    ~Entry() { free_token_stack(&ie_.ts); }
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;

    attr_entry *get() { return &ie_; }

private:
    std::string path_;
    std::string value_;
    attr_entry ie_{};
};

// The record is about 40 KB: on the heap, exactly its own size, so that the
// sanitizers catch a write past its end.
struct ReleaseTable {
    void operator()(disp_table *t) const
    {
        free_disp_table(t);
        delete t;
    }
};
using Table = std::unique_ptr<disp_table, ReleaseTable>;

Table new_table() { return Table(new disp_table{}); }

std::string cell(const disp_table &t, int col, int row)
{
    const char *text = t.cols[col].cells[row];
    return text ? text : "(null)";
}

std::string text_or_null(const char *s) { return s ? s : "(null)"; }

// Every field of the record as text, addresses included, so a test can tell
// whether a call changed anything at all.
std::string dump(const disp_table &t)
{
    std::string out = "ncols=" + std::to_string(t.ncols) + " nrows=" + std::to_string(t.nrows) +
                      " nsplits=" + std::to_string(t.nsplits) + "\n";
    char addr[32];
    for (const table_col &col : t.cols) {
        out += text_or_null(col.header) + "|" + text_or_null(col.path) + "|" +
               std::to_string(col.is_key) + "|" + std::to_string(col.width);
        for (const char *c : col.cells) {
            std::snprintf(addr, sizeof addr, " %p:", static_cast<const void *>(c));
            out += addr + text_or_null(c);
        }
        out += "\n";
    }
    return out;
}

// A table of one key column filled with `keys`, one row each, the way the
// table driver fills it.
void add_rows(disp_table *t, const std::vector<std::string> &keys)
{
    for (const std::string &k : keys) {
        Entry key("/show/interfaces/interface", k, true);
        if (t->ncols == 0)
            add_new_table_col(t, key.get(), t->nrows);
        else
            update_table_col(t, key.get(), 0, t->nrows);
        t->nrows++;
    }
}

void add_column(disp_table *t, const std::string &path, const std::string &value, int row)
{
    Entry e(path, value);
    add_new_table_col(t, e.get(), row);
}

void update(disp_table *t, const std::string &path, const std::string &value, int col, int row)
{
    Entry e(path, value);
    update_table_col(t, e.get(), col, row);
}

std::string printed(disp_table *t)
{
    return testhost::capture_stdout([&] { print_table(t); });
}

}  // namespace

// ---- Filling ----------------------------------------------------------------

// A column added at row 2 of a three-row table: placeholders above, the
// value in row 2; heading, path and value are the table's own copies.
TEST(TableRecords, NewColumnInLaterRow)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0", "eth1", "eth2"});
    {
        Entry speed("/show/interfaces/interface/speed", "100");
        add_new_table_col(t.get(), speed.get(), 2);
        EXPECT_NE(t->cols[1].path, speed.get()->path);
        EXPECT_NE(t->cols[1].cells[2], speed.get()->value);
    }
    ASSERT_EQ(t->ncols, 2);
    EXPECT_EQ(t->nrows, 3);
    const table_col &col = t->cols[1];
    EXPECT_STREQ(col.header, "Speed");
    EXPECT_STREQ(col.path, "/show/interfaces/interface/speed");
    EXPECT_EQ(col.is_key, 0);
    EXPECT_EQ(t->cols[0].is_key, 1);
    EXPECT_EQ(cell(*t, 1, 0), "-");
    EXPECT_EQ(cell(*t, 1, 1), "-");
    EXPECT_EQ(cell(*t, 1, 2), "100");
    EXPECT_EQ(col.width, 5);  // the heading is the longest text

    add_column(t.get(), "/show/interfaces/interface/description", "a long uplink", 0);
    EXPECT_EQ(t->cols[2].width, 13);
    EXPECT_EQ(cell(*t, 2, 0), "a long uplink");
    EXPECT_EQ(cell(*t, 2, 2), "-");
}

TEST(TableRecords, Headings)
{
    struct Case {
        const char *path;
        const char *header;
    } cases[] = {
        {"/show/a/speed", "Speed"}, {"/show/a/ip-address", "Ip-address"},
        {"/show/a/10g", "10g"},     {"/show/a/MTU", "MTU"},
        {"/show/a/_x", "_x"},       {"/show", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Table t = new_table();
        add_column(t.get(), c.path, "", 0);
        EXPECT_STREQ(t->cols[0].header, c.header);
        EXPECT_EQ(t->cols[0].width, static_cast<int>(std::strlen(c.header)));
    }
}

// With no heading, the "-" of earlier rows still sets the width.
TEST(TableRecords, WidthCoversPlaceholders)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0", "eth1"});
    add_column(t.get(), "/show", "", 1);
    EXPECT_STREQ(t->cols[1].header, "");
    EXPECT_EQ(cell(*t, 1, 0), "-");
    EXPECT_EQ(cell(*t, 1, 1), "");
    EXPECT_EQ(t->cols[1].width, 1);
}

// A value replaces "-" or a missing cell and is otherwise appended after a
// comma, the empty text included; the width follows the longest cell.
TEST(TableRecords, UpdateJoinsValues)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0"});
    add_column(t.get(), "/show/interfaces/interface/t", "-", 0);
    EXPECT_EQ(t->cols[1].width, 1);

    const char *path = "/show/interfaces/interface/t";
    struct Step {
        const char *value;
        const char *cell;
        int width;
    } steps[] = {{"a", "a", 1}, {"b", "a,b", 3}, {"c", "a,b,c", 5}, {"", "a,b,c,", 6}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.cell);
        update(t.get(), path, s.value, 1, 0);
        EXPECT_EQ(cell(*t, 1, 0), s.cell);
        EXPECT_EQ(t->cols[1].width, s.width);
    }

    // Row 1 of column 1 was never set: the value is copied in.
    update(t.get(), path, "", 1, 1);
    EXPECT_EQ(cell(*t, 1, 1), "");
    update(t.get(), path, "x", 1, 1);
    EXPECT_EQ(cell(*t, 1, 1), ",x");
    EXPECT_EQ(t->cols[1].width, 6);
}

// update_table_col on column 0 begins a row: the row's other cells become
// "-", whatever they held, and the key joins column 0's cell.
TEST(TableRecords, ColumnZeroBeginsRow)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0"});
    add_column(t.get(), "/show/interfaces/interface/speed", "100", 0);
    update(t.get(), "/show/interfaces/interface/speed", "10", 1, 1);
    {
        Entry key("/show/interfaces/interface", "eth1", true);
        update_table_col(t.get(), key.get(), 0, 1);
    }
    EXPECT_EQ(cell(*t, 0, 1), "eth1");
    EXPECT_EQ(cell(*t, 1, 1), "-");
    EXPECT_EQ(cell(*t, 1, 0), "100");

    update(t.get(), "/show/interfaces/interface", "alias", 0, 0);
    EXPECT_EQ(cell(*t, 0, 0), "eth0,alias");
    EXPECT_EQ(cell(*t, 1, 0), "-");
    EXPECT_EQ(t->cols[0].width, 10);
}

// Rows 0 to 99 and columns 0 to 49 are the whole table: the last ones work,
// anything beyond changes nothing (and allocates nothing that could leak).
TEST(TableRecords, CapacitiesAreKept)
{
    Table t = new_table();
    add_column(t.get(), "/show/t/row/name", "last", 99);
    t->nrows = 100;
    EXPECT_EQ(cell(*t, 0, 99), "last");
    EXPECT_EQ(cell(*t, 0, 98), "(null)");
    add_column(t.get(), "/show/t/row/a", "1", 99);
    EXPECT_EQ(cell(*t, 1, 98), "-");
    update(t.get(), "/show/t/row/a", "2", 1, 99);
    EXPECT_EQ(cell(*t, 1, 99), "1,2");

    std::string before = dump(*t);
    add_column(t.get(), "/show/t/row/b", "x", -1);
    add_column(t.get(), "/show/t/row/b", "x", 100);
    for (int col : {-1, 2, 49, 50})
        update(t.get(), "/show/t/row/a", "x", col, 0);
    for (int row : {-1, 100, 1000})
        for (int col : {0, 1})
            update(t.get(), "/show/t/row/a", "x", col, row);
    EXPECT_EQ(dump(*t), before);

    for (int c = 2; c < 50; c++)
        add_column(t.get(), "/show/t/row/c" + std::to_string(c), "v", 0);
    ASSERT_EQ(t->ncols, 50);
    before = dump(*t);
    add_column(t.get(), "/show/t/row/extra", "x", 0);
    EXPECT_EQ(dump(*t), before);
}

TEST(TableRecords, FreeReleasesTexts)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0", "eth1"});
    add_column(t.get(), "/show/interfaces/interface/speed", "100", 1);
    add_column(t.get(), "/show/interfaces/interface/mtu", "1500", 5);  // past nrows
    free_disp_table(t.get());
    EXPECT_EQ(t->ncols, 3);
    EXPECT_EQ(t->nrows, 2);
    for (const table_col &col : t->cols) {
        EXPECT_EQ(col.header, nullptr);
        EXPECT_EQ(col.path, nullptr);
        for (const char *c : col.cells)
            EXPECT_EQ(c, nullptr);
    }
    free_disp_table(t.get());  // again: nothing left to release
}

// ---- Segments ---------------------------------------------------------------

namespace {

// Columns of the given widths and no texts: all that split_table reads.
void set_widths(disp_table *t, const std::vector<int> &widths)
{
    t->ncols = static_cast<int>(widths.size());
    for (size_t c = 0; c < widths.size(); c++)
        t->cols[c].width = widths[c];
}

// The stored segments; a count out of range shows as {-1, count}.
std::vector<std::vector<int>> segments(const disp_table &t)
{
    if (t.nsplits < 0 || t.nsplits > CLI_MAX_SPLITS)
        return {{-1, t.nsplits}};
    std::vector<std::vector<int>> out;
    for (int s = 0; s < t.nsplits; s++) {
        const table_split &split = t.splits[s];
        if (split.ncols < 0 || split.ncols > CLI_MAX_SPLIT_COLS)
            out.push_back({-1, split.ncols});
        else
            out.emplace_back(split.cols, split.cols + split.ncols);
    }
    return out;
}

// Column 0 followed by the columns first to last.
std::vector<int> seg(int first, int last)
{
    std::vector<int> cols{0};
    for (int c = first; c <= last; c++)
        cols.push_back(c);
    return cols;
}

std::vector<int> repeat(int n, int width, std::vector<int> widths = {})
{
    widths.insert(widths.end(), static_cast<size_t>(n), width);
    return widths;
}

}  // namespace

// Greedy and in order; the record's old segments do not matter, and a
// second run gives the same segments.
TEST(SplitTable, Segments)
{
    struct Case {
        const char *name;
        std::vector<int> widths;
        std::vector<std::vector<int>> segments;
    } cases[] = {
        {"no columns", {}, {}},
        {"key only", {5}, {{0}}},
        {"10 30 40", {10, 30, 40}, {seg(1, 1), seg(2, 2)}},
        {"10 20 42 ends at 78", {10, 20, 42}, {seg(1, 2)}},
        {"10 20 43 ends at 79", {10, 20, 43}, {seg(1, 1), seg(2, 2)}},
        {"25 of width 5", repeat(25, 5), {seg(1, 9), seg(10, 18), seg(19, 24)}},
        {"25 of width 1", repeat(25, 1), {seg(1, 19), seg(20, 24)}},
        {"30 of width 0: 20 a segment", repeat(30, 0), {seg(1, 19), seg(20, 29)}},
        {"wide column alone", {5, 3, 90, 3}, {seg(1, 1), seg(2, 2), seg(3, 3)}},
        {"wide key column", {80, 3, 3}, {seg(1, 1), seg(2, 2)}},
        {"12 needed, 10 kept", repeat(12, 40, {10}),
         {seg(1, 1), seg(2, 2), seg(3, 3), seg(4, 4), seg(5, 5), seg(6, 6), seg(7, 7), seg(8, 8),
          seg(9, 9), seg(10, 10)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Table t = new_table();
        set_widths(t.get(), c.widths);
        std::memset(t->splits, 0x55, sizeof t->splits);
        t->nsplits = 7;
        split_table(t.get());
        EXPECT_EQ(segments(*t), c.segments);
        split_table(t.get());
        EXPECT_EQ(segments(*t), c.segments);
    }
}

// ---- Printing ---------------------------------------------------------------

// The example table, filled the way the driver fills it.  The entries are
// gone before printing: the table holds its own copies.
TEST(PrintTable, InterfaceSpeedDescription)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0"});
    add_column(t.get(), "/show/interfaces/interface/speed", "100", 0);
    add_column(t.get(), "/show/interfaces/interface/description", "uplink", 0);
    add_rows(t.get(), {"eth1"});
    update(t.get(), "/show/interfaces/interface/speed", "10", 1, 1);
    split_table(t.get());
    EXPECT_EQ(printed(t.get()),
              "Interface   Speed   Description   \n"
              "---------   -----   -----------   \n"
              "eth0        100     uplink        \n"
              "eth1        10      -             \n"
              "\n");
}

TEST(PrintTable, OneColumnOnly)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0", "eth1"});
    split_table(t.get());
    EXPECT_EQ(printed(t.get()),
              "Interface   \n"
              "---------   \n"
              "eth0        \n"
              "eth1        \n"
              "\n");
}

// No rows: every segment still prints its heading, its rule and the empty
// line.
TEST(PrintTable, NoRows)
{
    Table t = new_table();
    std::string long_name(60, 'l');
    add_column(t.get(), "/show/t/name", "", 0);
    add_column(t.get(), "/show/t/" + long_name, "", 0);
    add_column(t.get(), "/show/t/" + long_name + "2", "", 0);
    split_table(t.get());
    std::string h1 = "L" + long_name.substr(1);
    std::string h2 = h1 + "2";
    EXPECT_EQ(printed(t.get()),
              "Name   " + h1 + "   \n" + "----   " + std::string(60, '-') + "   \n\n" +
                  "Name   " + h2 + "   \n" + "----   " + std::string(61, '-') + "   \n\n");
}

// Twelve segments with room for ten: split_table keeps ten and stops there,
// print_table prints all twelve in order, each column once.
TEST(PrintTable, TwelveSegments)
{
    Table t = new_table();
    add_column(t.get(), "/show/t/row/identifier", "if-0", 0);
    t->nrows = 1;
    std::string expected;
    for (int c = 1; c <= 12; c++) {
        std::string n = std::to_string(c);
        std::string value = std::string(40 - n.size(), 'v') + n;
        add_column(t.get(), "/show/t/row/c" + n, value, 0);
        std::string header = "C" + n;
        expected += "Identifier   " + header + std::string(43 - header.size(), ' ') + "\n" +
                    "----------   " + std::string(40, '-') + "   \n" +
                    "if-0         " + value + "   \n" + "\n";
    }
    split_table(t.get());
    EXPECT_EQ(t->nsplits, 10);
    EXPECT_EQ(printed(t.get()), expected);
}

// CLI_TABLE_WRAP holds for the record functions too: split_table lays out
// the narrowed widths (9 each at 24), print_table breaks the long texts,
// the heading too.
TEST(PrintTable, WrappedCells)
{
    Table t = new_table();
    add_rows(t.get(), {"eth0"});
    add_column(t.get(), "/show/interfaces/interface/description", "to the core switch", 0);
    add_column(t.get(), "/show/interfaces/interface/mtu", "1500", 0);
    ASSERT_EQ(cli_print_set_width(24), 0);
    ASSERT_EQ(cli_print_set_table(CLI_TABLE_WRAP), 0);
    split_table(t.get());
    std::string out = printed(t.get());
    cli_print_set_table(0);
    cli_print_set_width(0);
    EXPECT_EQ(t->nsplits, 2);
    EXPECT_EQ(out,
              "Interface   Descripti   \n"
              "            on          \n"
              "---------   ---------   \n"
              "eth0        to the      \n"
              "            core        \n"
              "            switch      \n"
              "\n"
              "Interface   Mtu    \n"
              "---------   ----   \n"
              "eth0        1500   \n"
              "\n");
}
