#include "kinds.h"

#include <cstdio>
#include <string>

#include "bench_host.h"

namespace bench {

void show(const Kind &kind, const Workload &w)
{
    cli_print_set_text(kind.text);
    cli_print_set_width(kind.width);
    cli_print_set_table(kind.table);
    cli_print_set_filter(kind.filter);
    // The stream stdout names now: a capture's, or the benchmarks' null file.
    if (kind.host_stream)
        cli_print_set_output(stdout);
    benchhost::set_serving(
        benchhost::Serving{kind.texts, kind.printer, kind.width, kind.text, kind.table});
    w.show();
    benchhost::set_serving(benchhost::Serving{});
    cli_print_set_output(nullptr);
    cli_print_set_filter(nullptr);
    cli_print_set_table(0);
    cli_print_set_width(0);
    cli_print_set_text(CLI_TEXT_BYTES);
}

namespace {

// Whether a baseline's bytes are the library's; reports the first
// difference.
bool same_bytes(const Kind &kind, long size, const char *baseline, const std::string &lib,
                const std::string &hand)
{
    if (lib == hand)
        return true;
    size_t at = 0;
    while (at < lib.size() && at < hand.size() && lib[at] == hand[at])
        at++;
    size_t from = at < 80 ? 0 : at - 80;
    std::fprintf(stderr,
                 "%s/%ld: the %s baseline differs from the library at byte %zu "
                 "(library %zu bytes, baseline %zu)\nlibrary:  ...%s\nbaseline: ...%s\n",
                 kind.name, size, baseline, at, lib.size(), hand.size(),
                 lib.substr(from, 160).c_str(), hand.substr(from, 160).c_str());
    return false;
}

}  // namespace

bool same_output(const Kind &kind, long size)
{
    std::unique_ptr<Workload> w = kind.make(static_cast<size_t>(size));
    if (!w->has_baseline())
        return true;
    std::string lib = benchhost::capture_stdout([&] { show(kind, *w); });
    std::string hand = benchhost::capture_stdout([&] { w->print_by_hand(); });
    bool same = same_bytes(kind, size, "printf", lib, hand);
    if (w->has_floor()) {
        std::string floor = benchhost::capture_stdout([&] { w->write_floor(); });
        same = same_bytes(kind, size, "floor", lib, floor) && same;
    }
    return same;
}

bool refused(const Kind &kind)
{
    // Only the snprintf host's workloads choose their view; the others'
    // are not run here, which would change the heap their counts start on.
    if (kind.texts != benchhost::Texts::kFormatted)
        return false;
    std::unique_ptr<Workload> w = kind.make(static_cast<size_t>(kind.sizes.front()));
    benchhost::capture_stdout([&] { show(kind, *w); });
    return w->refused();
}

}  // namespace bench
