// streamed_response.cpp - a response file's items served as it is read
// (see streamed_response.h).
#include "streamed_response.h"

#include <utility>

namespace cliprn {

bool StreamedResponse::start()
{
    stream_item_ = stream_.next();
    at_hand_ = stream_item_;
    kind_ = stream_.kind();
    return at_hand_;
}

// Needs start() first: the loop tests stream_item_, which start() sets, so without it nothing is
// read.
bool StreamedResponse::start_at_first_key()
{
    while (stream_item_ && stream_.kind() != ItemKind::Key) {
        // Stored before next() is called, since the stream's texts need to last only until then.
        held_.push_back({stream_.kind(), stream_.path(), stream_.value(), stream_.type()});
        stream_item_ = stream_.next();
    }
    // at_hand_ and the return value differ when no key comes: with two attributes and then the end
    // of the file, the first attribute is at hand but the result is false.
    at_hand_ = serving_held() || stream_item_;
    kind_ = serving_held() ? held_[held_at_].kind : stream_.kind();
    return stream_item_;
}

bool StreamedResponse::holds_attribute() const
{
    for (const ResponseItem &item : held_) {
        if (hostkit::is_attribute_kind(item.kind))
            return true;
    }
    return false;
}

void StreamedResponse::watch_attributes(AttributeWatch *watch)
{
    watch_ = watch;
    // The item at hand is shown right away, because advance() shows only the items after it.
    if (watch_ != nullptr)
        show_to_watch();
}

bool StreamedResponse::advance()
{
    // With two held items, held_at_ goes 0, 1, 2; at 2 the store is emptied and the key that
    // start_at_first_key() stopped at is served, without another next() that would skip it.
    if (serving_held()) {
        if (++held_at_ == held_.size()) {
            std::vector<ResponseItem>().swap(held_);  // served: its memory goes
            held_at_ = 0;
            at_hand_ = stream_item_;  // the first key, unless the file ended
        }
    } else {
        stream_item_ = stream_.next();
        at_hand_ = stream_item_;
    }
    if (!at_hand_)
        return false;
    kind_ = serving_held() ? held_[held_at_].kind : stream_.kind();
    // Counted only once an item is at hand, so the end of the file leaves the last position
    // standing.
    ++position_;
    if (watch_ != nullptr)
        show_to_watch();
    return true;
}

void StreamedResponse::show_to_watch()
{
    if (!at_hand_)
        return;
    if (serving_held()) {
        const ResponseItem &item = held_[held_at_];
        if (hostkit::is_attribute_kind(kind_))
            watch_->seen(kind_, item.path, item.value);
    } else if (hostkit::is_attribute_kind(kind_)) {
        watch_->seen(kind_, {stream_.path(), stream_.path_length()},
                     {stream_.value(), stream_.value_length()});
    }
}

char *StreamedResponse::path(size_t)
{
    return serving_held() ? held_[held_at_].path.data() : stream_.path();
}

char *StreamedResponse::value(size_t)
{
    return serving_held() ? held_[held_at_].value.data() : stream_.value();
}

ValueType StreamedResponse::type(size_t) const
{
    return serving_held() ? held_[held_at_].type : stream_.type();
}

}  // namespace cliprn
