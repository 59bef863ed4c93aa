/*
 * text_measure.cpp - the UTF-8 and safe text rules (see text_measure.h).
 *
 * Map:
 *   - is_c1_byte, escapes_invalid_byte: the bytes of invalid UTF-8 that
 *     safe text escapes.
 *   - measure_in_text_mode: the measures, walking the text with
 *     for_each_code_point (utf8.h); utf8proc gives the display widths
 *     (locale-independent: the library never calls setlocale).  Runs of
 *     ASCII are measured without decoding, so that the UTF-8 mode costs
 *     little on the common ASCII text.
 *   - utf8_cut, safe_run.
 */
#include "core/text_measure.h"

#include "core/utf8.h"

#include <cstdint>
#include <utf8proc.h>

namespace libcliprn {
namespace {

// A byte that is not part of valid UTF-8 and that a terminal may take as
// a C1 control: safe text escapes it in either measure mode.
bool is_c1_byte(unsigned char c)
{
    return c >= 0x80 && c <= 0x9f;
}

size_t count_controls(const unsigned char *s, size_t n)
{
    size_t controls = 0;
    for (size_t i = 0; i < n; i++)
        controls += is_control_byte(s[i]) ? 1 : 0;
    return controls;
}

// The bytes of an invalid subpart that safe text escapes: every one in
// the UTF-8 mode, the C1 bytes otherwise (the others stand for themselves
// in a single-byte encoding).
bool escapes_invalid_byte(unsigned char c, bool utf8)
{
    return utf8 || is_c1_byte(c);
}

}  // namespace

// Each ASCII byte counts 1 (4 when safe text escapes it); a character its
// display width in the UTF-8 mode, else its bytes (4 each when escaped);
// each byte of an invalid subpart 1 (4 when escaped).
size_t measure_in_text_mode(const char *s, size_t n, int text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(s);
    bool safe = (text & CLI_TEXT_SAFE) != 0;
    bool utf8 = (text & CLI_TEXT_UTF8) != 0;
    if (!safe && !utf8)
        return n;
    size_t columns = 0;
    for_each_code_point(s, n, [&](const Utf8Piece &p) {
        if (p.cp == kAsciiRun) {
            columns += p.len;
            if (safe)
                columns += (kEscapeLength - 1) * count_controls(bytes + p.at, p.len);
        } else if (p.cp == kInvalidUtf8) {
            for (size_t i = p.at; i < p.at + p.len; i++)
                columns += safe && escapes_invalid_byte(bytes[i], utf8) ? kEscapeLength : 1;
        } else if (safe && safe_text_escapes(p.cp)) {
            columns += kEscapeLength * p.len;
        } else {
            columns += utf8 ? static_cast<size_t>(utf8proc_charwidth(p.cp)) : p.len;
        }
        return true;
    });
    return columns;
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
    size_t bad = 0;
    size_t len = decode_utf8(bytes + lead, n - lead, &cp, &bad);
    return len > 0 && lead + len > room ? lead : room;
}

size_t safe_run(const char *s, size_t n, size_t *escaped)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(s);
    bool utf8 = utf8_text();
    size_t run = n;
    *escaped = 0;
    // Stops at the first piece that holds a byte to escape: `run` is where
    // that byte is, *escaped how many follow it.
    auto stop_at = [&](size_t at, size_t count) {
        run = at;
        *escaped = count;
        return false;
    };
    for_each_code_point(s, n, [&](const Utf8Piece &p) {
        if (p.cp == kAsciiRun) {
            for (size_t i = p.at; i < p.at + p.len; i++)
                if (is_control_byte(bytes[i]))
                    return stop_at(i, 1);
        } else if (p.cp == kInvalidUtf8) {
            for (size_t i = p.at; i < p.at + p.len; i++)
                if (escapes_invalid_byte(bytes[i], utf8))
                    return stop_at(i, 1);
        } else if (safe_text_escapes(p.cp)) {
            return stop_at(p.at, p.len);
        }
        return true;
    });
    return run;
}

}  // namespace libcliprn
