// Captures what a piece of code writes to stdout (or stderr), for hosts
// that check the library's output: the stream is pointed at a memory
// stream while `body` runs.
// The library writes to whatever `stdout` names at the time, so this sees
// exactly the bytes a shell's terminal would.
#ifndef CLIPRN_STDOUT_CAPTURE_H
#define CLIPRN_STDOUT_CAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace cliprn_testing {

// What `body` writes to `*stream` (stdout or stderr), which names a memory
// stream meanwhile.
inline std::string capture_stream(FILE **stream, const std::function<void()> &body)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *saved = *stream;
    FILE *mem = open_memstream(&buf, &len);
    if (!mem)
        std::abort();
    *stream = mem;
    body();
    *stream = saved;
    std::fclose(mem);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

inline std::string capture_stdout(const std::function<void()> &body)
{
    return capture_stream(&stdout, body);
}

// The library writes a printer's check lines to whatever `stderr` names
// at the time, as it writes its output to `stdout`.
inline std::string capture_stderr(const std::function<void()> &body)
{
    return capture_stream(&stderr, body);
}

}  // namespace cliprn_testing

#endif
