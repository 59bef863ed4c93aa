// The printer object: the same bytes as the original interface with the
// same settings, its own settings and mode flags, its writer, cancelling,
// typed JSON values, bad arguments, calls nested in a host function, and
// misuse caught (freed during a call, used by another thread meanwhile).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli_print.h"
#include "cli_printer.h"
#include "check_lines.h"
#include "mode_flags.h"
#include "printer_host.h"
#include "stdout_capture.h"
#include "test_host.h"

using testhost::Item;
using testhost::Response;
using printerhost::Gathered;
using printerhost::kHost;
using printerhost::kTypedHost;
using printerhost::Printer;
using printerhost::ScriptHost;

namespace {

struct Setting {
    int width;
    int text;
    int table;
};

std::string original(int view, const Response &rsp, const Setting &s)
{
    EXPECT_EQ(cli_print_set_width(s.width), 0);
    EXPECT_EQ(cli_print_set_text(s.text), 0);
    EXPECT_EQ(cli_print_set_table(s.table), 0);
    std::string out = view == CLI_VIEW_LISTING ? testhost::show_plain(rsp)
                      : view == CLI_VIEW_TABLE ? testhost::show_table(rsp)
                                               : testhost::show_json(rsp);
    cli_print_set_width(0);
    cli_print_set_text(CLI_TEXT_BYTES);
    cli_print_set_table(0);
    return out;
}

std::vector<Response> sample_responses()
{
    const std::string ifc = "/show/interfaces/interface";
    std::vector<Response> all(5);  // the last one empty
    all[0]  // nested keys, markers, a long value, a missing value
        .key(ifc, "eth0")
        .item(ifc + "/speed", "100")
        .item(ifc + "/description", std::string(150, 'd') + " \xe4\xb8\xad\x01 end")
        .toggle_context()
        .key(ifc + "/unit", "0")
        .item(ifc + "/unit/address", "192.0.2.1")
        .toggle_context()
        .null_value_item(ifc + "/mtu")
        .newline()
        .toggle_layout()
        .key(ifc, "eth1")
        .item(ifc + "/speed", "null:unknown-val")
        .item(ifc + "/speed", "10");
    all[1]  // a brief response: handed to the tables
        .item("/show/interfaces/brief", "keyword")
        .key(ifc, "eth0")
        .item(ifc + "/state", "up")
        .key(ifc, "eth1")
        .item(ifc + "/state", "down")
        .item(ifc + "/state", "testing");
    all[2]  // a wide table that splits into segments
        .key(ifc, "eth0");
    for (int c = 0; c < 12; c++)
        all[2].item(ifc + "/counter-" + std::to_string(c), std::to_string(c * 123456789L));
    std::string deep = ifc;
    for (int i = 0; i < 31; i++)
        deep += "/t";
    all[3]  // paths with no token, null paths, too many tokens
        .item("/show", "bare")
        .null_path_item("x")
        .key(ifc, "eth0")
        .item(deep, "deep");
    return all;
}

class PrinterTest : public ModeFlagsTest {};

// Every view of every sample, with several settings: the printer prints
// exactly what the original interface prints with the same settings, but
// for the check lines, which it writes to stderr instead.
TEST_F(PrinterTest, PrintsWhatTheOriginalInterfacePrints)
{
    const Setting settings[] = {{0, CLI_TEXT_BYTES, 0},
                                {40, CLI_TEXT_UTF8, CLI_TABLE_TRIM},
                                {132, CLI_TEXT_SAFE, CLI_TABLE_WHOLE},
                                {20, CLI_TEXT_UTF8 | CLI_TEXT_SAFE, CLI_TABLE_WHOLE | CLI_TABLE_TRIM}};
    const std::vector<Response> responses = sample_responses();
    for (const Setting &s : settings) {
        for (size_t r = 0; r < responses.size(); r++) {
            for (int view : {CLI_VIEW_LISTING, CLI_VIEW_TABLE, CLI_VIEW_JSON}) {
                SCOPED_TRACE("width " + std::to_string(s.width) + " text " +
                             std::to_string(s.text) + " table " + std::to_string(s.table) +
                             " response " + std::to_string(r) + " view " + std::to_string(view));
                g_auto_layout = 1;
                g_path_context = 0;
                std::string expected = original(view, responses[r], s);
                Printer pr;
                ASSERT_EQ(cli_printer_set_width(pr.p, s.width), 0);
                ASSERT_EQ(cli_printer_set_text(pr.p, s.text), 0);
                ASSERT_EQ(cli_printer_set_table(pr.p, s.table), 0);
                int result = -1;
                std::string out;
                std::string checks = cliprn_testing::capture_stderr(
                    [&] { out = pr.show(view, responses[r], &result); });
                std::string expected_checks;
                EXPECT_EQ(out, without_check_lines(expected, &expected_checks));
                EXPECT_EQ(checks, expected_checks);
                EXPECT_EQ(result, 0);
            }
        }
    }
}

// The markers toggle the printer's own flags, which last for its later
// calls; another printer and the process-wide flags are not touched.
TEST_F(PrinterTest, ModeFlagsArePerPrinter)
{
    Response rsp;
    rsp.toggle_layout().key("/a/b", "x").item("/a/b/c", "1").item("/a/b/d", "2");
    Printer first, second;
    std::string once = first.show(CLI_VIEW_LISTING, rsp);
    std::string twice = first.show(CLI_VIEW_LISTING, rsp);
    EXPECT_EQ(once, "\nb x\nc is 1d is 2\n\n");
    EXPECT_EQ(twice, "\nb x\n  c is 1, d is 2\n\n");
    EXPECT_EQ(second.show(CLI_VIEW_LISTING, rsp), once);
    EXPECT_EQ(g_auto_layout, 1);
    EXPECT_EQ(g_path_context, 0);
    // The tables and the JSON view leave the flags alone.
    first.show(CLI_VIEW_TABLE, rsp);
    first.show(CLI_VIEW_JSON, rsp);
    EXPECT_EQ(first.show(CLI_VIEW_LISTING, rsp), once);
}

// A writer's error ends the call at once with its errno; the response is
// not read on, nothing more is handed over, and the next call writes again.
TEST_F(PrinterTest, WriterErrorStopsTheCall)
{
    Response rsp;
    for (int i = 0; i < 200; i++)
        rsp.key("/show/x/entry", std::to_string(i)).item("/show/x/entry/v", std::string(60, 'v'));
    for (int view : {CLI_VIEW_LISTING, CLI_VIEW_TABLE, CLI_VIEW_JSON}) {
        SCOPED_TRACE(view);
        Printer pr;
        pr.out.fail_at = 2;
        pr.out.fail_with = ENOSPC;
        ScriptHost h;
        int result = 0;
        pr.show(view, rsp, &result, kHost, &h);
        EXPECT_EQ(result, ENOSPC);
        EXPECT_EQ(pr.out.calls, 2);
        pr.out.fail_at = 0;
        EXPECT_FALSE(pr.show(view, rsp, &result).empty());
        EXPECT_EQ(result, 0);
    }
}

// A writer gets whole lines: every piece ends with a newline, in every
// view, also where the text is held 4 KiB at a time (a table segment).
TEST_F(PrinterTest, WriterGetsWholeLines)
{
    Response rsp;
    for (int i = 0; i < 300; i++)  // items joined, and items on lines of their own
        rsp.key("/show/x/entry", std::to_string(i))
            .item("/show/x/entry/a", std::string(static_cast<size_t>(i % 37), 'a'))
            .item("/show/x/entry/b", "b")
            .item("/show/x/entry/c", std::string(static_cast<size_t>(40 + i % 50), 'c'))
            .item("/show/x/entry/d", std::string(60, 'd'));
    struct Pieces {
        std::vector<std::string> all;
        static int write(void *ctx, const char *s, size_t n)
        {
            static_cast<Pieces *>(ctx)->all.emplace_back(s, n);
            return 0;
        }
    };
    for (int view : {CLI_VIEW_LISTING, CLI_VIEW_TABLE, CLI_VIEW_JSON}) {
        SCOPED_TRACE(view);
        Printer pr;
        Pieces pieces;
        cli_printer_set_writer(pr.p, Pieces::write, &pieces);
        pr.show(view, rsp);
        ASSERT_FALSE(pieces.all.empty());
        std::string joined;
        for (const std::string &piece : pieces.all) {
            EXPECT_EQ(piece.back(), '\n');
            joined += piece;
        }
        Printer whole;
        EXPECT_EQ(joined, whole.show(view, rsp));
    }
}

// CLI_ATTR_CANCEL from `next` ends the call: ECANCELED, nothing more
// written (the JSON view writes no part of its document), nothing more read.
TEST_F(PrinterTest, CancelEndsTheCall)
{
    Response rsp;
    for (int i = 0; i < 50; i++)
        rsp.key("/show/x/entry", std::to_string(i)).item("/show/x/entry/v", "value");
    for (int view : {CLI_VIEW_LISTING, CLI_VIEW_TABLE, CLI_VIEW_JSON, CLI_VIEW_XML,
                     CLI_VIEW_JSON_LINES}) {
        SCOPED_TRACE(view);
        Printer pr;
        ScriptHost h;
        h.cancel_after = 10;
        int result = 0;
        std::string out = pr.show(view, rsp, &result, kHost, &h);
        EXPECT_EQ(result, ECANCELED);
        EXPECT_EQ(h.next, 10u);
        EXPECT_EQ(h.ends, 0);
        // A writer takes each line as it ends: the listing's and the
        // tables' lines before the cancel are there, the rest is not.
        std::string full = pr.show(view, rsp);
        EXPECT_EQ(full.compare(0, out.size(), out), 0);
        EXPECT_LT(out.size(), full.size());
        if (view == CLI_VIEW_JSON || view == CLI_VIEW_XML) {
            EXPECT_EQ(out, "");
        }
        // JSON Lines writes each outermost entry as it ends: the four that
        // the nine attributes read closed.
        if (view == CLI_VIEW_JSON_LINES) {
            std::string lines;
            for (int i = 0; i < 4; i++)
                lines += "{\"x\":{\"entry\":[{\"entry\":\"" + std::to_string(i) +
                         "\",\"v\":\"value\"}]}}\n";
            EXPECT_EQ(out, lines);
        }
    }
    // The original interface reads the same id as an attribute, as always.
    Response odd;
    odd.attribute_with_id(CLI_ATTR_CANCEL, "/show/a/b", "1", true).markers_are_attributes();
    EXPECT_EQ(testhost::show_table(odd), "B   \n-   \n1   \n\n");
}

// With a type function the JSON view writes numbers, booleans and nulls;
// a text that is not what its type says stays a string.
TEST_F(PrinterTest, TypedValuesInJson)
{
    Response rsp;
    rsp.key("/show/ifc/if", "eth0")
        .item("/show/ifc/if/mtu", "1500", CLI_VALUE_NUMBER)
        .item("/show/ifc/if/gain", "-0.5e3", CLI_VALUE_NUMBER)
        .item("/show/ifc/if/up", "true", CLI_VALUE_BOOLEAN)
        .item("/show/ifc/if/down", "false", CLI_VALUE_BOOLEAN)
        .item("/show/ifc/if/gone", "whatever", CLI_VALUE_NULL)
        .item("/show/ifc/if/bad", "01", CLI_VALUE_NUMBER)
        .item("/show/ifc/if/word", "yes", CLI_VALUE_BOOLEAN)
        .item("/show/ifc/if/unknown", "null:unknown-val", CLI_VALUE_NUMBER);
    ScriptHost h;
    Printer pr;
    int result = -1;
    std::string out = pr.show(CLI_VIEW_JSON, rsp, &result, kTypedHost, &h);
    EXPECT_EQ(result, 0);
    nlohmann::json doc = nlohmann::json::parse(out);
    const nlohmann::json &e = doc["ifc"]["if"][0];
    EXPECT_EQ(e["if"], "eth0");
    EXPECT_EQ(e["mtu"], 1500);
    EXPECT_EQ(e["gain"], -500.0);
    EXPECT_EQ(e["up"], true);
    EXPECT_EQ(e["down"], false);
    EXPECT_TRUE(e["gone"].is_null());
    EXPECT_EQ(e["bad"], "01");
    EXPECT_EQ(e["word"], "yes");
    EXPECT_TRUE(e["unknown"].is_null());
    EXPECT_NE(out.find("\"mtu\": 1500,"), std::string::npos);
    // The listing and the tables print the texts, whatever the types.
    ScriptHost plain;
    EXPECT_EQ(pr.show(CLI_VIEW_LISTING, rsp, &result, kTypedHost, &h),
              pr.show(CLI_VIEW_LISTING, rsp, &result, kHost, &plain));
}

// List members (CLI_VALUE_ARRAY) make an array even of one, typed member
// by member; empty lists and objects are written as such; a list of
// objects is opened member by member and filled by the paths after each;
// a type with an unknown bit stays a plain string.
TEST_F(PrinterTest, ListMembersInJson)
{
    constexpr int kList = CLI_VALUE_ARRAY;
    Response rsp;
    rsp.item("/show/dns", "192.0.2.53", kList)
        .key("/show/ifs/if", "a")
        .item("/show/ifs/if/flags", "UP", kList)
        .key("/show/ifs/if", "b")
        .item("/show/ifs/if/flags", "UP", kList)
        .item("/show/ifs/if/flags", "LOWER_UP", kList)
        .item("/show/mixed", "1", kList | CLI_VALUE_NUMBER)
        .item("/show/mixed", "true", kList | CLI_VALUE_BOOLEAN)
        .item("/show/mixed", "x", kList | CLI_VALUE_NULL)
        .null_value_item("/show/none")
        .item("/show/later", "-", CLI_VALUE_EMPTY_LIST)
        .item("/show/later", "1", kList | CLI_VALUE_NUMBER)
        .item("/show/kept", "1", kList | CLI_VALUE_NUMBER)
        .item("/show/kept", "-", CLI_VALUE_EMPTY_LIST)
        .item("/show/obj", "-", CLI_VALUE_EMPTY_OBJECT)
        .item("/show/rows", "-", kList | CLI_VALUE_EMPTY_OBJECT)
        .item("/show/rows/n", "1", CLI_VALUE_NUMBER)
        .item("/show/rows", "-", kList | CLI_VALUE_EMPTY_OBJECT)
        .item("/show/rows/n", "2", CLI_VALUE_NUMBER)
        .item("/show/rows", "-", kList | CLI_VALUE_EMPTY_LIST)
        .item("/show/odd", "1", 0x200 | kList | CLI_VALUE_NUMBER)
        .item("/show/past", "1", kList | 6);
    rsp.items()[9].type = CLI_VALUE_EMPTY_LIST;  // a null value: the placeholder elsewhere
    ScriptHost h;
    Printer pr;
    int result = -1;
    std::string out = pr.show(CLI_VIEW_JSON, rsp, &result, kTypedHost, &h);
    EXPECT_EQ(result, 0);
    nlohmann::json doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc, nlohmann::json::parse(R"({
        "dns": ["192.0.2.53"],
        "ifs": {"if": [{"if": "a", "flags": ["UP"]}, {"if": "b", "flags": ["UP", "LOWER_UP"]}]},
        "mixed": [1, true, null],
        "none": [],
        "later": [1],
        "kept": [1],
        "obj": {},
        "rows": [{"n": 1}, {"n": 2}, []],
        "odd": "1",
        "past": "1"})"));
    EXPECT_NE(out.find("\"none\": [],\n  \"later\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"obj\": {},"), std::string::npos) << out;
    // Given as the placeholder, an empty list or object lists as "-".
    ScriptHost listed;
    EXPECT_NE(pr.show(CLI_VIEW_LISTING, rsp, &result, kTypedHost, &listed).find("obj is -"),
              std::string::npos);
}

// Entries opened by list members are written as the response is read,
// past the held document's budget, as keyed entries are: the document
// comes out whole.
TEST_F(PrinterTest, KeylessEntriesPastTheBudget)
{
    constexpr int kEntries = 30000;  // some 3 MiB of document
    Response rsp;
    rsp.item("/show/host", "r1");
    for (int i = 0; i < kEntries; i++) {
        rsp.item("/show/links/link", "-", CLI_VALUE_ARRAY | CLI_VALUE_EMPTY_OBJECT)
            .item("/show/links/link/name", "eth" + std::to_string(i))
            .item("/show/links/link/flags", "UP", CLI_VALUE_ARRAY)
            .item("/show/links/link/stats/bytes", std::to_string(i), CLI_VALUE_NUMBER);
    }
    ScriptHost h;
    Printer pr;
    size_t written_while_read = 0;
    h.inside_value = [&] { written_while_read = pr.out.text.size(); };
    int result = -1;
    std::string out = pr.show(CLI_VIEW_JSON, rsp, &result, kTypedHost, &h);
    EXPECT_EQ(result, 0);
    EXPECT_GT(written_while_read, size_t{0});  // written in parts, not held whole
    nlohmann::json doc = nlohmann::json::parse(out);
    ASSERT_EQ(doc["links"]["link"].size(), size_t{kEntries});
    EXPECT_EQ(doc["host"], "r1");
    EXPECT_EQ(doc["links"]["link"][kEntries - 1],
              nlohmann::json::parse(R"({"name": "eth29999", "flags": ["UP"],
                                        "stats": {"bytes": 29999}})"));
}

// A host of its own for the lists of scalars: rows of a path, a value (null
// for none), a key flag and a type, and how often each function was
// asked for each row.
struct ListHost {
    struct Row {
        const char *path;
        const char *value;
        int type;
        bool key;
    };
    std::vector<Row> rows;
    size_t pos = 0;
    std::vector<int> types_asked;

    static ListHost &of(void *ctx) { return *static_cast<ListHost *>(ctx); }
    static int next(void *ctx, void *, int *handle)
    {
        ListHost &h = of(ctx);
        *handle = 0;
        if (h.pos == h.rows.size())
            return CLI_ATTR_END;
        const Row &row = h.rows[h.pos];
        int id = static_cast<int>(h.pos++);
        return row.path ? id : row.type;  // a row without a path is a marker
    }
    static const char *path(void *ctx, int id, int *is_key)
    {
        const Row &row = of(ctx).rows[static_cast<size_t>(id)];
        *is_key = row.key;
        return row.path;
    }
    static const char *value(void *ctx, int id, int)
    {
        return of(ctx).rows[static_cast<size_t>(id)].value;
    }
    static int type(void *ctx, int id, int)
    {
        ListHost &h = of(ctx);
        h.types_asked.resize(h.rows.size());
        h.types_asked[static_cast<size_t>(id)]++;
        return h.rows[static_cast<size_t>(id)].type;
    }
};

// The members of a list of scalars (CLI_VALUE_ARRAY) print as one item,
// joined with ",", apart from the ", " between items; anything but a
// member of the same path ends the list, and the joining rule measures the
// whole item.  A host without a type function has no lists.
TEST_F(PrinterTest, ListsOfScalarsInTheListing)
{
    constexpr int kMember = CLI_VALUE_STRING | CLI_VALUE_ARRAY;
    constexpr int kNumbers = CLI_VALUE_NUMBER | CLI_VALUE_ARRAY;
    using Row = ListHost::Row;
    const Row flags[] = {{"/show/link/flags", "BROADCAST", kMember, false},
                         {"/show/link/flags", "MULTICAST", kMember, false},
                         {"/show/link/flags", "UP", kMember, false},
                         {"/show/link/flags", "LOWER_UP", kMember, false},
                         {"/show/link/mtu", "1400", CLI_VALUE_NUMBER, false}};
    const std::string ten(10, 'x');
    struct ListCase {
        const char *what;
        std::vector<Row> rows;
        std::string expected;
    };
    std::vector<ListCase> cases = {
        {"members joined with a comma, items with a comma and a space",
         {std::begin(flags), std::end(flags)},
         "flags is BROADCAST,MULTICAST,UP,LOWER_UP, mtu is 1400\n\n"},
        {"one member is an item as any other",
         {{"/show/link/flags", "UP", kMember, false}, {"/show/link/mtu", "1400", 1, false}},
         "flags is UP, mtu is 1400\n\n"},
        {"lists of two paths in a row; numbers are members too; a missing value is -",
         {{"/show/a", "1", kNumbers, false},
          {"/show/a", "2", kNumbers, false},
          {"/show/b", nullptr, kMember, false},
          {"/show/b", "4", kMember, false}},
         "a is 1,2, b is -,4\n\n"},
        {"a value without the flag, a key and a marker each end the list",
         {{"/show/x/f", "UP", kMember, false},
          {"/show/x/f", "DOWN", kMember, false},
          {"/show/x/f", "X", CLI_VALUE_STRING, false},
          {"/show/x/f", "Y", kMember, false},
          {nullptr, nullptr, CLI_ATTR_NEWLINE, false},
          {"/show/x/f", "Z", kMember, false},
          {"/show/x/k", "k1", kMember, true},
          {"/show/x/k/f", "A", kMember, false},
          {"/show/x/k/f", "B", kMember, false}},
         "f is UP,DOWN, f is X, f is Y\n, f is Z\n\nk k1\n  f is A,B\n\n"},
        {"the whole list is measured: it starts a line where its first member would join",
         {{"/show/a", "1", CLI_VALUE_STRING, false},
          {"/show/l", ten.c_str(), kMember, false},
          {"/show/l", ten.c_str(), kMember, false},
          {"/show/l", ten.c_str(), kMember, false},
          {"/show/l", ten.c_str(), kMember, false},
          {"/show/l", ten.c_str(), kMember, false},
          {"/show/l", ten.c_str(), kMember, false},
          {"/show/b", "2", CLI_VALUE_STRING, false}},
         // "l is " and 6 members: 70 columns.
         "a is 1\nl is " + ten + "," + ten + "," + ten + "," + ten + "," + ten + "," + ten +
             "\nb is 2\n\n"},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.what);
        ListHost h{c.rows, 0, {}};
        static const cli_host typed{ListHost::next, ListHost::path, ListHost::value,
                                    ListHost::type};
        Printer pr;
        EXPECT_EQ(cli_printer_show(pr.p, CLI_VIEW_LISTING, &typed, &h, nullptr), 0);
        EXPECT_EQ(pr.out.text, c.expected);
        // The type of every attribute, once.
        for (size_t i = 0; i < c.rows.size(); i++)
            EXPECT_EQ(h.types_asked[i], c.rows[i].path ? 1 : 0) << i;
    }
    // Without a type function every member is an item of its own.
    ListHost h{{std::begin(flags), std::end(flags)}, 0, {}};
    static const cli_host untyped{ListHost::next, ListHost::path, ListHost::value, nullptr};
    Printer pr;
    EXPECT_EQ(cli_printer_show(pr.p, CLI_VIEW_LISTING, &untyped, &h, nullptr), 0);
    EXPECT_EQ(pr.out.text,
              "flags is BROADCAST, flags is MULTICAST, flags is UP, flags is LOWER_UP\n"
              "mtu is 1400\n\n");
}

TEST_F(PrinterTest, RefusesBadArguments)
{
    Printer pr;
    Response rsp;
    rsp.item("/a", "1");
    ScriptHost h;
    h.read(rsp);
    cli_host no_path = kHost;
    no_path.path = nullptr;
    cli_host no_next = kHost;
    no_next.next = nullptr;
    cli_host no_value = kHost;
    no_value.value = nullptr;
    EXPECT_EQ(cli_printer_show(nullptr, CLI_VIEW_LISTING, &kHost, &h, nullptr), EINVAL);
    EXPECT_EQ(cli_printer_show(pr.p, CLI_VIEW_LISTING, nullptr, &h, nullptr), EINVAL);
    EXPECT_EQ(cli_printer_show(pr.p, CLI_VIEW_JSON_LINES + 1, &kHost, &h, nullptr), EINVAL);
    EXPECT_EQ(cli_printer_show(pr.p, -1, &kHost, &h, nullptr), EINVAL);
    for (const cli_host *bad : {&no_path, &no_next, &no_value})
        EXPECT_EQ(cli_printer_show(pr.p, CLI_VIEW_JSON, bad, &h, nullptr), EINVAL);
    EXPECT_EQ(h.next, 0u);
    EXPECT_EQ(pr.out.calls, 0);

    EXPECT_EQ(cli_printer_set_width(nullptr, 78), -1);
    EXPECT_EQ(cli_printer_set_width(pr.p, 19), -1);
    EXPECT_EQ(cli_printer_set_width(pr.p, 1001), -1);
    EXPECT_EQ(cli_printer_set_text(pr.p, 4), -1);
    EXPECT_EQ(cli_printer_set_table(pr.p, 8), -1);
    EXPECT_EQ(cli_printer_set_output(nullptr, stdout), -1);
    EXPECT_EQ(cli_printer_set_writer(nullptr, Gathered::write, nullptr), -1);
    cli_printer_free(nullptr);
    // Refused values changed nothing: the defaults print.
    EXPECT_EQ(pr.show(CLI_VIEW_LISTING, rsp), "a is 1\n\n");
}

// A stream and a writer replace each other; a null writer goes back to
// the stream the printer had.
TEST_F(PrinterTest, StreamAndWriterReplaceEachOther)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    ASSERT_NE(mem, nullptr);
    Response rsp;
    rsp.item("/a", "1");
    Printer pr;
    ASSERT_EQ(cli_printer_set_output(pr.p, mem), 0);
    pr.show(CLI_VIEW_LISTING, rsp);
    ASSERT_EQ(cli_printer_set_writer(pr.p, Gathered::write, &pr.out), 0);
    EXPECT_EQ(pr.show(CLI_VIEW_LISTING, rsp), "a is 1\n\n");
    ASSERT_EQ(cli_printer_set_writer(pr.p, nullptr, nullptr), 0);
    pr.show(CLI_VIEW_LISTING, rsp);
    std::fclose(mem);
    EXPECT_EQ(std::string(buf, len), "a is 1\n\na is 1\n\n");
    std::free(buf);
}

// A call made from inside a host function runs with its own settings and
// output, and leaves the outer call as it was: a printer inside the
// original interface's driver, and the original interface inside a printer.
TEST_F(PrinterTest, NestedCallsKeepTheirOwnSettings)
{
    Response outer;
    outer.key("/show/x/entry", "a").item("/show/x/entry/v", "1").item("/show/x/entry/w", "2");
    Response inner;
    inner.toggle_layout().item("/show/y", "inner");
    std::string inner_listing = "y is inner\n\n";

    Printer pr;
    ASSERT_EQ(cli_printer_set_width(pr.p, 20), 0);
    ScriptHost h;
    std::string from_original;
    int calls = 0;
    h.inside_value = [&] {
        if (calls++ == 0)
            from_original = testhost::show_plain(inner);
    };
    int result = -1;
    std::string printed = pr.show(CLI_VIEW_LISTING, outer, &result, kHost, &h);
    EXPECT_EQ(result, 0);
    Printer alone;
    ASSERT_EQ(cli_printer_set_width(alone.p, 20), 0);
    EXPECT_EQ(printed, alone.show(CLI_VIEW_LISTING, outer));
    EXPECT_EQ(from_original, inner_listing);
    EXPECT_EQ(g_auto_layout, 0);  // the original interface's toggle is the process's
    g_auto_layout = 1;
}

// ---- Misuse caught ----
// A printer freed from inside one of its own calls (also from a call
// nested in it) lives until the outermost call ends, which prints the
// whole response; meanwhile it refuses its setters and calls.  ASan and
// valgrind see the printer freed once, after its last use.
TEST_F(PrinterTest, FreedInsideItsOwnCallLivesUntilTheCallEnds)
{
    Response rsp;
    rsp.key("/show/x/entry", "a").item("/show/x/entry/v", "1").item("/show/x/entry/w", "2");
    Response inner;
    inner.item("/show/y", "inner");
    for (int view : {CLI_VIEW_LISTING, CLI_VIEW_TABLE, CLI_VIEW_JSON}) {
        for (bool from_nested : {false, true}) {
            SCOPED_TRACE(std::to_string(view) + (from_nested ? " nested" : ""));
            std::string expected = Printer().show(view, rsp);
            cli_printer *p = cli_printer_new();
            Gathered out;
            ASSERT_EQ(cli_printer_set_writer(p, Gathered::write, &out), 0);
            ScriptHost h;
            ScriptHost nested;
            nested.read(inner);
            int values = 0;
            auto free_and_try = [&] {
                cli_printer_free(p);
                EXPECT_EQ(cli_printer_set_width(p, 100), -1);
                EXPECT_EQ(cli_printer_set_columns(p, "v"), -1);
                EXPECT_EQ(cli_printer_show(p, view, &kHost, &nested, nullptr), EINVAL);
            };
            h.inside_value = [&] {
                if (values++ != 1)
                    return;
                if (!from_nested) {
                    free_and_try();
                    return;
                }
                nested.inside_value = free_and_try;
                EXPECT_EQ(cli_printer_show(p, view, &kHost, &nested, nullptr), 0);
                nested.inside_value = nullptr;
            };
            h.read(rsp);
            EXPECT_EQ(cli_printer_show(p, view, &kHost, &h, nullptr), 0);
            std::string printed = out.text;
            if (from_nested) {  // the nested call printed into the same writer
                std::string nested_text = Printer().show(view, inner);
                size_t at = printed.find(nested_text);
                ASSERT_NE(at, std::string::npos) << printed;
                printed.erase(at, nested_text.size());
            }
            EXPECT_EQ(printed, expected);
        }
    }
}

// The printer's thread is the one whose call runs: any use of it by
// another thread meanwhile, or a second free, stops the process with a
// message naming the function.
using PrinterDeathTest = PrinterTest;

void run_while_a_call_runs(const std::function<void(cli_printer *)> &use, bool other_thread)
{
    Response rsp;
    rsp.item("/show/a", "1").item("/show/b", "2");
    cli_printer *p = cli_printer_new();
    Gathered out;
    cli_printer_set_writer(p, Gathered::write, &out);
    ScriptHost h;
    h.read(rsp);
    h.inside_value = [&] {
        if (other_thread)
            std::thread([&] { use(p); }).join();
        else
            use(p);
    };
    cli_printer_show(p, CLI_VIEW_LISTING, &kHost, &h, nullptr);
}

TEST_F(PrinterDeathTest, AnotherThreadsUseOrASecondFreeStopsTheProcess)
{
    Response other;
    other.item("/show/c", "3");
    ScriptHost h;
    h.read(other);
    struct Case {
        const char *function;
        std::function<void(cli_printer *)> use;
    } cases[] = {
        {"cli_printer_show",
         [&](cli_printer *p) { cli_printer_show(p, CLI_VIEW_LISTING, &kHost, &h, nullptr); }},
        {"cli_printer_set_width", [](cli_printer *p) { cli_printer_set_width(p, 100); }},
        {"cli_printer_set_writer",
         [](cli_printer *p) { cli_printer_set_writer(p, nullptr, nullptr); }},
        {"cli_printer_free", [](cli_printer *p) { cli_printer_free(p); }},
    };
    for (const Case &c : cases)
        EXPECT_DEATH(run_while_a_call_runs(c.use, true),
                     std::string("libcliprn: ") + c.function +
                         ": printer used by another thread while one of its calls runs")
            << c.function;
    EXPECT_DEATH(run_while_a_call_runs(
                     [](cli_printer *p) {
                         cli_printer_free(p);
                         cli_printer_free(p);
                     },
                     false),
                 "libcliprn: cli_printer_free: printer freed twice");
}

}  // namespace
