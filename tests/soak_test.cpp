// Soak test: a shell that stays up for months calls the drivers again and
// again.  One process serves a mix of responses, several hundred thousand
// driver calls in all, and checks that the resident memory after the run
// is what it was after a warm-up, that the output of the last round is the
// output of the first, and that the host protocol held throughout.
//
// Resident anonymous memory is read from /proc/self/status.  After the
// warm-up the allocator has every size class the rounds use, so freed
// blocks are reused and a library that releases everything adds nothing.
// The JSON view's blocks grow by doubling (a few sizes up to 64 KiB each
// call), so the allocator's free lists take longer to settle: some 60 KiB
// over the first 10,000 rounds, a few pages over the 60,000 after (seen on
// this machine).  The warm-up covers the first part.
// The check allows kNoiseKiB of growth (a few pages were seen on a loaded
// machine), for the allocator moving its free blocks about; a leak of even
// the smallest block (32 bytes with its header) once a round grows the
// heap by some 2 MiB over the run, and once every twenty rounds by some
// 110 KiB, both past it.
//
// Under the sanitizers (CLIPRN_SOAK_SHORT) resident memory means nothing:
// the run is shortened, the memory check skipped, and LeakSanitizer checks
// at exit instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli_print.h"
#include "test_host.h"

namespace {

using testhost::Response;

#ifdef CLIPRN_SOAK_SHORT
constexpr int kWarmupRounds = 20;
constexpr int kRounds = 200;
#else
constexpr int kWarmupRounds = 10000;
constexpr int kRounds = 70000;
#endif
constexpr int kBigTableEvery = 100;  // rounds between two calls on the big table
constexpr long kNoiseKiB = 64;

// A listing with every feature: nesting, joined and broken items, long
// values past the 999 cut, unknown and null values, format texts, a path
// of more than 30 tokens, a path without tokens, keyword and repeated
// keys, markers (each toggle twice, so every call starts from the same
// modes), and keys nested past the 30th level.
Response mixed_listing()
{
    Response rsp;
    rsp.key("/show/interfaces/interface", "eth0")
        .item("/show/interfaces/interface/speed", "100")
        .item("/show/interfaces/interface/description", std::string(1200, 'd'))
        .item("/show/interfaces/interface/state", "up null:unknown-val")
        .null_value_item("/show/interfaces/interface/mtu")
        .null_path_item("no path")
        .item("/show", "no token")
        .item("/show/interfaces/interface/format", "%s%n%d")
        .key("/show/interfaces/interface/unit", "0")
        .item("/show/interfaces/interface/unit/address", "10.0.0.1")
        .key("/show/system/ntp", "keyword")
        .key("/show/x/list/list", "l1")
        .toggle_context()
        .item("/show/x/list/list/item", "i")
        .item("/show/x/list/list/item", "j")
        .toggle_context()
        .toggle_layout()
        .item("/show/a", "1")
        .newline()
        .item("/show/b", "2")
        .toggle_layout();
    std::string long_path = "/show";
    for (int i = 0; i < 35; i++)
        long_path += "/t" + std::to_string(i);
    rsp.item(long_path, "deep");
    std::string deep = "/show";
    for (int i = 0; i < 32; i++) {
        deep += "/l" + std::to_string(i);
        rsp.key(deep, "keyword");
    }
    rsp.item(deep + "/leaf", "v");
    return rsp;
}

// A listing that opens with a brief keyword, so the listing driver hands
// it to the table driver.
Response brief_listing()
{
    Response rsp;
    rsp.item("/show/interfaces/brief", "keyword");
    for (int i = 0; i < 4; i++) {
        rsp.key("/show/interfaces/interface/interface", "eth" + std::to_string(i))
            .item("/show/interfaces/interface/speed", "10")
            .item("/show/interfaces/interface/speed", "100")
            .item("/show/interfaces/interface/description", "uplink");
    }
    return rsp;
}

// Nested lists, which print as alternating tables, and a marker id read as
// an attribute.
Response nested_tables()
{
    Response rsp;
    for (int i = 0; i < 3; i++) {
        rsp.key("/show/interfaces/interface", "eth" + std::to_string(i))
            .item("/show/interfaces/interface/speed", "100")
            .key("/show/interfaces/interface/unit", "0")
            .item("/show/interfaces/interface/unit/address", "10.0.0.1")
            .item("/show/interfaces/interface/unit/state", "null:unknown-val");
    }
    rsp.newline().markers_are_attributes();
    return rsp;
}

// Past every capacity of a table: 120 rows, 55 columns (the last five
// dropped with a message), columns wider than the terminal, and more than
// 10 segments.
Response big_table()
{
    Response rsp;
    for (int row = 0; row < 120; row++) {
        rsp.key("/show/t/row", "r" + std::to_string(row));
        for (int col = 0; col < 55; col++)
            rsp.item("/show/t/row/c" + std::to_string(col),
                     std::string(col % 7 == 0 ? 90 : 30, 'v'));
    }
    return rsp;
}

// Resident anonymous memory (the heap and the stack), in KiB, from
// /proc/self/status.  File-backed pages (code, shared libraries) are left
// out: they come and go with the page cache, not with the library.
long resident_anon_kib()
{
    long kib = -1;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "RssAnon: %ld kB", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib;
}

class Soak : public ::testing::Test {
protected:
    // One round: each driver on each response, the big table now and then
    // (in the JSON view too).
    void round(int n)
    {
        testhost::show_plain_discarded(listing_);
        expect_protocol();
        testhost::show_plain_discarded(brief_);
        expect_protocol();
        testhost::show_table_discarded(nested_);
        expect_protocol();
        testhost::show_table_discarded(listing_as_table_);
        expect_protocol();
        testhost::show_json_discarded(listing_);
        expect_protocol();
        testhost::show_json_discarded(nested_json_);
        expect_protocol();
        calls_ += 6;
        if (n % kBigTableEvery == 0) {
            testhost::show_table_discarded(big_);
            expect_protocol();
            testhost::show_json_discarded(big_);
            expect_protocol();
            calls_ += 2;
        }
    }

    // Everything printed by one round, kept to compare first and last.
    std::string captured_round()
    {
        return testhost::show_plain(listing_) + testhost::show_plain(brief_) +
               testhost::show_table(nested_) + testhost::show_table(listing_as_table_) +
               testhost::show_table(big_) + testhost::show_json(listing_) +
               testhost::show_json(nested_json_) + testhost::show_json(big_);
    }

    void expect_protocol()
    {
        if (!testhost::violations().empty())
            FAIL() << "host protocol violation: " << testhost::violations().front();
    }

    Response listing_ = mixed_listing();
    Response listing_as_table_ = mixed_listing().markers_are_attributes();
    Response brief_ = brief_listing();
    Response nested_ = nested_tables();
    // The JSON view knows the markers, as the listing does.
    Response nested_json_ = nested_tables().markers_are_attributes(false);
    Response big_ = big_table();
    long calls_ = 0;
};

TEST_F(Soak, ManyCallsKeepMemoryAndOutputSteady)
{
    std::string first = captured_round();
    for (int n = 0; n < kWarmupRounds; n++)
        round(n);
    // Reading the figure moves the allocator's free blocks about once:
    // warm that up too before the figure the run is compared with.
    resident_anon_kib();
    for (int n = 0; n < kBigTableEvery; n++)
        round(n);
    long before = resident_anon_kib();
    for (int n = 0; n < kRounds && !HasFailure(); n++)
        round(n);
    long after = resident_anon_kib();
    EXPECT_EQ(captured_round(), first);
    std::printf("soak: %ld driver calls; resident anonymous KiB after warm-up %ld, after the run %ld\n",
                calls_, before, after);
#ifdef CLIPRN_SOAK_SHORT
    GTEST_SKIP() << "resident memory is not checked under the sanitizers";
#else
    ASSERT_GT(before, 0) << "cannot read RssAnon from /proc/self/status";
    EXPECT_LE(after - before, kNoiseKiB) << "resident memory grew over the run";
#endif
}

}  // namespace
