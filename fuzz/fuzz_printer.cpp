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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_print.h"
#include "cli_printer.h"
#include "fuzz_check.h"
#include "fuzz_output.h"
#include "fuzz_settings.h"
#include "test_host.h"
#include "response_script.h"

namespace {

using fuzzcheck::require;

// A message stream in memory, read back after each call.
struct MessageStream {
    char *text = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&text, &size);

    MessageStream() { require(file != nullptr, "no message stream"); }
    ~MessageStream()
    {
        std::fclose(file);
        std::free(text);
    }
    MessageStream(const MessageStream &) = delete;
    MessageStream &operator=(const MessageStream &) = delete;

    // What the calls since the last take wrote.
    std::string take()
    {
        require(std::fflush(file) == 0, "the message stream failed");
        std::string lines(text, size);
        std::rewind(file);
        return lines;
    }
};

// The writer: keeps what the sink of the original interface keeps.
struct Written {
    std::string text;
    bool whole = true;

    static int write(void *ctx, const char *s, size_t n)
    {
        auto *w = static_cast<Written *>(ctx);
        require(n > 0, "the writer was handed an empty piece");
        if (w->text.size() + n > fuzzcheck::kKeptOutput)
            w->whole = false;
        else
            w->text.append(s, n);
        return 0;
    }
};

// The printer's host over a scripted response.  An id may be given to
// several items (the script gives ids of its own), so, as the scripted
// host of the original interface does, the path and value are those of
// the item `next` returned last: the printer asks for them right after.
struct Host {
    const std::vector<testhost::Item> *items;
    std::vector<int> types;  // empty: no type function
    size_t pos = 0;

    const testhost::Item &current() const { return (*items)[pos - 1]; }

    static int next(void *ctx, void *, int *handle)
    {
        auto *h = static_cast<Host *>(ctx);
        if (h->pos >= h->items->size())
            return CLI_ATTR_END;
        const testhost::Item &it = (*h->items)[h->pos];
        *handle = static_cast<int>(h->pos++);
        return it.is_marker || it.id != 0 ? it.id : static_cast<int>(h->pos);
    }
    static const char *path(void *ctx, int, int *is_key)
    {
        const testhost::Item &it = static_cast<Host *>(ctx)->current();
        *is_key = it.is_key;
        return it.null_path ? nullptr : it.path.c_str();
    }
    static const char *value(void *ctx, int, int)
    {
        const testhost::Item &it = static_cast<Host *>(ctx)->current();
        return it.null_value ? nullptr : it.value.c_str();
    }
    static int type(void *ctx, int, int handle)
    {
        return static_cast<Host *>(ctx)->types[static_cast<size_t>(handle)];
    }
};

constexpr cli_host kHost{Host::next, Host::path, Host::value, nullptr};
constexpr cli_host kTypedHost{Host::next, Host::path, Host::value, Host::type};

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

    MessageStream original_messages, printer_messages;
    cli_print_set_messages(original_messages.file);
    cli_printer *printer = cli_printer_new();
    require(printer != nullptr, "no printer");
    Written written;
    require(cli_printer_set_width(printer, settings.columns()) == 0 &&
                cli_printer_set_text(printer, settings.text()) == 0 &&
                cli_printer_set_table(printer, table_flags) == 0 &&
                cli_printer_set_writer(printer, Written::write, &written) == 0 &&
                cli_printer_set_messages(printer, printer_messages.file) == 0,
            "a printer setting in range was refused");

    std::string_view input(reinterpret_cast<const char *>(data), size);
    for (const testhost::Response &rsp : responses_for(view, input)) {
        fuzzcheck::Printed original = fuzzcheck::print(original_driver(view), rsp);
        fuzzcheck::require_host_protocol();

        Host host{&rsp.items(), {}};
        for (size_t i = 0; typed && i < rsp.items().size(); i++)
            host.types.push_back(static_cast<int>((data[i % size] >> 1) % 4));
        written = Written{};
        int result = cli_printer_show(printer, view, typed ? &kTypedHost : &kHost, &host, nullptr);
        std::string messages = printer_messages.take(), expected_messages = original_messages.take();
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
