// A stdio stream for the library's output (cli_print_set_output) that
// keeps what is written in memory set aside when it is made, so writing to
// it allocates nothing: the allocation-failure test counts every allocation
// of a driver call and must see only the library's own.  It counts every
// byte but keeps at most `keep` of them, so an input that prints gigabytes
// costs a fuzz target a count, not the memory.  It can also fail: once it
// has taken a chosen number of bytes, every later write fails with a
// chosen errno (ENOSPC as on /dev/full, EPIPE as on a closed pipe).
#ifndef CLIPRN_SINK_STREAM_H
#define CLIPRN_SINK_STREAM_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace testsink {

class SinkStream {
public:
    explicit SinkStream(size_t keep);
    ~SinkStream();
    SinkStream(const SinkStream &) = delete;
    SinkStream &operator=(const SinkStream &) = delete;

    // The stream to hand to the library.  Fully buffered, in a buffer of
    // its own.
    FILE *stream() const { return file_; }

    // Forgets what was written, the stream's error state and any failure
    // set with fail_after.
    void reset();

    // From now on, writes fail with `error` once `bytes` bytes in all have
    // been taken (0: the next write fails).
    void fail_after(size_t bytes, int error);

    // What was written so far (the stream's buffer is handed over first),
    // up to the first `keep` bytes.
    std::string_view text();
    // Every byte written so far, kept or not.
    size_t written();
    // True when more was written than could be kept.
    bool overflowed() { return written() > kept_.size(); }

private:
    static ssize_t write_cookie(void *cookie, const char *data, size_t size);

    static constexpr size_t kBufferSize = 1 << 16;
    FILE *file_ = nullptr;
    std::string kept_;  // reserved up front: appending within it allocates nothing
    size_t keep_;
    size_t written_ = 0;
    bool failing_ = false;
    size_t fail_at_ = 0;
    int fail_errno_ = 0;
    char buffer_[kBufferSize];
};

}  // namespace testsink

#endif
