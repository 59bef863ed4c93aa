// The workloads the benchmark programs measure and the sizes, in
// attributes, each is run at.  One list for the timing benchmarks and the
// instruction counts, so that a workload added here is measured by both.
#ifndef CLIPRN_BENCH_KINDS_H
#define CLIPRN_BENCH_KINDS_H

#include <cstddef>
#include <memory>
#include <vector>

#include "workloads.h"

namespace bench {

struct Kind {
    const char *name;
    std::unique_ptr<Workload> (*make)(size_t attributes);
    std::vector<long> sizes;
};

inline const Kind kKinds[] = {
    {"listing", make_listing, {1000, 10000, 100000, 1000000}},
    {"table_brief", make_brief_table, {1000, 10000, 100000, 1000000}},
    {"table_wide", make_wide_table, {1000, 10000, 100000, 1000000}},
    {"table_joined_cell", make_joined_cell, {1000, 10000, 100000}},
    {"json", make_json, {1000, 10000, 100000, 1000000}},
};

// Whether the library and the printf baseline print the same bytes for the
// workload at `size`; reports the first difference on stderr.
bool same_output(const Kind &kind, long size);

}  // namespace bench

#endif
