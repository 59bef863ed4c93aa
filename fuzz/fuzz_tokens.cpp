// Fuzzes path_to_tokens on arbitrary bytes (up to the first NUL, as a C
// string) and checks the token list against the rule it implements: the
// non-empty pieces between "/" that are not "show", "configure" or
// "__readonly__", in path order, at most 30, with the limit message when
// the 30th is stored.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli_print.h"
#include "fuzz_check.h"
#include "path_model.h"

using fuzzcheck::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path(reinterpret_cast<const char *>(data), size);
    path.resize(std::strlen(path.c_str()));  // a C string ends at its first NUL
    const std::string before = path;

    token_stack ts;
    std::memset(&ts, 0x5a, sizeof ts);  // the call must set every field itself
    std::string out = testhost::capture_stdout([&] { path_to_tokens(path.c_str(), &ts); });

    std::vector<std::string_view> expected = fuzzmodel::path_tokens(path);
    require(path == before, "the path was modified");
    require(ts.count >= 0 && ts.count <= CLI_MAX_TOKENS, "count outside 0..30");
    require(ts.start == 0, "start is not 0");
    require(ts.end == ts.count - 1, "end is not count - 1");
    require(static_cast<size_t>(ts.count) == expected.size(), "wrong number of tokens");
    for (int i = 0; i < ts.count; i++) {
        require(ts.tokens[i] != nullptr, "a stored token is null");
        require(ts.tokens[i][0] != '\0', "an empty token");
        require(std::strcmp(ts.tokens[i], "show") && std::strcmp(ts.tokens[i], "configure") &&
                    std::strcmp(ts.tokens[i], "__readonly__"),
                "a skipped word was kept");
        require(expected[static_cast<size_t>(i)] == ts.tokens[i], "tokens out of path order");
    }
    for (int i = ts.count; i < CLI_MAX_TOKENS; i++)
        require(ts.tokens[i] == nullptr, "an entry past count is not null");
    std::string message = "Too many tokens in this path: " + path + "!\n";
    require(out == (ts.count == CLI_MAX_TOKENS ? message : std::string()),
            "limit message wrong or missing");

    std::string printed = testhost::capture_stdout([&] { print_token_stack(&ts); });
    std::string listed = "tokens: (0-" + std::to_string(ts.end) + ")";
    for (std::string_view t : expected)
        listed += " " + std::string(t);
    require(printed == listed + "\n", "print_token_stack does not list the tokens");

    free_token_stack(&ts);
    for (int i = 0; i < CLI_MAX_TOKENS; i++)
        require(ts.tokens[i] == nullptr, "free_token_stack left a pointer");
    return 0;
}
