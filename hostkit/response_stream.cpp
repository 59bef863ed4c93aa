// response_stream.cpp - reads a response file as it is served (see
// response_stream.h).
#include "response_stream.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace hostkit {
namespace {

// Bytes read at a time.  read(2) hands over what a pipe holds, so the
// items of a response that arrives slowly are served as they arrive.
constexpr size_t kChunk = 64 * 1024;

}  // namespace

ResponseStream::ResponseStream(int fd, std::string_view file_name)
    : fd_(fd), parser_(file_name)
{
    text_.push_back('\0');
}

bool ResponseStream::next()
{
    if (ended_ || failure_ != Failure::None)
        return false;
    try {
        for (;;) {
            switch (parser_.next_item(text_.begin(), text_.size() - 1, at_end_, &item_)) {
            case ResponseParser::Step::Item:
                return true;
            case ResponseParser::Step::End:
                ended_ = true;
                return false;
            case ResponseParser::Step::Bad:
                failure_ = Failure::BadLine;
                return false;
            case ResponseParser::Step::More:
                if (!read_more())
                    return false;
                break;
            }
        }
    } catch (const std::bad_alloc &) {
        // The scratch texts of a line, or the room for the line itself.
        failure_ = Failure::OutOfMemory;
        return false;
    }
}

bool ResponseStream::read_more()
{
    // The lines parsed are served: only the open line stays, at the front.
    size_t held = text_.size() - 1;
    size_t done = parser_.consumed();
    std::memmove(text_.begin(), text_.begin() + done, held - done);
    held -= done;
    parser_.dropped(done);
    text_.resize(held + kChunk + 1);
    ssize_t n;
    do {
        n = ::read(fd_, text_.begin() + held, kChunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        read_errno_ = errno;
        failure_ = Failure::Unreadable;
        n = 0;
    }
    held += static_cast<size_t>(n);
    at_end_ = n == 0;
    text_.resize(held + 1);
    text_[held] = '\0';  // room for the last value's end
    return failure_ == Failure::None;
}

char *ResponseStream::text_at(uint32_t offset)
{
    static char no_text[] = "";
    return is_attribute_kind(item_.kind) ? text_.begin() + offset : no_text;
}

}  // namespace hostkit
