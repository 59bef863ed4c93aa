// Checks shared by the fuzz targets: a failed check prints what went wrong
// to stderr and aborts, which libFuzzer reports as a crash with the input.
#ifndef CLIPRN_FUZZ_CHECK_H
#define CLIPRN_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_host.h"

namespace fuzzcheck {

inline void require(bool ok, const char *what)
{
    if (ok)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The host protocol as the test host checks it: each attribute read once in
// order, the right handle, no host string used after the next getnext, the
// response read to its end.
inline void require_host_protocol()
{
    const std::vector<std::string> &seen = testhost::violations();
    if (seen.empty())
        return;
    for (const std::string &v : seen)
        std::fprintf(stderr, "host protocol violation: %s\n", v.c_str());
    std::abort();
}

inline bool ends_with(const std::string &s, const char *tail)
{
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace fuzzcheck

#endif
