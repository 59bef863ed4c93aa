// byte_name.h - how cliprn's messages show a file's bytes.
//
//   hex_byte    a byte named in words: "0x1B".  Response files and JSON
//               documents refuse the same bytes and name them the same way.
//   shown_text  a file's text quoted in a message, every byte that could
//               move the terminal or mislead the eye written as \xHH.
#ifndef CLIPRN_BYTE_NAME_H
#define CLIPRN_BYTE_NAME_H

#include "core/utf8.h"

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

// `text` as a message quotes it: C0 controls and DEL, the bytes of an
// invalid UTF-8 sequence, and every byte of a character that safe text
// escapes (C1 and bidirectional controls, zero-width characters), written
// as \xHH; the rest as it is.  The text is walked by the library's own
// code-point iterator (header-only), so cliprn and the library agree on
// what is valid UTF-8 and what hides from the reader.
inline std::string shown_text(std::string_view text)
{
    using libcliprn::Utf8Piece;
    std::string shown;
    auto escape = [&](const Utf8Piece &piece) {
        for (size_t i = piece.at; i < piece.at + piece.len; ++i) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[i]));
            shown += buf;
        }
    };
    libcliprn::for_each_code_point(
        text.data(), text.size(),
        [&](const Utf8Piece &piece) {
            bool hidden = piece.cp == libcliprn::kInvalidUtf8 || (piece.cp >= 0 && piece.cp < 0x20) ||
                          piece.cp == 0x7F || (piece.cp >= 0x80 && libcliprn::safe_text_escapes(piece.cp));
            if (hidden)
                escape(piece);
            else
                shown.append(text, piece.at, piece.len);
            return true;
        },
        libcliprn::non_plain_fold, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
    return shown;
}

}  // namespace cliprn

#endif
