/*
 * output.cpp - the held output, the limit messages and the check line
 * (see output.h).
 *
 *   - write_bytes: every write, checked.
 *   - write_held_output: nested held outputs are written oldest first.
 *   - HeldOutput::add_escaped: host texts as safe text writes them.
 *   - limit_stream, check_stream, report_limit, report_note,
 *     report_failed_check: the messages, each gathered in a held output of
 *     its own and written to the message stream (a printer's check lines
 *     and notes else to stderr) or into the output.
 */
#include "output/output.h"

#include <cerrno>

namespace libcliprn {
namespace {

// The source name the check line shows, as the build names it.
constexpr const char *kSourceName = "../utils/libcliprint/cli_print";

}  // namespace

void write_bytes(const char *s, size_t n, std::FILE *apart)
{
    if (n == 0 || output_failed())
        return;
    if (apart) {  // a message's failure does not stop the output
        if (std::fwrite(s, 1, n, apart) != n)
            record_failure(errno != 0 ? errno : EIO);
        return;
    }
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

// A text with no byte to escape, the common case, is added as it is.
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

// The one shape of a limit message or a note.
void write_message(std::FILE *apart, const char *what, std::string_view subject, const char *end)
{
    HeldOutput message(HeldOutput::Apart{apart});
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
    HeldOutput message(HeldOutput::Apart{check_stream()});
    if (len > 0)
        message.add(text, std::min(static_cast<size_t>(len), sizeof text - 1));
}

}  // namespace libcliprn
