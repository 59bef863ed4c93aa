/*
 * xml_text.h - the texts of an XML document: which names an element can
 * take as they are (is_xml_name), which texts XML 1.0 cannot hold
 * (xml_cannot_hold), and a text written as element content or as an
 * attribute's value (write_xml_text).  Private to the library.
 *
 * The XML view carries the JSON view's tree, whose names and strings are
 * UTF-8 (repaired: each maximal invalid subpart is U+FFFD).  A text is
 * written as it is but for the markup characters (&lt; &gt; &amp;, and
 * &quot; in an attribute), the characters a parser would not give back
 * as they were (CR anywhere, tab and line feed in an attribute: written as
 * character references), and the characters the JSON view writes as \u
 * escapes (the C1 and bidirectional controls: character references, so
 * that none reaches a terminal).  Safe text writes every character it
 * escapes as a character reference too (the ASCII controls, DEL and the
 * zero-width characters).  The characters XML 1.0 has no place for at
 * all (the C0 controls but tab, line feed and CR; U+FFFE and U+FFFF) are
 * written, in an element marked escaped="true", as \uHHHH, with every
 * backslash of that element's texts doubled (docs/formats.md).
 */
#ifndef LIBCLIPRN_XML_TEXT_H
#define LIBCLIPRN_XML_TEXT_H

#include "core/texts.h"
#include "core/utf8.h"
#include "core/word_test.h"

#include <cstdint>
#include <string_view>

namespace libcliprn {

// The fold of the bytes an XML text may not hold as they are: below 0x20,
// from 0x7F, and < > & " \ (see json_special_fold).
inline uint64_t xml_special_fold(uint64_t w)
{
    auto zero_byte = [](uint64_t v) { return (v - kByteOnes) & ~v; };
    auto is = [&](char c) { return zero_byte(w ^ (static_cast<uint64_t>(c) * kByteOnes)); };
    return w | ((w - 0x20 * kByteOnes) & ~w) | (w + kByteOnes) | is('<') | is('>') | is('&') |
           is('"') | is('\\');
}

namespace xml_text_detail {

// Bytes written as they are in any XML text: printable ASCII other than
// the markup characters, the quote and the backslash.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x7f; c++)
            plain[c] = c != '<' && c != '>' && c != '&' && c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlain;

inline bool is_plain_xml(std::string_view text)
{
    return (fold_words(text.data(), text.size(), xml_special_fold) & kHighBits) == 0;
}

// "&#xHH;" or "&#xHHHH;" for a code point below U+10000.
template <class Sink>
void write_character_reference(Sink *out, int32_t cp)
{
    char ref[9] = {'&', '#', 'x'};
    size_t n = 3;
    if (cp > 0xff) {
        write_hex_byte(static_cast<unsigned char>(cp >> 8), ref + n);
        n += 2;
    }
    write_hex_byte(static_cast<unsigned char>(cp & 0xff), ref + n);
    n += 2;
    ref[n++] = ';';
    out->add(ref, n);
}

}  // namespace xml_text_detail

// Whether XML 1.0 has no place for the character `cp`, even as a
// character reference (an invalid subpart, kInvalidUtf8, is U+FFFD).
inline bool xml_excludes(int32_t cp)
{
    return (cp >= 0 && cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xfffe ||
           cp == 0xffff;
}

// Whether `text` holds a character XML 1.0 has no place for.
inline bool xml_cannot_hold(std::string_view text)
{
    if (xml_text_detail::is_plain_xml(text))
        return false;
    bool excluded = false;
    for_each_code_point(text.data(), text.size(), [&](const Utf8Piece &p) {
        if (p.cp == kAsciiRun) {
            for (size_t i = p.at; i < p.at + p.len && !excluded; i++)
                excluded = xml_excludes(static_cast<unsigned char>(text[i]));
        } else {
            excluded = xml_excludes(p.cp);
        }
        return !excluded;
    });
    return excluded;
}

// Whether a token is an element's name as it is: ASCII letters, digits,
// '_', '-' and '.', led by a letter or '_'; not "_" (the element of the
// other names) and not led by "xml" in any case (names XML reserves).
// Every reader takes such a name, whatever Unicode version its tables
// follow.
inline bool is_xml_name(std::string_view name)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || name == "_" || !(letter(name[0]) || name[0] == '_'))
        return false;
    if (name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
        (name[2] | 0x20) == 'l')
        return false;
    for (char c : name)
        if (!(letter(c) || digit(c) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// How write_xml_text writes a text: as an attribute's value (else as
// element content), in an element marked escaped (\uHHHH and \\), and
// with safe text.
struct XmlTextWay {
    bool attribute;
    bool escaped;
    bool safe;
};

// Writes `text` (UTF-8; each maximal invalid subpart becomes U+FFFD) as
// XML text the way `way` says.  In a text that is not escaped, a character
// XML excludes cannot occur: the caller marks the element escaped when
// xml_cannot_hold says so.
template <class Sink>
void write_xml_text(Sink *out, std::string_view text, XmlTextWay way)
{
    using xml_text_detail::kPlain;
    using xml_text_detail::write_character_reference;
    if (xml_text_detail::is_plain_xml(text)) {
        out->add(text.data(), text.size());
        return;
    }
    size_t run = 0;  // start of the bytes not yet written
    auto piece = [&](const Utf8Piece &p) {
        int32_t cp = p.cp;
        bool as_is = cp == kAsciiRun ||
                     (cp >= 0x80 && !json_escapes(cp) && !(way.safe && safe_text_escapes(cp)) &&
                      !xml_excludes(cp)) ||
                     (cp == '"' && !way.attribute) || (cp == '\\' && !way.escaped) ||
                     ((cp == '\t' || cp == '\n') && !way.attribute && !way.safe) ||
                     (cp == 0x7f && !way.safe);
        if (as_is)
            return true;
        out->add(text.data() + run, p.at - run);
        run = p.at + p.len;
        switch (cp) {
        case kInvalidUtf8: out->add(kReplacement, sizeof kReplacement - 1); return true;
        case '<': out->add("&lt;", 4); return true;
        case '>': out->add("&gt;", 4); return true;
        case '&': out->add("&amp;", 5); return true;
        case '"': out->add("&quot;", 6); return true;
        case '\\': out->add("\\\\", 2); return true;
        default: break;
        }
        if (xml_excludes(cp)) {  // only in an escaped element
            char u[kUnicodeEscapeLength];
            format_unicode_escape(cp, u);
            out->add(u, sizeof u);
        } else {
            write_character_reference(out, cp);
        }
        return true;
    };
    for_each_code_point(text.data(), text.size(), piece, xml_special_fold,
                        [](unsigned char c) { return kPlain.plain[c]; });
    out->add(text.data() + run, text.size() - run);
}

}  // namespace libcliprn

#endif
