// What the listing tests share: a fixture that restores the mode flags,
// the text of the library's check lines, and deep paths.
#ifndef CLIPRN_TEST_LISTING_FIXTURE_H
#define CLIPRN_TEST_LISTING_FIXTURE_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "cli_print.h"

// Every test starts from the flags' initial values and leaves them so: the
// library never resets them, so a toggle would carry into the next test.
class ModeFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { reset_flags(); }
    void TearDown() override { reset_flags(); }
    static void reset_flags()
    {
        g_auto_layout = 1;
        g_path_context = 0;
    }
};

// The path /t1/t2/.../tN, then `last`.
inline std::string deep_path(int n, const std::string &last = "")
{
    std::string path;
    for (int i = 1; i <= n; i++)
        path += "/t" + std::to_string(i);
    return path + last;
}

// A check line names the source line of the check, which moves whenever the
// library is edited; the tests compare everything else byte for byte.

// The check line for `expr` in `func`, with its line number written as N.
inline std::string check_line(const std::string &expr, const std::string &func)
{
    return "Assertion failed (" + expr + ") ! ../utils/libcliprint/cli_print - " + func +
           ":line=N\n";
}

// `out` with the digits after every "line=" replaced by a single N.
inline std::string without_line_numbers(std::string out)
{
    const std::string tag = "line=";
    for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at)) {
        at += tag.size();
        size_t digits = 0;
        while (at + digits < out.size() &&
               std::isdigit(static_cast<unsigned char>(out[at + digits])))
            digits++;
        if (digits > 0)
            out.replace(at, digits, "N");
    }
    return out;
}

// `out` without its check lines, which are appended to *checks: a
// printer writes them apart from its output, where the original interface
// writes them in their place.
inline std::string without_check_lines(const std::string &out, std::string *checks)
{
    const std::string start = "Assertion failed (";
    std::string rest;
    size_t from = 0;
    for (size_t at = out.find(start); at != std::string::npos; at = out.find(start, from)) {
        size_t end = out.find('\n', at);
        end = end == std::string::npos ? out.size() : end + 1;
        rest += out.substr(from, at - from);
        *checks += out.substr(at, end - at);
        from = end;
    }
    return rest + out.substr(from);
}

#endif
