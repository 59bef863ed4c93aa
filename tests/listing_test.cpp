// The indented listing of cli_generic_show_plain, byte for byte, through the
// scripted host.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli_print.h"
#include "cli_printer.h"
#include "check_lines.h"
#include "deep_path.h"
#include "mode_flags.h"
#include "test_host.h"

using testhost::Response;

namespace {

std::string joined(const std::vector<std::string> &lines)
{
    std::string all;
    for (const std::string &line : lines)
        all += line + "\n";
    return all;
}

// A response and the exact bytes its listing must print.
struct Case {
    const char *what;
    Response rsp;
    std::string expected;
};

class Listing : public ModeFlagsTest {
protected:
    // The listing of `rsp`; the library must also have kept to the host
    // protocol while reading it.
    static std::string plain(const Response &rsp)
    {
        std::string out = testhost::show_plain(rsp);
        EXPECT_TRUE(testhost::violations().empty()) << joined(testhost::violations());
        return out;
    }

    // Each case from the flags' initial values.  Check lines are compared
    // with their line numbers written as N.
    static void expect_listings(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            reset_flags();
            EXPECT_EQ(without_line_numbers(plain(c.rsp)), c.expected);
        }
    }
};

// The value that makes the item "NAME is VALUE" exactly `len` characters.
std::string value_for_length(const std::string &name, size_t len)
{
    return std::string(len - name.size() - 4, 'x');
}

TEST_F(Listing, WorkedExample)
{
    Response rsp;
    rsp.key("/show/interfaces/interface", "eth0")
        .item("/show/interfaces/interface/speed", "100")
        .item("/show/interfaces/interface/description", "uplink")
        .key("/show/interfaces/interface", "eth1")
        .item("/show/interfaces/interface/speed", "10")
        .key("/show/interfaces/interface/unit", "0")
        .item("/show/interfaces/interface/unit/address", "10.0.0.1")
        .key("/show/interfaces/interface/unit/vlan", "5")
        .item("/show/interfaces/interface/unit/vlan/tag", "outer");
    EXPECT_EQ(plain(rsp),
              "\n"
              "interface eth0\n"
              "  speed is 100, description is uplink\n"
              "\n"
              "interface eth1\n"
              "  speed is 10\n"
              "  unit 0\n"
              "    address is 10.0.0.1\n"
              "    vlan 5\n"
              "      tag is outer\n"
              "\n");
}

TEST_F(Listing, ShortItemsShareOneLine)
{
    Response rsp;
    rsp.item("/show/system/hostname", "r1")
        .item("/show/system/uptime", "5 days")
        .item("/show/system/version", "1.2");
    EXPECT_EQ(plain(rsp), "hostname is r1, uptime is 5 days, version is 1.2\n\n");
}

// Items /show/a, /show/b, ... of the given lengths; after the first, each is
// either joined to the open line ('j') or starts a new one ('b').  A line
// is measured without its indentation and without the ", " of a join; an
// item longer than 78 counts as the last row of its folding (its eff), and
// an item longer than 999 is cut there before it is measured.
TEST_F(Listing, JoiningAndBreakingAt72)
{
    struct JoinCase {
        const char *what;
        std::vector<size_t> lengths;
        std::string layout;
    };
    const std::vector<JoinCase> cases = {
        {"40 + 32 = 72 joins (74 characters); the next item breaks", {40, 32, 6}, "jb"},
        {"40 + 33 breaks", {40, 33}, "b"},
        {"a join adds 2 to the measure: 52 + 20 joins", {30, 20, 20}, "jj"},
        {"a join adds 2 to the measure: 52 + 21 breaks", {30, 20, 21}, "jb"},
        {"100 characters have eff 22: 22 + 50 joins", {100, 50}, "j"},
        {"100 characters have eff 22: 22 + 51 breaks", {100, 51}, "b"},
        {"79 characters have eff 1", {79, 71}, "j"},
        {"79 characters have eff 1: 1 + 72 breaks", {79, 72}, "b"},
        {"156 characters have eff 78: nothing joins", {156, 6}, "b"},
        {"157 characters have eff 1", {157, 71}, "j"},
        {"a joined long item adds its eff: 30 + 22 + 2 + 18 joins", {30, 100, 18}, "jj"},
        {"a joined long item adds its eff: 30 + 22 + 2 + 19 breaks", {30, 100, 19}, "jb"},
        {"1500 characters are cut to 999, eff 63: 63 + 9 joins", {1500, 9}, "j"},
        {"1500 characters are cut to 999, eff 63: 63 + 10 breaks", {1500, 10}, "b"},
    };
    // Each case at the top level and inside an entry, one level deeper.
    for (bool in_entry : {false, true}) {
        for (const JoinCase &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (in_entry ? ", in an entry" : ", top level"));
            ASSERT_EQ(c.layout.size() + 1, c.lengths.size());
            const std::string parent = in_entry ? "/show/list/entry/" : "/show/";
            const std::string indent = in_entry ? "  " : "";
            Response rsp;
            std::string expected;
            if (in_entry) {
                rsp.key("/show/list/entry", "e");
                expected = "\nentry e\n";
            }
            for (size_t i = 0; i < c.lengths.size(); i++) {
                const std::string name(1, static_cast<char>('a' + i));
                const std::string value = value_for_length(name, c.lengths[i]);
                rsp.item(parent + name, value);
                const std::string text = (name + " is " + value).substr(0, 999);
                if (i == 0)
                    expected += indent + text;
                else if (c.layout[i - 1] == 'j')
                    expected += ", " + text;
                else
                    expected += "\n" + indent + text;
            }
            expected += "\n\n";
            EXPECT_EQ(plain(rsp), expected);
        }
    }
}

TEST_F(Listing, KeyLineIsCutAt999WithItsIndentation)
{
    Response rsp;
    const std::string value(1500, 'y');
    rsp.key("/show/list/entry", "e").key("/show/list/entry/sub/k", value);
    EXPECT_EQ(plain(rsp), "\nentry e\n" + ("  k " + value).substr(0, 999) + "\n\n\n");
}

// CLI_LISTING_WHOLE: no line is cut at 999 bytes; a long item still counts
// as the last row of its folding when the next item is joined or not.
TEST_F(Listing, WholeLinesAreNotCut)
{
    const std::string long_value(2505, 'y');
    const std::string deep_key(1500, 'k');
    Response rsp;
    rsp.item("/show/d", long_value)  // "d is " + 2505: eff (2509 % 78) + 1 = 14
        .item("/show/e", value_for_length("e", 58))  // 14 + 58 = 72 joins
        .item("/show/f", "1")
        .key("/show/list/entry", "e")
        .key("/show/list/entry/sub/k", deep_key)
        .item("/show/list/entry/sub/k/safe", std::string(1200, 'z') + "\x01");
    const std::string whole = "d is " + long_value + ", e is " + value_for_length("e", 58) +
                              "\nf is 1\n\nentry e\n  k " + deep_key + "\n    safe is " +
                              std::string(1200, 'z');
    ASSERT_EQ(cli_print_set_listing(CLI_LISTING_WHOLE), 0);
    EXPECT_EQ(plain(rsp), whole + "\x01\n\n");
    EXPECT_EQ(cli_print_last_error(), 0);
    // Safe text escapes the whole line as it does a short one.
    ASSERT_EQ(cli_print_set_text(CLI_TEXT_SAFE), 0);
    EXPECT_EQ(plain(rsp), whole + "\\x01\n\n");
    cli_print_set_text(CLI_TEXT_BYTES);
    // An unknown flag is refused and changes nothing.
    EXPECT_EQ(cli_print_set_listing(2), -1);
    EXPECT_EQ(cli_print_set_listing(-1), -1);
    EXPECT_EQ(plain(rsp), whole + "\x01\n\n");
    // 0 cuts again: the first item at 999 bytes.
    ASSERT_EQ(cli_print_set_listing(0), 0);
    EXPECT_EQ(plain(rsp).substr(0, 1000), ("d is " + long_value).substr(0, 999) + "\n");
}

// The printer's own listing flags: the same rule, its own setting.
TEST_F(Listing, WholeLinesThroughAPrinter)
{
    struct Host {
        std::vector<std::pair<std::string, std::string>> items;
        size_t pos = 0;
        static int next(void *ctx, void *, int *handle)
        {
            auto *h = static_cast<Host *>(ctx);
            *handle = 0;
            return h->pos < h->items.size() ? static_cast<int>(h->pos++) : CLI_ATTR_END;
        }
        static const char *path(void *ctx, int id, int *is_key)
        {
            *is_key = 0;
            return static_cast<Host *>(ctx)->items[static_cast<size_t>(id)].first.c_str();
        }
        static const char *value(void *ctx, int id, int)
        {
            return static_cast<Host *>(ctx)->items[static_cast<size_t>(id)].second.c_str();
        }
    };
    static const cli_host host{Host::next, Host::path, Host::value, nullptr};
    struct Text {
        std::string text;
        static int write(void *ctx, const char *s, size_t n)
        {
            static_cast<Text *>(ctx)->text.append(s, n);
            return 0;
        }
    };
    const std::string value(1500, 'v');
    Host h{{{"/show/a", value}, {"/show/b", "2"}}};
    Text out;
    cli_printer *p = cli_printer_new();
    ASSERT_NE(p, nullptr);
    cli_printer_set_writer(p, Text::write, &out);
    EXPECT_EQ(cli_printer_set_listing(p, CLI_LISTING_WHOLE), 0);
    EXPECT_EQ(cli_printer_set_listing(p, 4), -1);
    EXPECT_EQ(cli_printer_set_listing(nullptr, CLI_LISTING_WHOLE), -1);
    EXPECT_EQ(cli_printer_show(p, CLI_VIEW_LISTING, &host, &h, nullptr), 0);
    // "a is " + 1500: eff (1504 % 78) + 1 = 23, so "b is 2" joins.
    EXPECT_EQ(out.text, "a is " + value + ", b is 2\n\n");
    // The thread's setting is not the printer's.
    EXPECT_EQ(plain(Response().item("/show/a", value)),
              ("a is " + value).substr(0, 999) + "\n\n");
    cli_printer_free(p);
}

TEST_F(Listing, LayoutOffAndBackOn)
{
    const std::vector<Case> cases = {
        {"switched back on, the first item continues the open line without a separator",
         Response().toggle_layout().item("/show/a", "1").toggle_layout()
             .item("/show/b", "2").item("/show/c", "3"),
         "a is 1b is 2, c is 3\n\n"},
        {"off: items back to back, a newline marker breaks the line",
         Response().toggle_layout().item("/show/a", "1").item("/show/b", "2").newline()
             .item("/show/c", "3"),
         "a is 1b is 2\nc is 3\n\n"},
        {"off: a key at indent 0 ends the items' line, a key at indent 1 follows on it",
         Response().toggle_layout()
             .key("/show/interfaces/interface", "eth0")
             .item("/show/interfaces/interface/speed", "100")
             .key("/show/interfaces/interface/unit", "0")
             .item("/show/interfaces/interface/unit/address", "1")
             .key("/show/interfaces/interface", "eth1"),
         "\ninterface eth0\nspeed is 100  unit 0\naddress is 1\ninterface eth1\n\n\n"},
    };
    expect_listings(cases);
}

// With the layout on, a newline marker writes a newline and nothing more:
// the next item still measures against the line before it.
TEST_F(Listing, NewlineMarkerKeepsTheLineMeasure)
{
    Response rsp;
    const std::string long_value = value_for_length("c", 70);
    rsp.item("/show/a", "1").newline().item("/show/b", "2").item("/show/c", long_value);
    EXPECT_EQ(plain(rsp), "a is 1\n, b is 2\nc is " + long_value + "\n\n");
}

TEST_F(Listing, PathContext)
{
    const std::vector<Case> cases = {
        {"a key shows its list's name, an item what differs from the attribute before",
         Response().toggle_context()
             .key("/show/interfaces/interface", "eth0")
             .item("/show/interfaces/interface/speed", "100")
             .item("/show/interfaces/interface/unit/address", "10.0.0.1")
             .key("/show/interfaces/interface/unit", "0")
             .item("/show/interfaces/interface/unit/mtu", "1500"),
         "\ninterfaces interface eth0\n"
         "  speed is 100, unit address is 10.0.0.1\n"
         "  interface unit 0\n"
         "    mtu is 1500\n\n"},
        {"the same path twice shows the value alone",
         Response().toggle_context().item("/show/s/a", "1").item("/show/s/a", "2"),
         "s a is 1, 2\n\n"},
        {"only the differing tail of the path",
         Response().toggle_context().item("/show/a/b/d", "1").item("/show/a/b/c", "2")
             .item("/show/a/e/f", "3"),
         "a b d is 1, c is 2, e f is 3\n\n"},
        {"an item after a repeated key compares with the shortened list",
         Response().toggle_context().key("/show/x/list/list", "k1")
             .item("/show/x/list/list/item", "v"),
         "\nlist k1\n  list item is v\n\n"},
        {"a keyword key shows its own name; a value key below it replaces its level",
         Response().toggle_context().key("/show/system/ntp", "keyword")
             .item("/show/system/ntp/status", "on")
             .key("/show/system/ntp/server", "1.1.1.1"),
         "\nntp keyword\n  status is on\n\nntp server 1.1.1.1\n\n\n"},
        {"toggled off again, the last token alone",
         Response().toggle_context().item("/show/a/b", "1").toggle_context()
             .item("/show/a/c", "2"),
         "a b is 1, c is 2\n\n"},
    };
    expect_listings(cases);
}

// The listing works an item's tokens and head out once for each pair of
// successive paths and reuses them for the entries that repeat the pair
// (the second address follows another path than the first, and shows less
// of its own with the path context): entries after the first must print as
// the first did, whatever the markers change between them.
TEST_F(Listing, RepeatedPairsOfPaths)
{
    const std::string ifc = "/show/interfaces/interface";
    auto entry = [&](Response &rsp, const std::string &name, const std::string &mtu) {
        rsp.key(ifc, name)
            .item(ifc + "/speed", "100")
            .item(ifc + "/unit/address", "10.0.0.1")
            .item(ifc + "/unit/mtu", mtu)
            .item(ifc + "/unit/address", "10.0.0.2")
            .item(ifc + "/statistics/in", "5");
    };
    Response with_context = Response().toggle_context();
    entry(with_context, "eth0", "1500");
    entry(with_context, "eth1", "1500");
    Response toggled = Response().toggle_context();
    entry(toggled, "eth0", "1500");
    toggled.toggle_context();
    entry(toggled, "eth1", "1500");
    toggled.toggle_context().toggle_layout();
    entry(toggled, "eth2", "1500");
    toggled.toggle_layout();
    entry(toggled, "eth3", "1500");
    // A repeated pair whose line is cut, then one that fits again.
    const std::string long_mtu(1000, '9');
    Response cut = Response().toggle_context();
    entry(cut, "eth0", "1500");
    entry(cut, "eth1", long_mtu);
    entry(cut, "eth2", "1500");

    const std::string context_entry =
        "  speed is 100, unit address is 10.0.0.1, mtu is 1500, address is 10.0.0.2\n"
        "  statistics in is 5\n";
    const std::string plain_entry =
        "  speed is 100, address is 10.0.0.1, mtu is 1500, address is 10.0.0.2\n"
        "  in is 5\n";
    const std::vector<Case> cases = {
        {"with the path context, each pair's tokens as the first time",
         with_context,
         "\ninterfaces interface eth0\n" + context_entry + "\ninterfaces interface eth1\n" +
             context_entry + "\n"},
        {"the context and the layout toggled between entries",
         toggled,
         "\ninterfaces interface eth0\n" + context_entry + "\ninterface eth1\n" + plain_entry +
             "\ninterfaces interface eth2\n"
             "speed is 100unit address is 10.0.0.1mtu is 1500address is 10.0.0.2"
             "statistics in is 5"
             "\ninterfaces interface eth3\n" + context_entry + "\n"},
        {"a cut line between entries that fit",
         cut,
         "\ninterfaces interface eth0\n" + context_entry + "\ninterfaces interface eth1\n" +
             "  speed is 100, unit address is 10.0.0.1\n  " +
             ("mtu is " + long_mtu).substr(0, 999) +
             "\n  address is 10.0.0.2, statistics in is 5\n" +
             "\ninterfaces interface eth2\n" + context_entry + "\n"},
    };
    expect_listings(cases);
}

TEST_F(Listing, KeyNesting)
{
    const std::string description = std::string(60, 'd');
    const std::vector<Case> cases = {
        {"a keyword key counts its name: a value key below it is its sibling",
         Response().key("/show/system/ntp", "keyword")
             .item("/show/system/ntp/status", "on")
             .key("/show/system/ntp/server", "1.1.1.1")
             .item("/show/system/ntp/server/stratum", "2"),
         "\nntp keyword\n  status is on\n\nserver 1.1.1.1\n  stratum is 2\n\n"},
        {"a repeated key shows once, replaces its level, and nests what is below it",
         Response().key("/show/x/list/list", "k1")
             .item("/show/x/list/list/item", "v")
             .key("/show/x/list/list", "k2")
             .key("/show/x/list/list/sub", "s"),
         "\nlist k1\n  item is v\n\nlist k2\n  sub s\n\n\n"},
        {"a shallower key closes the deeper levels",
         Response().key("/show/interfaces/interface", "eth0")
             .key("/show/interfaces/interface/unit", "0")
             .key("/show/interfaces/interface/unit/vlan", "5")
             .item("/show/interfaces/interface/unit/vlan/tag", "outer")
             .key("/show/interfaces/interface", "eth1")
             .key("/show/interfaces/interface/unit/vlan", "6")
             .item("/show/interfaces/interface/unit/vlan/tag", "inner"),
         "\ninterface eth0\n  unit 0\n    vlan 5\n      tag is outer\n"
         "\ninterface eth1\n  vlan 6\n    tag is inner\n\n"},
        {"only keys lower the indentation",
         Response().key("/show/interfaces/interface", "eth0")
             .key("/show/interfaces/interface/unit", "0")
             .item("/show/interfaces/interface/unit/address", "10.0.0.1")
             .item("/show/interfaces/interface/description", description)
             .item("/show/system/hostname", "r1"),
         "\ninterface eth0\n  unit 0\n    address is 10.0.0.1\n    description is " +
             description + "\n    hostname is r1\n\n"},
        {"keys with an empty prefix: no empty line before them, items at indent 0",
         Response().key("/show/hostname", "r1")
             .item("/show/hostname/x", "1")
             .key("/show/domain", "d"),
         "hostname r1\nx is 1\ndomain d\n\n\n"},
    };
    expect_listings(cases);
}

// 29 keyword keys open 29 levels, indented 0 to 28.  A key that would open a
// 30th prints the message (once per such key), is written at indent 28 and
// changes no level: the item after it is one step deeper, at 29.  Its
// 30-token path also prints the tokenizer's message.
TEST_F(Listing, ThirtiethLevelOfKeys)
{
    Response rsp;
    std::string expected = "\n";
    for (int n = 1; n <= 29; n++) {
        rsp.key(deep_path(n), "keyword");
        expected += std::string(2 * (n - 1), ' ') + "t" + std::to_string(n) + " keyword\n";
    }
    for (const std::string last : {"/t30", "/u30"}) {
        const std::string path = deep_path(29, last);
        rsp.key(path, "keyword");
        expected += "Too many tokens in this path: " + path + "!\n" +
                    "Too many levels of keys (30)\n" + std::string(56, ' ') + last.substr(1) +
                    " keyword\n";
    }
    rsp.item("/t1/x", "1");
    expected += std::string(58, ' ') + "x is 1\n\n";
    EXPECT_EQ(plain(rsp), expected);
}

// The tokenizer's message is written as the path is read, so it lands in
// the open line; the item keeps its first 30 tokens.
TEST_F(Listing, ThirtyTokensOrMore)
{
    Response rsp;
    rsp.item(deep_path(30), "v").item(deep_path(31), "w");
    EXPECT_EQ(plain(rsp), "Too many tokens in this path: " + deep_path(30) + "!\n" +
                              "t30 is v" +
                              "Too many tokens in this path: " + deep_path(31) + "!\n" +
                              ", t30 is w\n\n");
}

// A path without tokens prints the driver's check line, then the attribute
// without a name: an item's value alone, a key's value alone with every
// level closed (indent -1).
TEST_F(Listing, PathWithoutTokens)
{
    const std::string check = check_line("ie.ts.tokens[ie.ts.end]", "cli_generic_show_plain");
    const std::vector<Case> cases = {
        {"an item /show", Response().item("/show", "v"), check + "v\n\n"},
        {"an item with a null path", Response().null_path_item("v"), check + "v\n\n"},
        {"an item //: the check line lands in the open line, the value is joined",
         Response().item("/show/a", "1").item("//", "v"), "a is 1" + check + ", v\n\n"},
        {"a key /show closes every level",
         Response().key("/show/interfaces/interface", "eth0")
             .key("/show", "k")
             .item("/show/interfaces/interface/speed", "1"),
         "\ninterface eth0\n" + check + "k\nspeed is 1\n\n"},
    };
    expect_listings(cases);
}

TEST_F(Listing, ValuesAreData)
{
    const std::vector<Case> cases = {
        {"a null value is the placeholder",
         Response().null_value_item("/show/a").key("/show/l/b", "x").null_value_item("/show/l/b/c"),
         "a is -\n\nb x\n  c is -\n\n"},
        {"an unknown value anywhere in the text is the placeholder",
         Response().item("/show/a", "null:unknown-val").item("/show/b", "x null:unknown-valy")
             .item("/show/c", "null:unknown"),
         "a is -, b is -, c is null:unknown\n\n"},
        {"an unknown key value is the placeholder",
         Response().key("/show/l/k", "(null:unknown-val)"), "\nk -\n\n\n"},
        {"format directives are printed as they are",
         Response().key("/show/l/%d", "%s%n").item("/show/l/%d/%x", "%s%n"),
         "\n%d %s%n\n  %x is %s%n\n\n"},
    };
    expect_listings(cases);
}

TEST_F(Listing, TogglesPersistIntoTheNextCall)
{
    EXPECT_EQ(plain(Response().toggle_layout().toggle_context().item("/show/a/b", "1")),
              "a b is 1\n\n");
    EXPECT_EQ(g_auto_layout, 0);
    EXPECT_EQ(g_path_context, 1);
    EXPECT_EQ(plain(Response().item("/show/a/b", "2").item("/show/a/c", "3")),
              "a b is 2c is 3\n\n");
    EXPECT_EQ(plain(Response().toggle_layout().toggle_context().item("/show/a/b", "4")
                        .item("/show/a/c", "5")),
              "b is 4, c is 5\n\n");
}

TEST_F(Listing, Boundaries)
{
    const std::vector<Case> cases = {
        {"an empty response", Response(), "\n\n"},
        {"markers only", Response().toggle_layout().newline().toggle_layout(), "\n\n\n"},
        {"a first key with an empty prefix starts without the empty line",
         Response().key("/show/hostname", "r1"), "hostname r1\n\n\n"},
        {"a first key at indent 0 starts with the empty line",
         Response().key("/show/a/k", "1"), "\nk 1\n\n\n"},
    };
    expect_listings(cases);
}

}  // namespace
