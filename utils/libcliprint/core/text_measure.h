/*
 * text_measure.h - the measure of a text on the screen and how safe text
 * writes it.  Private to the library.
 *
 * Map:
 *   - needs_text_mode: whether a text mode writes or measures a text other
 *     than one column a byte (never with the defaults, never for
 *     printable ASCII).
 *   - text_measure: the columns a text takes once written, in the text
 *     mode: bytes; with the UTF-8 mode each character's display width;
 *     with safe text each escaped byte as the four characters "\xHH".
 *     measure_in_text_mode is its out-of-line part.
 *   - line_cut: where a text is cut to fit a line's room, moved back to a
 *     character boundary in the UTF-8 mode.
 *   - safe_run, write_safe_text: the runs of a text and the bytes between
 *     them that safe text escapes.
 *
 * With the default settings every measure is the byte length and no
 * Unicode code runs: the inline functions decide on one load of the text
 * mode and, in the other modes, a word-at-a-time test of the text.
 */
#ifndef LIBCLIPRN_TEXT_MEASURE_H
#define LIBCLIPRN_TEXT_MEASURE_H

#include "cli_common.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/word_test.h"

#include <cstddef>
#include <cstring>

namespace libcliprn {

inline constexpr size_t kEscapeLength = 4;  // "\xHH"

// Whether the text mode `text` writes or measures the `n` bytes at `s`
// other than one column a byte as they are.
inline bool needs_text_mode(int text, const char *s, size_t n)
{
    return text != CLI_TEXT_BYTES && !is_plain_text(s, n);
}

// The measure of `n` bytes that need the text mode `text` (needs_text_mode).
size_t measure_in_text_mode(const char *s, size_t n, int text);

// The columns the `n` bytes at `s` take once written.  Every mode's common
// text (printable ASCII) is measured inline: a table measures every cell.
[[gnu::always_inline]] inline size_t text_measure(const char *s, size_t n)
{
    int text = settings().text;
    return needs_text_mode(text, s, n) ? measure_in_text_mode(s, n, text) : n;
}

inline size_t text_measure(const char *s)
{
    return s ? text_measure(s, std::strlen(s)) : 0;
}

// An ASCII byte written as "\xHH" with safe text: the C0 controls and
// DEL.  Safe text also escapes every byte of the characters
// safe_text_escapes names (utf8.h), and the bytes of invalid UTF-8 (all of
// them in the UTF-8 mode, those from 0x80 to 0x9F otherwise).
inline bool is_control_byte(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// The length of a cut of the `n` bytes at `s` that keeps at most `room`
// bytes: `room`, moved back in the UTF-8 mode so that no valid character
// is split.
size_t utf8_cut(const char *s, size_t n, size_t room);

inline size_t line_cut(const char *s, size_t n, size_t room)
{
    if (n <= room)
        return n;
    return utf8_text() ? utf8_cut(s, n, room) : room;
}

// Safe text: the length of the run at the start of the `n` bytes at `s`
// that is written as it is, and in *escaped the number of bytes after it
// that are written as "\xHH" each (0 at the end of the text; all the
// bytes of an escaped character, 1 otherwise).
size_t safe_run(const char *s, size_t n, size_t *escaped);

// Writes `b` as "\xHH" (lower-case hex) into the 4 bytes at `out`.
inline void format_escape(unsigned char b, char *out)
{
    out[0] = '\\';
    out[1] = 'x';
    write_hex_byte(b, out + 2);
}

// Hands the `n` bytes at `s` to write(ptr, len) as safe text writes them:
// runs as they are, every byte to escape as its four characters.
template <class Write>
void write_safe_text(const char *s, size_t n, Write write)
{
    size_t pos = 0;
    while (pos < n) {
        size_t escaped = 0;
        size_t run = safe_run(s + pos, n - pos, &escaped);
        write(s + pos, run);
        pos += run;
        for (size_t i = 0; i < escaped; i++, pos++) {
            char escape[kEscapeLength];
            format_escape(static_cast<unsigned char>(s[pos]), escape);
            write(escape, kEscapeLength);
        }
    }
}

}  // namespace libcliprn

#endif
