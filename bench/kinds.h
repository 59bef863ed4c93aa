// The workloads the benchmark programs measure and the sizes, in
// attributes, each is run at.  One list for the timing benchmarks and the
// instruction counts, so that a workload added here is measured by both.
#ifndef CLIPRN_BENCH_KINDS_H
#define CLIPRN_BENCH_KINDS_H

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "cli_print.h"
#include "bench_host.h"
#include "snprintf_host.h"
#include "workloads.h"

namespace bench {

struct Kind {
    const char *name;
    std::unique_ptr<Workload> (*make)(size_t attributes);
    std::vector<long> sizes;
    int text = CLI_TEXT_BYTES;  // the library's text mode (cli_print_set_text)
    int width = 0;              // the screen width (cli_print_set_width; 0: 78)
    bool host_stream = false;   // output through cli_print_set_output(stdout)
    int table = 0;              // the table flags (cli_print_set_table)
    // How the host serves its texts, and whether through the printer API.
    benchhost::Texts texts = benchhost::Texts::kStable;
    bool printer = false;
    const char *filter = nullptr;  // the filter (cli_print_set_filter; null: none)
};

// A workload with a filter that keeps every entry: the filter's own cost.
inline Kind filtered(const char *name, std::unique_ptr<Workload> (*make)(size_t),
                     const char *filter)
{
    Kind k{name, make, {1000, 10000, 100000, 1000000}};
    k.filter = filter;
    return k;
}

// A workload of a shell's host on a data store: each path and value
// written into one reused buffer; `printer`: through cli_printer_show.
inline Kind reused(const char *name, std::unique_ptr<Workload> (*make)(size_t),
                      std::vector<long> sizes, bool printer = false)
{
    return Kind{name, make, std::move(sizes), CLI_TEXT_BYTES, 0, false, 0,
                benchhost::Texts::kReused, printer};
}

// A workload of the snprintf host (snprintf_host.h) in one view; through
// cli_printer_show, or the original interface's driver.
inline Kind formatted(const char *name, std::unique_ptr<Workload> (*make)(size_t),
                      bool printer)
{
    return Kind{name, make, {1000, 10000, 100000}, CLI_TEXT_BYTES, 0, false, 0,
                benchhost::Texts::kFormatted, printer};
}

inline const Kind kKinds[] = {
    {"listing", make_listing, {1000, 10000, 100000, 1000000}},
    {"table_brief", make_brief_table, {1000, 10000, 100000, 1000000}},
    {"table_wide", make_wide_table, {1000, 10000, 100000, 1000000}},
    {"table_joined_cell", make_joined_cell, {1000, 10000, 100000}},
    {"json", make_json, {1000, 10000, 100000, 1000000}},
    // The UTF-8 mode: on the same ASCII text as the byte mode (the common
    // case), and on mixed UTF-8 text laid out in terminal columns.
    {"listing_utf8", make_listing, {1000, 10000, 100000}, CLI_TEXT_UTF8},
    {"table_brief_utf8", make_brief_table, {1000, 10000, 100000}, CLI_TEXT_UTF8},
    {"table_wide_utf8", make_wide_table, {1000, 10000, 100000}, CLI_TEXT_UTF8},
    {"listing_mixed_utf8", make_listing_mixed, {1000, 10000, 100000}, CLI_TEXT_UTF8},
    // The listing with the other settings: safe text (on ASCII text, with
    // nothing to escape: the bytes of the defaults), the widest screen
    // (its own baseline) and the host's stream.
    {"listing_safe", make_listing, {1000, 10000, 100000}, CLI_TEXT_SAFE},
    {"listing_width", make_wide_listing, {1000, 10000, 100000}, CLI_TEXT_BYTES, 1000},
    {"listing_stream", make_listing, {1000, 10000, 100000}, CLI_TEXT_BYTES, 0, true},
    {"table_brief_mixed_utf8", make_brief_table_mixed, {1000, 10000, 100000}, CLI_TEXT_UTF8},
    // The tables with safe text (ASCII without controls prints the same
    // bytes) and with a stream set by the host.
    {"table_brief_safe", make_brief_table, {1000, 10000, 100000}, CLI_TEXT_SAFE},
    {"table_wide_safe", make_wide_table, {1000, 10000, 100000}, CLI_TEXT_SAFE},
    {"table_brief_stream", make_brief_table, {1000, 10000, 100000}, CLI_TEXT_BYTES, 0, true},
    // The table flags: the brief table as one table of every row, and with
    // trimmed lines.
    {"table_brief_whole", make_brief_table_whole, {10000, 100000, 1000000}, CLI_TEXT_BYTES, 0,
     false, CLI_TABLE_WHOLE},
    {"table_brief_trim", make_brief_table_trim, {1000, 10000, 100000}, CLI_TEXT_BYTES, 0, false,
     CLI_TABLE_TRIM},
    // A shell's responses as its host serves them from a data store (each
    // text in one reused buffer), entries of nine attributes with two key
    // levels, against printf baselines of one call per line group (the
    // listing), per row (the table) and per entry (JSON); then the same
    // through the printer API, and the first listing and JSON workloads
    // through the printer with their stable texts.
    reused("shell_listing", make_shell_listing, {1000, 10000, 100000, 1000000}),
    reused("shell_table", make_shell_table, {1000, 10000, 100000, 1000000}),
    reused("shell_json", make_shell_json, {1000, 10000, 100000, 1000000}),
    reused("shell_listing_printer", make_shell_listing, {1000, 10000, 100000, 1000000}, true),
    reused("shell_table_printer", make_shell_table, {1000, 10000, 100000, 1000000}, true),
    reused("shell_json_printer", make_shell_json, {1000, 10000, 100000, 1000000}, true),
    {"listing_printer", make_listing, {1000, 10000, 100000}, CLI_TEXT_BYTES, 0, false, 0,
     benchhost::Texts::kStable, true},
    {"json_printer", make_json, {1000, 10000, 100000}, CLI_TEXT_BYTES, 0, false, 0,
     benchhost::Texts::kStable, true},
    // The first listing, brief table and JSON workloads through a filter
    // that keeps every interface.
    filtered("listing_filter", make_listing, "mtu > 0"),
    filtered("table_brief_filter", make_brief_table, "speed > 0"),
    filtered("json_filter", make_json, "mtu > 0"),
    // The host formatting each value with snprintf, as a real shell does,
    // in every view: through the original interface where it has the view,
    // and through the printer.  A view the library refuses is skipped.
    formatted("snprintf_listing", make_formatted_view<CLI_VIEW_LISTING>, false),
    formatted("snprintf_table", make_formatted_view<CLI_VIEW_TABLE>, false),
    formatted("snprintf_json", make_formatted_view<CLI_VIEW_JSON>, false),
    formatted("snprintf_listing_printer", make_formatted_view<CLI_VIEW_LISTING>, true),
    formatted("snprintf_table_printer", make_formatted_view<CLI_VIEW_TABLE>, true),
    formatted("snprintf_json_printer", make_formatted_view<CLI_VIEW_JSON>, true),
    formatted("snprintf_xml_printer", make_formatted_view<CLI_VIEW_XML>, true),
    formatted("snprintf_csv_printer", make_formatted_view<CLI_VIEW_CSV>, true),
    formatted("snprintf_json_lines_printer", make_formatted_view<CLI_VIEW_JSON_LINES>, true),
    // The views on the JSON view's document, on its workload (the printer's
    // only): against json_printer.
    {"xml_printer", make_xml, {1000, 10000, 100000, 1000000}, CLI_TEXT_BYTES, 0, false, 0,
     benchhost::Texts::kStable, true},
    {"json_lines_printer", make_json_lines, {1000, 10000, 100000, 1000000}, CLI_TEXT_BYTES, 0,
     false, 0, benchhost::Texts::kStable, true},
};

// Prints the workload through the library with the kind's settings, then
// restores the defaults.
void show(const Kind &kind, const Workload &w);

// Whether the library and the printf baseline (and the floor, where there
// is one) print the same bytes for the workload at `size`; reports the
// first difference on stderr.  True for a workload without a baseline.
bool same_output(const Kind &kind, long size);

// Whether the library refuses the kind's view (a view it does not print).
bool refused(const Kind &kind);

}  // namespace bench

#endif
