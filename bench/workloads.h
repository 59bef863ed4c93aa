// Generated responses of the kinds a shell meets, each with the same output
// written by hand (what the shell would print without the library).
#ifndef CLIPRN_BENCH_WORKLOADS_H
#define CLIPRN_BENCH_WORKLOADS_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"

namespace bench {

// A table workload's cells as the shell holds them, for printing them with
// another table library: `rows` rows of headings.size() texts, row after
// row, each as displayed ("-" for the host's unknown value).
struct TableCells {
    std::vector<std::string> headings;
    std::vector<const char *> cells;
    size_t rows = 0;
};

// How a table workload's tables are held and printed, as the library's
// table flags say (CLI_TABLE_WHOLE, CLI_TABLE_TRIM).
struct TableLayout {
    bool whole = false;  // one table of every row, not one per 100 rows
    bool trim = false;   // no padding after a line's last text
};

class Workload {
public:
    virtual ~Workload() = default;

    // Prints the response through the library.
    virtual void show() const = 0;
    // Prints the same bytes with hand-written printf calls.
    virtual void print_by_hand() const = 0;
    // The cells of a table workload; no rows for a listing.  Point into
    // the workload.
    virtual TableCells table_cells() const { return {}; }
    // Whether print_by_hand writes the library's bytes: a view without a
    // hand-written baseline is measured on its own.
    virtual bool has_baseline() const { return true; }
    // The floor, for a workload whose host has one: its host's callbacks
    // for every attribute and the same bytes composed with memcpy.
    virtual bool has_floor() const { return false; }
    virtual void write_floor() const {}
    // The floor's host callbacks alone, for every attribute: what the
    // library's cost includes of its host's.
    virtual void serve_all() const {}
    // Whether the library refused the view in the last show (EINVAL): a
    // view this library does not print.
    virtual bool refused() const { return false; }

    // Attributes in the response, the brief keyword not counted.
    size_t attributes() const { return attributes_; }

protected:
    // Paths and values the response points into; kept apart from the
    // response so that both stay put once built.
    std::vector<std::string> paths_;
    std::vector<std::string> values_;
    benchhost::Response rsp_;
    size_t attributes_ = 0;
};

// "show interfaces": an entry of 25 attributes per interface (keys nested
// two deep, items joined into lines, a value longer than the terminal).
std::unique_ptr<Workload> make_listing(size_t attributes);
// The same response for a screen of 1000 columns, where every key's items
// join into one line.
std::unique_ptr<Workload> make_wide_listing(size_t attributes);
// The "show interfaces" response as a JSON document.
std::unique_ptr<Workload> make_json(size_t attributes);
// The same response as an XML document and as JSON Lines (through the
// printer: the original interface has neither view).
std::unique_ptr<Workload> make_xml(size_t attributes);
std::unique_ptr<Workload> make_json_lines(size_t attributes);
// "show interfaces brief": 5 attributes a row, one segment a table.
std::unique_ptr<Workload> make_brief_table(size_t attributes);
// The brief table as one table of every row (CLI_TABLE_WHOLE), and with
// trimmed lines (CLI_TABLE_TRIM).
std::unique_ptr<Workload> make_brief_table_whole(size_t attributes);
std::unique_ptr<Workload> make_brief_table_trim(size_t attributes);
// Interface counters as a table: 20 attributes a row, several segments.
std::unique_ptr<Workload> make_wide_table(size_t attributes);
// One row whose member cell is joined from `attributes` - 1 values.
std::unique_ptr<Workload> make_joined_cell(size_t attributes);

// The listing and the brief table with descriptions in mixed UTF-8 text
// (accented Latin, CJK, a combining accent), laid out in terminal columns:
// for the CLI_TEXT_UTF8 mode.
std::unique_ptr<Workload> make_listing_mixed(size_t attributes);
std::unique_ptr<Workload> make_brief_table_mixed(size_t attributes);

// A shell's response on a data store: BGP neighbors of 8 attributes under
// their key, in routing instances of 20 neighbors (two key levels, paths
// of five and six tokens): as a listing, as a JSON document, and as a
// table of nine columns (one segment).
std::unique_ptr<Workload> make_shell_listing(size_t attributes);
std::unique_ptr<Workload> make_shell_json(size_t attributes);
std::unique_ptr<Workload> make_shell_table(size_t attributes);

}  // namespace bench

#endif
