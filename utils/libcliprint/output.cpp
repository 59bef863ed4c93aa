/*
 * output.cpp - the held output and the check line (see output.h).
 *
 *   - StagedOutput::flush_from: nested staged outputs are written oldest
 *     first.
 *   - write_escaped, StagedOutput::add_escaped: host texts as safe text
 *     writes them.
 *   - report_failed_check: the check line.
 */
#include "output.h"

namespace libcliprn {
namespace {

// The source name the check line shows, as the build names it.
constexpr const char *kSourceName = "../utils/libcliprint/cli_print";

}  // namespace

void StagedOutput::flush_from(StagedOutput *out)
{
    if (out) {
        flush_from(out->outer_);
        out->flush();
    }
}

// A text with no byte to escape, the common case, is written as it is.
void write_escaped(const char *s, size_t n)
{
    if (needs_text_mode(g_settings.text, s, n))
        write_safe_text(s, n, write_bytes);
    else
        write_bytes(s, n);
}

void StagedOutput::add_escaped(const char *s, size_t n)
{
    if (needs_text_mode(g_settings.text, s, n))
        write_safe_text(s, n, [this](const char *piece, size_t len) { add(piece, len); });
    else
        add(s, n);
}

void report_failed_check(const char *expr, const char *func, int line)
{
    write_held_output();
    std::fprintf(output_stream(), "Assertion failed (%s) ! %s - %s:line=%d\n", expr,
                 kSourceName, func, line);
}

}  // namespace libcliprn
