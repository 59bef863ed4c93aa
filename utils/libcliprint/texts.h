/*
 * texts.h - the texts libcliprn owns: copies, comparisons, lengths.  The
 * texts with a meaning to the library are named in cli_print.h.  Private
 * to the library.
 *
 * Every text a record keeps is a malloc'd copy released with free(), so
 * that a host written in C can release a record it was handed.  A copy
 * that cannot be made is null; readers treat a null text as missing.
 */
#ifndef LIBCLIPRN_TEXTS_H
#define LIBCLIPRN_TEXTS_H

#include "cli_print.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace libcliprn {

inline constexpr const char *kPlaceholderText = "-";  // a missing or unknown value
inline constexpr const char *kKeywordValue = "keyword";
inline constexpr const char *kUnknownValue = "null:unknown-val";

// Exact comparison of two whole texts; a missing text equals nothing.
inline bool same_text(const char *a, const char *b)
{
    return a && b && a[0] == b[0] && std::strcmp(a, b) == 0;
}

// Copies n bytes between buffers that do not overlap.  The texts of a
// listing (tokens, values, lines) are mostly short: up to 32 bytes move in
// two fixed-size copies, which compile to plain loads and stores instead
// of a call; longer ones go to memcpy.
inline void copy_bytes(char *to, const char *from, size_t n)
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

inline constexpr uint64_t kHighBits = 0x8080808080808080ULL;  // of each byte of a word

// non_plain_bits before its mask: the words of a text fold into it with |
// and are masked once.
inline uint64_t non_plain_fold(uint64_t w)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    return (w - 0x20 * kOnes) | (w + kOnes);
}

// The high bit of each byte of the word that is not printable ASCII (0x20
// to 0x7E), and maybe of bytes above one that is not: below 0x20,
// subtracting 0x20 wraps into the high bit; from 0x7F to 0xFE adding 1
// sets it, and 0xFF less 0x20 keeps it.  A borrow or carry starts only at
// a byte that is flagged itself, so the word is plain exactly when no bit
// is set.
inline uint64_t non_plain_bits(uint64_t w)
{
    return non_plain_fold(w) & kHighBits;
}

// copy_bytes for the text modes: copies the n bytes a word at a time and
// returns every loaded word passed through `fold` and or-ed together (a
// text shorter than 8 bytes is one word, padded with spaces), so that a
// text is copied and tested in one pass.
template <class Fold>
inline uint64_t copy_and_fold(char *to, const char *from, size_t n, Fold fold)
{
    auto move = [to, from](size_t at, auto word) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
        return static_cast<uint64_t>(word);
    };
    constexpr uint64_t kSpaces = 0x2020202020202020ULL;
    if (n > 16) {
        uint64_t seen = 0;
        for (size_t i = 0; i + 8 < n; i += 8)
            seen |= fold(move(i, uint64_t{}));
        return seen | fold(move(n - 8, uint64_t{}));
    }
    if (n >= 8)  // two words, which may overlap
        return fold(move(0, uint64_t{})) | fold(move(n - 8, uint64_t{}));
    if (n >= 4)
        return fold(move(0, uint32_t{}) | move(n - 4, uint32_t{}) << 32);
    if (n > 0)  // bytes 0, n / 2 and n - 1 are every byte of 1 to 3
        return fold((kSpaces & ~0xffffffULL) | move(0, uint8_t{}) | move(n / 2, uint8_t{}) << 8 |
                    move(n - 1, uint8_t{}) << 16);
    return 0;
}

// Whether the n bytes at s are all printable ASCII: a text that every text
// mode measures as its bytes and writes as it is.  Read a word at a time,
// the last word overlapping the one before; a short text is padded with
// spaces.
inline bool is_plain_text(const char *s, size_t n)
{
    auto load = [s](size_t at, auto word) {
        std::memcpy(&word, s + at, sizeof word);
        return static_cast<uint64_t>(word);
    };
    constexpr uint64_t kSpaces = 0x2020202020202020ULL;
    uint64_t seen = 0;
    if (n >= 8) {
        seen = non_plain_bits(load(n - 8, uint64_t{}));
        for (size_t i = 0; i + 8 < n; i += 8)
            seen |= non_plain_bits(load(i, uint64_t{}));
    } else if (n >= 4) {
        seen = non_plain_bits(load(0, uint32_t{}) | load(n - 4, uint32_t{}) << 32);
    } else if (n > 0) {
        // Bytes 0, n / 2 and n - 1 are every byte of 1 to 3.
        seen = non_plain_bits((kSpaces & ~0xffffffULL) | load(0, uint8_t{}) |
                              load(n / 2, uint8_t{}) << 8 | load(n - 1, uint8_t{}) << 16);
    }
    return seen == 0;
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
