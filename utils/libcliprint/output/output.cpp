/*
 * output.cpp - the held output, the limit messages and the check line
 * (see output.h).
 *
 *   - write_bytes: every write, checked.
 *   - write_held_output: nested held outputs are written oldest first.
 *   - write_escaped, HeldOutput::add_escaped: host texts as safe text
 *     writes them.
 *   - report_limit, report_failed_check: the messages.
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

void report_limit(const char *what, const char *subject, const char *end)
{
    write_held_output();
    write_text(what);
    write_host_text(subject);
    write_text(end);
}

void report_failed_check(const char *expr, const char *func, int line)
{
    write_held_output();
    // Composed first, so that a writer gets it as one line like any other.
    // The texts are the library's own, far shorter than the buffer.
    char text[256];
    int len = std::snprintf(text, sizeof text, "Assertion failed (%s) ! %s - %s:line=%d\n",
                            expr, kSourceName, func, line);
    if (len > 0)
        write_bytes(text, std::min(static_cast<size_t>(len), sizeof text - 1));
}

}  // namespace libcliprn
