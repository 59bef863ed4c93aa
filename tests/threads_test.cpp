// Eight threads print at the same time, each with its own stream, width,
// text mode and responses (layout markers included): every output is byte
// for byte what the same thread prints alone.  Run under ThreadSanitizer
// by the tsan preset.  Printers too: two in each thread, interleaved.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli_print.h"
#include "printer_host.h"
#include "test_host.h"

using testhost::Response;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20;

// Thread `n`'s responses: its own names, and an even number of each
// toggle, so the flags end as they started whatever the interleaving.
Response listing_of(int n)
{
    Response rsp;
    for (int i = 0; i < 30; i++) {
        std::string name = "t" + std::to_string(n) + "-" + std::to_string(i);
        rsp.key("/show/interfaces/interface", "eth" + name);
        rsp.item("/show/interfaces/interface/speed", std::to_string(10 * n + i));
        rsp.item("/show/interfaces/interface/description", "Z\xc3\xbcrich \x1b uplink " + name);
        if (i % 7 == 0)
            rsp.toggle_layout().newline().toggle_context();
        rsp.item("/show/interfaces/interface/mtu", "1500");
        if (i % 7 == 0)
            rsp.toggle_context().toggle_layout();
    }
    return rsp;
}

Response brief_of(int n)
{
    Response rsp;
    rsp.item("/show/interfaces/brief", "keyword");
    for (int i = 0; i < 40; i++) {
        rsp.key("/show/interfaces/interface", "eth" + std::to_string(n * 100 + i));
        rsp.item("/show/interfaces/interface/state", i % 2 ? "up" : "down");
        rsp.item("/show/interfaces/interface/description", std::string(n + i % 5, 'd'));
    }
    return rsp;
}

// Prints thread `n`'s responses with its settings to a stream of its own.
std::string print_as_thread(int n)
{
    char *text = nullptr;
    size_t len = 0;
    FILE *stream = open_memstream(&text, &len);
    if (!stream)
        return "no stream";
    cli_print_set_output(stream);
    cli_print_set_width(30 + 20 * n);
    cli_print_set_text(n % 4);  // bytes, UTF-8, safe text, both
    testhost::show_plain_as_set(listing_of(n));
    testhost::show_plain_as_set(brief_of(n));
    testhost::show_table_as_set(listing_of(n));
    testhost::show_json_as_set(listing_of(n));
    bool clean = testhost::violations().empty() && cli_print_last_error() == 0;
    cli_print_set_output(nullptr);
    std::fclose(stream);
    std::string out(text, len);
    std::free(text);
    return clean ? out : "host protocol violated or a write failed";
}

// Runs `print(n)` in a thread of its own for each n, one thread at a time,
// then `rounds` times in all threads at once: each thread's output must be
// what it printed alone.  The process-wide flags end as they started.
void expect_threads_print_as_alone(const std::function<std::string(int)> &print, int rounds)
{
    std::vector<std::string> alone(kThreads);
    for (int n = 0; n < kThreads; n++) {
        std::thread t([&, n] { alone[n] = print(n); });
        t.join();
    }
    for (int n = 1; n < kThreads; n++)
        ASSERT_NE(alone[n], alone[0]);  // the settings differ, and so do the outputs

    for (int round = 0; round < rounds; round++) {
        std::vector<std::string> together(kThreads);
        std::vector<std::thread> threads;
        for (int n = 0; n < kThreads; n++)
            threads.emplace_back([&, n] { together[n] = print(n); });
        for (std::thread &t : threads)
            t.join();
        for (int n = 0; n < kThreads; n++)
            ASSERT_EQ(together[n], alone[n]) << "thread " << n << ", round " << round;
    }
    EXPECT_EQ(g_auto_layout, 1);
    EXPECT_EQ(g_path_context, 0);
}

TEST(Threads, EachThreadPrintsAsAlone)
{
    expect_threads_print_as_alone(print_as_thread, kRounds);
}

// A thread starts with the defaults, whatever another thread set.
TEST(Threads, NewThreadStartsWithDefaults)
{
    cli_print_set_width(200);
    std::string in_thread;
    std::thread t([&] { in_thread = testhost::show_plain(brief_of(3)); });
    t.join();
    cli_print_set_width(0);
    EXPECT_EQ(in_thread, testhost::show_plain(brief_of(3)));
}

}  // namespace

namespace {

// Thread `n`'s two printers, with settings of their own, print its
// responses interleaved, to writers of their own: every output is what
// the same calls print in one thread alone.  The listing toggles each
// printer's layout once (an odd number of times), so each printer's own
// flags change from call to call while the process-wide ones stay.
std::string print_with_printers(int n)
{
    printerhost::Printer narrow, wide;
    cli_printer_set_width(narrow.p, 30 + 5 * n);
    cli_printer_set_text(narrow.p, n % 4);
    cli_printer_set_width(wide.p, 120);
    cli_printer_set_table(wide.p, CLI_TABLE_WHOLE | CLI_TABLE_TRIM);
    Response listing = listing_of(n);
    listing.toggle_layout();
    Response brief = brief_of(n);
    std::string out;
    for (int i = 0; i < 3; i++) {
        out += narrow.show(CLI_VIEW_LISTING, listing);
        out += wide.show(CLI_VIEW_LISTING, listing);
        out += narrow.show(CLI_VIEW_TABLE, brief);
        out += wide.show(CLI_VIEW_LISTING, brief);
        out += narrow.show(CLI_VIEW_JSON, listing);
    }
    return out;
}

TEST(Threads, PrintersInThreadsPrintAsAlone)
{
    expect_threads_print_as_alone(print_with_printers, kRounds / 4);
}

}  // namespace
