// The table driver and the listing driver's hand-over to it, end to end
// through the scripted host: exact bytes, trailing spaces included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_host.h"
#include "cli_print.h"
#include "table_render.h"
#include "test_host.h"

using testhost::Response;

namespace {

std::string two_digits(int n)
{
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

namespace {

struct Case {
    const char *name;
    Response rsp;
    std::string out;
};

// Responses and the exact bytes the table driver prints for them.
const Case kCases[] = {
    {"example: trailing spaces, missing cell",
     Response()
         .key("/show/interfaces/interface/interface", "eth0")
         .item("/show/interfaces/interface/speed", "100")
         .item("/show/interfaces/interface/description", "uplink")
         .key("/show/interfaces/interface/interface", "eth1")
         .item("/show/interfaces/interface/speed", "10"),
     "Interface   Speed   Description   \n"
     "---------   -----   -----------   \n"
     "eth0        100     uplink        \n"
     "eth1        10      -             \n"
     "\n"},

    {"empty response", Response(), ""},

    // A later row missing a column, and earlier rows of a column that first
    // appears later, show "-".  An unknown value counts as missing and a
    // real value then replaces it.
    {"missing and unknown cells",
     Response()
         .key("/show/interfaces/interface", "eth0")
         .item("/show/interfaces/interface/speed", "100")
         .item("/show/interfaces/interface/state", "up")
         .key("/show/interfaces/interface", "eth1")
         .item("/show/interfaces/interface/speed", "10")
         .key("/show/interfaces/interface", "eth2")
         .item("/show/interfaces/interface/speed", "x null:unknown-val x")
         .item("/show/interfaces/interface/mtu", "null:unknown-val")
         .item("/show/interfaces/interface/mtu", "9000"),
     "Interface   Speed   State   Mtu    \n"
     "---------   -----   -----   ----   \n"
     "eth0        100     up      -      \n"
     "eth1        10      -       -      \n"
     "eth2        -       -       9000   \n"
     "\n"},

    {"repeated values join with a comma",
     Response()
         .key("/show/interfaces/interface", "eth0")
         .item("/show/interfaces/interface/speed", "10")
         .item("/show/interfaces/interface/speed", "100")
         .key("/show/interfaces/interface", "eth1")
         .item("/show/interfaces/interface/tag", "a")
         .item("/show/interfaces/interface/tag", "b")
         .item("/show/interfaces/interface/tag", "c"),
     "Interface   Speed    Tag     \n"
     "---------   ------   -----   \n"
     "eth0        10,100   -       \n"
     "eth1        -        a,b,c   \n"
     "\n"},

    // Only a lower-case ASCII first letter is raised.  Columns are told apart
    // by path, so two "speed" leaves under different parents make two.
    // A column's width is that of the texts its cells finally hold: the
    // column of a path without a token holds only an empty cell, so it is
    // 0 wide (not 1, for a placeholder the value replaced).
    {"a column's width counts only what its cells finally hold",
     Response().key("/show/system/ntp/server", "pool.example").item("/show", ""),
     "Server            \n"
     "------------      \n"
     "pool.example      \n"
     "\n"},

    {"headings, columns by path",
     Response()
         .key("/show/ports/port/name", "p1")
         .item("/show/ports/port/ip-address", "10.0.0.1")
         .item("/show/ports/port/10g", "y")
         .item("/show/ports/port/MTU", "1500")
         .item("/show/ports/port/rx/speed", "5")
         .item("/show/ports/port/tx/speed", "6"),
     "Name   Ip-address   10g   MTU    Speed   Speed   \n"
     "----   ----------   ---   ----   -----   -----   \n"
     "p1     10.0.0.1     y     1500   5       6       \n"
     "\n"},

    // Attributes before the first key have no row; brief and summary leaves
    // are skipped wherever they stand, whatever their value or key flag.
    {"skipped attributes",
     Response()
         .item("/show/interfaces/count", "2")
         .item("/show/interfaces/interface/speed", "1")
         .key("/show/interfaces/brief", "keyword")
         .key("/show/interfaces/interface", "eth0")
         .item("/show/interfaces/interface/brief", "x")
         .item("/show/interfaces/summary", "keyword")
         .item("/show/interfaces/interface/speed", "100"),
     "Interface   Speed   \n"
     "---------   -----   \n"
     "eth0        100     \n"
     "\n"},

    // A key with another path than column 0 finishes the table: nested lists
    // come out as alternating tables, two empty lines between them.
    {"nested keys alternate tables",
     Response()
         .key("/show/interfaces/interface", "eth0")
         .item("/show/interfaces/interface/speed", "100")
         .key("/show/interfaces/interface/unit", "0")
         .item("/show/interfaces/interface/unit/address", "10.0.0.1")
         .key("/show/interfaces/interface", "eth1")
         .item("/show/interfaces/interface/speed", "10"),
     "Interface   Speed   \n"
     "---------   -----   \n"
     "eth0        100     \n"
     "\n"
     "\n"
     "Unit   Address    \n"
     "----   --------   \n"
     "0      10.0.0.1   \n"
     "\n"
     "\n"
     "Interface   Speed   \n"
     "---------   -----   \n"
     "eth1        10      \n"
     "\n"},

    // A non-key with column 0's path joins the key cell and keeps the row's
    // other cells (the speed given before it stays).
    {"non-key with the key's path",
     Response()
         .key("/show/interfaces/interface", "eth0")
         .item("/show/interfaces/interface/speed", "100")
         .item("/show/interfaces/interface", "alias")
         .key("/show/interfaces/interface", "eth1")
         .item("/show/interfaces/interface/speed", "10"),
     "Interface    Speed   \n"
     "----------   -----   \n"
     "eth0,alias   100     \n"
     "eth1         10      \n"
     "\n"},

    // A path without a token makes a column headed ""; its width still covers
    // the "-" of a later row.  An empty cell joined with "x" reads ",x".
    {"empty heading, empty cells",
     Response()
         .key("/show/t/row/name", "r1")
         .item("/show", "")
         .item("/show/t/row/note", "")
         .item("/show/t/row/note", "x")
         .key("/show/t/row/name", "r2"),
     "Name       Note   \n"
     "----   -   ----   \n"
     "r1         ,x     \n"
     "r2     -   -      \n"
     "\n"},

    // Values of two attributes arriving in turn join cells the driver did
    // not join last; the tables after it start from empty cells.
    {"joins in turn, then further tables",
     Response()
         .key("/show/interfaces/interface", "eth0")
         .item("/show/interfaces/interface/tag", "a")
         .item("/show/interfaces/interface/speed", "1")
         .item("/show/interfaces/interface/tag", "b")
         .item("/show/interfaces/interface/speed", "2")
         .item("/show/interfaces/interface/tag", "c")
         .key("/show/x/row", "r1")
         .key("/show/interfaces/interface", "eth1")
         .item("/show/interfaces/interface/tag", "d"),
     "Interface   Tag     Speed   \n"
     "---------   -----   -----   \n"
     "eth0        a,b,c   1,2     \n"
     "\n"
     "\n"
     "Row   \n"
     "---   \n"
     "r1    \n"
     "\n"
     "\n"
     "Interface   Tag   \n"
     "---------   ---   \n"
     "eth1        d     \n"
     "\n"},

    {"key without a token",
     Response().key("/show", "k1").item("/show/t/v", "1").key("/show", "k2"),
     "     V   \n"
     "--   -   \n"
     "k1   1   \n"
     "k2   -   \n"
     "\n"},
};

}  // namespace

TEST(Table, Responses)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testhost::show_table(c.rsp), c.out);
        EXPECT_TRUE(testhost::violations().empty());
    }
}

// To the table driver every id but -1 is an attribute: marker ids are read
// through cmd_path_get like any other and toggle no mode.
TEST(Table, MarkerIdsAreAttributes)
{
    g_auto_layout = 1;
    g_path_context = 0;
    Response rsp;
    rsp.attribute_with_id(CLI_ATTR_NEWLINE, "/show/interfaces/interface", "eth0", true)
        .attribute_with_id(CLI_ATTR_TOGGLE_LAYOUT, "/show/interfaces/interface/speed", "100")
        .attribute_with_id(CLI_ATTR_TOGGLE_CONTEXT, "/show/interfaces/interface/mtu", "1500")
        .marker(CLI_ATTR_NEWLINE, "/marker", "marker")
        .marker(CLI_ATTR_TOGGLE_LAYOUT, "/marker", "marker")
        .markers_are_attributes();
    EXPECT_EQ(testhost::show_table(rsp),
              "Interface   Speed   Mtu    Marker          \n"
              "---------   -----   ----   -------------   \n"
              "eth0        100     1500   marker,marker   \n"
              "\n");
    EXPECT_TRUE(testhost::violations().empty());
    EXPECT_EQ(testhost::path_get_calls(), 5);
    EXPECT_EQ(g_auto_layout, 1);
    EXPECT_EQ(g_path_context, 0);
}

// Texts of every size, from empty to many kilobytes, in table after table:
// each table prints only its own texts, whole.
TEST(Table, LongTextsInTableAfterTable)
{
    Response rsp;
    std::string out;
    for (size_t len : {0, 9000, 3, 20000, 5000}) {
        std::string name = "r" + std::to_string(len);
        std::string text(len, static_cast<char>('a' + len % 26));
        rsp.key("/show/t" + std::to_string(len) + "/row", name)
            .item("/show/t" + std::to_string(len) + "/row/text", text)
            .item("/show/t" + std::to_string(len) + "/row/text", text);
        if (!out.empty())
            out += "\n";
        out += render({"Row", "Text"}, {{name, text + "," + text}}, {1});
    }
    EXPECT_EQ(testhost::show_table(rsp), out);
    EXPECT_TRUE(testhost::violations().empty());
}

// ---- Capacities -------------------------------------------------------------

// Row 101 of one key path starts a fresh table, exactly as a key with
// another path would; no row is lost, and the fresh table's columns come
// only from its own rows.
TEST(TableCapacity, HundredAndFiftyRows)
{
    Response rsp;
    std::vector<std::vector<std::string>> first, second;
    for (int r = 0; r < 150; r++) {
        std::string name = "p" + std::to_string(r);
        std::string speed = std::to_string(r * 7);
        rsp.key("/show/ports/port", name).item("/show/ports/port/speed", speed);
        if (r < 100) {
            first.push_back({name, speed});
        } else if (r == 120) {
            rsp.item("/show/ports/port/note", "late");
            second.push_back({name, speed, "late"});
        } else {
            second.push_back({name, speed, "-"});
        }
    }
    // Rows of the second table before the note was seen show "-" too.
    EXPECT_EQ(testhost::show_table(rsp),
              render({"Port", "Speed"}, first, {1}) + "\n" +
                  render({"Port", "Speed", "Note"}, second, {2}));
    EXPECT_TRUE(testhost::violations().empty());
}

// Fifty columns at most: every further path is reported once per table and
// its values are dropped; a fresh table reports again.
TEST(TableCapacity, SixtyColumns)
{
    Response rsp;
    std::vector<std::string> headers{"Name"};
    std::vector<std::vector<std::string>> rows(2, std::vector<std::string>{});
    std::string messages;
    for (int r = 0; r < 2; r++) {
        rows[r].push_back("r" + std::to_string(r));
        rsp.key("/show/t/row/name", rows[r][0]);
        for (int c = 1; c < 60; c++) {
            std::string n = two_digits(c);
            rsp.item("/show/t/row/c" + n, "v" + n);
            if (c < 50)
                rows[r].push_back("v" + n);
            if (r == 0 && c < 50)
                headers.push_back("C" + n);
            if (r == 0 && c >= 50)
                messages += "Too many columns in this table: /show/t/row/c" + n + "!\n";
        }
    }
    // A second table: the same item paths under another key, 55 columns.
    std::vector<std::vector<std::string>> rows2(1, std::vector<std::string>{"s0"});
    std::string messages2;
    rsp.key("/show/u/row/name", "s0");
    for (int c = 1; c < 55; c++) {
        std::string n = two_digits(c);
        rsp.item("/show/t/row/c" + n, "w" + n);
        if (c < 50)
            rows2[0].push_back("w" + n);
        else
            messages2 += "Too many columns in this table: /show/t/row/c" + n + "!\n";
    }
    // Widths 4 and 3: twelve columns fit beside the key column.
    std::vector<int> segments{12, 24, 36, 48, 49};
    EXPECT_EQ(testhost::show_table(rsp),
              messages + render(headers, rows, segments) + "\n" + messages2 +
                  render(headers, rows2, segments));
    EXPECT_TRUE(testhost::violations().empty());
}

// Two paths past the fifty columns that the drivers' path hash cannot tell
// apart (of one length, with the same bytes at the end and in the middle)
// are still two paths: each is reported once, though every row has both.
TEST(TableCapacity, DroppedPathsOfOneHash)
{
    const std::string middle(30, 'm');
    const std::string dropped[] = {"/show/t/row/a" + middle + "12345678",
                                   "/show/t/row/b" + middle + "12345678"};
    Response rsp;
    std::vector<std::string> headers{"Name"};
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 2; r++) {
        rows.push_back({"r" + std::to_string(r)});
        rsp.key("/show/t/row/name", rows[r][0]);
        for (int c = 1; c < 50; c++) {
            std::string n = two_digits(c);
            rsp.item("/show/t/row/c" + n, "v" + n);
            rows[r].push_back("v" + n);
            if (r == 0)
                headers.push_back("C" + n);
        }
        for (const std::string &path : dropped)
            rsp.item(path, "x");
    }
    EXPECT_EQ(testhost::show_table(rsp),
              "Too many columns in this table: " + dropped[0] + "!\n" +
                  "Too many columns in this table: " + dropped[1] + "!\n" +
                  render(headers, rows, {12, 24, 36, 48, 49}));
    EXPECT_TRUE(testhost::violations().empty());
}

// A column that does not fit beside column 0 gets a segment of its own (its
// lines run past 78), and the columns after it go on in the next segment.
TEST(TableCapacity, ColumnWiderThanTerminal)
{
    std::string wide(90, 'w');
    Response rsp;
    rsp.key("/show/t/row/name", "r1")
        .item("/show/t/row/a", "1")
        .item("/show/t/row/b", wide)
        .item("/show/t/row/c", "3");
    EXPECT_EQ(testhost::show_table(rsp),
              render({"Name", "A", "B", "C"}, {{"r1", "1", wide, "3"}},
                     {1, 2, 3}));
    EXPECT_TRUE(testhost::violations().empty());
}

// Twelve segments: more than a table stores, all printed in greedy order.
TEST(TableCapacity, TwelveSegments)
{
    Response rsp;
    std::vector<std::string> headers{"Identifier"};
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>{"if-0"});
    std::vector<int> segments;
    rsp.key("/show/t/row/identifier", "if-0");
    for (int c = 1; c <= 12; c++) {
        std::string n = two_digits(c);
        std::string value = n + std::string(38, static_cast<char>('a' + c));
        rsp.item("/show/t/row/c" + n, value);
        headers.push_back("C" + n);
        rows[0].push_back(value);
        segments.push_back(c);
    }
    EXPECT_EQ(testhost::show_table(rsp), render(headers, rows, segments));
    EXPECT_TRUE(testhost::violations().empty());
}

// ---- Hand-over from the listing driver --------------------------------------

class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_auto_layout = 1;
        g_path_context = 0;
    }
};

namespace {

Response &add_two_interfaces(Response &rsp)
{
    return rsp.key("/show/interfaces/interface", "eth0")
        .item("/show/interfaces/interface/speed", "100")
        .key("/show/interfaces/interface", "eth1")
        .item("/show/interfaces/interface/speed", "10");
}

const char *const kTwoInterfacesTable =
    "Interface   Speed   \n"
    "---------   -----   \n"
    "eth0        100     \n"
    "eth1        10      \n"
    "\n";

}  // namespace

// The keyword is consumed without output and the listing writes nothing of
// its own: neither its closing newlines nor the keyword.
TEST_F(HandOver, BriefOrSummaryKeywordFirst)
{
    for (const char *path : {"/show/interfaces/brief", "/show/interfaces/summary"}) {
        SCOPED_TRACE(path);
        Response rsp;
        rsp.item(path, "keyword");
        EXPECT_EQ(testhost::show_plain(add_two_interfaces(rsp)), kTwoInterfacesTable);
        EXPECT_TRUE(testhost::violations().empty());
    }
}

// Markers before the keyword are not attributes: it is still the first.
TEST_F(HandOver, MarkersBeforeKeywordDoNotCount)
{
    Response rsp;
    rsp.newline().toggle_context().toggle_context().item("/show/interfaces/brief", "keyword");
    EXPECT_EQ(testhost::show_plain(add_two_interfaces(rsp)), std::string("\n") + kTwoInterfacesTable);
    EXPECT_TRUE(testhost::violations().empty());
}

TEST_F(HandOver, OnlyTheKeywordPrintsNothing)
{
    Response rsp;
    rsp.item("/show/interfaces/brief", "keyword");
    EXPECT_EQ(testhost::show_plain(rsp), "");
    EXPECT_TRUE(testhost::violations().empty());
}

// Not first, or not the value "keyword": an ordinary listing item.
TEST_F(HandOver, OtherwiseListed)
{
    struct Listed {
        Response rsp;
        const char *out;
    } cases[] = {
        {Response()
             .key("/show/interfaces/interface", "eth0")
             .item("/show/interfaces/brief", "keyword"),
         "\n"
         "interface eth0\n"
         "  brief is keyword\n"
         "\n"},
        {Response()
             .item("/show/interfaces/brief", "yes")
             .key("/show/interfaces/interface", "eth0")
             .item("/show/interfaces/interface/speed", "10"),
         "brief is yes\n"
         "\n"
         "interface eth0\n"
         "  speed is 10\n"
         "\n"},
        {Response().item("/show/interfaces/summary", "Keyword"), "summary is Keyword\n\n"},
    };
    for (const Listed &c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(testhost::show_plain(c.rsp), c.out);
        EXPECT_TRUE(testhost::violations().empty());
    }
}
