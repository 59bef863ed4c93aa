// streamed_response.h - a response file served to the library while it
// is read (hostkit/response_stream.h): a Response of the one item at
// hand, which the kit's live host functions serve (response_host.cpp),
// their Refill reading the next item.
//
// The library asks for an item's path, value and type only before it
// asks for the next item, so nothing else of the file is kept, except,
// for the tables, the items before the first key (start_at_first_key).
// An item's position is its place among the file's items (0, 1, ...).
#ifndef CLIPRN_STREAMED_RESPONSE_H
#define CLIPRN_STREAMED_RESPONSE_H

#include "response.h"
#include "response_stream.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace cliprn {

// Sees each attribute as it becomes the item at hand.
class AttributeWatch {
public:
    virtual void seen(ItemKind kind, std::string_view path, std::string_view value) = 0;

protected:
    ~AttributeWatch() = default;
};

class StreamedResponse final : public Response {
public:
    explicit StreamedResponse(hostkit::ResponseStream &stream) : stream_(stream) {}

    // Reads the first item; false when the file has none (or fails first).
    bool start();
    // Reads on to the first key, holding the items before it, which are
    // served first; false when the file ends (or fails) without a key.
    // Throws std::bad_alloc when memory runs out for them.
    bool start_at_first_key();
    // Whether an attribute is held before the first key.
    bool holds_attribute() const;
    // `watch` sees each attribute from the item at hand on.
    void watch_attributes(AttributeWatch *watch);
    // Goes to the next item (the host functions' Refill); false at the end.
    bool advance();
    // Whether the file stopped before its end (the stream says why).
    bool failed() const { return stream_.failure() != hostkit::ResponseStream::Failure::None; }

    // The item at hand, at index 0.
    size_t size() const override { return at_hand_ ? 1 : 0; }
    size_t position(size_t) const override { return position_; }
    ItemKind kind(size_t) const override { return kind_; }
    char *path(size_t) override;
    char *value(size_t) override;
    ValueType type(size_t) const override;

private:
    bool serving_held() const { return held_at_ < held_.size(); }
    void show_to_watch();

    hostkit::ResponseStream &stream_;
    bool stream_item_ = false;  // the stream has an item not yet served
    std::vector<ResponseItem> held_;  // the items before the first key
    size_t held_at_ = 0;              // the held item at hand
    bool at_hand_ = false;
    ItemKind kind_ = ItemKind::Attr;  // of the item at hand
    size_t position_ = 0;
    AttributeWatch *watch_ = nullptr;
};

}  // namespace cliprn

#endif
