/*
 * display.h - the output settings and the measure of a text on the
 * screen.  Private to the library.
 *
 *   - Settings: the process-wide stream, screen width and text mode that
 *     cli_print_set_output, cli_print_set_width and cli_print_set_text
 *     set; the library never resets them.
 *   - text_measure: the columns a text takes once written, in the text
 *     mode: bytes; or, with the UTF-8 mode, each character's display
 *     width; with safe text, each escaped byte as the four characters
 *     "\xHH".
 *   - line_cut: where a text is cut to fit a line's room, moved back to a
 *     character boundary in the UTF-8 mode.
 *   - SafeText: the runs of a text with the bytes that must be escaped.
 *
 * With the default settings (bytes, not safe) every measure is the byte
 * length and no Unicode code runs: the inline functions below decide on
 * one load of the text mode.
 */
#ifndef LIBCLIPRN_DISPLAY_H
#define LIBCLIPRN_DISPLAY_H

#include "cli_print.h"
#include "texts.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace libcliprn {

inline constexpr int kTextModeBits = CLI_TEXT_UTF8 | CLI_TEXT_SAFE;
inline constexpr size_t kEscapeLength = 4;  // "\xHH"

struct Settings {
    std::FILE *stream = nullptr;  // null: whatever `stdout` names at the time
    int columns = CLI_WIDTH_DEFAULT;
    int text = CLI_TEXT_BYTES;
};

// One call at a time per process, as for the mode flags.
extern Settings g_settings;

inline int screen_width()
{
    return g_settings.columns;
}

inline bool utf8_text()
{
    return (g_settings.text & CLI_TEXT_UTF8) != 0;
}

inline bool safe_text()
{
    return (g_settings.text & CLI_TEXT_SAFE) != 0;
}

// The setters' bodies: false for a value the library does not take, which
// leaves the setting as it was.
void set_output_stream(std::FILE *stream);
bool set_screen_width(int columns);
bool set_text_mode(int flags);

// The measure of `n` bytes in a text mode other than the default.
size_t measure_in_text_mode(const char *s, size_t n, int text);

// Whether the `n` bytes at `s` are all ASCII: their high bits gathered a
// word at a time, short texts with a few overlapping loads rather than a
// loop, since table cells are mostly short and of every length.
inline bool is_ascii(const char *s, size_t n)
{
    auto load = [s](size_t at, auto word) {
        std::memcpy(&word, s + at, sizeof word);
        return static_cast<uint64_t>(word);
    };
    uint64_t seen = 0;
    if (n >= 8) {
        seen = load(n - 8, uint64_t{});
        for (size_t i = 0; i + 8 < n; i += 8)
            seen |= load(i, uint64_t{});
    } else if (n >= 4) {
        seen = load(0, uint32_t{}) | load(n - 4, uint32_t{});
    } else if (n > 0) {
        // Bytes 0, n / 2 and n - 1 are every byte of 1 to 3.
        seen = load(0, uint8_t{}) | load(n / 2, uint8_t{}) | load(n - 1, uint8_t{});
    }
    return (seen & kHighBits) == 0;
}

// Whether the text mode writes or measures the `n` bytes at `s` other
// than one column a byte as they are: never with the defaults, and in no
// mode for printable ASCII.  The modes' out-of-line paths ask it first, so
// that the common text costs a word-at-a-time test.
inline bool needs_text_mode(int text, const char *s, size_t n)
{
    return text != CLI_TEXT_BYTES && !is_plain_text(s, n);
}

// The columns the `n` bytes at `s` take once written.  UTF-8 text that is
// all ASCII, the common case, takes one column a byte.
inline size_t text_measure(const char *s, size_t n)
{
    int text = g_settings.text;
    if (text == CLI_TEXT_BYTES || (text == CLI_TEXT_UTF8 && is_ascii(s, n)))
        return n;
    return measure_in_text_mode(s, n, text);
}

// A byte written as "\xHH" with safe text: the C0 controls and DEL.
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
// that are written as "\xHH" each (0 at the end of the text; 2 for a C1
// control in the UTF-8 mode, 1 otherwise).
size_t safe_run(const char *s, size_t n, size_t *escaped);

// Writes `b` as "\xHH" (lower-case hex) into the 4 bytes at `out`.
void format_escape(unsigned char b, char *out);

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
