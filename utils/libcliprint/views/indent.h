/*
 * indent.h - the one indentation of the library's output: two spaces a
 * level, taken from one run of spaces.  Private to the library.
 *
 * The listing puts an indentation before its lines (LineText); the JSON
 * writer after each of its newlines (DocumentText).  Both take the spaces
 * from kIndentSpaces, kIndentRun at a time.
 */
#ifndef LIBCLIPRN_INDENT_H
#define LIBCLIPRN_INDENT_H

#include <cstddef>

namespace libcliprn {

inline constexpr size_t kIndentStep = 2;  // spaces a level
inline constexpr size_t kIndentRun = 64;  // spaces held in one piece
inline constexpr char kIndentSpaces[kIndentRun + 1] =
    "                                                                ";
static_assert(sizeof kIndentSpaces - 1 == kIndentRun, "a space for every byte of the run");

// The spaces of an indentation of `level` levels; none for 0 or less.
inline size_t indent_width(int level)
{
    return level > 0 ? kIndentStep * static_cast<size_t>(level) : 0;
}

// Adds the indentation of `width` spaces to `sink` (add(s, n)), a run at a
// time.
template <class Sink>
void add_indent(Sink *sink, size_t width)
{
    for (; width > kIndentRun; width -= kIndentRun)
        sink->add(kIndentSpaces, kIndentRun);
    sink->add(kIndentSpaces, width);
}

}  // namespace libcliprn

#endif
