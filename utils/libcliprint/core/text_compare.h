/*
 * text_compare.h - how the library compares names and reads numbers in
 * texts.  Private to the library.
 *
 * Map:
 *   - same_name: two names compared without regard to ASCII case (column
 *     names, the filter's attribute names).
 *   - read_number: whether a text reads as a number with an optional
 *     unit ("1500", "-2", "0.25", "10G", "1.5M", "4KiB") and its value;
 *     the table sort and the filter's comparisons share this one rule.
 */
#ifndef LIBCLIPRN_TEXT_COMPARE_H
#define LIBCLIPRN_TEXT_COMPARE_H

#include <string_view>

namespace libcliprn {

// Whether two names are the same, ASCII letters compared without case.
bool same_name(std::string_view a, std::string_view b);

// Whether `text` reads as a number: an optional sign, digits with an
// optional decimal part (at least one digit), then an optional unit (K, M,
// G, T, P, E in either case, times 1000, or 1024 with an "i" after it, and
// an optional "B" or "b"; or a lone "B" or "b").  Its value in *value.
bool read_number(std::string_view text, long double *value);

}  // namespace libcliprn

#endif
