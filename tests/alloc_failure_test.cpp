// Out of memory at every point of a driver call: for a few representative
// responses, the test counts the allocations N of one call, then runs the
// call N more times, failing allocation k = 1..N in turn (alloc_hook.h).
// Each time the driver must not crash or leak, must read the response to
// its end, and must print what its documented promise allows:
//   - the listing: the clean output's words in order, each at the
//     indentation of its line there (the nesting kept), some shown as "-";
//     no check line;
//   - the tables: the clean output with some texts shown as "-" or
//     missing; nothing that the clean output does not hold;
//   - the JSON view, which cannot print half a document: nothing.
// Then a call without failure must print the clean output byte for byte.
//
// The sweep reports every point that breaks a promise, the first few of
// each kind in full, so that a failure reads as a list of what to fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "cli_host.h"
#include "cli_print.h"
#include "cli_printer.h"
#include "host.h"
#include "sink_stream.h"
#include "test_host.h"

namespace {

// The allocation to fail in the next driver call (0: none), and what the
// call did.
long g_fail_at = 0;
struct Measured {
    long allocations = 0;
    bool failed = false;  // the allocation to fail was reached
    long leaked = 0;      // blocks more live after the call than before
} g_measured;

void measure(void (*driver)(void *), void *rsp)
{
    long live_before = allochook::live_blocks();
    allochook::arm(g_fail_at);
    driver(rsp);
    allochook::disarm();
    g_measured.allocations = allochook::allocations();
    g_measured.failed = allochook::failed();
    g_measured.leaked = allochook::live_blocks() - live_before;
}

}  // namespace

namespace {

// A second, small response that a call nested in a host function reads:
// while it is being served, the host functions serve it instead of the
// test host's response (whose session a nested driver would otherwise
// disturb).  Its attributes have the ids 1 to n; the first is a key.
struct InnerResponse {
    std::vector<std::pair<std::string, std::string>> items;  // path, value
    size_t next = 0;
    bool serving = false;
} g_inner;

// The nested call a test makes: run once from inside the host's value
// function for the second attribute of the outer response (the first
// attribute's copies are made after its value is read), then forgotten.
std::function<void()> g_from_host;
int g_values_before_nested = 1;

void run_from_host()
{
    if (!g_from_host || g_values_before_nested-- > 0)
        return;
    std::function<void()> nested = std::move(g_from_host);
    g_from_host = nullptr;
    g_values_before_nested = 1;
    nested();
}

}  // namespace

extern "C" {

// The host's functions, the hook paused: their allocations are not the
// library's to survive.
int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    allochook::Uncounted host;
    if (g_inner.serving) {
        *handle = 0;
        return g_inner.next < g_inner.items.size() ? static_cast<int>(++g_inner.next)
                                                   : CLI_ATTR_END;
    }
    return testhost::serve_next(rsp, handle, aux);
}

char *cmd_path_get(int zero, int id, int *is_key)
{
    allochook::Uncounted host;
    if (g_inner.serving) {
        *is_key = id == 1;  // the first item is a key: the tables print a row
        return g_inner.items[static_cast<size_t>(id) - 1].first.data();
    }
    return testhost::serve_path(zero, id, is_key);
}

char *cmd_attr_2str(int id, int handle)
{
    allochook::Uncounted host;
    if (g_inner.serving)
        return g_inner.items[static_cast<size_t>(id) - 1].second.data();
    char *value = testhost::serve_value(id, handle);
    run_from_host();
    return value;
}

}

namespace {

// The drivers the test host calls: the library's, with the hook armed
// for exactly the length of the library's call.
void measured_show_plain(void *rsp) { measure(cli_generic_show_plain, rsp); }
void measured_show_table(void *rsp) { measure(cli_generic_show_table, rsp); }
void measured_show_json(void *rsp) { measure(cli_generic_show_json, rsp); }

}  // namespace

namespace {

using testhost::Response;

// A driver as the test host serves it; the output goes to the stream set
// with cli_print_set_output.
using Show = void (*)(const Response &);

// What one call did.
struct Call {
    std::string out;
    std::vector<std::string> violations;
    Measured measured;
};

// Runs `show` on `rsp` with allocation `fail_at` failing (0: none).
Call run(Show show, const Response &rsp, testsink::SinkStream &sink, long fail_at)
{
    sink.reset();
    g_fail_at = fail_at;
    show(rsp);
    return {std::string(sink.text()), testhost::violations(), g_measured};
}

// The words of a listing or of tables, counted.  Words end at a space or
// a "," (the joins of items and of cell values); runs of "-" are left out,
// being the placeholder of a missing copy or a table's rule, whose length
// follows the widths.
std::map<std::string, long> words(std::string out)
{
    std::replace(out.begin(), out.end(), ',', ' ');
    std::map<std::string, long> counted;
    std::istringstream in(out);
    std::string word;
    while (in >> word)
        if (word.find_first_not_of('-') != std::string::npos)
            counted[word]++;
    return counted;
}

// The check lines of `out` (the library's reports of a broken internal
// check, which may start inside an open line), and the rest of it.
struct CheckLines {
    std::string first;  // "" when there is none
    std::string rest;
};

CheckLines check_lines(const std::string &out)
{
    CheckLines found;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("Assertion failed");
        found.rest += line.substr(0, at) + "\n";
        if (at != std::string::npos && found.first.empty())
            found.first = line.substr(at);
    }
    return found;
}

// The words of a listing in order, each with the indentation of its line.
// Words end at a space or a ","; a line's indentation is its leading spaces.
struct PlacedWord {
    std::string text;
    size_t indent;
};

std::vector<PlacedWord> placed_words(const std::string &out)
{
    std::vector<PlacedWord> placed;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t indent = line.find_first_not_of(' ');
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream in(line);
        std::string word;
        while (in >> word)
            placed.push_back({word, indent});
    }
    return placed;
}

// Where `out` is not the clean listing with some words shown as "-" at
// their place, or "" when it is.
std::string placeholder_difference(const std::string &out, const std::string &clean)
{
    std::vector<PlacedWord> got = placed_words(out);
    std::vector<PlacedWord> want = placed_words(clean);
    if (got.size() != want.size())
        return std::to_string(got.size()) + " words, not " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i].text != want[i].text && got[i].text != "-")
            return "word " + std::to_string(i) + " \"" + got[i].text + "\", not \"" +
                   want[i].text + "\"";
        if (got[i].indent != want[i].indent)
            return "word " + std::to_string(i) + " \"" + want[i].text + "\" indented " +
                   std::to_string(got[i].indent) + ", not " + std::to_string(want[i].indent);
    }
    return "";
}

// A word printed more often than in the clean output, or "" when none.
std::string word_not_in(const std::string &out, const std::string &clean)
{
    std::map<std::string, long> allowed = words(clean);
    for (const auto &[word, n] : words(out))
        if (n > allowed[word])
            return word;
    return "";
}

enum class Promise { shows_placeholders, degrades, prints_nothing };

// What is wrong with a call that failed an allocation: the kind of fault,
// and what shows it at this point.
struct Fault {
    std::string kind;
    std::string detail;
};

std::vector<Fault> faults(const Call &call, const std::string &clean, Promise promise)
{
    if (!call.measured.failed)
        return {{"the allocation to fail was never made", ""}};
    std::vector<Fault> found;
    if (!call.violations.empty())
        found.push_back({"host protocol", call.violations.front()});
    // Stopped early, the driver leaves the host holding the strings of the
    // last attribute, which would count as the library's.
    if (call.measured.leaked != 0 && call.violations.empty())
        found.push_back({"leaks", std::to_string(call.measured.leaked) + " blocks"});
    if (promise == Promise::prints_nothing) {
        if (!call.out.empty())
            found.push_back({"prints", std::to_string(call.out.size()) + " bytes"});
        return found;
    }
    if (call.out.empty())
        found.push_back({"prints nothing", ""});
    CheckLines checks = check_lines(call.out);
    if (!checks.first.empty())
        found.push_back({"prints a check line", checks.first});
    if (promise == Promise::shows_placeholders) {
        std::string difference = placeholder_difference(checks.rest, clean);
        if (!difference.empty())
            found.push_back({"is not the clean listing with placeholders", difference});
        return found;
    }
    std::string extra = word_not_in(checks.rest, clean);
    if (!extra.empty())
        found.push_back({"prints a word the clean output does not hold", "\"" + extra + "\""});
    return found;
}

// The breaches of the sweep: each kind of fault once, with the points
// where it happens (the first few, then a count) and what the first of
// them showed.
class Findings {
public:
    void add(long k, const Fault &f)
    {
        Points &p = points_[f.kind];
        if (p.ks.empty())
            p.first_detail = f.detail;
        p.ks.push_back(k);
    }
    bool empty() const { return points_.empty(); }
    std::string report(long calls) const
    {
        std::ostringstream out;
        out << "of " << calls << " allocations failed in turn:\n";
        for (const auto &[kind, p] : points_) {
            out << "  " << kind << " at " << p.ks.size() << " points, k =";
            for (size_t i = 0; i < p.ks.size() && i < kShown; i++)
                out << " " << p.ks[i];
            out << (p.ks.size() > kShown ? " ..." : "");
            if (!p.first_detail.empty())
                out << " (at k = " << p.ks.front() << ": " << p.first_detail << ")";
            out << "\n";
        }
        return out.str();
    }

private:
    struct Points {
        std::vector<long> ks;
        std::string first_detail;
    };
    static constexpr size_t kShown = 8;
    std::map<std::string, Points> points_;
};

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_auto_layout = 1;
        g_path_context = 0;
        testhost::use_drivers({measured_show_plain, measured_show_table, measured_show_json});
        cli_print_set_output(sink_.stream());
    }
    void TearDown() override { cli_print_set_output(nullptr); }

    // Fails each allocation of `show` on `rsp` in turn.
    void sweep(Show show, const Response &rsp, Promise promise)
    {
        // The first call makes what stays for the life of the process
        // (the test host's stream, anything the library keeps), so that
        // the calls measured after it allocate only what they free.
        run(show, rsp, sink_, 0);
        Call clean = run(show, rsp, sink_, 0);
        ASSERT_TRUE(clean.violations.empty()) << clean.violations.front();
        ASSERT_EQ(clean.measured.leaked, 0);
        ASSERT_GT(clean.measured.allocations, 0);
        Findings findings;
        ASSERT_EQ(cli_print_last_error(), 0);
        for (long k = 1; k <= clean.measured.allocations; k++) {
            for (const Fault &f : faults(run(show, rsp, sink_, k), clean.out, promise))
                findings.add(k, f);
            if (cli_print_last_error() != ENOMEM)
                findings.add(k, {"not reported as ENOMEM",
                                 "cli_print_last_error " + std::to_string(cli_print_last_error())});
            if (run(show, rsp, sink_, 0).out != clean.out)
                findings.add(k, {"the next call prints other bytes", ""});
        }
        EXPECT_TRUE(findings.empty()) << findings.report(clean.measured.allocations);
    }

    testsink::SinkStream sink_{size_t{1} << 20};
};

// show interfaces: nested keys, items joined on a line and broken where
// they no longer fit, a value too long to join, a newline marker.
Response interfaces_listing()
{
    Response rsp;
    const std::string ifc = "/show/interfaces/interface";
    for (int i = 0; i < 3; i++) {
        rsp.key(ifc, "eth" + std::to_string(i))
            .item(ifc + "/description", "uplink to core-" + std::to_string(i) + " port 7")
            .item(ifc + "/admin-status", "up")
            .item(ifc + "/oper-status", i == 1 ? "down" : "up")
            .item(ifc + "/speed", "10G")
            .item(ifc + "/mtu", "9000")
            .item(ifc + "/mac-address", "52:54:00:1a:2b:3" + std::to_string(i))
            .key(ifc + "/unit", "0")
            .item(ifc + "/unit/vlan-id", "10")
            .key(ifc + "/unit/address", "192.0.2." + std::to_string(i + 1) + "/24")
            .item(ifc + "/unit/address/family", "inet")
            .item(ifc + "/unit/address/broadcast", "192.0.2.255")
            .newline();
        rsp.item(ifc + "/unit/note", std::string(90, 'n'));
    }
    return rsp;
}

// A brief table past both capacities: 104 rows of 53 columns, a missing
// value, and a cell joined from two values.
Response wide_brief_table()
{
    Response rsp;
    for (int row = 0; row < 104; row++) {
        std::string r = std::to_string(row);
        rsp.key("/show/ports/port", "p" + r);
        for (int col = 0; col < 53; col++)
            rsp.item("/show/ports/port/c" + std::to_string(col), "v" + r + "." + std::to_string(col));
        if (row % 10 == 3)
            rsp.null_value_item("/show/ports/port/c1");
        if (row % 10 == 5)
            rsp.item("/show/ports/port/c2", "again");
    }
    return rsp;
}

// A JSON view with lists: entries with nested entries, a leaf list (a
// name given twice), a null value and a keyword.
Response json_with_lists()
{
    Response rsp;
    const std::string ifc = "/show/interfaces/interface";
    rsp.item("/show/interfaces/brief", "keyword");
    for (int i = 0; i < 3; i++) {
        rsp.key(ifc, "eth" + std::to_string(i))
            .item(ifc + "/speed", "100")
            .null_value_item(ifc + "/duplex")
            .item(ifc + "/vlans", "10")
            .item(ifc + "/vlans", "20")
            .key(ifc + "/unit", "0")
            .item(ifc + "/unit/address", "10.0.0." + std::to_string(i))
            .key(ifc + "/unit", "1")
            .item(ifc + "/unit/address", "null:unknown-val");
    }
    return rsp;
}

TEST_F(AllocationFailure, ListingDegrades)
{
    sweep(testhost::show_plain_discarded, interfaces_listing(), Promise::shows_placeholders);
}

// The listing copies each path once and each key level's tokens once: a
// key that opens again the level its sibling closed (the unit of every
// interface) takes back the copies, so more entries make no more
// allocations.
TEST_F(AllocationFailure, ListingAllocationsDoNotGrowWithTheEntries)
{
    const std::string ifc = "/show/interfaces/interface";
    auto allocations = [&](int entries) {
        Response rsp;
        for (int i = 0; i < entries; i++)
            rsp.key(ifc, "eth" + std::to_string(i))
                .item(ifc + "/mtu", "9000")
                .key(ifc + "/unit", "0")
                .item(ifc + "/unit/vlan-id", "10");
        return run(testhost::show_plain_discarded, rsp, sink_, 0).measured.allocations;
    };
    allocations(1);  // the process's first output makes its own
    long two = allocations(2);
    EXPECT_EQ(allocations(20), two);
}

// A printer's host whose items are all members of lists of scalars
// (CLI_VALUE_ARRAY): two lists of two long values each.
struct ListMembers {
    std::vector<std::pair<std::string, std::string>> rows;  // path, value
    size_t pos = 0;

    static ListMembers &of(void *ctx) { return *static_cast<ListMembers *>(ctx); }
    static int next(void *ctx, void *, int *handle)
    {
        *handle = 0;
        ListMembers &h = of(ctx);
        return h.pos < h.rows.size() ? static_cast<int>(h.pos++) : CLI_ATTR_END;
    }
    static const char *path(void *ctx, int id, int *is_key)
    {
        *is_key = 0;
        return of(ctx).rows[static_cast<size_t>(id)].first.c_str();
    }
    static const char *value(void *ctx, int id, int)
    {
        return of(ctx).rows[static_cast<size_t>(id)].second.c_str();
    }
    static int type(void *, int, int) { return CLI_VALUE_STRING | CLI_VALUE_ARRAY; }
};

// Out of memory, a list of scalars is written as far as it was gathered
// and its further members as items of their own: no value is lost, and
// the call says ENOMEM.
TEST_F(AllocationFailure, ListingListsLoseNoValue)
{
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c'), d(40, 'd');
    ListMembers h{{{"/show/l", a}, {"/show/l", b}, {"/show/m", c}, {"/show/m", d}}};
    static const cli_host host{ListMembers::next, ListMembers::path, ListMembers::value,
                               ListMembers::type};
    cli_printer *p = cli_printer_new();
    ASSERT_NE(p, nullptr);
    cli_printer_set_output(p, sink_.stream());
    struct Shown {
        std::string out;
        int result;
        long allocations;
        bool failed;
        long leaked;
    };
    auto show = [&](long fail_at) {
        sink_.reset();
        h.pos = 0;
        long live_before = allochook::live_blocks();
        allochook::arm(fail_at);
        int result = cli_printer_show(p, CLI_VIEW_LISTING, &host, &h, nullptr);
        allochook::disarm();
        long leaked = allochook::live_blocks() - live_before;
        return Shown{std::string(sink_.text()), result, allochook::allocations(),
                     allochook::failed(), leaked};
    };
    // The values in the order printed: the words of 40 letters.
    auto values = [](const std::string &out) {
        std::vector<std::string> found;
        std::string text = out;
        std::replace(text.begin(), text.end(), ',', ' ');
        std::istringstream in(text);
        std::string word;
        while (in >> word)
            if (word.size() == 40)
                found.push_back(word);
        return found;
    };
    show(0);
    Shown clean = show(0);
    ASSERT_EQ(clean.result, 0);
    ASSERT_EQ(clean.leaked, 0);
    ASSERT_NE(clean.out.find("l is " + a + "," + b), std::string::npos) << clean.out;
    ASSERT_GT(clean.allocations, 0);
    const std::vector<std::string> all = {a, b, c, d};
    for (long k = 1; k <= clean.allocations; k++) {
        SCOPED_TRACE(k);
        Shown lost = show(k);
        EXPECT_TRUE(lost.failed);
        EXPECT_EQ(lost.result, ENOMEM);
        EXPECT_EQ(lost.leaked, 0);
        EXPECT_EQ(values(lost.out), all) << lost.out;
    }
    EXPECT_EQ(show(0).out, clean.out);
    cli_printer_free(p);
}

// The first copy a listing makes is its first path's (the path cache's
// entry, then its text): a brief response whose keyword path is lost still
// goes to the tables, which then print as they always do.
TEST_F(AllocationFailure, ListingHandsALostBriefPathToTheTables)
{
    Response rsp = Response().item("/show/ports/brief", "keyword");
    rsp.key("/show/ports/port", "p1").item("/show/ports/port/speed", "10G");
    rsp.key("/show/ports/port", "p2").item("/show/ports/port/speed", "1G");
    run(testhost::show_plain_discarded, rsp, sink_, 0);
    Call clean = run(testhost::show_plain_discarded, rsp, sink_, 0);
    ASSERT_NE(clean.out.find("Port   Speed"), std::string::npos) << clean.out;
    for (long k : {1, 2}) {
        SCOPED_TRACE(k);
        Call lost = run(testhost::show_plain_discarded, rsp, sink_, k);
        EXPECT_TRUE(lost.measured.failed);
        EXPECT_TRUE(lost.violations.empty());
        EXPECT_EQ(lost.out, clean.out);
    }
}

TEST_F(AllocationFailure, TablesDegrade)
{
    sweep(testhost::show_table_discarded, wide_brief_table(), Promise::degrades);
}

// The same table kept whole: its columns and rows grow past the record's.
TEST_F(AllocationFailure, WholeTablesDegrade)
{
    ASSERT_EQ(cli_print_set_table(CLI_TABLE_WHOLE | CLI_TABLE_TRIM), 0);
    sweep(testhost::show_table_discarded, wide_brief_table(), Promise::degrades);
    cli_print_set_table(0);
}

TEST_F(AllocationFailure, JsonViewPrintsNothing)
{
    sweep(testhost::show_json_discarded, json_with_lists(), Promise::prints_nothing);
}

// Through a filter that holds each entry to its end (a negation), and one
// that keeps an entry early: a copy lost prints as "-", an entry that
// could not be held ends the reading; the rest is as it would be.
TEST_F(AllocationFailure, FilteredViewsDegrade)
{
    for (const char *filter : {"not oper-status == down", "mtu > 1000"}) {
        SCOPED_TRACE(filter);
        ASSERT_EQ(cli_print_set_filter(filter), 0);
        sweep(testhost::show_plain_discarded, interfaces_listing(), Promise::degrades);
        sweep(testhost::show_table_discarded, interfaces_listing(), Promise::degrades);
    }
    ASSERT_EQ(cli_print_set_filter(nullptr), 0);
}

// ---- The printer's views on the document ------------------------------------

// A printer's writer that keeps the text in a std::string (its ctx); the
// host's, so not counted.
int keep_text_uncounted(void *ctx, const char *text, size_t len)
{
    allochook::Uncounted host;
    static_cast<std::string *>(ctx)->append(text, len);
    return 0;
}

// What one printer call in `view` did, with allocation `fail_at` failing.
struct PrinterCall {
    std::string out;
    int result;
    Measured measured;
};

PrinterCall run_printer(int view, const Response &rsp, long fail_at)
{
    cli_printer *p = cli_printer_new();
    PrinterCall call{"", -1, {}};
    call.out.reserve(size_t{1} << 16);  // so that the text's block is live before the call
    EXPECT_EQ(cli_printer_set_writer(p, keep_text_uncounted, &call.out), 0);
    hostkit::Reading<const Response> reading(rsp);
    const cli_host &host = hostkit::Host<const Response>::functions(false, false);
    long live_before = allochook::live_blocks();
    allochook::arm(fail_at);
    call.result = cli_printer_show(p, view, &host, &reading, &reading);
    allochook::disarm();
    call.measured = {allochook::allocations(), allochook::failed(),
                     allochook::live_blocks() - live_before};
    EXPECT_EQ(reading.next, rsp.size()) << "the response was not read to its end";
    cli_printer_free(p);
    return call;
}

// Out of memory while the response is read, the XML view, like the JSON
// view, prints nothing of a document held whole, and the JSON Lines view
// keeps the lines of the entries that ended before, each whole, and
// prints nothing more: ENOMEM.  A note the XML form could not keep while
// it writes (a name's way) costs nothing: the document is whole.  No call
// leaks, and the next prints the clean text.
TEST_F(AllocationFailure, DocumentViewsPrintNothingOrWholeLines)
{
    for (int view : {CLI_VIEW_XML, CLI_VIEW_JSON_LINES}) {
        SCOPED_TRACE(view);
        Response rsp = json_with_lists();
        run_printer(view, rsp, 0);
        PrinterCall clean = run_printer(view, rsp, 0);
        ASSERT_EQ(clean.result, 0);
        ASSERT_EQ(clean.measured.leaked, 0);
        long lost_calls = 0;
        for (long k = 1; k <= clean.measured.allocations; k++) {
            SCOPED_TRACE(k);
            PrinterCall lost = run_printer(view, rsp, k);
            EXPECT_TRUE(lost.measured.failed);
            EXPECT_EQ(lost.measured.leaked, 0);
            if (view == CLI_VIEW_XML && lost.result == 0) {
                EXPECT_EQ(lost.out, clean.out);
            } else if (view == CLI_VIEW_XML) {
                EXPECT_EQ(lost.result, ENOMEM);
                EXPECT_EQ(lost.out, "");
            } else {
                EXPECT_EQ(lost.result, ENOMEM);
                EXPECT_EQ(clean.out.compare(0, lost.out.size(), lost.out), 0);
                EXPECT_TRUE(lost.out.empty() || lost.out.back() == '\n');
            }
            lost_calls += lost.result == ENOMEM;
            EXPECT_EQ(run_printer(view, rsp, 0).out, clean.out);
        }
        EXPECT_GT(lost_calls, 0);
    }
}

// ---- Calls nested in a host function ----------------------------------------

// Serves the inner response to an original driver, from inside a host
// function of the outer call.
void serve_inner(void (*driver)(void *))
{
    g_inner.next = 0;
    g_inner.serving = true;
    driver(&g_inner);
    g_inner.serving = false;
}

// Items a line joins while it stays within the width less 6: at width 40
// a line holds one of them, at 100 three.
InnerResponse inner_items()
{
    InnerResponse inner;
    for (int i = 0; i < 4; i++)
        inner.items.push_back({"/show/inner/item" + std::to_string(i), "value-abcdefghij"});
    return inner;
}

// A printer host over an InnerResponse (its ctx), the hook paused as for
// the original host; its value function runs the nested call once.
const cli_host kItemsHost = {
    [](void *ctx, void *, int *handle) {
        allochook::Uncounted host;
        auto *r = static_cast<InnerResponse *>(ctx);
        *handle = 0;
        return r->next < r->items.size() ? static_cast<int>(++r->next) : CLI_ATTR_END;
    },
    [](void *ctx, int id, int *is_key) -> const char * {
        allochook::Uncounted host;
        *is_key = id == 1;
        return static_cast<InnerResponse *>(ctx)->items[static_cast<size_t>(id) - 1].first.c_str();
    },
    [](void *ctx, int id, int) -> const char * {
        allochook::Uncounted host;
        run_from_host();
        return static_cast<InnerResponse *>(ctx)->items[static_cast<size_t>(id) - 1].second.c_str();
    },
    nullptr,
};

// A printer's writer that keeps the text in a std::string (its ctx).
int keep_text(void *ctx, const char *text, size_t len)
{
    allochook::Uncounted host;
    static_cast<std::string *>(ctx)->append(text, len);
    return 0;
}

int fail_with_eio(void *, const char *, size_t) { return EIO; }

// /dev/full unbuffered: every write of the library fails with ENOSPC at
// once, not at a later flush.
FILE *full_stream()
{
    FILE *f = std::fopen("/dev/full", "w");
    if (f)
        std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// Shows `inner` with printer `p` as the listing; returns its errno.
int show_with_printer(cli_printer *p, InnerResponse *inner)
{
    inner->next = 0;
    return cli_printer_show(p, CLI_VIEW_LISTING, &kItemsHost, inner, nullptr);
}

struct InnerDriver {
    const char *name;
    void (*show)(void *);
};
const InnerDriver kInnerDrivers[] = {
    {"listing", cli_generic_show_plain},
    {"tables", cli_generic_show_table},
    {"JSON view", cli_generic_show_json},
};

// A driver called from inside a host function shares the running call's
// record: the outer call's ENOMEM (its first copy lost) is still there
// after a clean inner call, inside the host function and after the outer
// call; and a clean outer call stays clean.
TEST_F(AllocationFailure, NestedDriverKeepsTheOuterCallsFailure)
{
    Response rsp = interfaces_listing();
    run(testhost::show_plain_discarded, rsp, sink_, 0);
    for (const InnerDriver &d : kInnerDrivers) {
        SCOPED_TRACE(d.name);
        for (long fail_at : {0L, 1L}) {
            g_inner = inner_items();
            int inside = -1;
            g_from_host = [&] {
                serve_inner(d.show);
                inside = cli_print_last_error();
            };
            Call call = run(testhost::show_plain_discarded, rsp, sink_, fail_at);
            int expected = fail_at ? ENOMEM : 0;
            EXPECT_EQ(call.measured.failed, fail_at != 0);
            EXPECT_TRUE(call.violations.empty());
            EXPECT_EQ(inside, expected);
            EXPECT_EQ(cli_print_last_error(), expected);
            EXPECT_NE(call.out.find("tem0"), std::string::npos);  // the inner text
        }
    }
}

// A printer shown from inside a driver's host function runs with its own
// settings and record: it returns its own errno (0, or its writer's EIO),
// not the driver's ENOMEM, prints as it does on its own, and leaves the
// driver's record, settings and output as they were.
TEST_F(AllocationFailure, PrinterInsideADriverKeepsItsOwnRecordAndSettings)
{
    ASSERT_EQ(cli_print_set_width(40), 0);
    Response rsp = interfaces_listing();
    run(testhost::show_plain_discarded, rsp, sink_, 0);
    std::string alone_out;
    InnerResponse inner = inner_items();
    cli_printer *p = cli_printer_new();
    cli_printer *failing = cli_printer_new();
    ASSERT_TRUE(p && failing);
    ASSERT_EQ(cli_printer_set_width(p, 100), 0);
    ASSERT_EQ(cli_printer_set_writer(p, keep_text, &alone_out), 0);
    ASSERT_EQ(show_with_printer(p, &inner), 0);
    ASSERT_EQ(cli_printer_set_writer(failing, fail_with_eio, nullptr), 0);
    Call alone = run(testhost::show_plain_discarded, rsp, sink_, 1);
    ASSERT_EQ(cli_print_last_error(), ENOMEM);

    std::string nested_out;
    ASSERT_EQ(cli_printer_set_writer(p, keep_text, &nested_out), 0);
    int shown = -1, failed = -1, inside = -1;
    g_from_host = [&] {
        shown = show_with_printer(p, &inner);
        failed = show_with_printer(failing, &inner);
        inside = cli_print_last_error();
    };
    Call nested = run(testhost::show_plain_discarded, rsp, sink_, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(failed, EIO);
    EXPECT_EQ(inside, ENOMEM);
    EXPECT_EQ(cli_print_last_error(), ENOMEM);
    EXPECT_EQ(nested_out, alone_out);
    EXPECT_EQ(nested.out, alone.out);
    cli_printer_free(p);
    cli_printer_free(failing);
    cli_print_set_width(0);
}

// An original driver called from inside a printer's host function runs
// with the thread's settings and record: its write error is its own (and
// the thread's last error), and neither it nor a thread setter called
// there changes the printer's ENOMEM, settings or output.
TEST_F(AllocationFailure, DriverInsideAPrinterKeepsItsOwnRecordAndSettings)
{
    InnerResponse outer = inner_items();
    outer.items.push_back({"/show/outer/last", "value-abcdefghij"});
    g_inner = inner_items();
    FILE *full = full_stream();
    ASSERT_NE(full, nullptr);
    cli_printer *p = cli_printer_new();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(cli_printer_set_width(p, 40), 0);
    auto show_failing_first_copy = [&](std::string *out) {
        cli_printer_set_writer(p, keep_text, out);
        outer.next = 0;
        allochook::arm(1);
        int err = cli_printer_show(p, CLI_VIEW_LISTING, &kItemsHost, &outer, nullptr);
        allochook::disarm();
        EXPECT_TRUE(allochook::failed());
        return err;
    };
    std::string alone_out, nested_out;
    ASSERT_EQ(show_failing_first_copy(&alone_out), ENOMEM);

    int inside = -1;
    g_from_host = [&] {
        cli_print_set_output(full);
        cli_print_set_width(100);
        serve_inner(cli_generic_show_plain);
        inside = cli_print_last_error();
        cli_print_set_output(sink_.stream());
    };
    EXPECT_EQ(show_failing_first_copy(&nested_out), ENOMEM);
    EXPECT_EQ(inside, ENOSPC);
    EXPECT_EQ(cli_print_last_error(), ENOSPC);
    EXPECT_EQ(nested_out, alone_out);
    cli_printer_free(p);
    std::fclose(full);
    cli_print_set_width(0);
}

// Behind a printer's call, a driver and a setter called from the
// printer's host function are still calls of the outer driver's host: the
// inner driver's failure reaches the outer driver's record, and the
// setter changes the outer driver's settings at once, as when called from
// the outer driver's own host function (the printer keeps its own).
TEST_F(AllocationFailure, DriverBehindAPrinterReachesTheOuterDriver)
{
    ASSERT_EQ(cli_print_set_width(40), 0);
    Response rsp = interfaces_listing();
    run(testhost::show_plain_discarded, rsp, sink_, 0);
    FILE *full = full_stream();
    ASSERT_NE(full, nullptr);
    InnerResponse shown = inner_items();
    std::string printed;
    cli_printer *p = cli_printer_new();
    ASSERT_NE(p, nullptr);
    cli_printer_set_writer(p, keep_text, &printed);

    Call unchanged = run(testhost::show_plain_discarded, rsp, sink_, 0);
    g_from_host = [] { cli_print_set_width(100); };
    Call widened = run(testhost::show_plain_discarded, rsp, sink_, 0);
    cli_print_set_width(40);
    ASSERT_NE(widened.out, unchanged.out);

    int from_printer = -1;
    g_from_host = [&] {
        g_from_host = [&] {
            cli_print_set_width(100);
            g_inner = inner_items();
            cli_print_set_output(full);
            serve_inner(cli_generic_show_plain);
            cli_print_set_output(sink_.stream());
        };
        from_printer = show_with_printer(p, &shown);
    };
    Call behind = run(testhost::show_plain_discarded, rsp, sink_, 0);
    EXPECT_EQ(from_printer, 0);
    EXPECT_EQ(cli_print_last_error(), ENOSPC);
    EXPECT_EQ(behind.out, widened.out);
    cli_printer_free(p);
    std::fclose(full);
    cli_print_set_width(0);
}

}  // namespace

namespace {

// A table of interfaces whose host sets the printer's columns and sort
// at every attribute, and watches the live blocks meanwhile.
struct SettingHost {
    static constexpr int kAttributes = 300000;  // 100,000 rows of three
    cli_printer *p = nullptr;
    int attrs = 0;
    long live_settled = 0;  // once the first tables made their room
    long live_most = 0;
    std::string head;  // the first bytes printed

    static int next(void *ctx, void *, int *handle)
    {
        auto *h = static_cast<SettingHost *>(ctx);
        *handle = 0;
        if (h->attrs == kAttributes)
            return CLI_ATTR_END;
        EXPECT_EQ(cli_printer_set_columns(h->p, h->attrs % 2 ? "state" : "mtu,state"), 0);
        EXPECT_EQ(cli_printer_set_sort(h->p, h->attrs % 2 ? "mtu" : "state", 0), 0);
        long live = allochook::live_blocks();
        if (h->attrs == 3000)
            h->live_settled = h->live_most = live;
        h->live_most = std::max(h->live_most, live);
        return ++h->attrs;
    }
    static const char *path(void *, int id, int *is_key)
    {
        const char *paths[] = {"/show/if/interface/name", "/show/if/interface/state",
                               "/show/if/interface/speed"};
        *is_key = id % 3 == 1;
        return paths[(id - 1) % 3];
    }
    static const char *value(void *, int id, int)
    {
        const char *values[] = {"eth0", "up", "10G"};
        return values[(id - 1) % 3];
    }
    static int write(void *ctx, const char *text, size_t len)
    {
        auto *h = static_cast<SettingHost *>(ctx);
        allochook::Uncounted host;
        if (h->head.size() < 40)
            h->head.append(text, std::min(len, size_t{40}));
        return 0;
    }
};

}  // namespace

// Setters called from inside a call: a copy replaced is freed at once
// unless a running call reads it (the one the call started with), so the
// live blocks stay where they were however often the host sets the texts.
// Each of 300,000 settings was once kept to the end of the call.
TEST(SetterCopies, ReplacedDuringACallAreFreedAtOnce)
{
    SettingHost h;
    h.p = cli_printer_new();
    ASSERT_NE(h.p, nullptr);
    ASSERT_EQ(cli_printer_set_writer(h.p, SettingHost::write, &h), 0);
    ASSERT_EQ(cli_printer_set_columns(h.p, "speed,state"), 0);
    const cli_host host{SettingHost::next, SettingHost::path, SettingHost::value, nullptr};
    EXPECT_EQ(cli_printer_show(h.p, CLI_VIEW_TABLE, &host, &h, nullptr), 0);
    EXPECT_LT(h.live_most - h.live_settled, 20);
    // The call kept the choice it started with.
    EXPECT_EQ(h.head.substr(0, 20), "Name   Speed   State");
    cli_printer_free(h.p);
}

// The harness itself: the hook fails exactly the chosen allocation and
// keeps the live count; the sink keeps what it may, counts everything and
// fails as told.
TEST(AllocationHook, FailsTheChosenAllocationAndCountsLiveBlocks)
{
    long live = allochook::live_blocks();
    allochook::arm(2);
    void *first = std::malloc(8);
    void *second = std::malloc(8);
    void *grown = std::realloc(first, 64);
    allochook::disarm();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(allochook::failed());
    EXPECT_EQ(allochook::allocations(), 3);
    EXPECT_EQ(allochook::live_blocks(), live + 1);
    std::free(grown);
    EXPECT_EQ(allochook::live_blocks(), live);
}

TEST(SinkStream, KeepsCountsAndFailsAsTold)
{
    testsink::SinkStream sink(4);
    std::fputs("abcdef", sink.stream());
    EXPECT_EQ(sink.text(), "abcd");
    EXPECT_EQ(sink.written(), 6u);
    EXPECT_TRUE(sink.overflowed());

    for (int error : {ENOSPC, EPIPE}) {
        sink.reset();
        sink.fail_after(3, error);
        std::fputs("abcdef", sink.stream());
        errno = 0;
        EXPECT_EQ(std::fflush(sink.stream()), EOF);
        EXPECT_EQ(errno, error);
        EXPECT_TRUE(std::ferror(sink.stream()));
        EXPECT_EQ(sink.written(), 3u);
    }
    sink.reset();
    EXPECT_FALSE(std::ferror(sink.stream()));
    EXPECT_EQ(sink.written(), 0u);
}
