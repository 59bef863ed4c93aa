// The table flags (cli_print_set_table): whole tables, whose rows and
// columns have no capacity, and trimmed lines, which end with their last
// text; exact bytes through the scripted host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_print.h"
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
    for (int flags : {4, -1, CLI_TABLE_TRIM | 8})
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
