// response.h - a response as cliprn serves it to the library: its items by
// position, each a kind, a path and a value.
//
// Two kinds of input make one: a response file (FileResponse, the parsed
// items as they are) and a JSON document (JsonResponse in json_input.h,
// stored compactly).  The texts handed out stay valid, unchanged, for the
// life of the response, longer than the library may use them.
#ifndef CLIPRN_RESPONSE_H
#define CLIPRN_RESPONSE_H

#include "response_file.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace cliprn {

class Response {
public:
    virtual ~Response() = default;
    virtual size_t size() const = 0;
    virtual ItemKind kind(size_t index) const = 0;
    // Zero-terminated texts; empty for a marker.
    virtual char *path(size_t index) = 0;
    virtual char *value(size_t index) = 0;
};

// The items of a response file.
class FileResponse final : public Response {
public:
    explicit FileResponse(std::vector<ResponseItem> items) : items_(std::move(items)) {}
    size_t size() const override { return items_.size(); }
    ItemKind kind(size_t index) const override { return items_[index].kind; }
    char *path(size_t index) override { return items_[index].path.data(); }
    char *value(size_t index) override { return items_[index].value.data(); }

private:
    std::vector<ResponseItem> items_;
};

}  // namespace cliprn

#endif
