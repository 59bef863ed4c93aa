// Paths deeper than the library's capacities, for the tests of its limits.
#ifndef CLIPRN_TEST_DEEP_PATH_H
#define CLIPRN_TEST_DEEP_PATH_H

#include <string>

// The path /t1/t2/.../tN, then `last`.
inline std::string deep_path(int n, const std::string &last = "")
{
    std::string path;
    for (int i = 1; i <= n; i++)
        path += "/t" + std::to_string(i);
    return path + last;
}

#endif
