/*
 * word_test.h - testing texts eight bytes at a time.  Private to the
 * library.
 *
 * Map:
 *   - fold_words: the one word-at-a-time test: every word of a text
 *     passed through a fold and or-ed together, the last word overlapping
 *     the one before and a short text loaded in a few overlapping pieces
 *     (padded with spaces), so that no text needs a byte loop.
 *   - copy_and_fold: the same while the text is copied.
 *   - the folds: non_plain_fold (printable ASCII), ascii_fold and
 *     json_special_fold (bytes a JSON string escapes), csv_special_fold
 *     (bytes that make a CSV field quoted); a fold sets the high bit of a
 *     byte it flags.
 *   - is_plain_text, is_ascii, byte_run (AsciiByte): the tests built on
 *     them.
 */
#ifndef LIBCLIPRN_WORD_TEST_H
#define LIBCLIPRN_WORD_TEST_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace libcliprn {

inline constexpr uint64_t kHighBits = 0x8080808080808080ULL;  // of each byte of a word
inline constexpr uint64_t kByteOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kSpaceBytes = 0x2020202020202020ULL;

// The fold of the printable-ASCII test, before its mask: below 0x20,
// subtracting 0x20 wraps into the high bit; from 0x7F to 0xFE adding 1
// sets it, and 0xFF less 0x20 keeps it.  A borrow or carry starts only at
// a byte that is flagged itself, so a word is plain exactly when no high
// bit is set.
inline uint64_t non_plain_fold(uint64_t w)
{
    return (w - 0x20 * kByteOnes) | (w + kByteOnes);
}

// The fold of the ASCII test: the word itself.
inline uint64_t ascii_fold(uint64_t w)
{
    return w;
}

// The fold of the bytes a JSON string does not hold as they are: below
// 0x20, from 0x80, the quote and the backslash.  (v - 0x01..) & ~v flags a
// zero byte of v; a borrow may flag a further byte, but only after one
// that counts.
inline uint64_t json_special_fold(uint64_t w)
{
    auto zero_byte = [](uint64_t v) { return (v - kByteOnes) & ~v; };
    return w | ((w - 0x20 * kByteOnes) & ~w) | zero_byte(w ^ ('"' * kByteOnes)) |
           zero_byte(w ^ ('\\' * kByteOnes));
}

// The fold of the bytes for which a CSV field is quoted: the comma, the
// quote, CR and LF.  As in json_special_fold, a borrow may flag a further
// byte, but only after one that counts.
inline uint64_t csv_special_fold(uint64_t w)
{
    auto zero_byte = [](uint64_t v) { return (v - kByteOnes) & ~v; };
    return zero_byte(w ^ (',' * kByteOnes)) | zero_byte(w ^ ('"' * kByteOnes)) |
           zero_byte(w ^ ('\r' * kByteOnes)) | zero_byte(w ^ ('\n' * kByteOnes));
}

// The words of the `n` bytes that `move(at, word)` loads (a word of the
// type of `word`, at byte `at`), each through `fold`, or-ed together.
template <class Move, class Fold>
inline uint64_t fold_loaded_words(size_t n, Move move, Fold fold)
{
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
        return fold((kSpaceBytes & ~0xffffffULL) | move(0, uint8_t{}) |
                    move(n / 2, uint8_t{}) << 8 | move(n - 1, uint8_t{}) << 16);
    return 0;
}

// The words of the `n` bytes at `s` through `fold`, or-ed together.
template <class Fold>
inline uint64_t fold_words(const char *s, size_t n, Fold fold)
{
    auto load = [s](size_t at, auto word) {
        std::memcpy(&word, s + at, sizeof word);
        return static_cast<uint64_t>(word);
    };
    return fold_loaded_words(n, load, fold);
}

// fold_words while the `n` bytes are copied from `from` to `to` (buffers
// that do not overlap), so that a text is copied and tested in one pass.
template <class Fold>
inline uint64_t copy_and_fold(char *to, const char *from, size_t n, Fold fold)
{
    auto move = [to, from](size_t at, auto word) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
        return static_cast<uint64_t>(word);
    };
    return fold_loaded_words(n, move, fold);
}

// Whether the n bytes at s are all printable ASCII: a text that every text
// mode measures as its bytes and writes as it is.
inline bool is_plain_text(const char *s, size_t n)
{
    return (fold_words(s, n, non_plain_fold) & kHighBits) == 0;
}

// Whether the n bytes at s are all ASCII.
inline bool is_ascii(const char *s, size_t n)
{
    return (fold_words(s, n, ascii_fold) & kHighBits) == 0;
}

// Whether the 8 bytes at s pass `fold`'s test.
template <class Fold>
inline bool word_passes(const char *s, Fold fold)
{
    uint64_t word;
    std::memcpy(&word, s, 8);
    return (fold(word) & kHighBits) == 0;
}

// The length of the run of bytes at the start of s that `in_run(byte)`
// takes, 8 bytes a step while `fold` passes the word (a fold that passes
// exactly the words whose bytes are all in the run).
template <class Fold, class InRun>
inline size_t byte_run(const unsigned char *s, size_t n, Fold fold, InRun in_run)
{
    size_t i = 0;
    while (i + 8 <= n && word_passes(reinterpret_cast<const char *>(s + i), fold))
        i += 8;
    while (i < n && in_run(s[i]))
        i++;
    return i;
}

// An ASCII byte, a run of which the fold ascii_fold passes.
struct AsciiByte {
    bool operator()(unsigned char c) const { return c < 0x80; }
};

}  // namespace libcliprn

#endif
