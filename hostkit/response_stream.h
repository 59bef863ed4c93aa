// response_stream.h - a response file read as it is served: one item at
// a time, with the response file reader's own parser (response_file.h).
//
// The library asks a host for an attribute's path, value and type only
// for the item its `next` returned last, before it asks for the next one
// (host.h), so a reader that parses one line ahead is enough: the stream
// keeps the lines not yet parsed and the item at hand, and its memory is
// a chunk of the file and the longest line, whatever the file's length.
// The items are the ones the whole file would give, with the same
// messages and line numbers; a bad line ends the stream where it stands.
#ifndef HOSTKIT_RESPONSE_STREAM_H
#define HOSTKIT_RESPONSE_STREAM_H

#include "response_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace hostkit {

class ResponseStream {
public:
    // Why the stream ended before the end of the file.
    enum class Failure {
        None,
        BadLine,      // error() says which, as parse_response does
        Unreadable,   // read_errno() says why
        OutOfMemory,  // a line too long for the memory there is
    };

    // Reads the open descriptor `fd` (not closed here); `file_name` names
    // the file in messages.
    ResponseStream(int fd, std::string_view file_name);

    // Goes to the next item: false at the end of the file or where the
    // stream fails (failure()).  The texts of the item before are gone.
    bool next();

    // The item at hand: its kind and type, and for Key and Attr its
    // zero-terminated path and value (empty for a marker).
    ItemKind kind() const { return item_.kind; }
    ValueType type() const { return item_.type; }
    char *path() { return text_at(item_.path); }
    char *value() { return text_at(item_.value); }
    // Their lengths.
    size_t path_length() const { return parser_.last_item().path.size(); }
    size_t value_length() const { return parser_.last_item().value.size(); }

    Failure failure() const { return failure_; }
    const std::string &error() const { return parser_.error(); }
    int read_errno() const { return read_errno_; }

private:
    // Reads the next chunk behind the lines not yet parsed; false (the
    // failure set) when the file cannot be read or memory runs out.
    bool read_more();
    char *text_at(uint32_t offset);

    int fd_;
    ResponseParser parser_;
    PodVector<char> text_;  // the lines not yet parsed, then a zero byte
    bool at_end_ = false;   // the file has no more bytes
    bool ended_ = false;
    IndexedItem item_{ItemKind::Attr, ValueType::String, 0, 0};
    Failure failure_ = Failure::None;
    int read_errno_ = 0;
};

}  // namespace hostkit

#endif
