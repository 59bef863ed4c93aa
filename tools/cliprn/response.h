// response.h - a response as cliprn serves it to the library: its items by
// position, each a kind, a path and a value.
//
// Two kinds of input make one: a response file (FileResponse, the parsed
// items as they are) and a JSON document (JsonResponse in json_input.h,
// stored compactly).  Both are too large, for a large input, to be copied
// into the host kit's response held in memory; the kit's host functions
// serve them as they are (response_host.cpp).  The texts handed out stay
// valid, unchanged, for the life of the response, longer than the library
// may use them.
#ifndef CLIPRN_RESPONSE_H
#define CLIPRN_RESPONSE_H

#include "file_text.h"
#include "response_file.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace cliprn {

// The kit's names for the items and the stores, which cliprn shares.
using hostkit::IndexedItem;
using hostkit::ItemKind;
using hostkit::kMaxOffset;
using hostkit::PodVector;
using hostkit::ResponseIndex;
using hostkit::ResponseItem;
using hostkit::ResponseParser;
using hostkit::TextBuffer;
using hostkit::TextIndex;
using hostkit::ValueType;
using hostkit::parse_response;
using hostkit::parse_response_in_place;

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

// A response file parsed in place: its text, whose paths and values the
// parser ended with zero bytes, and the index of its items.  About 12
// bytes an item beside the text.
class FileResponse final : public Response {
public:
    FileResponse(FileText text, ResponseIndex index)
        : text_(std::move(text)), index_(std::move(index))
    {
    }
    size_t size() const override { return index_.items.size(); }
    ItemKind kind(size_t index) const override { return index_.items[index].kind; }
    char *path(size_t index) override { return text_at(index, index_.items[index].path); }
    char *value(size_t index) override { return text_at(index, index_.items[index].value); }
    ValueType type(size_t index) const override { return index_.items[index].type; }

private:
    char *text_at(size_t index, uint32_t offset)
    {
        static char no_text[] = "";
        ItemKind kind = index_.items[index].kind;
        bool attribute = kind == ItemKind::Key || kind == ItemKind::Attr;
        return attribute ? text_.data() + offset : no_text;
    }

    FileText text_;
    ResponseIndex index_;
};

}  // namespace cliprn

#endif
