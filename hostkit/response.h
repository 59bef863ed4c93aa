// response.h - a response held in memory: its items in order, each an
// attribute (a key flag, a path, a value and the value's JSON type) or a
// marker, as a host builds it and the host functions of host.h serve it.
//
// Used by the example shell, the benchmarks, the fuzz targets and the
// tests; cliprn keeps a JSON document in compact stores of its own and
// serves them through the same host functions, and serves a response
// file while it reads it (response_stream.h).
#ifndef HOSTKIT_RESPONSE_H
#define HOSTKIT_RESPONSE_H

#include "items.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace hostkit {

// One result of the host's `next`: a marker, or an attribute with its
// path, value and key flag.  A null path or value is served as null (which
// the library reads as "" and "-").  A marker's path and value are what
// the table view, which reads every id as an attribute, reads for it;
// null unless given.
struct Item {
    int id = 0;  // 0: the item's position (a marker: its marker id)
    bool is_marker = false;
    bool is_key = false;
    bool null_path = false;
    bool null_value = false;
    int type = CLI_VALUE_STRING;  // for the JSON view
    std::string path;
    std::string value;
};

class Response {
public:
    Response &key(std::string path, std::string value, int type = CLI_VALUE_STRING);
    Response &item(std::string path, std::string value, int type = CLI_VALUE_STRING);
    Response &newline() { return marker(CLI_ATTR_NEWLINE); }
    Response &toggle_context() { return marker(CLI_ATTR_TOGGLE_CONTEXT); }
    Response &toggle_layout() { return marker(CLI_ATTR_TOGGLE_LAYOUT); }
    // A marker id, read by the tables as an attribute of `path` and `value`
    // (null when not given).
    Response &marker(int id);
    Response &marker(int id, std::string path, std::string value);
    // An attribute served under an explicit id (e.g. a marker id that the
    // table view must read as an attribute).
    Response &attribute_with_id(int id, std::string path, std::string value,
                                bool is_key = false);
    Response &null_path_item(std::string value);
    Response &null_value_item(std::string path);
    // Any item as it stands (e.g. a key with a null path).
    Response &add(Item item)
    {
        items_.push_back(std::move(item));
        return *this;
    }
    void reserve(size_t items) { items_.reserve(items); }

    // Whether the markers are read as attributes (by the table view): the
    // tests' protocol check then expects their paths and values read.
    Response &markers_are_attributes(bool yes = true)
    {
        markers_read_ = yes;
        return *this;
    }
    bool markers_read() const { return markers_read_; }

    const std::vector<Item> &items() const { return items_; }
    std::vector<Item> &items() { return items_; }

    // What the host functions read (host.h).
    size_t size() const { return items_.size(); }
    int id(size_t index) const
    {
        int id = items_[index].id;
        return id != 0 ? id : static_cast<int>(index);
    }
    bool is_key(size_t index) const { return items_[index].is_key; }
    const char *path(size_t index) const
    {
        const Item &item = items_[index];
        return item.null_path ? nullptr : item.path.c_str();
    }
    const char *value(size_t index) const
    {
        const Item &item = items_[index];
        return item.null_value ? nullptr : item.value.c_str();
    }
    int type(size_t index) const { return items_[index].type; }

private:
    std::vector<Item> items_;
    bool markers_read_ = false;
};

}  // namespace hostkit

#endif
