// Regression tests for faults found by fuzzing and by the review of the
// library's fixed-size records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_print.h"
#include "listing_fixture.h"
#include "test_host.h"

namespace {

// A key handed to get_display_tokens whose token list claims more tokens
// than it stores (end 35 past count 30, as a caller-made entry may): the
// check line for the missing last token is printed, and the key prefix
// stored in the state stays within the 30 key slots.
TEST(Regression, KeyWithEndPastItsTokensStaysWithinTheKeySlots)
{
    std::string path = "/show" + deep_path(30);
    attr_entry ie;
    std::memset(&ie, 0, sizeof ie);
    testhost::capture_stdout([&] { path_to_tokens(path.c_str(), &ie.ts); });
    ASSERT_EQ(ie.ts.count, CLI_MAX_TOKENS);
    ie.path = &path[0];
    char keyword[] = "keyword";
    ie.value = keyword;
    ie.is_key = 1;
    ie.not_config = 1;
    ie.ts.end = 35;

    prn_state ps;
    std::memset(&ps, 0, sizeof ps);
    std::string out = testhost::capture_stdout([&] { get_display_tokens(&ie, &ps); });

    EXPECT_EQ(without_line_numbers(out),
              check_line("ie->ts.tokens[ie->ts.end]", "get_display_tokens"));
    ASSERT_GE(ps.levels, 0);
    ASSERT_LT(ps.levels, CLI_MAX_KEY_LEVELS);
    if (ps.levels > 0) {
        EXPECT_LT(ps.key_pos[ps.levels - 1], CLI_MAX_KEY_LEVELS);
    }
    free_prn_state(&ps);
    free_token_stack(&ie.ts);
}

}  // namespace
