/*
 * output.cpp - the held output, the limit messages and the check line
 * (see output.h).
 *
 *   - write_bytes: every write, checked.
 *   - write_held_output: nested held outputs are written oldest first.
 *   - write_escaped, HeldOutput::add_escaped: host texts as safe text
 *     writes them.
 *   - write_message_bytes, MessageText, report_limit, report_failed_check:
 *     the messages, to the message stream or into the output.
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

// A message's bytes: to the message stream when the call has one (a
// failure there is recorded, and the output goes on), else into the
// output.  After a write error or a cancel the call writes nothing more,
// messages included.
void write_message_bytes(const char *s, size_t n)
{
    std::FILE *stream = settings().messages;
    if (!stream) {
        write_bytes(s, n);
        return;
    }
    if (n > 0 && !output_failed() && std::fwrite(s, 1, n, stream) != n)
        record_failure(errno != 0 ? errno : EIO);
}

// A message is written out when whole: where it goes, a writer or the
// message stream, gets it as one line (a subject longer than the buffer
// goes on in pieces).  In the output, what is held goes first, so the
// text keeps its order.
class MessageText {
public:
    MessageText()
    {
        if (!settings().messages)
            write_held_output();
    }
    MessageText(const MessageText &) = delete;
    MessageText &operator=(const MessageText &) = delete;
    ~MessageText() { write_message_bytes(buf_, len_); }

    void add(const char *s, size_t n)
    {
        if (n > sizeof buf_ - len_) {
            write_message_bytes(buf_, len_);
            len_ = 0;
            if (n > sizeof buf_) {
                write_message_bytes(s, n);
                return;
            }
        }
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }
    void add_text(const char *s) { add(s, std::strlen(s)); }
    // A host's text: escaped with safe text.
    void add_host_text(const char *s)
    {
        size_t n = std::strlen(s);
        if (safe_text() && needs_text_mode(settings().text, s, n))
            write_safe_text(s, n, [this](const char *piece, size_t len) { add(piece, len); });
        else
            add(s, n);
    }

private:
    char buf_[512];
    size_t len_ = 0;
};

void report_limit(const char *what, const char *subject, const char *end)
{
    MessageText message;
    message.add_text(what);
    message.add_host_text(subject ? subject : "");
    message.add_text(end);
}

void report_failed_check(const char *expr, const char *func, int line)
{
    // The texts are the library's own, far shorter than the buffer.
    char text[256];
    int len = std::snprintf(text, sizeof text, "Assertion failed (%s) ! %s - %s:line=%d\n",
                            expr, kSourceName, func, line);
    MessageText message;
    if (len > 0)
        message.add(text, std::min(static_cast<size_t>(len), sizeof text - 1));
}

}  // namespace libcliprn
