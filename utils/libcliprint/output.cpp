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

void write_escaped(const char *s, size_t n)
{
    write_safe_text(s, n, write_bytes);
}

void StagedOutput::add_escaped(const char *s, size_t n)
{
    write_safe_text(s, n, [this](const char *piece, size_t len) { add(piece, len); });
}

void report_failed_check(const char *expr, const char *func, int line)
{
    write_held_output();
    std::fprintf(output_stream(), "Assertion failed (%s) ! %s - %s:line=%d\n", expr,
                 kSourceName, func, line);
}

}  // namespace libcliprn
