// Fuzzes the printer API (cli_printer.h) with responses decoded from the
// input (see response_script.h), served through a struct cli_host and
// written through a writer, with settings derived from the input: the
// screen width and text mode of fuzz_settings.h, the table flags from the
// input's last byte, the view from the byte before it, and types for the
// JSON view from the input's first byte.  One printer serves all the
// responses of an input, as a shell's session would.
//
// The check: every call returns 0 (ECANCELED for a response with the id
// CLI_ATTR_CANCEL, which ends the input), no piece the writer receives is empty,
// and the printer writes exactly what the original interface prints with
// the same settings (the thread's, and the process-wide mode flags as a
// new printer has them), response after response, its output and its
// message stream alike (each door's messages go to a stream of their own:
// without one, the original interface writes its check lines into the
// output and a printer to stderr); a typed JSON document is one JSON
// object.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_print.h"
#include "cli_printer.h"
#include "fuzz_check.h"
#include "fuzz_output.h"
#include "fuzz_settings.h"
#include "host.h"
#include "response_script.h"
#include "test_host.h"

namespace {

using fuzzcheck::require;
using fuzzcheck::Written;

// The original interface's driver for a view.
void (*original_driver(int view))(const testhost::Response &)
{
    return view == CLI_VIEW_TABLE  ? testhost::show_table_discarded
           : view == CLI_VIEW_JSON ? testhost::show_json_discarded
                                   : testhost::show_plain_discarded;
}

std::vector<testhost::Response> responses_for(int view, std::string_view input)
{
    if (view == CLI_VIEW_JSON)
        return fuzzscript::decode_as_written(input);
    return fuzzscript::decode(input, view == CLI_VIEW_TABLE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_auto_layout = 1;  // the modes of a new printer
    g_path_context = 0;
    fuzzcheck::InputSettings settings(data, size);
    int table_flags = size > 0 ? data[size - 1] % 4 : 0;
    int view = size > 1 ? data[size - 2] % 3 : CLI_VIEW_LISTING;
    bool typed = view == CLI_VIEW_JSON && size > 0 && (data[0] & 1) != 0;
    require(cli_print_set_table(table_flags) == 0, "table flags were refused");

    // Each door's messages, kept as its output is.
    static testsink::SinkStream original_messages(fuzzcheck::kKeptOutput);
    static testsink::SinkStream printer_messages(fuzzcheck::kKeptOutput);
    original_messages.reset();
    printer_messages.reset();
    cli_print_set_messages(original_messages.stream());
    Written written;
    cli_printer *printer = fuzzcheck::new_printer(settings, table_flags, &written, printer_messages.stream());

    std::string_view input(reinterpret_cast<const char *>(data), size);
    for (const testhost::Response &rsp : responses_for(view, input)) {
        fuzzcheck::Printed original = fuzzcheck::print(original_driver(view), rsp);
        fuzzcheck::require_host_protocol();

        // The host kit's host functions; an id may be given to several
        // items (the script gives ids of its own), and they hand out the
        // texts of the item `next` returned last, as the scripted host of
        // the original interface does.
        testhost::Response typed_rsp;
        if (typed) {
            typed_rsp = rsp;
            // Every type, as a list member or not, and now and then one
            // with an unknown bit.
            for (size_t i = 0; i < typed_rsp.items().size(); i++) {
                int pick = (data[i % size] >> 1) % 13;
                typed_rsp.items()[i].type =
                    pick == 12 ? 0x200 | CLI_VALUE_NUMBER
                               : pick % 6 | (pick >= 6 ? CLI_VALUE_ARRAY : 0);
            }
        }
        hostkit::Reading<const testhost::Response> reading(typed ? typed_rsp : rsp);
        const cli_host &host = hostkit::Host<const testhost::Response>::functions(typed, false);
        written = Written{};
        int result = cli_printer_show(printer, view, &host, &reading, &reading);
        std::string messages(printer_messages.text()), expected_messages(original_messages.text());
        printer_messages.reset();
        original_messages.reset();
        // A scripted id may be CLI_ATTR_CANCEL, which only a printer's host
        // cancels with: the call ends there, and the modes it leaves are
        // not the original interface's any more.
        bool cancels = false;
        for (const testhost::Item &it : rsp.items())
            cancels = cancels || it.id == CLI_ATTR_CANCEL;
        if (result != (cancels ? ECANCELED : 0))
            std::fprintf(stderr, "cli_printer_show returned %d (%s)\n", result, std::strerror(result));
        require(result == (cancels ? ECANCELED : 0), "cli_printer_show failed");
        if (cancels)
            break;
        if (!written.whole || !original.whole)
            continue;
        if (!typed) {
            if (written.text != original.text)
                std::fprintf(stderr, "view %d, width %d, text %d, table %d\nthe printer:\n%s--\n"
                             "the original interface:\n%s--\n", view, settings.columns(),
                             settings.text(), table_flags, written.text.c_str(),
                             original.text.c_str());
            require(written.text == original.text,
                    "the printer wrote other bytes than the original interface");
            require(messages == expected_messages,
                    "the printer's messages differ from the original interface's");
        } else if (!written.text.empty()) {
            nlohmann::json doc = nlohmann::json::parse(written.text, nullptr, false);
            require(!doc.is_discarded() && doc.is_object(), "a typed document is not an object");
        }
    }
    cli_printer_free(printer);
    cli_print_set_messages(nullptr);
    cli_print_set_table(0);
    return 0;
}
