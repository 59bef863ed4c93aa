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

class Workload {
public:
    virtual ~Workload() = default;

    // Prints the response through the library.
    virtual void show() const = 0;
    // Prints the same bytes with hand-written printf calls.
    virtual void print_by_hand() const = 0;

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
// The "show interfaces" response as a JSON document.
std::unique_ptr<Workload> make_json(size_t attributes);
// "show interfaces brief": 5 attributes a row, one segment a table.
std::unique_ptr<Workload> make_brief_table(size_t attributes);
// Interface counters as a table: 20 attributes a row, several segments.
std::unique_ptr<Workload> make_wide_table(size_t attributes);
// One row whose member cell is joined from `attributes` - 1 values.
std::unique_ptr<Workload> make_joined_cell(size_t attributes);

}  // namespace bench

#endif
