// A host as a real shell is: its data store holds records of numbers and
// short texts, and it formats each value with snprintf into one buffer it
// reuses, and copies each path into a buffer of its own, as the library
// asks for them.  Its records are BGP neighbors of nine attributes each,
// served in two shapes:
//   deep   in routing instances of 20 neighbors (an instance key, then a
//          key and eight attributes a neighbor: paths of five and six
//          tokens), for the listing and the documents;
//   flat   one row of nine columns a neighbor, for the tables.
// Each view of it is a workload with the view as a parameter, measured
// against two baselines writing exactly the library's bytes: printf (a
// careful hand writing from the records, numbers formatted by printf
// itself) and the floor (the host's own callbacks for every attribute,
// then the same bytes composed with memcpy and written 4 KiB at a time).
#ifndef CLIPRN_BENCH_SNPRINTF_HOST_H
#define CLIPRN_BENCH_SNPRINTF_HOST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cli_common.h"
#include "workloads.h"

namespace bench {

// What an attribute of the store is: an instance key, or a field of a
// neighbor in one of the two shapes.
enum class Field : uint8_t {
    kInstance,
    // deep
    kNeighbor,
    kPeerAs,
    kState,
    kUptime,
    kReceived,
    kAccepted,
    kSent,
    kDescription,
    kLastError,
    // flat
    kRowNeighbor,
    kAsn,
    kRowState,
    kRowUptime,
    kRx,
    kTx,
    kAcc,
    kFlaps,
    kVrf,
};

// One neighbor as the data store holds it.
struct NeighborRecord {
    uint32_t address;  // IPv4, host order
    uint32_t peer_as;
    uint32_t uptime;   // seconds
    uint32_t received, accepted, sent;
    uint32_t flaps;
    uint32_t instance;
    uint8_t state;       // index into the shape's state names
    uint8_t last_error;  // index into the error names
    char description[31];
};

class NeighborStore {
public:
    enum class Shape { kDeep, kFlat };
    NeighborStore(size_t attributes, Shape shape);

    // The attribute list the host serves, and the host's callbacks, which
    // the library's host functions call: the path copied into the host's
    // path buffer, the value formatted into its value buffer.
    size_t size() const { return slots_.size(); }
    int id(size_t i) const { return static_cast<int>(i); }
    bool is_key(size_t i) const;
    const char *path(size_t i) const;
    const char *value(size_t i) const { return format_value(i, nullptr); }
    int type(size_t) const { return CLI_VALUE_STRING; }
    // The value callback's work, with the length snprintf returned.
    const char *format_value(size_t i, size_t *len) const;

    Field field(size_t i) const { return slots_[i].field; }
    const NeighborRecord &record(size_t i) const { return records_[slots_[i].record]; }
    const std::vector<NeighborRecord> &records() const { return records_; }
    Shape shape() const { return shape_; }
    size_t instances() const { return instances_; }

private:
    struct Slot {
        uint32_t record;  // the record the attribute belongs to
        Field field;
    };
    Shape shape_;
    size_t instances_ = 0;
    std::vector<NeighborRecord> records_;
    std::vector<Slot> slots_;
    mutable char path_[128];
    mutable char value_[64];
};

// The neighbors in each view, through the printer API (`printer`) or the
// original interface (listing, tables and JSON only).  A view without a
// hand-written baseline (XML, CSV, JSON Lines) is measured on its own.
std::unique_ptr<Workload> make_formatted(size_t attributes, int view);

template <int View>
std::unique_ptr<Workload> make_formatted_view(size_t attributes)
{
    return make_formatted(attributes, View);
}

}  // namespace bench

#endif
