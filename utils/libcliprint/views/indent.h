/*
 * indent.h - the one indentation of the library's output: two spaces a
 * level.  Private to the library.
 *
 * The listing puts an indentation before its lines (LineText); the JSON
 * writer after each of its newlines.  Both take the spaces from the held
 * output's run (kSpaces, output/output.h).
 */
#ifndef LIBCLIPRN_INDENT_H
#define LIBCLIPRN_INDENT_H

#include <cstddef>

namespace libcliprn {

inline constexpr size_t kIndentStep = 2;  // spaces a level

// The spaces of an indentation of `level` levels; none for 0 or less.
inline size_t indent_width(int level)
{
    return level > 0 ? kIndentStep * static_cast<size_t>(level) : 0;
}

}  // namespace libcliprn

#endif
