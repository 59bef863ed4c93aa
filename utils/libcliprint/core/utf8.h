/*
 * utf8.h - the library's one UTF-8 decoder.  Private to the library.
 *
 * decode_utf8 reads one well-formed sequence (no overlong form, no
 * surrogate, nothing above U+10FFFF, nothing cut short) and, for a
 * sequence that is not, the length of its maximal invalid subpart: the
 * bytes one U+FFFD replaces in the JSON view.  utf8proc (used for display
 * widths) decodes the same set of sequences but does not report that
 * length, so the view and the text measures share this one.
 */
#ifndef LIBCLIPRN_UTF8_H
#define LIBCLIPRN_UTF8_H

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

}  // namespace libcliprn

#endif
