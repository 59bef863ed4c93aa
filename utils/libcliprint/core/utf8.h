/*
 * utf8.h - the library's one UTF-8 decoder, its code-point iterator,
 * and the characters the library never writes as they are.  Private to
 * the library, but for cliprn's messages (hostkit/byte_name.h), which
 * quote a file's text by the same walk: header-only, nothing is linked.
 *
 * decode_utf8 reads one well-formed sequence (no overlong form, no
 * surrogate, nothing above U+10FFFF, nothing cut short) and, for a
 * sequence that is not, the length of its maximal invalid subpart: the
 * bytes one U+FFFD replaces in the JSON view.  utf8proc (used for display
 * widths) decodes the same set of sequences but does not report that
 * length, so the view and the text measures share this one.
 *
 * for_each_code_point, the library's one walk over a text's code points,
 * hands a text over as runs of ASCII (or of the bytes a caller names),
 * characters and invalid subparts: the measures, safe text's escaping, the
 * JSON view's repair, the JSON writer's strings and a wrapped cell's lines
 * walk texts with it.  (The UTF-8 cut of a line, utf8_cut, decodes the
 * one character the cut falls in.)  is_c1_or_bidi_control,
 * is_zero_width_character: the characters safe text escapes beyond the
 * ASCII controls (safe_text_escapes) and those the JSON view writes as
 * \u escapes (json_escapes).
 */
#ifndef LIBCLIPRN_UTF8_H
#define LIBCLIPRN_UTF8_H

#include "core/word_test.h"

#include <cstddef>
#include <cstdint>

namespace libcliprn {

inline constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD, in UTF-8

// The n > 0 bytes at s, s[0] 0x80 or more: the length of the character
// there, its code point in *cp; or 0 when it is not well formed, and *bad
// the length of its maximal invalid subpart (the lead byte and the
// continuation bytes it validly takes, at least 1).
inline size_t decode_utf8(const unsigned char *s, size_t n, int32_t *cp, size_t *bad)
{
    auto in_range = [s, n](size_t i, unsigned lo, unsigned hi) {
        return i < n && s[i] >= lo && s[i] <= hi;
    };
    unsigned lead = s[0];
    size_t need;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0)
            lo = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        *bad = 1;
        return 0;
    }
    if (!in_range(1, lo, hi)) {
        *bad = 1;
        return 0;
    }
    for (size_t i = 2; i < need; i++) {
        if (!in_range(i, 0x80, 0xBF)) {
            *bad = i;
            return 0;
        }
    }
    int32_t code = static_cast<int32_t>(lead & (0x7Fu >> need));
    for (size_t i = 1; i < need; i++)
        code = (code << 6) | static_cast<int32_t>(s[i] & 0x3F);
    *cp = code;
    return need;
}

// What for_each_code_point hands over: `len` bytes at offset `at` of the
// text, a run of ASCII bytes (cp kAsciiRun; or of the bytes the caller's
// run takes), one well-formed character (cp its code point: not ASCII,
// unless an ASCII byte is left out of the caller's run), or one maximal
// invalid subpart (cp kInvalidUtf8).
struct Utf8Piece {
    size_t at;
    size_t len;
    int32_t cp;
};
inline constexpr int32_t kAsciiRun = -1;
inline constexpr int32_t kInvalidUtf8 = -2;

// Hands the pieces of the `n` bytes at `s` in order to visit(piece), while
// it returns true; returns the offset of the piece it stopped at, or n.
// A run is the ASCII bytes that `in_run` takes (a run of which `fold`
// passes: see byte_run); an ASCII byte it leaves out is a piece of its
// own.  Runs are found a word at a time: most text is ASCII.
template <class Visit, class Fold, class InRun>
size_t for_each_code_point(const char *s, size_t n, Visit visit, Fold fold, InRun in_run)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(s);
    size_t i = 0;
    while (i < n) {
        Utf8Piece piece{i, 0, kAsciiRun};
        if (in_run(bytes[i])) {
            piece.len = byte_run(bytes + i, n - i, fold, in_run);
        } else if (bytes[i] < 0x80) {
            piece.len = 1;
            piece.cp = bytes[i];
        } else {
            size_t bad = 0;
            piece.len = decode_utf8(bytes + i, n - i, &piece.cp, &bad);
            if (piece.len == 0) {
                piece.len = bad;
                piece.cp = kInvalidUtf8;
            }
        }
        if (!visit(piece))
            return i;
        i += piece.len;
    }
    return n;
}

// The same with every ASCII byte in the runs.
template <class Visit>
size_t for_each_code_point(const char *s, size_t n, Visit visit)
{
    return for_each_code_point(s, n, visit, ascii_fold, AsciiByte{});
}

// The characters that act on a terminal or on the order a reader sees
// without showing themselves: the C1 controls U+0080 to U+009F (a terminal
// may take U+009B as ESC [), and the bidirectional controls, which reorder
// the text after them: the embeddings and overrides U+202A to U+202E, the
// isolates U+2066 to U+2069, the marks U+200E, U+200F and U+061C.
inline bool is_c1_or_bidi_control(int32_t cp)
{
    return (cp >= 0x80 && cp <= 0x9f) || (cp >= 0x202a && cp <= 0x202e) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200e || cp == 0x200f || cp == 0x061c;
}

// The zero-width characters, which make two texts that print the same
// differ: U+200B to U+200D, U+2060 and U+FEFF.
inline bool is_zero_width_character(int32_t cp)
{
    return (cp >= 0x200b && cp <= 0x200d) || cp == 0x2060 || cp == 0xfeff;
}

// A character safe text writes as \xHH, byte by byte.
inline bool safe_text_escapes(int32_t cp)
{
    return is_c1_or_bidi_control(cp) || is_zero_width_character(cp);
}

// A character the JSON view writes as a \u escape.
inline bool json_escapes(int32_t cp)
{
    return is_c1_or_bidi_control(cp);
}

}  // namespace libcliprn

#endif
