// Instructions per run of the library and of the printf baseline (and of
// the floor and of its host callbacks alone, for the snprintf host), for
// each workload and size of kinds.h, counted by callgrind; and of libsmartcols
// printing the brief table 100 rows a table, when it is built in (the
// single-table variant of that workload is timed only: it costs the same,
// and counting it would double the slowest run), and printing the whole
// brief table (table_brief_whole) as one table.  bench/report runs it as
//   valgrind --tool=callgrind --collect-atstart=no cliprn_bench_instructions
// Each measured run is framed by callgrind's client requests: counters
// zeroed, collection on for the run alone, then a dump named
// "workload/variant/size" whose total is the run's instructions.  Counts
// repeat exactly from run to run, where times vary by 10% and more.
//
// The program prints one line per dump to stdout, "NAME ATTRIBUTES", and
// "WORKLOAD refused" for a workload whose view the library refuses (it is
// not counted); the runs themselves print to /dev/null.  Outside valgrind
// the requests do nothing, so a plain run is a quick check that every
// variant runs.
//
// Usage: cliprn_bench_instructions [--kind=NAME] [--sizes=N,N,...]
// (default: every workload at every size).  A count depends a little on
// what ran before it in the process (the state of the heap), so it repeats
// exactly for the same arguments; bench/report runs each workload and size
// in a process of its own.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "bench_host.h"
#include "kinds.h"
#include "workloads.h"
#ifdef CLIPRN_BENCH_SMARTCOLS
#include "smartcols.h"
#endif

namespace {

using bench::Kind;
using bench::kKinds;

FILE *g_report = nullptr;  // the original stdout; stdout itself is /dev/null

// Runs `body` with callgrind counting it alone and dumps the count as `name`.
void count(const std::string &name, size_t attributes, const std::function<void()> &body)
{
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    body();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    std::fprintf(g_report, "%s %zu\n", name.c_str(), attributes);
}

// The variants of one workload at one size, each under its name, or not
// counted at all (a warm-up) when `counted` is false.
void run_variants(const Kind &kind, long size, bool counted)
{
    std::unique_ptr<bench::Workload> w = kind.make(static_cast<size_t>(size));
    const std::string prefix = kind.name;
    const std::string suffix = "/" + std::to_string(size);
    auto run = [&](const char *variant, const std::function<void()> &body) {
        if (counted)
            count(prefix + "/" + variant + suffix, w->attributes(), body);
        else
            body();
    };
    run("library", [&] { bench::show(kind, *w); });
    if (w->has_baseline())
        run("printf", [&] { w->print_by_hand(); });
    if (w->has_floor()) {
        run("floor", [&] { w->write_floor(); });
        run("host", [&] { w->serve_all(); });
    }
#ifdef CLIPRN_BENCH_SMARTCOLS
    if (std::strcmp(kind.name, bench::kSmartcolsKind) == 0) {
        const bench::TableCells cells = w->table_cells();
        run("smartcols", [&] {
            if (!bench::print_with_smartcols(cells, bench::kLibraryTableRows))
                std::abort();
        });
    }
    if (std::strcmp(kind.name, bench::kSmartcolsWholeKind) == 0) {
        const bench::TableCells cells = w->table_cells();
        run("smartcols_one_table", [&] {
            if (!bench::print_with_smartcols(cells, cells.rows))
                std::abort();
        });
    }
#endif
}

// What to measure: the workload named by --kind=NAME and the sizes named by
// --sizes=N,N,...; empty when not given (everything).
struct Selection {
    std::string kind;
    std::set<long> sizes;

    bool measures(const Kind &k) const { return kind.empty() || kind == k.name; }
    bool measures(long size) const { return sizes.empty() || sizes.count(size) > 0; }
};

[[noreturn]] void usage_error(const char *program, const char *message, const char *arg)
{
    std::fprintf(stderr, "%s: %s: %s\nusage: %s [--kind=NAME] [--sizes=N,N,...]\n", program,
                 message, arg, program);
    std::exit(2);
}

void add_sizes(const char *program, const char *arg, const char *list, std::set<long> *sizes)
{
    for (const char *at = list; *at;) {
        char *end = nullptr;
        long size = std::strtol(at, &end, 10);
        if (end == at || size <= 0 || (*end && *end != ','))
            usage_error(program, "bad size list", arg);
        sizes->insert(size);
        at = *end ? end + 1 : end;
    }
}

Selection parse_arguments(int argc, char **argv)
{
    const char *kind_flag = "--kind=";
    const char *sizes_flag = "--sizes=";
    Selection selection;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (std::strncmp(arg, kind_flag, std::strlen(kind_flag)) == 0)
            selection.kind = arg + std::strlen(kind_flag);
        else if (std::strncmp(arg, sizes_flag, std::strlen(sizes_flag)) == 0)
            add_sizes(argv[0], arg, arg + std::strlen(sizes_flag), &selection.sizes);
        else
            usage_error(argv[0], "unknown argument", arg);
    }
    bool known = selection.kind.empty();
    for (const Kind &kind : kKinds)
        known = known || selection.kind == kind.name;
    if (!known)
        usage_error(argv[0], "no such workload", selection.kind.c_str());
    return selection;
}

}  // namespace

int main(int argc, char **argv)
{
    const Selection selection = parse_arguments(argc, argv);

    // The printf baseline must print the library's bytes, as in the timing
    // benchmarks; checked at the smallest size measured.
    bool same = true;
    for (const Kind &kind : kKinds) {
        if (!selection.measures(kind))
            continue;
        for (long size : kind.sizes)
            if (selection.measures(size)) {
                same = bench::same_output(kind, size) && same;
                break;
            }
    }
    if (!same)
        return 1;

    g_report = stdout;
    std::set<const Kind *> refused;
    for (const Kind &kind : kKinds)
        if (selection.measures(kind) && bench::refused(kind)) {
            refused.insert(&kind);
            std::fprintf(g_report, "%s refused\n", kind.name);
        }
    benchhost::send_stdout_to_null();
    // One uncounted run first: the first calls bind the dynamic symbols and
    // give stdout its buffer, which no later run pays.
    for (const Kind &kind : kKinds)
        if (selection.measures(kind) && !refused.count(&kind))
            run_variants(kind, kind.sizes.front(), false);
    for (const Kind &kind : kKinds)
        if (selection.measures(kind) && !refused.count(&kind))
            for (long size : kind.sizes)
                if (selection.measures(size))
                    run_variants(kind, size, true);
    return 0;
}
