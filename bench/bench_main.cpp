// Benchmarks of the listing, the tables and the JSON view against what a
// shell would write by hand.  For each workload and size there are three
// variants:
//   library  the response printed by cli_generic_show_plain/_table/_json;
//   printf   the same bytes from hand-written printf calls;
//   fwrite   the finished text written line by line (the floor);
//   floor    for the snprintf host: its callbacks for every attribute and
//            the same bytes composed with memcpy, written 4 KiB at a time.
// A workload without a hand-written baseline has the library's variant
// alone, and one whose view the library refuses reports the error.
// The brief table is also printed by libsmartcols when it is built in:
//   smartcols             the same cells, a libsmartcols table of 100 rows
//                         at a time (the tables libcliprn prints);
//   smartcols_one_table   the same cells as a single libsmartcols table.
// The *_utf8 workloads run the library in the CLI_TEXT_UTF8 mode (kinds.h).
// Output goes to /dev/null through stdout.  Before timing anything the
// program checks, at the smallest size, that the library and the printf
// baseline write the same bytes (--verify_size=N checks another size too).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_host.h"
#include "kinds.h"
#include "workloads.h"
#ifdef CLIPRN_BENCH_SMARTCOLS
#include "smartcols.h"
#endif

namespace {

using bench::Kind;
using bench::kKinds;

// The workload of the benchmark running now; the variants of one size run
// one after another and share it, and only one is kept at a time.
struct Current {
    const Kind *kind = nullptr;
    long size = 0;
    std::unique_ptr<bench::Workload> workload;
    std::string text;                                // printf baseline's output
    std::vector<std::pair<size_t, size_t>> lines;    // offset and length of each line
    bench::TableCells cells;                         // for libsmartcols
} g_current;

const bench::Workload &workload_for(const Kind &kind, long size)
{
    if (g_current.kind != &kind || g_current.size != size) {
        g_current = Current{};
        g_current.kind = &kind;
        g_current.size = size;
        g_current.workload = kind.make(static_cast<size_t>(size));
    }
    return *g_current.workload;
}

const Current &finished_text_for(const Kind &kind, long size)
{
    const bench::Workload &w = workload_for(kind, size);
    if (g_current.text.empty()) {
        g_current.text = benchhost::capture_stdout([&] { w.print_by_hand(); });
        const std::string &t = g_current.text;
        for (size_t at = 0; at < t.size();) {
            size_t nl = t.find('\n', at);
            size_t end = nl == std::string::npos ? t.size() : nl + 1;
            g_current.lines.emplace_back(at, end - at);
            at = end;
        }
    }
    return g_current;
}

void run_library(benchmark::State &state, const Kind *kind)
{
    const bench::Workload &w = workload_for(*kind, state.range(0));
    for (auto _ : state)
        bench::show(*kind, w);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.attributes()));
}

void run_printf(benchmark::State &state, const Kind *kind)
{
    const bench::Workload &w = workload_for(*kind, state.range(0));
    for (auto _ : state)
        w.print_by_hand();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.attributes()));
}

void run_fwrite(benchmark::State &state, const Kind *kind)
{
    const Current &c = finished_text_for(*kind, state.range(0));
    const char *text = c.text.data();
    for (auto _ : state)
        for (const auto &line : c.lines)
            std::fwrite(text + line.first, 1, line.second, stdout);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<int64_t>(c.workload->attributes()));
}

void run_floor(benchmark::State &state, const Kind *kind)
{
    const bench::Workload &w = workload_for(*kind, state.range(0));
    for (auto _ : state)
        w.write_floor();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.attributes()));
}

void run_refused(benchmark::State &state, const Kind *)
{
    for (auto _ : state)
        break;
    state.SkipWithError("the library refuses this view (EINVAL)");
}

#ifdef CLIPRN_BENCH_SMARTCOLS
void run_smartcols(benchmark::State &state, const Kind *kind, bool one_table)
{
    const bench::Workload &w = workload_for(*kind, state.range(0));
    if (g_current.cells.rows == 0)
        g_current.cells = w.table_cells();
    const bench::TableCells &cells = g_current.cells;
    const size_t rows_per_table = one_table ? cells.rows : bench::kLibraryTableRows;
    for (auto _ : state)
        if (!bench::print_with_smartcols(cells, rows_per_table))
            state.SkipWithError("libsmartcols failed");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.attributes()));
}

void register_smartcols(const Kind &kind, long size)
{
    if (std::strcmp(kind.name, bench::kSmartcolsKind) != 0)
        return;
    const std::string name = kind.name;
    benchmark::RegisterBenchmark((name + "/smartcols").c_str(), run_smartcols, &kind, false)
        ->Arg(size);
    benchmark::RegisterBenchmark((name + "/smartcols_one_table").c_str(), run_smartcols, &kind,
                                 true)
        ->Arg(size);
}
#else
void register_smartcols(const Kind &, long) {}
#endif

// Takes --verify_size=N out of the arguments; 0 when absent.
long take_verify_size(int *argc, char **argv)
{
    const char *flag = "--verify_size=";
    long size = 0;
    int out = 1;
    for (int i = 1; i < *argc; i++) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            size = std::strtol(argv[i] + std::strlen(flag), nullptr, 10);
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    return size;
}

}  // namespace

int main(int argc, char **argv)
{
    long verify_size = take_verify_size(&argc, argv);
    bool same = true;
    for (const Kind &kind : kKinds) {
        same = bench::same_output(kind, kind.sizes.front()) && same;
        if (verify_size > 0)
            same = bench::same_output(kind, verify_size) && same;
    }
    if (!same)
        return 1;

    for (const Kind &kind : kKinds) {
        const std::string name = kind.name;
        if (bench::refused(kind)) {
            benchmark::RegisterBenchmark((name + "/library").c_str(), run_refused, &kind)
                ->Arg(kind.sizes.front());
            continue;
        }
        const std::unique_ptr<bench::Workload> probe = kind.make(1);
        for (long size : kind.sizes) {
            benchmark::RegisterBenchmark((name + "/library").c_str(), run_library, &kind)
                ->Arg(size);
            if (probe->has_baseline()) {
                benchmark::RegisterBenchmark((name + "/printf").c_str(), run_printf, &kind)
                    ->Arg(size);
                benchmark::RegisterBenchmark((name + "/fwrite").c_str(), run_fwrite, &kind)
                    ->Arg(size);
            }
            if (probe->has_floor())
                benchmark::RegisterBenchmark((name + "/floor").c_str(), run_floor, &kind)
                    ->Arg(size);
            register_smartcols(kind, size);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchhost::send_stdout_to_null();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
