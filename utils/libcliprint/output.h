/*
 * output.h - where libcliprn's output goes, the held output that gathers
 * it, and the library's check line.  Private to the library.
 *
 * Everything the library prints goes through C stdio to output_stream()
 * (the stream the host set, else `stdout`), which it never flushes.  Texts
 * from the host go through write_host_text or add_host_text, which escape
 * them with safe text.  Output made of many short pieces (a listing, a
 * table segment, a JSON document) is held in a HeldOutput and written a
 * line or 4 KiB at a time; any other message first writes what is held
 * (write_held_output), so the text keeps its order.
 *
 * Map: output_stream, write_bytes, write_text, write_host_text; HeldOutput;
 * write_held_output; report_limit (the one shape of the limit messages);
 * report_failed_check and CLI_CHECK (the check line); record_failure and
 * output_failed (what went wrong in a call).
 */
#ifndef LIBCLIPRN_OUTPUT_H
#define LIBCLIPRN_OUTPUT_H

#include "settings.h"
#include "text_measure.h"
#include "texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

namespace libcliprn {

// The stream every byte of the library goes to: the host's, or else
// whatever `stdout` names at the time of the call.
inline std::FILE *output_stream()
{
    std::FILE *stream = settings().stream;
    return stream ? stream : stdout;
}

inline void write_bytes(const char *s, size_t n)
{
    if (n > 0)
        std::fwrite(s, 1, n, output_stream());
}

inline void write_text(const char *s)
{
    if (s)
        write_bytes(s, std::strlen(s));
}

// A text from the host, written as the text mode says (escaped with safe
// text).
// Safe text's escaping, out of line: the default path stays small.
void write_escaped(const char *s, size_t n);

inline void write_host_text(const char *s, size_t n)
{
    if (safe_text())
        write_escaped(s, n);
    else
        write_bytes(s, n);
}

inline void write_host_text(const char *s)
{
    if (s)
        write_host_text(s, std::strlen(s));
}

// Output made of many short pieces with nothing else written in between
// (a table segment, the listing, a JSON document), held and written when
// the buffer fills and when its owner is done: one fwrite per 4 KiB
// instead of one or more per cell or item.  Anything else the library
// prints while text is held (a check or limit message) first writes what
// every held output of the thread holds, so the output keeps its order.
class HeldOutput {
public:
    HeldOutput() : outer_(innermost_), shows_lines_(stream_shows_lines()) { innermost_ = this; }
    HeldOutput(const HeldOutput &) = delete;
    HeldOutput &operator=(const HeldOutput &) = delete;
    ~HeldOutput()
    {
        write_held();
        innermost_ = outer_;
    }

    // A line of the text ends: it is written now when the stream shows
    // lines as they end (line-buffered or unbuffered, as on a terminal),
    // so that holding text back delays nothing the user would see.  A
    // fully buffered stream (a pipe, a file) shows nothing before its own
    // buffer fills, so there the text is held until 4 KiB are ready.
    // The stream's kind is asked when this output is made and after each
    // write (the first write to a stream makes its buffer), not per line.
    void end_line()
    {
        if (shows_lines_)
            write_held();
    }

    void add(const char *s, size_t n)
    {
        if (n >= sizeof buf_) {  // a long text goes out as it is
            write_held();
            write_bytes(s, n);
            return;
        }
        if (n > sizeof buf_ - len_)
            write_held();
        copy_bytes(buf_ + len_, s, n);
        len_ += n;
    }
    // A text from the host: escaped with safe text.
    void add_host_text(const char *s, size_t n)
    {
        if (safe_text())
            add_escaped(s, n);
        else
            add(s, n);
    }
    void add_escaped(const char *s, size_t n);  // out of line, as write_escaped
    void add_repeated(char c, int n)
    {
        while (n > 0) {
            if (len_ == sizeof buf_)
                write_held();
            size_t chunk = std::min(static_cast<size_t>(n), sizeof buf_ - len_);
            std::memset(buf_ + len_, c, chunk);
            len_ += chunk;
            n -= static_cast<int>(chunk);
        }
    }
    void write_held()
    {
        write_bytes(buf_, len_);
        len_ = 0;
        shows_lines_ = stream_shows_lines();
    }

    // Whether end_line() writes the text: a writer of many lines with
    // nothing else written in between may ask once and call write_held()
    // itself.
    static bool stream_shows_lines()
    {
#if defined(__GLIBC__)
        // A buffer of 0 bytes is not made yet: assume lines.
        std::FILE *stream = output_stream();
        return __flbf(stream) || __fbufsize(stream) <= 1;
#else
        return true;
#endif
    }

private:
    friend void write_held_output();
    static void write_held_from(HeldOutput *out);

    static inline thread_local HeldOutput *innermost_ = nullptr;
    HeldOutput *outer_;
    bool shows_lines_;  // what stream_shows_lines() said last
    char buf_[4096];
    size_t len_ = 0;
};

// Writes what every held output of this thread holds, oldest first;
// called before any message of the library.
void write_held_output();

// A limit message: what is held, then `what`, `subject` (a host text,
// escaped with safe text) and `end`: "Too many tokens in this path: PATH!".
void report_limit(const char *what, const char *subject, const char *end);

// Prints "Assertion failed (EXPR) ! SOURCE - FUNC:line=LINE" and returns:
// a failed check is reported, and processing goes on.
void report_failed_check(const char *expr, const char *func, int line);

// Notes that the call could not print what it meant to, with `errnum`
// (ENOMEM: a copy or the JSON document was lost); the first failure of a
// call is the one kept.
void record_failure(int errnum);
// Whether writing to the output stream has failed in this call.
bool output_failed();

}  // namespace libcliprn

// Prints the check line when `ok` is false and carries on.  `text` is the
// expression as the message shows it.
#define CLI_CHECK(ok, text)                                                  \
    do {                                                                     \
        if (!(ok))                                                           \
            ::libcliprn::report_failed_check(text, __func__, __LINE__);      \
    } while (0)

#endif
