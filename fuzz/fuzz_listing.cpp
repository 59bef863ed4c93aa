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
#include "fuzz_settings.h"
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
            std::string out = testhost::show_plain(rsp);
            fuzzcheck::require_host_protocol();
            if (fuzzscript::hands_over(rsp)) {
                // Handed over, the rest prints exactly as the table driver
                // alone prints it, after the newlines of the markers that
                // came before the first attribute.
                std::string tables = testhost::show_table(fuzzscript::after_first_attribute(rsp));
                fuzzcheck::require_host_protocol();
                fuzzcheck::require(out == leading_newlines(rsp) + tables,
                                   "hand-over differs from the table driver");
            } else {
                fuzzcheck::require(fuzzcheck::ends_with(out, "\n\n"),
                                   "listing does not end with two newlines");
            }
        }
    }
    return 0;
}
