/*
 * text_measure.cpp - the UTF-8 and safe text rules (see text_measure.h).
 *
 * Map:
 *   - next_character: one step through UTF-8 text (decode_utf8);
 *     utf8proc gives the display widths (locale-independent: the library
 *     never calls setlocale).
 *   - utf8_measure, measure_in_text_mode: the measures.  Runs of ASCII
 *     are measured without decoding, so that the UTF-8 mode costs little
 *     on the common ASCII text.
 *   - utf8_cut, safe_run.
 */
#include "core/text_measure.h"

#include "core/utf8.h"

#include <cstdint>
#include <utf8proc.h>

namespace libcliprn {
namespace {

// The code point of a C1 control (U+0080 to U+009F), which a terminal may
// act on as it does on ESC.
bool is_c1_control(int32_t cp)
{
    return cp >= 0x80 && cp <= 0x9f;
}

// One UTF-8 character at s (n > 0 bytes, s[0] not ASCII): its length, or 0
// when s[0] does not start a valid sequence (an overlong form, a
// surrogate, a sequence cut short, a stray continuation byte).
size_t next_character(const unsigned char *s, size_t n, int32_t *cp)
{
    size_t bad = 0;
    return decode_utf8(s, n, cp, &bad);
}

size_t count_controls(const unsigned char *s, size_t n)
{
    size_t controls = 0;
    for (size_t i = 0; i < n; i++)
        controls += is_control_byte(s[i]) ? 1 : 0;
    return controls;
}

// The columns of UTF-8 text: each ASCII byte counts 1 (4 when safe text
// escapes it), a valid character its display width (8 for an escaped C1
// control), every other byte 1 (4 when escaped).
size_t utf8_measure(const unsigned char *s, size_t n, bool safe)
{
    size_t columns = 0;
    size_t i = 0;
    while (i < n) {
        size_t run = ascii_run(s + i, n - i);
        columns += run;
        if (safe)
            columns += (kEscapeLength - 1) * count_controls(s + i, run);
        i += run;
        if (i == n)
            break;
        int32_t cp = 0;
        size_t len = next_character(s + i, n - i, &cp);
        if (len == 0) {
            columns += safe ? kEscapeLength : 1;
            i++;
        } else {
            columns += safe && is_c1_control(cp) ? kEscapeLength * len
                                                 : static_cast<size_t>(utf8proc_charwidth(cp));
            i += len;
        }
    }
    return columns;
}

}  // namespace

size_t measure_in_text_mode(const char *s, size_t n, int text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(s);
    bool safe = (text & CLI_TEXT_SAFE) != 0;
    if (text & CLI_TEXT_UTF8)
        return utf8_measure(bytes, n, safe);
    return safe ? n + (kEscapeLength - 1) * count_controls(bytes, n) : n;
}

size_t utf8_cut(const char *s, size_t n, size_t room)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(s);
    // A sequence is at most 4 bytes: its lead is at most 3 bytes back.
    size_t lead = room;
    while (lead > 0 && room - lead < 3 && (bytes[lead] & 0xc0) == 0x80)
        lead--;
    if (lead == room || bytes[lead] < 0xc0)
        return room;
    int32_t cp = 0;
    size_t len = next_character(bytes + lead, n - lead, &cp);
    return len > 0 && lead + len > room ? lead : room;
}

size_t safe_run(const char *s, size_t n, size_t *escaped)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(s);
    bool utf8 = utf8_text();
    *escaped = 0;
    size_t i = 0;
    while (i < n) {
        unsigned char c = bytes[i];
        if (c < 0x80 || !utf8) {
            if (is_control_byte(c)) {
                *escaped = 1;
                return i;
            }
            i++;
            continue;
        }
        int32_t cp = 0;
        size_t len = next_character(bytes + i, n - i, &cp);
        if (len == 0 || is_c1_control(cp)) {
            *escaped = len == 0 ? 1 : len;
            return i;
        }
        i += len;
    }
    return i;
}

}  // namespace libcliprn
