// Where the driver targets' output goes: a sink stream made once for the
// whole run, which keeps the first kKeptOutput bytes of each driver call
// and counts the rest, so that an input that prints a lot costs a count of
// its bytes rather than the memory to hold them.
#ifndef CLIPRN_FUZZ_OUTPUT_H
#define CLIPRN_FUZZ_OUTPUT_H

#include <cstddef>
#include <string>

#include "cli_print.h"
#include "cli_printer.h"
#include "fuzz_check.h"
#include "fuzz_settings.h"
#include "sink_stream.h"
#include "test_host.h"

namespace fuzzcheck {

// What one driver call printed, as far as it was kept.
struct Printed {
    std::string text;  // the first kKeptOutput bytes
    bool whole;        // false when more was printed than kept
};

// A call that prints more than this is judged by the host protocol alone;
// the budget of response_script.h makes that rare.
constexpr size_t kKeptOutput = size_t{4} << 20;

// A printer's writer that keeps what the sink keeps: the first
// kKeptOutput bytes of a call, and whether that was all.  Every piece it
// is handed must hold a byte.
struct Written {
    std::string text;
    bool whole = true;

    static int write(void *ctx, const char *s, size_t n)
    {
        auto *w = static_cast<Written *>(ctx);
        require(n > 0, "the writer was handed an empty piece");
        if (w->text.size() + n > kKeptOutput)
            w->whole = false;
        else
            w->text.append(s, n);
        return 0;
    }
};

// A printer with the input's width and text mode, `table_flags`, its
// output to `written` and its messages to `messages`.
inline cli_printer *new_printer(const InputSettings &settings, int table_flags, Written *written,
                                FILE *messages)
{
    cli_printer *printer = cli_printer_new();
    require(printer != nullptr, "no printer");
    require(cli_printer_set_width(printer, settings.columns()) == 0 &&
                cli_printer_set_text(printer, settings.text()) == 0 &&
                cli_printer_set_table(printer, table_flags) == 0 &&
                cli_printer_set_writer(printer, Written::write, written) == 0 &&
                cli_printer_set_messages(printer, messages) == 0,
            "a printer setting in range was refused");
    return printer;
}

// The one sink of the run (a static in the template below would be one a
// lambda type).
inline testsink::SinkStream &output_sink()
{
    static testsink::SinkStream sink(kKeptOutput);
    return sink;
}

// Runs `body` with the library's output going to the sink, and returns
// what it printed.
template <typename Body>
Printed print(Body body)
{
    testsink::SinkStream &sink = output_sink();
    sink.reset();
    cli_print_set_output(sink.stream());
    body();
    cli_print_set_output(nullptr);
    return {std::string(sink.text()), !sink.overflowed()};
}

// What `show` (testhost::show_plain_discarded and its like) prints for `rsp`.
inline Printed print(void (*show)(const testhost::Response &), const testhost::Response &rsp)
{
    return print([&] { show(rsp); });
}

}  // namespace fuzzcheck

#endif
