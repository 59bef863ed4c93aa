// The output settings through the drivers, byte for byte: the host's
// stream, the screen width (joining, folding, segments), UTF-8 display
// widths and safe text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_print.h"
#include "deep_path.h"
#include "mode_flags.h"
#include "table_render.h"
#include "test_host.h"

using testhost::Response;

namespace {

// Every test starts from the defaults and leaves them so: the library never
// resets a setting.
class Settings : public ModeFlagsTest {
protected:
    void SetUp() override
    {
        ModeFlagsTest::SetUp();
        reset_settings();
    }
    void TearDown() override
    {
        reset_settings();
        ModeFlagsTest::TearDown();
    }
    static void reset_settings()
    {
        cli_print_set_output(nullptr);
        ASSERT_EQ(cli_print_set_width(0), 0);
        ASSERT_EQ(cli_print_set_text(CLI_TEXT_BYTES), 0);
    }
    static std::string plain(const Response &rsp)
    {
        std::string out = testhost::show_plain(rsp);
        EXPECT_TRUE(testhost::violations().empty());
        return out;
    }
    static std::string table(const Response &rsp)
    {
        std::string out = testhost::show_table(rsp);
        EXPECT_TRUE(testhost::violations().empty());
        return out;
    }
};

// A listing of one key and its items, as the driver prints it: the item
// lines each indented one level.
std::string listing(const std::string &key_line, const std::vector<std::string> &lines)
{
    std::string out = "\n" + key_line + "\n";
    for (const std::string &line : lines)
        out += "  " + line + "\n";
    return out + "\n";
}

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

const int kWidths[] = {20, 40, 132, 1000};

TEST_F(Settings, WidthRangeAndRefusals)
{
    for (int width : kWidths)
        EXPECT_EQ(cli_print_set_width(width), 0) << width;
    for (int refused : {19, 1001, -5, -1})
        EXPECT_EQ(cli_print_set_width(refused), -1) << refused;
    // Still 1000: an item of 928 columns joins the previous one (at 78 its
    // last row would be 70 columns, and it would not).
    Response rsp = Response().key("/show/x/k", "k1").item("/show/x/k/a", "1").item(
        "/show/x/k/b", std::string(923, 'x'));
    EXPECT_EQ(plain(rsp), listing("k k1", {"a is 1, b is " + std::string(923, 'x')}));
    for (int refused : {4, 8, -1, 0x100})
        EXPECT_EQ(cli_print_set_text(refused), -1) << refused;
    EXPECT_EQ(cli_print_set_text(CLI_TEXT_UTF8 | CLI_TEXT_SAFE), 0);
    EXPECT_EQ(cli_print_set_text(7), -1);
    EXPECT_EQ(plain(Response().key("/show/x/k", "\x1b")), "\nk \\x1b\n\n\n");
}

// Ten items of 13 columns: a line takes another while its measure stays
// within the width less 6, so the line holds 1 (20), 2 (40), 8 (132) or
// all 10 (1000) of them; each setting stays in force for a second call.
TEST_F(Settings, JoiningFollowsTheWidth)
{
    Response rsp = Response().key("/show/x/k", "k1");
    for (int i = 0; i < 10; i++)
        rsp.item("/show/x/k/item", "1234" + std::to_string(i));
    struct Case {
        int width;
        int per_line;
    } cases[] = {{20, 1}, {40, 2}, {132, 8}, {1000, 10}};
    for (const Case &c : cases) {
        ASSERT_EQ(cli_print_set_width(c.width), 0);
        std::vector<std::string> lines;
        for (int i = 0; i < 10; i++) {
            std::string item = "item is 1234" + std::to_string(i);
            if (i % c.per_line == 0)
                lines.push_back(item);
            else
                lines.back() += ", " + item;
        }
        std::string expected = listing("k k1", lines);
        EXPECT_EQ(plain(rsp), expected) << c.width;
        EXPECT_EQ(plain(rsp), expected) << c.width << ", second call";
    }
}

// An item longer than the width counts with the last row it folds into:
// "b is 1" (6) joins after an item of `joins` columns, not after one of
// `breaks` columns (last rows of 5 and width - 3; at 1000 the item does
// not fold, and 988 + 6 is just within 994).
TEST_F(Settings, FoldingFollowsTheWidth)
{
    struct Case {
        int width;
        int joins;
        int breaks;
    } cases[] = {{20, 25, 37}, {40, 45, 77}, {132, 137, 261}, {1000, 988, 989}};
    for (const Case &c : cases) {
        ASSERT_EQ(cli_print_set_width(c.width), 0);
        for (int len : {c.joins, c.breaks}) {
            std::string item = "a is " + std::string(len - 5, 'x');
            Response rsp = Response().key("/show/x/k", "k1").item("/show/x/k/a", item.substr(5))
                               .item("/show/x/k/b", "1");
            std::vector<std::string> lines = {item + ", b is 1"};
            if (len == c.breaks)
                lines = {item, "b is 1"};
            EXPECT_EQ(plain(rsp), listing("k k1", lines)) << c.width << ", " << len;
        }
    }
}

// 25 columns of 10 beside a key column of 4: a segment takes a column
// while its text still ends within the width, at most 19 beside the key.
TEST_F(Settings, SegmentsFollowTheWidth)
{
    Response rsp = Response().key("/show/t/name", "n1");
    std::vector<std::string> headers{"Name"};
    std::vector<std::string> row{"n1"};
    for (int c = 1; c <= 25; c++) {
        std::string leaf = "c" + std::to_string(c);
        rsp.item("/show/t/" + leaf, "vvvvvvvvv" + std::to_string(c % 10));
        headers.push_back("C" + std::to_string(c));
        row.push_back("vvvvvvvvv" + std::to_string(c % 10));
    }
    struct Case {
        int width;
        int per_segment;
    } cases[] = {{20, 1}, {40, 2}, {132, 9}, {1000, 19}};
    for (const Case &c : cases) {
        ASSERT_EQ(cli_print_set_width(c.width), 0);
        std::vector<int> ends;
        for (int last = c.per_segment; last < 25; last += c.per_segment)
            ends.push_back(last);
        ends.push_back(25);
        EXPECT_EQ(table(rsp), render(headers, {row}, ends)) << c.width;
    }
}

// The listing, the tables, the messages and print_token_stack all go to the
// host's stream, nothing to stdout; NULL sends them to stdout again.
TEST_F(Settings, OutputGoesToTheHostsStream)
{
    const std::string many_tokens = deep_path(30);
    auto run_all = [&] {
        std::string out = plain(Response().key("/show/x/k", "k1").item(many_tokens, "v"));
        out += table(Response().key("/show/t/name", "n1").item("/show/t/speed", "10"));
        token_stack ts{};
        path_to_tokens("/show/a/b", &ts);
        out += testhost::capture_stdout([&] { print_token_stack(&ts); });
        free_token_stack(&ts);
        return out;
    };
    const std::string expected =
        "\nk k1\nToo many tokens in this path: " + many_tokens + "!\n"
        "  t30 is v\n\n"
        "Name   Speed   \n----   -----   \nn1     10      \n\n"
        "tokens: (0-1) a b\n";

    char *buf = nullptr;
    size_t len = 0;
    std::FILE *stream = open_memstream(&buf, &len);
    ASSERT_NE(stream, nullptr);
    cli_print_set_output(stream);
    EXPECT_EQ(run_all(), "");
    std::fflush(stream);
    EXPECT_EQ(std::string(buf, len), expected);

    cli_print_set_output(nullptr);
    EXPECT_EQ(run_all(), expected);
    std::fclose(stream);
    std::free(buf);
}

// Accented Latin (1 column a character), CJK (2), a combining accent (0)
// and an invalid byte (1) line up by columns, not bytes.
TEST_F(Settings, Utf8WidthsInATable)
{
    Response rsp = Response()
                       .key("/show/site/city", "Z\xc3\xbcrich")
                       .item("/show/site/note", "caf\xc3\xa9")
                       .key("/show/site/city", "\xe4\xb8\x8a\xe6\xb5\xb7")
                       .item("/show/site/note", "cafe\xcc\x81")
                       .key("/show/site/city", "a\xff")
                       .item("/show/site/note", "\xe4\xb8\x8a\xe6\xb5\xb7\xe4\xb8\x8a");
    ASSERT_EQ(cli_print_set_text(CLI_TEXT_UTF8), 0);
    EXPECT_EQ(table(rsp),
              "City     Note     \n"
              "------   ------   \n"
              "Z\xc3\xbcrich   caf\xc3\xa9     \n"
              "\xe4\xb8\x8a\xe6\xb5\xb7     cafe\xcc\x81     \n"
              "a\xff       \xe4\xb8\x8a\xe6\xb5\xb7\xe4\xb8\x8a   \n"
              "\n");
    // In bytes, as by default, the same cells are measured by their bytes.
    ASSERT_EQ(cli_print_set_text(CLI_TEXT_BYTES), 0);
    EXPECT_EQ(table(rsp),
              "City      Note        \n"
              "-------   ---------   \n"
              "Z\xc3\xbcrich   caf\xc3\xa9       \n"
              "\xe4\xb8\x8a\xe6\xb5\xb7    cafe\xcc\x81      \n"
              "a\xff        \xe4\xb8\x8a\xe6\xb5\xb7\xe4\xb8\x8a   \n"
              "\n");
}

// Two items of 35 columns (65 bytes) join within 72 columns in the UTF-8
// mode; in bytes they do not.  A CJK item folds by columns.  The 999-byte
// cut moves back before a character it would split.
TEST_F(Settings, Utf8WidthsInJoining)
{
    const std::string e_acute = "\xc3\xa9";
    const std::string shang = "\xe4\xb8\x8a";
    std::string accents = repeat(e_acute, 30);
    Response joined = Response().key("/show/x/k", "k1").item("/show/x/k/d", accents).item(
        "/show/x/k/e", accents);
    ASSERT_EQ(cli_print_set_text(CLI_TEXT_UTF8), 0);
    EXPECT_EQ(plain(joined), listing("k k1", {"d is " + accents + ", e is " + accents}));
    // 100 CJK characters and "c is " are 205 columns: the last row is 49.
    Response folded = Response().key("/show/x/k", "k1").item("/show/x/k/c", repeat(shang, 100)).item(
        "/show/x/k/b", "12345678901234567");
    EXPECT_EQ(plain(folded),
              listing("k k1", {"c is " + repeat(shang, 100) + ", b is 12345678901234567"}));
    Response cut = Response().key("/show/x/k", "k1").item("/show/x/k/vv", repeat(e_acute, 600));
    EXPECT_EQ(plain(cut), listing("k k1", {"vv is " + repeat(e_acute, 496)}));

    ASSERT_EQ(cli_print_set_text(CLI_TEXT_BYTES), 0);
    EXPECT_EQ(plain(joined), listing("k k1", {"d is " + accents, "e is " + accents}));
    EXPECT_EQ(plain(cut), listing("k k1", {"vv is " + repeat(e_acute, 496) + "\xc3"}));
}

// Safe text writes ESC, BEL, TAB and DEL as \xHH and measures them as the
// four characters written; with UTF-8 also a C1 control (U+009B) and an
// invalid byte.  The listing's own line breaks and separators stay.
TEST_F(Settings, SafeTextInAListingAndATable)
{
    Response rsp = Response()
                       .key("/show/interfaces/interface", "eth\x1b[2J0")
                       .item("/show/interfaces/interface/description", "a\tb\x07" "c\x7f")
                       .item("/show/interfaces/interface/al\x1b" "ias", "\xc2\x9b" "31m\xff");
    ASSERT_EQ(cli_print_set_text(CLI_TEXT_SAFE), 0);
    EXPECT_EQ(plain(rsp), listing("interface eth\\x1b[2J0",
                                  {"description is a\\x09b\\x07c\\x7f, "
                                   "al\\x1bias is \\xc2\\x9b31m\xff"}));
    ASSERT_EQ(cli_print_set_text(CLI_TEXT_SAFE | CLI_TEXT_UTF8), 0);
    EXPECT_EQ(plain(rsp), listing("interface eth\\x1b[2J0",
                                  {"description is a\\x09b\\x07c\\x7f, "
                                   "al\\x1bias is \\xc2\\x9b31m\\xff"}));
    EXPECT_EQ(table(rsp),
              "Interface     Description       Al\\x1bias         \n"
              "-----------   ---------------   ---------------   \n"
              "eth\\x1b[2J0   a\\x09b\\x07c\\x7f   \\xc2\\x9b31m\\xff   \n"
              "\n");
}

// A message names a path: its controls are escaped too.
TEST_F(Settings, SafeTextInMessages)
{
    ASSERT_EQ(cli_print_set_text(CLI_TEXT_SAFE), 0);
    std::string path = deep_path(29, "/\x1b");
    EXPECT_EQ(plain(Response().key("/show/x/k", "k1").item(path, "v")),
              "\nk k1\nToo many tokens in this path: " + deep_path(29) + "/\\x1b!\n"
              "  \\x1b is v\n\n");
    token_stack ts{};
    path_to_tokens("/show/a\x07/b", &ts);
    EXPECT_EQ(testhost::capture_stdout([&] { print_token_stack(&ts); }),
              "tokens: (0-1) a\\x07 b\n");
    free_token_stack(&ts);
}

}  // namespace
