// line_stream.cpp - the line-cutting stream, built on glibc's fopencookie.
#include "line_stream.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace shell {
namespace {

// Buffers the bytes stdio flushes until a newline completes a line, then passes that line to the
// handler. The cookie carries an unfinished line from one write to the next and is freed at close.
// The first failure is kept in it and ends delivery for good.
struct LineCookie {
    LineHandler handler;
    void *context;
    bool drop_cr;
    std::string pending;  // the start of a line whose '\n' has not come yet
    int error = 0;        // errno of the first failed line; sticks
};

bool deliver(LineCookie &cookie)
{
    if (cookie.drop_cr && !cookie.pending.empty() && cookie.pending.back() == '\r')
        cookie.pending.pop_back();
    bool delivered = cookie.handler(cookie.context, cookie.pending.c_str());
    cookie.pending.clear();
    // EIO stands in when the handler left errno at 0, as a zero error would let later lines
    // through.
    if (!delivered)
        cookie.error = errno != 0 ? errno : EIO;
    return delivered;
}

ssize_t write_lines(void *opaque, const char *bytes, size_t size)
{
    auto &cookie = *static_cast<LineCookie *>(opaque);
    try {
        const char *end = bytes + size;
        while (cookie.error == 0 && bytes < end) {
            auto *newline = static_cast<const char *>(std::memchr(bytes, '\n', end - bytes));
            if (newline == nullptr) {
                // After writes of "ab" and "c\nd", the handler has had "abc" and "d" waits here.
                cookie.pending.append(bytes, end);
                break;
            }
            cookie.pending.append(bytes, newline);
            deliver(cookie);
            bytes = newline + 1;
        }
    } catch (const std::bad_alloc &) {
        // An exception must not unwind through stdio's C frames, so it becomes a lasting error.
        cookie.error = ENOMEM;
    }
    if (cookie.error != 0) {
        errno = cookie.error;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int close_lines(void *opaque)
{
    auto *cookie = static_cast<LineCookie *>(opaque);
    // After a failure the unfinished line is dropped, not delivered.
    bool ok = cookie->error == 0 && (cookie->pending.empty() || deliver(*cookie));
    delete cookie;
    return ok ? 0 : -1;
}

}  // namespace

FILE *open_line_stream(LineHandler handler, void *context, bool drop_cr)
{
    auto *cookie = new (std::nothrow) LineCookie{handler, context, drop_cr, {}};
    if (cookie == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t functions{};
    functions.write = write_lines;
    functions.close = close_lines;
    FILE *stream = fopencookie(cookie, "w", functions);
    // Without a stream, close_lines never runs to free the cookie.
    if (stream == nullptr)
        delete cookie;
    return stream;
}

}  // namespace shell
