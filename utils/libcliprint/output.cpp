/*
 * output.cpp - the held output and the check line (see output.h).
 *
 *   - StagedOutput::flush_from: nested staged outputs are written oldest
 *     first.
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

void report_failed_check(const char *expr, const char *func, int line)
{
    write_held_output();
    std::fprintf(output_stream(), "Assertion failed (%s) ! %s - %s:line=%d\n", expr,
                 kSourceName, func, line);
}

}  // namespace libcliprn
