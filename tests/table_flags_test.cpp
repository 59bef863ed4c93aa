// The table flags (cli_print_set_table): whole tables, whose rows and
// columns have no capacity, and trimmed lines, which end with their last
// text; exact bytes through the scripted host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_print.h"
#include "cli_printer.h"
#include "stdout_capture.h"
#include "table_render.h"
#include "test_host.h"

using testhost::Response;

namespace {

class TableFlags : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_auto_layout = 1;
        g_path_context = 0;
    }
    void TearDown() override
    {
        cli_print_set_table(0);
        cli_print_set_width(0);
        cli_print_set_text(CLI_TEXT_BYTES);
    }
};

// The bytes with the spaces at the end of each line left out.
std::string without_trailing_spaces(const std::string &out)
{
    std::string trimmed;
    size_t line = 0;
    while (line < out.size()) {
        size_t end = out.find('\n', line);
        size_t text_end = out.find_last_not_of(' ', end - 1);
        size_t kept = text_end == std::string::npos || text_end < line ? 0 : text_end + 1 - line;
        trimmed += out.substr(line, kept) + "\n";
        line = end + 1;
    }
    return trimmed;
}

// A table of `nrows` rows and `ncols` columns, the key column included:
// the key "rN", then the columns C0001, C0002, ... holding "cN".  Cells
// are at most 5 wide, so nine columns fit beside the key column.
struct Grid {
    Response rsp;
    std::vector<std::string> headers{"Name"};
    std::vector<std::vector<std::string>> rows;
};

std::string column_name(int c)
{
    std::string digits = std::to_string(c);
    return std::string(4 - digits.size(), '0') + digits;
}

Grid make_grid(int nrows, int ncols)
{
    Grid g;
    for (int c = 1; c < ncols; c++)
        g.headers.push_back("C" + column_name(c));
    for (int r = 0; r < nrows; r++) {
        std::string name = "r" + std::to_string(r);
        std::vector<std::string> row{name};
        g.rsp.key("/show/t/row/name", name);
        for (int c = 1; c < ncols; c++) {
            row.push_back("c" + std::to_string(r % 10));
            g.rsp.item("/show/t/row/c" + column_name(c), row.back());
        }
        g.rows.push_back(row);
    }
    return g;
}

// The last column of each segment of a table of `ncols` columns of the
// grid's widths: nine beside the key column.
std::vector<int> grid_segments(int ncols)
{
    std::vector<int> ends;
    for (int end = 9; end < ncols - 1; end += 9)
        ends.push_back(end);
    ends.push_back(ncols == 1 ? 0 : ncols - 1);
    return ends;
}

// What the grid prints with the capacities: tables of 100 rows, the first
// 50 columns, a message for each further column (at the first row of each
// table, where its paths first arrive).
std::string grid_with_capacities(const Grid &g)
{
    size_t ncols = std::min<size_t>(g.headers.size(), CLI_MAX_COLS);
    std::vector<std::string> headers(g.headers.begin(), g.headers.begin() + ncols);
    std::string messages;
    for (size_t c = ncols; c < g.headers.size(); c++)
        messages += "Too many columns in this table: /show/t/row/c" + column_name(int(c)) + "!\n";
    std::string out;
    for (size_t first = 0; first < g.rows.size(); first += CLI_MAX_ROWS) {
        std::vector<std::vector<std::string>> rows;
        for (size_t r = first; r < g.rows.size() && r < first + CLI_MAX_ROWS; r++)
            rows.emplace_back(g.rows[r].begin(), g.rows[r].begin() + ncols);
        out += (first > 0 ? "\n" : "") + messages +
               render(headers, rows, grid_segments(int(ncols)));
    }
    return out;
}

}  // namespace

TEST_F(TableFlags, SetterTakesKnownBitsOnly)
{
    for (int flags : {0, CLI_TABLE_WHOLE, CLI_TABLE_TRIM, CLI_TABLE_WHOLE | CLI_TABLE_TRIM})
        EXPECT_EQ(cli_print_set_table(flags), 0) << flags;
    // Refused: the flags stay as they were (both set).
    for (int flags : {8, -1, CLI_TABLE_TRIM | 16})
        EXPECT_EQ(cli_print_set_table(flags), -1) << flags;
    Grid g = make_grid(101, 2);
    EXPECT_EQ(testhost::show_table(g.rsp),
              without_trailing_spaces(render(g.headers, g.rows, {1})));
    EXPECT_EQ(cli_print_set_table(0), 0);
    EXPECT_EQ(testhost::show_table(g.rsp), grid_with_capacities(g));
}

// Past each capacity, with and without CLI_TABLE_WHOLE: without it, the
// rows come in tables of 100 and the columns after the 50th are dropped
// with a message; with it, one table holds every row and column, with one
// set of widths, its segments formed by the same rule.
TEST_F(TableFlags, WholeTablesPastTheCapacities)
{
    struct Size {
        int rows, cols;
    } sizes[] = {{101, 2}, {10000, 2}, {2, 51}, {2, 1000}};
    for (Size size : sizes) {
        SCOPED_TRACE(std::to_string(size.rows) + " rows, " + std::to_string(size.cols) + " columns");
        Grid g = make_grid(size.rows, size.cols);
        cli_print_set_table(0);
        EXPECT_EQ(testhost::show_table(g.rsp), grid_with_capacities(g));
        EXPECT_TRUE(testhost::violations().empty());
        cli_print_set_table(CLI_TABLE_WHOLE);
        EXPECT_EQ(testhost::show_table(g.rsp), render(g.headers, g.rows, grid_segments(size.cols)));
        EXPECT_TRUE(testhost::violations().empty());
    }
}

// Past 50 columns a whole table finds a column by its path in any order:
// the second row gives its values last column first.
TEST_F(TableFlags, WholeTableColumnsInAnyOrder)
{
    Grid g = make_grid(1, 60);
    g.rsp.key("/show/t/row/name", "r1");
    std::vector<std::string> row{"r1"};
    for (int c = 1; c < 60; c++)
        row.push_back("d" + std::to_string(c % 10));
    for (int c = 59; c >= 1; c--)
        g.rsp.item("/show/t/row/c" + column_name(c), row[size_t(c)]);
    g.rows.push_back(row);
    cli_print_set_table(CLI_TABLE_WHOLE);
    EXPECT_EQ(testhost::show_table(g.rsp), render(g.headers, g.rows, grid_segments(60)));
}

// A whole table still ends at a key with another path; the next starts
// afresh with its own columns and widths, and may again outgrow 100 rows.
TEST_F(TableFlags, WholeTablesEndAtAnotherKey)
{
    Grid first = make_grid(150, 3);
    Grid second = make_grid(120, 2);
    Response rsp = first.rsp;
    rsp.key("/show/u/row/name", "u0").item("/show/u/row/note", std::string(12, 'n'));
    for (const testhost::Item &it : second.rsp.items())
        rsp.add(it);
    cli_print_set_table(CLI_TABLE_WHOLE);
    EXPECT_EQ(testhost::show_table(rsp),
              render(first.headers, first.rows, {2}) + "\n" +
                  render({"Name", "Note"}, {{"u0", std::string(12, 'n')}}, {1}) + "\n" +
                  render(second.headers, second.rows, {1}));
}

namespace {

struct TrimCase {
    const char *name;
    int width;  // 0: the default, 78
    int text;
    Response rsp;
    std::string out;
};

Response interfaces()
{
    return Response()
        .key("/show/interfaces/interface", "eth0")
        .item("/show/interfaces/interface/speed", "100")
        .item("/show/interfaces/interface/description", "uplink")
        .key("/show/interfaces/interface", "eth1")
        .item("/show/interfaces/interface/speed", "10");
}

const std::string kInterfacesTrimmed =
    "Interface   Speed   Description\n"
    "---------   -----   -----------\n"
    "eth0        100     uplink\n"
    "eth1        10      -\n"
    "\n";

const TrimCase kTrimCases[] = {
    {"headings, rules and rows, at 78", 0, CLI_TEXT_BYTES, interfaces(), kInterfacesTrimmed},
    {"the same at 1000", 1000, CLI_TEXT_BYTES, interfaces(), kInterfacesTrimmed},
    {"each segment at 20", 20, CLI_TEXT_BYTES, interfaces(),
     "Interface   Speed\n"
     "---------   -----\n"
     "eth0        100\n"
     "eth1        10\n"
     "\n"
     "Interface   Description\n"
     "---------   -----------\n"
     "eth0        uplink\n"
     "eth1        -\n"
     "\n"},
    // A value's own trailing spaces stay; a line stops at its last text that
    // is not empty, the empty cells before it keep their padding, and a
    // line of empty cells is empty.  "/show" and "/show/show" have no token:
    // their columns have empty headings.
    {"trailing spaces of a value, empty cells", 0, CLI_TEXT_BYTES,
     Response()
         .key("/show", "")
         .item("/show/show", "")
         .item("/show/t/row/state", "up  ")
         .key("/show", "k")
         .item("/show/show", "")
         .key("/show", "")
         .item("/show/show", "")
         .item("/show/t/row/state", ""),
     "       State\n"
     "-      -----\n"
     "       up  \n"
     "k      -\n"
     "\n"
     "\n"},
    {"a table of empty texts only", 0, CLI_TEXT_BYTES, Response().key("/show", ""),
     "\n\n\n\n"},
    // Column 0 beside a column too wide for the screen: that segment's lines
    // run past the width; the others fit it.
    {"column 0 beside a too-wide column, at 20", 20, CLI_TEXT_BYTES,
     Response()
         .key("/show/t/row/name", "r1")
         .item("/show/t/row/a", "1")
         .item("/show/t/row/b", std::string(30, 'w'))
         .item("/show/t/row/c", "3"),
     "Name   A\n----   -\nr1     1\n\n"
     "Name   B\n----   " + std::string(30, '-') + "\nr1     " + std::string(30, 'w') + "\n\n"
     "Name   C\n----   -\nr1     3\n\n"},
    // Padding counts terminal columns; the last text is written as it is.
    {"UTF-8 columns", 0, CLI_TEXT_UTF8,
     Response()
         .key("/show/cities/city", "Z\xc3\xbcrich")
         .item("/show/cities/city/pop", "1")
         .key("/show/cities/city", "\xe4\xb8\x8a\xe6\xb5\xb7")
         .item("/show/cities/city/pop", "22"),
     "City     Pop\n"
     "------   ---\n"
     "Z\xc3\xbcrich   1\n"
     "\xe4\xb8\x8a\xe6\xb5\xb7     22\n"
     "\n"},
};

}  // namespace

TEST_F(TableFlags, TrimmedLines)
{
    for (const TrimCase &c : kTrimCases) {
        SCOPED_TRACE(c.name);
        cli_print_set_width(c.width);
        cli_print_set_text(c.text);
        cli_print_set_table(CLI_TABLE_TRIM);
        EXPECT_EQ(testhost::show_table(c.rsp), c.out);
        cli_print_set_table(CLI_TABLE_WHOLE | CLI_TABLE_TRIM);
        EXPECT_EQ(testhost::show_table(c.rsp), c.out);
    }
}

// The listing's hand-over of a brief response uses the flags too.
TEST_F(TableFlags, HandOverUsesTheFlags)
{
    Grid g = make_grid(101, 2);
    Response rsp;
    rsp.item("/show/t/brief", "keyword");
    for (const testhost::Item &it : g.rsp.items())
        rsp.add(it);
    cli_print_set_table(CLI_TABLE_WHOLE | CLI_TABLE_TRIM);
    EXPECT_EQ(testhost::show_plain(rsp), without_trailing_spaces(render(g.headers, g.rows, {1})));
    EXPECT_TRUE(testhost::violations().empty());
}

// ---- The columns chosen, the rows sorted, the cells wrapped -------------
// Each case runs through both doors with the same setting: the original
// ABI (the thread's setters and the scripted host) and a printer with its
// own setters and a writer, which must print the same bytes.

namespace {

// A printer's host over the scripted response's items.
struct ItemsHost {
    const std::vector<testhost::Item> *items;
    size_t pos = 0;

    static const testhost::Item &at(void *ctx, int id)
    {
        return (*static_cast<ItemsHost *>(ctx)->items)[static_cast<size_t>(id - 1)];
    }
    static int next(void *ctx, void *, int *handle)
    {
        auto *h = static_cast<ItemsHost *>(ctx);
        *handle = 0;
        return h->pos < h->items->size() ? static_cast<int>(++h->pos) : CLI_ATTR_END;
    }
    static const char *path(void *ctx, int id, int *is_key)
    {
        const testhost::Item &it = at(ctx, id);
        *is_key = it.is_key;
        return it.null_path ? nullptr : it.path.c_str();
    }
    static const char *value(void *ctx, int id, int)
    {
        const testhost::Item &it = at(ctx, id);
        return it.null_value ? nullptr : it.value.c_str();
    }
};

int gather(void *ctx, const char *text, size_t len)
{
    static_cast<std::string *>(ctx)->append(text, len);
    return 0;
}

// One table setting as both doors take it.
struct TableSetting {
    int table = 0;
    int width = 0;
    int text = CLI_TEXT_BYTES;
    const char *columns = nullptr;
    const char *sort = nullptr;
    int descending = 0;
    int key_columns = 1;
};

// What the printer prints of `rsp` as tables with `s`.
std::string printer_tables(const Response &rsp, const TableSetting &s)
{
    cli_printer *p = cli_printer_new();
    std::string out;
    cli_printer_set_writer(p, gather, &out);
    EXPECT_EQ(cli_printer_set_table(p, s.table), 0);
    EXPECT_EQ(cli_printer_set_width(p, s.width), 0);
    EXPECT_EQ(cli_printer_set_text(p, s.text), 0);
    EXPECT_EQ(cli_printer_set_columns(p, s.columns), 0);
    EXPECT_EQ(cli_printer_set_sort(p, s.sort, s.descending), 0);
    EXPECT_EQ(cli_printer_set_key_columns(p, s.key_columns), 0);
    ItemsHost h{&rsp.items()};
    const cli_host host{ItemsHost::next, ItemsHost::path, ItemsHost::value, nullptr};
    EXPECT_EQ(cli_printer_show(p, CLI_VIEW_TABLE, &host, &h, nullptr), 0);
    cli_printer_free(p);
    return out;
}

// What the original ABI prints of `rsp` as tables with `s`; the thread's
// settings are restored after.
std::string abi_tables(const Response &rsp, const TableSetting &s)
{
    EXPECT_EQ(cli_print_set_table(s.table), 0);
    EXPECT_EQ(cli_print_set_width(s.width), 0);
    EXPECT_EQ(cli_print_set_text(s.text), 0);
    EXPECT_EQ(cli_print_set_columns(s.columns), 0);
    EXPECT_EQ(cli_print_set_sort(s.sort, s.descending), 0);
    EXPECT_EQ(cli_print_set_key_columns(s.key_columns), 0);
    std::string out = testhost::show_table(rsp);
    cli_print_set_table(0);
    cli_print_set_width(0);
    cli_print_set_text(CLI_TEXT_BYTES);
    cli_print_set_columns(nullptr);
    cli_print_set_sort(nullptr, 0);
    cli_print_set_key_columns(1);
    return out;
}

// Both doors' output, which must agree.
std::string both_doors(const Response &rsp, const TableSetting &s)
{
    std::string abi = abi_tables(rsp, s);
    EXPECT_EQ(printer_tables(rsp, s), abi);
    EXPECT_TRUE(testhost::violations().empty());
    return abi;
}

// Interfaces with a key, then speed, state and mtu; eth2 has no mtu.
Response if_table()
{
    Response rsp;
    const char *rows[][4] = {{"eth0", "10G", "up", "1500"},
                             {"eth1", "100M", "down", "9000"},
                             {"eth2", "1.5G", "up", nullptr}};
    for (auto &row : rows) {
        rsp.key("/show/if/interface/name", row[0]);
        rsp.item("/show/if/interface/speed", row[1]);
        rsp.item("/show/if/interface/state", row[2]);
        if (row[3])
            rsp.item("/show/if/interface/mtu", row[3]);
    }
    return rsp;
}

}  // namespace

TEST_F(TableFlags, ColumnsChosenInTheirOrder)
{
    struct Case {
        const char *names;
        const char *out;
    } cases[] = {
        {nullptr, "Name   Speed   State   Mtu    \n"
                  "----   -----   -----   ----   \n"
                  "eth0   10G     up      1500   \n"
                  "eth1   100M    down    9000   \n"
                  "eth2   1.5G    up      -      \n\n"},
        {"", "Name   Speed   State   Mtu    \n"
             "----   -----   -----   ----   \n"
             "eth0   10G     up      1500   \n"
             "eth1   100M    down    9000   \n"
             "eth2   1.5G    up      -      \n\n"},
        // Any case, blanks and empty names ignored, the key always first
        // and once, a column once at its first name.
        {" MTU ,,speed\t,mtu,NAME", "Name   Mtu    Speed   \n"
                                    "----   ----   -----   \n"
                                    "eth0   1500   10G     \n"
                                    "eth1   9000   100M    \n"
                                    "eth2   -      1.5G    \n\n"},
        {"nosuch", "Name   \n----   \neth0   \neth1   \neth2   \n\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(both_doors(if_table(), TableSetting{0, 0, 0, c.names}), c.out)
            << (c.names ? c.names : "NULL");
}

// Two columns with one heading (different paths) are both chosen by it, in
// the table's order; segments are formed over the chosen columns alone.
TEST_F(TableFlags, ColumnsChosenByHeadingAndSegmentedAlone)
{
    Response rsp;
    rsp.key("/show/t/row/name", "r0")
        .item("/show/t/row/a/count", "1")
        .item("/show/t/row/wide", std::string(60, 'w'))
        .item("/show/t/row/b/count", "2");
    EXPECT_EQ(both_doors(rsp, TableSetting{0, 0, 0, "count"}),
              "Name   Count   Count   \n"
              "----   -----   -----   \n"
              "r0     1       2       \n\n");
}

// The chosen columns and the sort column are chosen from all of a table's
// columns: past the 50 the record keeps, a column they name is kept and
// printed.  With chosen columns the others past the limit are dropped
// without a message (they would not print); with every column, as before.
TEST_F(TableFlags, ChosenAndSortColumnsPastTheLimit)
{
    Grid g = make_grid(3, 60);  // C0001 to C0059, row r's cells "cR"
    auto columns = [&](const std::vector<int> &cols, const std::vector<int> &rows) {
        std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>> t;
        for (int c : cols)
            t.first.push_back(g.headers[static_cast<size_t>(c)]);
        for (int r : rows) {
            t.second.emplace_back();
            for (int c : cols)
                t.second.back().push_back(g.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        }
        return t;
    };
    auto chosen = columns({0, 55, 2}, {0, 1, 2});
    EXPECT_EQ(both_doors(g.rsp, TableSetting{0, 0, 0, "c0055,C0002"}),
              render(chosen.first, chosen.second, {2}));

    // Sorted by C0058, descending: it prints after the first 50 columns;
    // the other paths past them are dropped with their messages.
    std::vector<int> kept;
    std::string messages;
    for (int c = 0; c < 60; c++) {
        if (c < CLI_MAX_COLS || c == 58)
            kept.push_back(c);
        else
            messages += "Too many columns in this table: /show/t/row/c" + column_name(c) + "!\n";
    }
    auto sorted = columns(kept, {2, 1, 0});
    EXPECT_EQ(both_doors(g.rsp, TableSetting{0, 0, 0, nullptr, "C0058", 1}),
              messages + render(sorted.first, sorted.second, grid_segments(int(kept.size()))));
}

// A chosen column or sort name that no table of the call has a column for
// (the key column counts) gives one note: a printer's goes to its message
// stream, else to stderr; the original interface's to its message stream
// only, so that its output stays as it was.  The output is unchanged, and
// a call that prints no table notes nothing.
TEST_F(TableFlags, NamesThatMatchNoColumnGiveANote)
{
    Response two_tables = if_table();
    two_tables.key("/show/if/address/local", "192.0.2.1").item("/show/if/address/prefix", "24");
    const std::string kNotes = "No table has a column named: bogus!\n"
                               "No table has a column named: by\\x01te!\n"
                               "No table has a column to sort by named: nosuch!\n";
    struct Case {
        const char *columns;
        const char *sort;
        const Response rsp;
        std::string notes;
    } cases[] = {
        // Each name once, whatever its case; names of either table, or of
        // the key column, are found.
        {"bogus,state,BOGUS,prefix,by\x01te,name", "nosuch", two_tables, kNotes},
        {"state", "prefix", two_tables, ""},
        {nullptr, "NAME", two_tables, ""},
        {"bogus", "nosuch", Response(), ""},
        {"bogus", nullptr, Response().item("/show/if/state", "up"), ""},  // no key, no table
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns ? c.columns : "NULL");
        TableSetting setting{0, 0, CLI_TEXT_SAFE, c.columns, c.sort};
        std::string apart = cliprn_testing::capture_stderr([&] { both_doors(c.rsp, setting); });
        EXPECT_EQ(apart, c.notes);  // the printer's: the original interface wrote none
    }

    // To a message stream: the printer's and the original interface's.
    char *text = nullptr;
    size_t len = 0;
    FILE *messages = open_memstream(&text, &len);
    ASSERT_NE(messages, nullptr);
    cli_print_set_messages(messages);
    cli_print_set_text(CLI_TEXT_SAFE);
    cli_print_set_columns(cases[0].columns);
    cli_print_set_sort("nosuch", 0);
    std::string abi_out = testhost::show_table(two_tables);
    cli_print_set_columns(nullptr);
    cli_print_set_sort(nullptr, 0);
    cli_print_set_text(CLI_TEXT_BYTES);
    cli_print_set_messages(nullptr);
    cli_printer *p = cli_printer_new();
    std::string printer_out;
    cli_printer_set_writer(p, gather, &printer_out);
    cli_printer_set_messages(p, messages);
    cli_printer_set_text(p, CLI_TEXT_SAFE);
    cli_printer_set_columns(p, cases[0].columns);
    cli_printer_set_sort(p, "nosuch", 0);
    ItemsHost h{&two_tables.items()};
    const cli_host host{ItemsHost::next, ItemsHost::path, ItemsHost::value, nullptr};
    std::string to_stderr = cliprn_testing::capture_stderr(
        [&] { EXPECT_EQ(cli_printer_show(p, CLI_VIEW_TABLE, &host, &h, nullptr), 0); });
    cli_printer_free(p);
    std::fclose(messages);
    EXPECT_EQ(std::string(text, len), kNotes + kNotes);
    std::free(text);
    EXPECT_EQ(to_stderr, "");
    EXPECT_EQ(printer_out, abi_out);
    EXPECT_EQ(abi_out.find("No table"), std::string::npos);
}

TEST_F(TableFlags, RowsSortedNumbersThenTextsPlaceholderLast)
{
    Response rsp;
    const char *rows[][2] = {{"a", "10G"},  {"b", "-"},   {"c", "100M"}, {"d", "eth10"},
                             {"e", "1.5G"}, {"f", "999"}, {"g", "eth2"}, {"h", "10G"},
                             {"i", "-2"},   {"j", "4KiB"}, {"k", "4097"}, {"l", "1.5"}};
    for (auto &row : rows)
        rsp.key("/show/t/row/name", row[0]).item("/show/t/row/size", row[1]);
    auto keys = [](const std::string &out) {
        std::string order;
        for (size_t line = out.find('\n', out.find('\n') + 1) + 1; line < out.size() - 1;
             line = out.find('\n', line) + 1)
            order += out[line];
        return order;
    };
    // -2 < 1.5 < 999 < 4096 (4KiB) < 4097 < 100M < 1.5G < 10G = 10G, then
    // the texts by bytes, the placeholder last; equal cells in response order.
    EXPECT_EQ(keys(both_doors(rsp, TableSetting{0, 0, 0, nullptr, "SIZE"})), "ilfjkceahdgb");
    // Descending: the numbers, then the texts, each reversed; ties and the
    // placeholder as before.
    EXPECT_EQ(keys(both_doors(rsp, TableSetting{0, 0, 0, nullptr, "size", 1})), "aheckjfligdb");
    // No column of that name: response order.
    EXPECT_EQ(keys(both_doors(rsp, TableSetting{0, 0, 0, nullptr, "nosuch"})), "abcdefghijkl");
}

// Sorted by the key column; each table of 100 rows on its own, a whole
// table at once.
TEST_F(TableFlags, RowsSortedPerTableOrWhole)
{
    Grid g = make_grid(150, 2);
    auto first_rows = [](const std::string &out, size_t n) {
        std::vector<std::string> names;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line) && names.size() < n)
            if (line.rfind("r", 0) == 0)
                names.push_back(line.substr(0, line.find(' ')));
        return names;
    };
    // Texts by bytes: r0 r1 r10 r11 ... within the first 100 rows; r100 in
    // the second table.
    std::string per_table = both_doors(g.rsp, TableSetting{0, 0, 0, nullptr, "name"});
    EXPECT_EQ(first_rows(per_table, 4), (std::vector<std::string>{"r0", "r1", "r10", "r11"}));
    EXPECT_NE(per_table.find("\n\n\nName"), std::string::npos);
    std::string whole =
        both_doors(g.rsp, TableSetting{CLI_TABLE_WHOLE, 0, 0, nullptr, "name", 1});
    EXPECT_EQ(first_rows(whole, 4), (std::vector<std::string>{"r99", "r98", "r97", "r96"}));
    EXPECT_EQ(whole.find("\n\n\nName"), std::string::npos);
    // Rows of the whole table past its 100th among the others: "r15" >
    // "r149" > "r148" ... > "r140" > "r14".
    std::vector<std::string> all = first_rows(whole, 150);
    ASSERT_EQ(all.size(), 150u);
    EXPECT_EQ(all[92], "r15");
    EXPECT_EQ(all[93], "r149");
    EXPECT_EQ(all.back(), "r0");
}

// Wrapped cells at a width of 30: the key column at most 12 wide ((30 -
// 6) / 2), the others at most 30 - 12 - 6 or what leaves the key; a line
// breaks at a newline, after the last space that fits (a space just past
// the column stays in the gap), or inside a word; the other cells empty.
TEST_F(TableFlags, WrappedCells)
{
    Response rsp;
    rsp.key("/show/t/port/name", "uplink-to-core-1")
        .item("/show/t/port/description", "the quick brown fox jumps over the lazy dog")
        .item("/show/t/port/mtu", "1500")
        .key("/show/t/port/name", "eth1")
        .item("/show/t/port/description", "two\nlines")
        .item("/show/t/port/mtu", "abcdefghijklmnopqrstuvwxyz0123456789")
        .key("/show/t/port/name", "eth2")
        .item("/show/t/port/description", "abcdefghijkl mnop");
    EXPECT_EQ(both_doors(rsp, TableSetting{CLI_TABLE_WRAP, 30}),
              "Name           Description    \n"
              "------------   ------------   \n"
              "uplink-to-co   the quick      \n"
              "re-1           brown fox      \n"
              "               jumps over     \n"
              "               the lazy dog   \n"
              "eth1           two            \n"
              "               lines          \n"
              "eth2           abcdefghijkl   \n"
              "               mnop           \n"
              "\n"
              "Name           Mtu            \n"
              "------------   ------------   \n"
              "uplink-to-co   1500           \n"
              "re-1                          \n"
              "eth1           abcdefghijkl   \n"
              "               mnopqrstuvwx   \n"
              "               yz0123456789   \n"
              "eth2           -              \n"
              "\n");
    // Trimmed, the lines end with their last text, without the space a
    // line breaks after.
    EXPECT_EQ(both_doors(rsp, TableSetting{CLI_TABLE_WRAP | CLI_TABLE_TRIM, 30, 0, "description"}),
              "Name           Description\n"
              "------------   ------------\n"
              "uplink-to-co   the quick\n"
              "re-1           brown fox\n"
              "               jumps over\n"
              "               the lazy dog\n"
              "eth1           two\n"
              "               lines\n"
              "eth2           abcdefghijkl\n"
              "               mnop\n"
              "\n");
    // Spaces a cell ends with, or a piece of spaces only, end no line
    // either; the cell before them keeps its padding.
    Response spaces;
    spaces.key("/show/t/port/name", "a   ")
        .item("/show/t/port/description", "x" + std::string(50, ' ') + "y");
    EXPECT_EQ(both_doors(spaces, TableSetting{CLI_TABLE_WRAP | CLI_TABLE_TRIM, 30}),
              "Name   Description\n"
              "----   --------------------\n"
              "a      x\n"
              "\n"
              "                y\n"
              "\n");
}

// Whatever the cells hold, with wrapped cells every line fits the width
// and every byte of the cells is printed (the newlines as line ends).  The
// cells' letters are lower case, the keys and headings upper case (the
// key column repeats in each segment).
TEST_F(TableFlags, WrappedCellsFitAndKeepEveryByte)
{
    std::string words;
    for (int i = 0; i < 40; i++)
        words += std::string(static_cast<size_t>(i % 13 + 1), static_cast<char>('a' + i % 26)) +
                 (i % 7 == 0 ? "\n" : i % 5 == 0 ? "   " : " ");
    Response rsp;
    std::string cells;
    for (int r = 0; r < 3; r++) {
        rsp.key("/show/t/row/N", "KEY" + std::to_string(r) + std::string(size_t(r) * 30, 'K'));
        for (int c = 0; c < 4; c++) {
            std::string cell = words.substr(static_cast<size_t>(r * 7 + c * 11));
            rsp.item("/show/t/row/C" + std::to_string(c), cell);
            cells += cell;
        }
    }
    auto letters = [](const std::string &text) {
        std::map<char, size_t> counted;
        for (char c : text)
            if (c >= 'a' && c <= 'z')
                counted[c]++;
        return counted;
    };
    for (int width : {20, 33, 78, 200}) {
        for (int flags : {CLI_TABLE_WRAP, CLI_TABLE_WRAP | CLI_TABLE_TRIM | CLI_TABLE_WHOLE}) {
            std::string out = both_doors(rsp, TableSetting{flags, width});
            std::istringstream in(out);
            std::string line;
            bool trim = (flags & CLI_TABLE_TRIM) != 0;
            while (std::getline(in, line)) {
                EXPECT_LE(line.size(), static_cast<size_t>(width)) << width << ": " << line;
                if (trim) {
                    EXPECT_TRUE(line.empty() || line.back() != ' ') << width << ": " << line;
                }
            }
            EXPECT_EQ(letters(out), letters(cells)) << width << " " << flags;
        }
    }
    // Repeated key columns share the line and still fit it (their letters
    // repeat, so only the widths are checked).
    for (int width : {20, 33, 78}) {
        for (int keys : {2, 3, 5}) {
            TableSetting setting{CLI_TABLE_WRAP, width};
            setting.key_columns = keys;
            std::istringstream in(both_doors(rsp, setting));
            std::string line;
            while (std::getline(in, line))
                EXPECT_LE(line.size(), static_cast<size_t>(width)) << keys << ": " << line;
        }
    }
}

// In the UTF-8 mode a line breaks at a character boundary by columns; with
// safe text a newline is an escape like any control byte, and ends no line.
TEST_F(TableFlags, WrappedCellsInTheTextModes)
{
    Response rsp;
    rsp.key("/show/t/row/name", "k").item("/show/t/row/text", "日本語テキスト");
    EXPECT_EQ(both_doors(rsp, TableSetting{CLI_TABLE_WRAP, 20, CLI_TEXT_UTF8}),
              "Name   Text         \n"
              "----   ----------   \n"
              "k      日本語テキ   \n"
              "       スト         \n\n");
    Response nl;
    nl.key("/show/t/row/name", "k").item("/show/t/row/text", "one\ntwo");
    EXPECT_EQ(both_doors(nl, TableSetting{CLI_TABLE_WRAP, 20, CLI_TEXT_SAFE}),
              "Name   Text         \n"
              "----   ----------   \n"
              "k      one\\x0atwo   \n\n");
}

// Addresses keyed by their own address, the interface second, then
// columns that take three segments at 30 columns beside the two keys, a
// description too wide for any segment among them.
Response address_table()
{
    Response rsp;
    const char *rows[][5] = {{"10.0.0.1", "eth0", "inet", "24", "global"},
                             {"fe80::1", "eth0", "inet6", "64", "link"},
                             {"10.0.1.1", "eth1", "inet", "16", "global"}};
    for (auto &row : rows) {
        rsp.key("/show/a/addr/local", row[0])
            .item("/show/a/addr/ifname", row[1])
            .item("/show/a/addr/family", row[2])
            .item("/show/a/addr/prefixlen", row[3])
            .item("/show/a/addr/description", std::string(24, row[0][0] == 'f' ? 'l' : 'g'))
            .item("/show/a/addr/scope", row[4]);
    }
    return rsp;
}

TEST_F(TableFlags, KeyColumnsSetterTakesOneToFive)
{
    cli_printer *p = cli_printer_new();
    for (int n : {0, -1, CLI_KEY_COLUMNS_MAX + 1}) {
        EXPECT_EQ(cli_print_set_key_columns(n), -1) << n;
        EXPECT_EQ(cli_printer_set_key_columns(p, n), -1) << n;
    }
    for (int n = 1; n <= CLI_KEY_COLUMNS_MAX; n++) {
        EXPECT_EQ(cli_print_set_key_columns(n), 0) << n;
        EXPECT_EQ(cli_printer_set_key_columns(p, n), 0) << n;
    }
    EXPECT_EQ(cli_printer_set_key_columns(nullptr, 2), -1);
    cli_printer_free(p);
    // A refused value leaves the setting as it was: two keys here.
    ASSERT_EQ(cli_print_set_key_columns(2), 0);
    EXPECT_EQ(cli_print_set_key_columns(9), -1);
    ASSERT_EQ(cli_print_set_width(30), 0);
    std::string out = testhost::show_table(address_table());
    cli_print_set_key_columns(1);
    EXPECT_EQ(out.substr(0, out.find('\n')), "Local      Ifname   Family   ");
}

TEST_F(TableFlags, KeyColumnsRepeatedInEverySegment)
{
    struct Case {
        TableSetting setting;
        const char *out;
    } cases[] = {
        // The two keys start every segment and count in its width; the
        // description gets a segment of its own beside them.
        {TableSetting{0, 30, 0, nullptr, nullptr, 0, 2},
         "Local      Ifname   Family   \n"
         "--------   ------   ------   \n"
         "10.0.0.1   eth0     inet     \n"
         "fe80::1    eth0     inet6    \n"
         "10.0.1.1   eth1     inet     \n"
         "\n"
         "Local      Ifname   Prefixlen   \n"
         "--------   ------   ---------   \n"
         "10.0.0.1   eth0     24          \n"
         "fe80::1    eth0     64          \n"
         "10.0.1.1   eth1     16          \n"
         "\n"
         "Local      Ifname   Description                \n"
         "--------   ------   ------------------------   \n"
         "10.0.0.1   eth0     gggggggggggggggggggggggg   \n"
         "fe80::1    eth0     llllllllllllllllllllllll   \n"
         "10.0.1.1   eth1     gggggggggggggggggggggggg   \n"
         "\n"
         "Local      Ifname   Scope    \n"
         "--------   ------   ------   \n"
         "10.0.0.1   eth0     global   \n"
         "fe80::1    eth0     link     \n"
         "10.0.1.1   eth1     global   \n"
         "\n"},
        // The first chosen column is the second key; sorted rows, whole
        // table, trimmed lines.
        {TableSetting{CLI_TABLE_WHOLE | CLI_TABLE_TRIM, 30, 0, "scope,ifname,prefixlen,family",
                      "prefixlen", 0, 2},
         "Local      Scope    Ifname\n"
         "--------   ------   ------\n"
         "10.0.1.1   global   eth1\n"
         "10.0.0.1   global   eth0\n"
         "fe80::1    link     eth0\n"
         "\n"
         "Local      Scope    Prefixlen\n"
         "--------   ------   ---------\n"
         "10.0.1.1   global   16\n"
         "10.0.0.1   global   24\n"
         "fe80::1    link     64\n"
         "\n"
         "Local      Scope    Family\n"
         "--------   ------   ------\n"
         "10.0.1.1   global   inet\n"
         "10.0.0.1   global   inet\n"
         "fe80::1    link     inet6\n"
         "\n"},
        // Wrapped, the keys share half the line and the description
        // what leaves them inside the width.
        {TableSetting{CLI_TABLE_WRAP | CLI_TABLE_TRIM, 40, 0, "ifname,description", nullptr, 0,
                      2},
         "Local      Ifname   Description\n"
         "--------   ------   -----------------\n"
         "10.0.0.1   eth0     ggggggggggggggggg\n"
         "                    ggggggg\n"
         "fe80::1    eth0     lllllllllllllllll\n"
         "                    lllllll\n"
         "10.0.1.1   eth1     ggggggggggggggggg\n"
         "                    ggggggg\n"
         "\n"},
        // A table of no more columns than keys prints in one segment.
        {TableSetting{0, 30, 0, "ifname", nullptr, 0, 5},
         "Local      Ifname   \n"
         "--------   ------   \n"
         "10.0.0.1   eth0     \n"
         "fe80::1    eth0     \n"
         "10.0.1.1   eth1     \n"
         "\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(both_doors(address_table(), c.setting), c.out)
            << (c.setting.columns ? c.setting.columns : "NULL");
}

TEST_F(TableFlags, ChoiceSettersRefuseOnlyANullPrinter)
{
    EXPECT_EQ(cli_print_set_table(CLI_TABLE_WRAP | CLI_TABLE_WHOLE | CLI_TABLE_TRIM), 0);
    EXPECT_EQ(cli_printer_set_columns(nullptr, "a"), -1);
    EXPECT_EQ(cli_printer_set_sort(nullptr, "a", 0), -1);
    cli_printer *p = cli_printer_new();
    EXPECT_EQ(cli_printer_set_table(p, CLI_TABLE_WRAP), 0);
    EXPECT_EQ(cli_printer_set_table(p, 8), -1);
    EXPECT_EQ(cli_printer_set_columns(p, nullptr), 0);
    EXPECT_EQ(cli_printer_set_sort(p, "", 1), 0);
    cli_printer_free(p);
}

// A host that changes the printer's choice from inside the printer's own
// call: the running call keeps the choice it started with (its copy stays
// valid to the end of the call), the next call takes the new one.
TEST_F(TableFlags, ChoiceChangedDuringACall)
{
    struct Host : ItemsHost {
        cli_printer *p;
        static const char *value(void *ctx, int id, int handle)
        {
            auto *h = static_cast<Host *>(ctx);
            cli_printer_set_columns(h->p, id % 2 ? "state" : "mtu,speed");
            cli_printer_set_sort(h->p, id % 2 ? "speed" : "mtu", id % 2);
            return ItemsHost::value(ctx, id, handle);
        }
    };
    Response rsp = if_table();
    cli_printer *p = cli_printer_new();
    std::string out;
    cli_printer_set_writer(p, gather, &out);
    cli_printer_set_columns(p, "state");
    Host h{{&rsp.items()}, p};
    const cli_host host{ItemsHost::next, ItemsHost::path, Host::value, nullptr};
    ASSERT_EQ(cli_printer_show(p, CLI_VIEW_TABLE, &host, &h, nullptr), 0);
    EXPECT_EQ(out, "Name   State   \n----   -----   \neth0   up      \neth1   down    \neth2   up      \n\n");
    out.clear();
    cli_printer_set_columns(p, "mtu");
    cli_printer_set_sort(p, "mtu", 1);
    h.pos = 0;
    ASSERT_EQ(cli_printer_show(p, CLI_VIEW_TABLE, &host, &h, nullptr), 0);
    EXPECT_EQ(out, "Name   Mtu    \n----   ----   \neth1   9000   \neth0   1500   \neth2   -      \n\n");
    cli_printer_free(p);
}

// A whole table stays linear whatever its cells hold: a "-" that receives
// "" in every row once recounted the whole column each time (about 11 s
// for 80,000 rows; 200,000 took over a minute).  The large run is kept out
// of valgrind, where the small one shows the bytes.
TEST_F(TableFlags, WholeTableOfPlaceholdersReplacedByEmptyTexts)
{
    const char *preload = std::getenv("LD_PRELOAD");
    bool under_valgrind = preload && std::strstr(preload, "vgpreload");
    const int nrows = under_valgrind ? 2000 : 200000;
    Response rsp;
    for (int r = 0; r < nrows; r++)
        rsp.key("/show/t/row/name", "r" + std::to_string(r))
            .null_value_item("/show/t/row/v")
            .item("/show/t/row/v", "");
    auto start = std::chrono::steady_clock::now();
    std::string out = abi_tables(rsp, TableSetting{CLI_TABLE_WHOLE | CLI_TABLE_TRIM});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    size_t key_width = ("r" + std::to_string(nrows - 1)).size();
    std::string head = "Name" + std::string(key_width - 4 + 3, ' ') + "V\n" +
                       std::string(key_width, '-') + "   -\nr0\nr1\nr2\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.size(), head.size() - 9 + [&] {
        size_t rows = 0;
        for (int r = 0; r < nrows; r++)
            rows += std::to_string(r).size() + 2;
        return rows;
    }() + 1);
}
