/*
 * output.cpp - the held output, the limit messages and the check line
 * (see output.h).
 *
 *   - write_held_output: nested held outputs are written oldest first.
 *   - write_escaped, HeldOutput::add_escaped: host texts as safe text
 *     writes them.
 *   - report_limit, report_failed_check: the messages.
 *   - record_failure, output_failed: what went wrong in a call.
 */
#include "output.h"

namespace libcliprn {
namespace {

// The source name the check line shows, as the build names it.
constexpr const char *kSourceName = "../utils/libcliprint/cli_print";

// The first failure recorded in this thread, 0 when none.
thread_local int g_first_failure = 0;

}  // namespace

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
    std::fprintf(output_stream(), "Assertion failed (%s) ! %s - %s:line=%d\n", expr,
                 kSourceName, func, line);
}

void record_failure(int errnum)
{
    if (g_first_failure == 0)
        g_first_failure = errnum;
}

bool output_failed()
{
    return false;  // write errors are not watched yet
}

}  // namespace libcliprn
