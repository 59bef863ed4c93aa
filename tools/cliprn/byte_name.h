// byte_name.h - how cliprn's messages show a file's bytes.
//
//   hex_byte    a byte named in words: "0x1B".  Response files and JSON
//               documents refuse the same bytes and name them the same way.
//   shown_text  a file's text quoted in a message, every byte that could
//               move the terminal or mislead the eye written as \xHH.
#ifndef CLIPRN_BYTE_NAME_H
#define CLIPRN_BYTE_NAME_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace cliprn {

inline std::string hex_byte(unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(c));
    return buf;
}

// The length of the valid UTF-8 character at text[at] (2 to 4 bytes) and
// its code point, or 0 when the bytes there are not one.
inline size_t utf8_character(std::string_view text, size_t at, uint32_t *code)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() - at < length)
        return 0;
    uint32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (byte(at + i) & 0x3F);
    }
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *code = cp;
    return length;
}

// Whether a code point moves the terminal or hides from the reader: a C1
// control, a bidirectional control (embeddings, overrides, isolates, the
// marks) or a zero-width character.
inline bool is_hidden_character(uint32_t cp)
{
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C ||
           (cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || cp == 0xFEFF;
}

// `text` as a message quotes it: C0 controls and DEL, bytes that are not
// part of valid UTF-8, and every byte of a character is_hidden_character
// names, written as \xHH; the rest as it is.
inline std::string shown_text(std::string_view text)
{
    std::string shown;
    auto escape = [&](size_t at, size_t length) {
        for (size_t i = at; i < at + length; ++i) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[i]));
            shown += buf;
        }
    };
    for (size_t at = 0; at < text.size();) {
        auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                escape(at, 1);
            else
                shown.push_back(static_cast<char>(c));
            ++at;
            continue;
        }
        uint32_t cp = 0;
        size_t length = utf8_character(text, at, &cp);
        if (length == 0)
            escape(at, 1);
        else if (is_hidden_character(cp))
            escape(at, length);
        else
            shown.append(text, at, length);
        at += length == 0 ? 1 : length;
    }
    return shown;
}

}  // namespace cliprn

#endif
