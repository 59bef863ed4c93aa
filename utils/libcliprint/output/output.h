/*
 * output.h - where libcliprn's output goes, the one buffer every text
 * passes through on its way there, and the library's check line.  Private
 * to the library.
 *
 * Everything the library prints goes to the running call's writer when
 * it has one (a printer's), else through C stdio to output_stream() (the
 * stream the host set, else `stdout`), which it never flushes; a message
 * the call keeps apart goes to its message stream.  Both go through
 * write_bytes, the one write.  Texts from the host go through
 * add_host_text, which escapes them with safe text.
 * Output made of many short pieces (a listing, the tables, a JSON
 * document, a message) is gathered in a HeldOutput and written a line or
 * 4 KiB at a time; a message that goes into the output first writes what
 * is held (write_held_output), so the text keeps its order.
 *
 * Every write is checked: the first failure of a call (a short fwrite's
 * errno, or ENOMEM from a unit that lost a copy) is kept per thread for
 * cli_print_last_error.  After a write error nothing more is written and
 * the drivers stop reading the response (output_failed).
 *
 * Map: output_stream, write_bytes; store_spaces; HeldOutput; write_held_output; report_limit (the one
 * shape of the limit messages) and report_note; report_failed_check (the
 * check line).  The call's failures are core/failures.h's.
 */
#ifndef LIBCLIPRN_OUTPUT_H
#define LIBCLIPRN_OUTPUT_H

#include "core/failures.h"
#include "core/settings.h"
#include "core/text_measure.h"
#include "core/texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

namespace libcliprn {

// The stream every byte of the library goes to when the call has no
// writer: the host's, or else whatever `stdout` names at the time of the
// call.
inline std::FILE *output_stream()
{
    std::FILE *stream = settings().stream;
    return stream ? stream : stdout;
}

// Writes `n` bytes to the writer or the stream, unless a write of this
// call has failed already (the rest would leave a gap in the text): a
// writer's nonzero return or a short write records the errno.  With a
// stream `apart` (a message kept apart from the output) the bytes go
// there instead, and a failure there is recorded while the output goes
// on.  Out of line: held output calls it once per 4 KiB, and the loops
// that hold text stay small.
void write_bytes(const char *s, size_t n, std::FILE *apart = nullptr);

// The run of spaces every indentation, pad and gap is taken from.
inline constexpr size_t kSpaceRun = 64;
inline constexpr char kSpaces[kSpaceRun + 1] =
    "                                                                ";
static_assert(sizeof kSpaces - 1 == kSpaceRun, "a space for every byte of the run");

// Stores `n` spaces (at most kSpaceRun) at `to`, in stores of 16 bytes
// that may pass the end by up to 15: the room past it must be there (a
// held output's reserve).  A few moves where a fill would be a call.
inline void store_spaces(char *to, size_t n)
{
    constexpr size_t kStore = 16;
    static_assert(kSpaceRun % kStore == 0, "the stores end within the run");
    for (size_t i = 0; i < n; i += kStore)
        std::memcpy(to + i, kSpaces, kStore);
}

// Writes what every held output of this thread holds, oldest first;
// called before any message of the library that goes into the output.
void write_held_output();

// The library's one output buffer.  Output made of many short pieces with
// nothing else written in between (the listing, the tables, a JSON
// document), held and written when the buffer fills and when its owner is
// done: one fwrite per 4 KiB instead of one or more per cell or item.
// A message (a check line, a limit message, a note) gathers in one of its
// own (Apart), written when whole: to the message stream, or into the
// output after what every held output of the thread holds, so the output
// keeps its order.
class HeldOutput {
public:
    HeldOutput() : outer_(innermost_), shows_lines_(stream_shows_lines()) { innermost_ = this; }
    // A message's buffer: written to `apart` (a message stream; null: into
    // the output, after what every held output holds) when it is done, as
    // one piece when it fits.  Not one of the call's held outputs.
    struct Apart {
        std::FILE *stream;
    };
    explicit HeldOutput(Apart apart)
        : outer_(nullptr), shows_lines_(false), apart_(apart.stream), chained_(false)
    {
        if (!apart_)
            write_held_output();
    }
    HeldOutput(const HeldOutput &) = delete;
    HeldOutput &operator=(const HeldOutput &) = delete;
    ~HeldOutput()
    {
        write_held();
        if (chained_)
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
            write_lines();
    }

    void add(const char *s, size_t n)
    {
        if (n >= kCapacity) {  // a long text goes out as it is
            write_held();
            write_bytes(s, n, apart_);
            return;
        }
        if (n > kCapacity - len_)
            make_room(n);
        copy_bytes(buf_ + len_, s, n);
        len_ += n;
    }
    void add_text(const char *s) { add(s, std::strlen(s)); }
    // Always inline: the JSON writer adds one for every name and value.
    [[gnu::always_inline]] void add_char(char c)
    {
        if (len_ == kCapacity)
            make_room(1);
        buf_[len_++] = c;
    }
    // A line break, written now when the stream shows lines (end_line).
    void add_line_break()
    {
        add_char('\n');
        end_line();
    }
    // `n` spaces: a short run in a few stores into the reserve.
    void add_spaces(size_t n)
    {
        if (n > kSpaceRun) {
            add_long_spaces(n);
            return;
        }
        store_spaces(buf_ + len_, n);
        commit(n);
    }

    // Room for a text composed in place: reserve(n) gives the held text's
    // end, with room for `n` bytes (at most kMaxReserve); commit(n) adds
    // the first `n` of them.  Nothing else may be added in between.  The
    // buffer keeps kMaxReserve bytes past its capacity, so that a reserve
    // writes nothing: a commit writes what add would have written for the
    // same text, and the output is handed on in the same pieces.
    static constexpr size_t kMaxReserve = 1088;
    char *reserve(size_t n)
    {
        (void)n;  // always there: len_ stays within kCapacity
        return buf_ + len_;
    }
    void commit(size_t n)
    {
        if (n > kCapacity - len_)
            commit_past_capacity(n);
        else
            len_ += n;
    }
    // A text from the host: escaped with safe text.  Always inline: a
    // table adds one for every cell that is not plain.
    [[gnu::always_inline]] void add_host_text(const char *s, size_t n)
    {
        if (safe_text())
            add_escaped(s, n);
        else
            add(s, n);
    }
    void add_escaped(const char *s, size_t n);  // out of line: the default path stays small
    // `n` times the byte `c` (a table's rule).
    void add_repeated(char c, size_t n)
    {
        while (n > 0) {
            if (len_ == kCapacity)
                write_lines();
            size_t chunk = std::min(n, kCapacity - len_);
            std::memset(buf_ + len_, c, chunk);
            len_ += chunk;
            n -= chunk;
        }
    }
    void write_held()
    {
        write_bytes(buf_, len_, apart_);
        len_ = 0;
        shows_lines_ = stream_shows_lines();
    }

    // Writes what is held.  A writer (a line-based host frames what it
    // gets) is handed the whole lines held, and the open line's start is
    // kept until its line ends; a stream takes everything.  Out of line:
    // the loops that hold text stay small.
    [[gnu::noinline]] void write_lines()
    {
        size_t whole = settings().writer.write ? len_ : 0;
        while (whole > 0 && buf_[whole - 1] != '\n')
            whole--;
        if (whole == 0) {
            write_held();
            return;
        }
        write_bytes(buf_, whole, apart_);
        std::memmove(buf_, buf_ + whole, len_ - whole);
        len_ -= whole;
    }

    // Whether end_line() writes the text, as the stream said after the
    // last write: a writer of many lines calls write_held() itself when it
    // does.  (An unused stream has no buffer yet and counts as showing
    // lines until its first write.)
    bool shows_lines() const { return shows_lines_; }

    static bool stream_shows_lines()
    {
#if defined(__GLIBC__)
        // A writer is handed whole lines as they end (a line-based host
        // frames each); a buffer of 0 bytes is not made yet: assume lines.
        if (settings().writer.write)
            return true;
        std::FILE *stream = output_stream();
        return __flbf(stream) || __fbufsize(stream) <= 1;
#else
        return true;
#endif
    }

    // The chain of held outputs of the running call, taken away while a
    // call of another output runs (call/call.h), then given back.
    static HeldOutput *detach_chain()
    {
        HeldOutput *chain = innermost_;
        innermost_ = nullptr;
        return chain;
    }
    static void attach_chain(HeldOutput *chain) { innermost_ = chain; }

private:
    friend void write_held_output();
    static void write_held_from(HeldOutput *out);

    static constexpr size_t kCapacity = 4096;  // held before it is written
    static_assert(kSpaceRun + 16 <= kMaxReserve, "a run of spaces is stored in the reserve");

    // A run of spaces longer than kSpaceRun, in runs.  Out of line: rare.
    [[gnu::noinline]] void add_long_spaces(size_t n)
    {
        for (; n > kSpaceRun; n -= kSpaceRun)
            add(kSpaces, kSpaceRun);
        add_spaces(n);
    }

    // Room for a text of `n` bytes (less than kCapacity): the whole lines
    // held are written, and everything when that is not enough.
    void make_room(size_t n)
    {
        write_lines();
        if (n > kCapacity - len_)
            write_held();
    }
    // A committed text that does not fit: what is held before it is
    // written as add would, and the text moves to the new end.  Out of
    // line: once per 4 KiB.
    [[gnu::noinline]] void commit_past_capacity(size_t n)
    {
        size_t at = len_;
        make_room(n);
        std::memmove(buf_ + len_, buf_ + at, n);
        len_ += n;
    }

    static inline thread_local HeldOutput *innermost_ = nullptr;
    HeldOutput *outer_;
    bool shows_lines_;  // what stream_shows_lines() said last
    char buf_[kCapacity + kMaxReserve];
    size_t len_ = 0;
    std::FILE *apart_ = nullptr;  // a message's stream; null: the output
    bool chained_ = true;         // one of the call's held outputs
};

// A limit message: `what`, `subject` (a host text, escaped with safe
// text) and `end`: "Too many tokens in this path: PATH!".  It goes to the
// call's message stream when it has one, else into the output after what
// is held.
void report_limit(const char *what, const char *subject, const char *end);

// A note on the host's request, in the shape of a limit message: to the
// call's message stream, else to stderr when the call keeps its check
// lines apart (a printer's), else nowhere: the output stays as it was.
void report_note(const char *what, std::string_view subject, const char *end);

// Prints "Assertion failed (EXPR) ! SOURCE - FUNC:line=LINE" and returns:
// a failed check is reported, and processing goes on.  It goes to the
// call's message stream when it has one, else to stderr when the call
// keeps its check lines apart (Settings::checks_apart), else into the
// output after what is held.
void report_failed_check(const char *expr, const char *func, int line);

}  // namespace libcliprn

#endif
