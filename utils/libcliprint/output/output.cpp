/*
 * output.cpp - the held output, the limit messages and the check line
 * (see output.h).
 *
 *   - write_bytes: every write, checked.
 *   - write_held_output: nested held outputs are written oldest first.
 *   - write_escaped, HeldOutput::add_escaped: host texts as safe text
 *     writes them.
 *   - limit_stream, check_stream, write_message_bytes, MessageText,
 *     report_limit, report_note, report_failed_check: the messages, to the
 *     message stream (a printer's check lines and notes else to stderr)
 *     or into the output.
 */
#include "output/output.h"

#include <cerrno>

namespace libcliprn {
namespace {

// The source name the check line shows, as the build names it.
constexpr const char *kSourceName = "../utils/libcliprint/cli_print";

}  // namespace

void write_bytes(const char *s, size_t n)
{
    if (n == 0 || output_failed())
        return;
    const Writer &writer = settings().writer;
    if (writer.write) {
        if (int errnum = writer.write(writer.ctx, s, n))
            record_write_failure(errnum);
    } else if (std::fwrite(s, 1, n, output_stream()) != n) {
        record_write_failure(errno);
    }
}

void HeldOutput::write_held_from(HeldOutput *out)
{
    if (out) {
        write_held_from(out->outer_);
        out->write_held();
    }
}

void write_held_output()
{
    HeldOutput::write_held_from(HeldOutput::innermost_);
}

// A text with no byte to escape, the common case, is written as it is.
void write_escaped(const char *s, size_t n)
{
    if (needs_text_mode(settings().text, s, n))
        write_safe_text(s, n, write_bytes);
    else
        write_bytes(s, n);
}

void HeldOutput::add_escaped(const char *s, size_t n)
{
    if (needs_text_mode(settings().text, s, n))
        write_safe_text(s, n, [this](const char *piece, size_t len) { add(piece, len); });
    else
        add(s, n);
}

namespace {

// Where a message goes apart from the output: a limit message to the
// call's message stream; a check line and a note there too, else, when
// the call keeps them apart, to stderr.  Null: into the output (a note
// then goes nowhere).
std::FILE *limit_stream()
{
    return settings().messages;
}

std::FILE *check_stream()
{
    const Settings &s = settings();
    return s.messages ? s.messages : s.checks_apart ? stderr : nullptr;
}

// A message's bytes: to `apart` when given (a failure there is recorded,
// and the output goes on), else into the output.  After a write error or
// a cancel the call writes nothing more, messages included.
void write_message_bytes(std::FILE *apart, const char *s, size_t n)
{
    if (!apart) {
        write_bytes(s, n);
        return;
    }
    if (n > 0 && !output_failed() && std::fwrite(s, 1, n, apart) != n)
        record_failure(errno != 0 ? errno : EIO);
}

// A message is written out when whole: where it goes, a writer or a
// stream apart, gets it as one line (a subject longer than the buffer
// goes on in pieces).  In the output, what is held goes first, so the
// text keeps its order.
class MessageText {
public:
    explicit MessageText(std::FILE *apart) : apart_(apart)
    {
        if (!apart_)
            write_held_output();
    }
    MessageText(const MessageText &) = delete;
    MessageText &operator=(const MessageText &) = delete;
    ~MessageText() { write_message_bytes(apart_, buf_, len_); }

    void add(const char *s, size_t n)
    {
        if (n > sizeof buf_ - len_) {
            write_message_bytes(apart_, buf_, len_);
            len_ = 0;
            if (n > sizeof buf_) {
                write_message_bytes(apart_, s, n);
                return;
            }
        }
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }
    void add_text(const char *s) { add(s, std::strlen(s)); }
    // A host's text: escaped with safe text.
    void add_host_text(const char *s, size_t n)
    {
        if (safe_text() && needs_text_mode(settings().text, s, n))
            write_safe_text(s, n, [this](const char *piece, size_t len) { add(piece, len); });
        else
            add(s, n);
    }

private:
    std::FILE *apart_;
    char buf_[512];
    size_t len_ = 0;
};

// The one shape of a limit message or a note.
void write_message(std::FILE *apart, const char *what, std::string_view subject, const char *end)
{
    MessageText message(apart);
    message.add_text(what);
    message.add_host_text(subject.data(), subject.size());
    message.add_text(end);
}

}  // namespace

void report_limit(const char *what, const char *subject, const char *end)
{
    write_message(limit_stream(), what, subject ? subject : "", end);
}

void report_note(const char *what, std::string_view subject, const char *end)
{
    if (std::FILE *apart = check_stream())
        write_message(apart, what, subject, end);
}

void report_failed_check(const char *expr, const char *func, int line)
{
    // The texts are the library's own, far shorter than the buffer.
    char text[256];
    int len = std::snprintf(text, sizeof text, "Assertion failed (%s) ! %s - %s:line=%d\n",
                            expr, kSourceName, func, line);
    MessageText message(check_stream());
    if (len > 0)
        message.add(text, std::min(static_cast<size_t>(len), sizeof text - 1));
}

}  // namespace libcliprn
