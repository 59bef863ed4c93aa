// response.h - a response as cliprn serves it to the library: its items by
// position, each a kind, a path and a value.
//
// Two kinds of input make one: a response file, served while it is read
// (StreamedResponse in streamed_response.h, the one item at hand), and a
// JSON document (JsonResponse in json_input.h, stored compactly and held
// whole).  The kit's host functions serve either as it is
// (response_host.cpp).  The texts handed out stay valid, unchanged, at
// least until the next item is asked for, as long as the library may use
// them.
#ifndef CLIPRN_RESPONSE_H
#define CLIPRN_RESPONSE_H

#include "response_file.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace cliprn {

// The kit's names for the items and the stores, which cliprn shares.
using hostkit::ItemKind;
using hostkit::PodVector;
using hostkit::ResponseItem;
using hostkit::TextBuffer;
using hostkit::TextIndex;
using hostkit::ValueType;

// The items from `first` on, up to the next run's first, print as tables
// whose every segment repeats their first `key_columns` columns.
struct KeyColumnsRun {
    size_t first;
    int key_columns;
};

class Response {
public:
    virtual ~Response() = default;
    virtual size_t size() const = 0;
    // The item's place among the input's items, its attribute id.
    virtual size_t position(size_t index) const { return index; }
    virtual ItemKind kind(size_t index) const = 0;
    // Zero-terminated texts; empty for a marker.
    virtual char *path(size_t index) = 0;
    virtual char *value(size_t index) = 0;
    // The type of an attribute's value, for the JSON view.
    virtual ValueType type(size_t index) const = 0;
    // The runs of tables whose segments repeat the same number of first
    // columns, in item order; null or empty: one run, the key column alone.
    virtual const std::vector<KeyColumnsRun> *key_column_runs() const { return nullptr; }
};

}  // namespace cliprn

#endif
