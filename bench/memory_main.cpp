// Heap use of the library per workload and size: allocations per attribute
// and the peak of the bytes it holds at once during one call, in all and
// per attribute (what grows with the response, as the JSON view's does).  The program
// replaces malloc and friends with counting wrappers around glibc's own
// allocator, so every allocation of the library (and of the C++ runtime on
// its behalf) is seen.  Run apart from the timing benchmarks.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench_host.h"
#include "cli_print.h"
#include "snprintf_host.h"
#include "workloads.h"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {

bool g_counting = false;
size_t g_allocations = 0;
size_t g_live = 0;
size_t g_peak = 0;

void gained(void *p)
{
    if (!p || !g_counting)
        return;
    g_allocations++;
    g_live += malloc_usable_size(p);
    if (g_live > g_peak)
        g_peak = g_live;
}

void losing(void *p)
{
    if (!p || !g_counting)
        return;
    size_t n = malloc_usable_size(p);
    g_live = g_live > n ? g_live - n : 0;
}

}  // namespace

// Blocks freed while counting that were allocated before it started make
// g_live too small, never negative; the drivers free only what they made.
extern "C" void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    gained(p);
    return p;
}

extern "C" void *calloc(size_t n, size_t size)
{
    void *p = __libc_calloc(n, size);
    gained(p);
    return p;
}

extern "C" void *realloc(void *old, size_t n)
{
    losing(old);
    void *p = __libc_realloc(old, n);
    if (p)
        gained(p);
    else if (old && n > 0)
        gained(old);  // the old block stays
    return p;
}

extern "C" void free(void *p)
{
    losing(p);
    __libc_free(p);
}

namespace {

struct Kind {
    const char *name;
    std::unique_ptr<bench::Workload> (*make)(size_t);
    int table = 0;  // the table flags the workload runs with
    benchhost::Texts texts = benchhost::Texts::kStable;
    bool printer = false;  // through cli_printer_show
};

}  // namespace

int main()
{
    constexpr benchhost::Texts kFormatted = benchhost::Texts::kFormatted;
    const Kind kinds[] = {
        {"listing", bench::make_listing},
        {"table_brief", bench::make_brief_table},
        {"table_wide", bench::make_wide_table},
        {"table_whole", bench::make_brief_table_whole, CLI_TABLE_WHOLE},
        {"json", bench::make_json},
        {"shell_listing", bench::make_shell_listing, 0, benchhost::Texts::kReused},
        {"shell_table", bench::make_shell_table, 0, benchhost::Texts::kReused},
        {"shell_json", bench::make_shell_json, 0, benchhost::Texts::kReused},
        {"json_printer", bench::make_json, 0, benchhost::Texts::kStable, true},
        {"xml_printer", bench::make_xml, 0, benchhost::Texts::kStable, true},
        {"json_lines_printer", bench::make_json_lines, 0, benchhost::Texts::kStable, true},
        // The snprintf host in every view, through the printer.
        {"snprintf_listing_printer", bench::make_formatted_view<CLI_VIEW_LISTING>, 0, kFormatted,
         true},
        {"snprintf_table_printer", bench::make_formatted_view<CLI_VIEW_TABLE>, 0, kFormatted,
         true},
        {"snprintf_json_printer", bench::make_formatted_view<CLI_VIEW_JSON>, 0, kFormatted, true},
        {"snprintf_xml_printer", bench::make_formatted_view<CLI_VIEW_XML>, 0, kFormatted, true},
        {"snprintf_csv_printer", bench::make_formatted_view<CLI_VIEW_CSV>, 0, kFormatted, true},
        {"snprintf_json_lines_printer", bench::make_formatted_view<CLI_VIEW_JSON_LINES>, 0,
         kFormatted, true},
    };
    const size_t sizes[] = {1000, 10000, 100000, 1000000};
    FILE *report = stdout;
    benchhost::send_stdout_to_null();
    std::fprintf(report, "%-18s %10s %14s %16s %15s\n", "workload", "attributes", "allocs/attr",
                "peak heap bytes", "peak bytes/attr");
    for (const Kind &kind : kinds) {
        for (size_t size : sizes) {
            std::unique_ptr<bench::Workload> w = kind.make(size);
            cli_print_set_table(kind.table);
            benchhost::set_serving(benchhost::Serving{kind.texts, kind.printer});
            w->show();  // once uncounted: stdout's buffer is made on first use
            if (w->refused()) {
                std::fprintf(report, "%-14s refused (EINVAL): not measured\n", kind.name);
                benchhost::set_serving(benchhost::Serving{});
                cli_print_set_table(0);
                break;
            }
            g_allocations = g_live = g_peak = 0;
            g_counting = true;
            w->show();
            g_counting = false;
            benchhost::set_serving(benchhost::Serving{});
            cli_print_set_table(0);
            std::fprintf(report, "%-18s %10zu %14.2f %16zu %15.1f\n", kind.name, w->attributes(),
                         double(g_allocations) / double(w->attributes()), g_peak,
                         double(g_peak) / double(w->attributes()));
        }
    }
    return 0;
}
