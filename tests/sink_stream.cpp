/*
 * Collects stdio output in a bounded string: stdio buffers the bytes and passes them to
 * write_cookie, so the readers flush before looking at the results.
 */
#include "sink_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace testsink {

SinkStream::SinkStream(size_t keep) : keep_(keep)
{
    kept_.reserve(keep);
    cookie_io_functions_t io = {};
    io.write = write_cookie;
    file_ = fopencookie(this, "w", io);
    // Our own buffer, so that the first write does not allocate one.
    if (!file_ || setvbuf(file_, buffer_, _IOFBF, sizeof buffer_) != 0)
        std::abort();
}

SinkStream::~SinkStream()
{
    failing_ = false;
    std::fclose(file_);
}

void SinkStream::reset()
{
    // Lifting the failure first lets the flush drain pending bytes, which are then discarded;
    // flushed later, they would turn up in the next text.
    failing_ = false;
    std::fflush(file_);
    std::clearerr(file_);
    kept_.clear();
    written_ = 0;
}

void SinkStream::fail_after(size_t bytes, int error)
{
    failing_ = true;
    fail_at_ = bytes;
    fail_errno_ = error;
}

std::string_view SinkStream::text()
{
    std::fflush(file_);
    return kept_;
}

size_t SinkStream::written()
{
    std::fflush(file_);
    return written_;
}

ssize_t SinkStream::write_cookie(void *cookie, const char *data, size_t size)
{
    SinkStream *sink = static_cast<SinkStream *>(cookie);
    size_t take = size;
    if (sink->failing_) {
        // With fail_at_ 10, written_ 8 and size 5, 2 bytes are taken; the next call takes none.
        take = sink->fail_at_ > sink->written_ ? std::min(size, sink->fail_at_ - sink->written_) : 0;
        if (take < size)
            errno = sink->fail_errno_;  // a short write is an error to stdio
        if (take == 0)
            return -1;
    }
    // Cannot wrap, since kept_ never grows past keep_; once it is 0, only written_ advances.
    size_t room = sink->keep_ - sink->kept_.size();
    sink->kept_.append(data, std::min(take, room));
    sink->written_ += take;
    return static_cast<ssize_t>(take);
}

}  // namespace testsink
