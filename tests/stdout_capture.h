// Captures what a piece of code writes to stdout, for hosts that check the
// library's output: stdout is pointed at a memory stream while `body` runs.
// The library writes to whatever `stdout` names at the time, so this sees
// exactly the bytes a shell's terminal would.
#ifndef CLIPRN_STDOUT_CAPTURE_H
#define CLIPRN_STDOUT_CAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace cliprn_testing {

inline std::string capture_stdout(const std::function<void()> &body)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *saved = stdout;
    FILE *mem = open_memstream(&buf, &len);
    if (!mem)
        std::abort();
    stdout = mem;
    body();
    stdout = saved;
    std::fclose(mem);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

}  // namespace cliprn_testing

#endif
