/*
 * texts.h - the texts libcliprn owns: copies, comparisons, lengths, the
 * hex form of a byte.  The texts with a meaning to the library are named
 * in cli_common.h.  Private to the library.
 *
 * Every text a record keeps is a malloc'd copy released with free(), so
 * that a host written in C can release a record it was handed.  A copy
 * that cannot be made is null; readers treat a null text as missing, and
 * the call records ENOMEM.
 */
#ifndef LIBCLIPRN_TEXTS_H
#define LIBCLIPRN_TEXTS_H

#include "core/failures.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace libcliprn {

// Exact comparison of two whole texts; a missing text equals nothing.
inline bool same_text(const char *a, const char *b)
{
    return a && b && a[0] == b[0] && std::strcmp(a, b) == 0;
}

// Copies n bytes between buffers that do not overlap.  The texts of a
// listing (tokens, values, lines) are mostly short: up to 32 bytes move in
// two fixed-size copies, which compile to plain loads and stores instead
// of a call; longer ones go to memcpy.  Always inline: out of line, the
// call would cost as much as the copy.
[[gnu::always_inline]] inline void copy_bytes(char *to, const char *from, size_t n)
{
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n > 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Writes `b` as two lower-case hex digits into the 2 bytes at `out`: the
// one hex form of the library's escapes ("\xHH", and JSON's "\u00HH").
inline void write_hex_byte(unsigned char b, char *out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out[0] = kHex[b >> 4];
    out[1] = kHex[b & 0x0f];
}

inline constexpr size_t kUnicodeEscapeLength = 6;  // "\uHHHH"

// Writes the code point `cp` (at most U+FFFF) as JSON's "\uHHHH"
// (lower-case hex) into the 6 bytes at `out`.
inline void format_unicode_escape(int32_t cp, char *out)
{
    out[0] = '\\';
    out[1] = 'u';
    write_hex_byte(static_cast<unsigned char>(cp >> 8), out + 2);
    write_hex_byte(static_cast<unsigned char>(cp & 0xff), out + 4);
}

inline size_t text_length(const char *s)
{
    return s ? std::strlen(s) : 0;
}

// A length as the int fields of the records hold it.
inline int width_of(size_t n)
{
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

inline char *copy_text(std::string_view s)
{
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy) {
        std::memcpy(copy, s.data(), s.size());
        copy[s.size()] = '\0';
    } else {
        record_failure(ENOMEM);  // shown as missing; the call did not write it all
    }
    return copy;
}

inline char *copy_text(const char *s)
{
    return copy_text(std::string_view(s ? s : ""));
}

// Replaces an owned text, releasing the old one.
inline void replace_text(char **slot, char *text)
{
    std::free(*slot);
    *slot = text;
}

inline void release_text(char **slot)
{
    replace_text(slot, nullptr);
}

}  // namespace libcliprn

#endif
