// Fuzzes the listing driver with responses decoded from the input (see
// response_script.h).  The responses are served one after the other and
// then once more, so that toggled modes carry into later calls as they do
// in a long-running shell; each input runs with output settings derived
// from it (fuzz_settings.h).
#include <cstddef>
#include <cstdint>

#include "cli_host.h"
#include "cli_print.h"
#include "fuzz_check.h"
#include "fuzz_output.h"
#include "fuzz_settings.h"
#include "path_model.h"
#include "response_script.h"

namespace {

// The newlines that the listing driver writes for the newline markers
// before a response's first attribute.
std::string leading_newlines(const testhost::Response &rsp)
{
    std::string newlines;
    for (const testhost::Item &it : rsp.items()) {
        if (!it.is_marker)
            break;
        if (it.id == CLI_ATTR_NEWLINE)
            newlines += '\n';
    }
    return newlines;
}

// Whether reading the first attribute prints the limit message: its path
// gives CLI_MAX_TOKENS tokens (the model stops there).
bool first_path_reaches_limit(const testhost::Response &rsp)
{
    for (const testhost::Item &it : rsp.items()) {
        if (it.is_marker)
            continue;
        return !it.null_path &&
               fuzzmodel::path_tokens(it.path.c_str()).size() == CLI_MAX_TOKENS;
    }
    return false;
}

// The listing's output of a handed-over response without the limit
// message that reading its first attribute printed (its path, escaped
// or not as the text mode says, runs to the end of its line).
std::string without_limit_message(const std::string &out, size_t at)
{
    const std::string prefix = "Too many tokens in this path: ";
    if (out.compare(at, prefix.size(), prefix) != 0)
        return out;
    size_t end = out.find('\n', at);
    if (end == std::string::npos || out[end - 1] != '!')
        return out;
    return out.substr(0, at) + out.substr(end + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every input starts from the modes a freshly loaded library has.
    g_auto_layout = 1;
    g_path_context = 0;
    fuzzcheck::InputSettings settings(data, size);
    std::vector<testhost::Response> responses = fuzzscript::decode(
        std::string_view(reinterpret_cast<const char *>(data), size), false);
    for (int pass = 0; pass < 2; pass++) {
        for (const testhost::Response &rsp : responses) {
            fuzzcheck::Printed out = fuzzcheck::print(testhost::show_plain_discarded, rsp);
            fuzzcheck::require_host_protocol();
            if (fuzzscript::hands_over(rsp)) {
                // Handed over, the rest prints exactly as the table driver
                // alone prints it, after the newlines of the markers that
                // came before the first attribute and the limit message
                // that reading that attribute may have printed.
                fuzzcheck::Printed tables = fuzzcheck::print(
                    testhost::show_table_discarded, fuzzscript::after_first_attribute(rsp));
                fuzzcheck::require_host_protocol();
                if (!out.whole || !tables.whole)
                    continue;
                std::string newlines = leading_newlines(rsp);
                if (first_path_reaches_limit(rsp))
                    out.text = without_limit_message(out.text, newlines.size());
                fuzzcheck::require(out.text == newlines + tables.text,
                                   "hand-over differs from the table driver");
            } else if (out.whole) {
                fuzzcheck::require(fuzzcheck::ends_with(out.text, "\n\n"),
                                   "listing does not end with two newlines");
            }
        }
    }
    return 0;
}
