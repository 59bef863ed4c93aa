// Regression tests for faults found by fuzzing and by the review of the
// library's fixed-size records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_print.h"
#include "check_lines.h"
#include "deep_path.h"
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

// Texts that move a terminal or reorder what a reader sees: "abc", a
// right-to-left override and "fed" displays as "abcdef" unless the
// override is written out; a raw 0x9b byte is CSI to a terminal that takes
// 8-bit controls.  Safe text writes them as \xHH in either measure mode,
// through the drivers; the JSON view writes the C1 and bidirectional
// controls as \u escapes and keeps a zero-width character, which a
// reader of JSON sees as what it is.
TEST(Regression, TerminalTrickeryIsWrittenOut)
{
    const std::string override_text = "abc\xe2\x80\xae" "fed";
    testhost::Response rsp;
    rsp.key("/show/interfaces/interface", "eth\xe2\x81\xa6" "0")
        .item("/show/interfaces/interface/description", override_text)
        .item("/show/interfaces/interface/alias", "\x9b" "31mred \xc2\x85" "x")
        .item("/show/interfaces/interface/note", "a\xe2\x80\x8b" "b");
    for (int text : {CLI_TEXT_SAFE, CLI_TEXT_SAFE | CLI_TEXT_UTF8}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(cli_print_set_text(text), 0);
        EXPECT_EQ(testhost::show_plain(rsp),
                  "\ninterface eth\\xe2\\x81\\xa60\n"
                  "  description is abc\\xe2\\x80\\xaefed, alias is \\x9b31mred \\xc2\\x85x\n"
                  "  note is a\\xe2\\x80\\x8bb\n\n");
    }
    cli_print_set_text(0);
    EXPECT_EQ(testhost::show_json(rsp),
              "{\n"
              "  \"interfaces\": {\n"
              "    \"interface\": [\n"
              "      {\n"
              "        \"interface\": \"eth\\u20660\",\n"
              "        \"description\": \"abc\\u202efed\",\n"
              "        \"alias\": \"\xef\xbf\xbd" "31mred \\u0085x\",\n"
              "        \"note\": \"a\xe2\x80\x8b" "b\"\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}\n");
}

}  // namespace
