/*
 * text_compare.cpp - names compared without case, numbers with units
 * read (see text_compare.h).
 */
#include "core/text_compare.h"

#include <cstdint>

#include <cstddef>

namespace libcliprn {
namespace {

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The scale of a unit letter, or 0 for none.
long double unit_scale(char letter, bool binary)
{
    long double base = binary ? 1024.0L : 1000.0L;
    const char *units = "kmgtpe";
    char lower = ascii_lower(letter);
    long double scale = 1.0L;
    for (const char *u = units; *u; u++) {
        scale *= base;
        if (*u == lower)
            return scale;
    }
    return 0.0L;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

bool read_number(std::string_view text, long double *value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        i++;
    }
    // The first 15 digits in an integer, which holds them exactly as a
    // long double does (even one of a double's 53 bits), so that the
    // value is the one the steps in long double give, at less cost: the
    // filter reads a number in every entry it decides.
    constexpr size_t kExactDigits = 15;
    uint64_t whole = 0;
    size_t digits = 0;
    for (; i < text.size() && is_digit(text[i]) && digits < kExactDigits; i++, digits++)
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
    long double number = static_cast<long double>(whole);
    for (; i < text.size() && is_digit(text[i]); i++, digits++)
        number = number * 10.0L + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        long double place = 1.0L;
        for (i++; i < text.size() && is_digit(text[i]); i++, digits++) {
            place /= 10.0L;
            number += place * (text[i] - '0');
        }
    }
    if (digits == 0)
        return false;
    if (i < text.size() && text[i] != 'B' && text[i] != 'b') {
        bool binary = i + 1 < text.size() && text[i + 1] == 'i';
        long double scale = unit_scale(text[i], binary);
        if (scale == 0.0L)
            return false;
        number *= scale;
        i += binary ? 2 : 1;
    }
    if (i < text.size() && (text[i] == 'B' || text[i] == 'b'))
        i++;
    if (i != text.size())
        return false;
    *value = negative ? -number : number;
    return true;
}

}  // namespace libcliprn
