/*
 * json_text.h - the texts of a JSON document: a string of exactly a
 * text's bytes (write_string), a name's written form (written_name) and
 * the numbers JSON writes (is_json_number).  Private to the library.
 *
 * The document makes each name's written form once; the writer writes
 * every string value as it walks the document.  Both take it from here,
 * so that the writer includes the document and not the other way round.
 */
#ifndef LIBCLIPRN_JSON_TEXT_H
#define LIBCLIPRN_JSON_TEXT_H

#include "core/texts.h"
#include "core/utf8.h"
#include "core/word_test.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace libcliprn {
namespace json_text_detail {

// Bytes written as they are inside a JSON string: printable ASCII other
// than the quote and the backslash.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x80; c++)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlain;

// Gathers a name's written form, which is written many times.
struct TextSink {
    std::string *text;

    void add(const char *s, size_t n) { text->append(s, n); }
    void add_char(char c) { text->push_back(c); }
};

template <class Sink>
void write_escape(Sink *out, unsigned char c)
{
    switch (c) {
    case '"': out->add("\\\"", 2); return;
    case '\\': out->add("\\\\", 2); return;
    case '\b': out->add("\\b", 2); return;
    case '\f': out->add("\\f", 2); return;
    case '\n': out->add("\\n", 2); return;
    case '\r': out->add("\\r", 2); return;
    case '\t': out->add("\\t", 2); return;
    default: {
        char u[kUnicodeEscapeLength];
        format_unicode_escape(c, u);
        out->add(u, sizeof u);
    }
    }
}

// Whether a sink composes text in place (the held output's reserve and
// commit, up to its kMaxReserve bytes).
template <class Sink, class = void>
struct ComposesInPlace : std::false_type {};
template <class Sink>
struct ComposesInPlace<Sink, std::void_t<decltype(Sink::kMaxReserve)>> : std::true_type {};

// Writes `text` as a JSON string when nothing in it needs an escape, and
// says whether it did.  A sink that composes in place gets the quotes and
// the text in one piece, the text copied and tested a word at a time in
// one pass; another sink, or a text too long for the room, has the text
// tested first and then added whole.
template <class Sink>
[[gnu::always_inline]] inline bool write_plain_string(Sink *out, std::string_view text)
{
    if constexpr (ComposesInPlace<Sink>::value) {
        if (text.size() + 2 <= Sink::kMaxReserve) {
            char *to = out->reserve(text.size() + 2);
            to[0] = '"';
            if (copy_and_fold(to + 1, text.data(), text.size(), json_special_fold) & kHighBits)
                return false;  // nothing committed: the room is free again
            to[text.size() + 1] = '"';
            out->commit(text.size() + 2);
            return true;
        }
    }
    if (fold_words(text.data(), text.size(), json_special_fold) & kHighBits)
        return false;
    out->add_char('"');
    out->add(text.data(), text.size());
    out->add_char('"');
    return true;
}

// write_string's way for a text with something to escape or replace.
// Out of line: the plain texts' way stays small where it is inlined.
template <class Sink>
[[gnu::noinline]] void write_escaped_string(Sink *out, std::string_view text)
{
    out->add_char('"');
    size_t run = 0;  // start of the bytes not yet written
    // The plain bytes come in runs, and so do the characters written as
    // they are; every other piece is written escaped or replaced.
    auto escape = [&](const Utf8Piece &p) {
        if (p.cp == kAsciiRun || (p.cp >= 0x80 && !json_escapes(p.cp)))
            return true;
        out->add(text.data() + run, p.at - run);
        if (p.cp == kInvalidUtf8) {
            out->add(kReplacement, sizeof kReplacement - 1);
        } else if (p.cp < 0x80) {
            json_text_detail::write_escape(out, static_cast<unsigned char>(p.cp));
        } else {
            char u[kUnicodeEscapeLength];
            format_unicode_escape(p.cp, u);
            out->add(u, sizeof u);
        }
        run = p.at + p.len;
        return true;
    };
    for_each_code_point(text.data(), text.size(), escape, json_special_fold,
                        [](unsigned char c) { return kPlain.plain[c]; });
    out->add(text.data() + run, text.size() - run);
    out->add_char('"');
}

}  // namespace json_text_detail

// A JSON string of exactly the bytes of `text`: escapes for the quote, the
// backslash, the bytes below 0x20 and the characters json_escapes names,
// other valid UTF-8 as it is, and U+FFFD for each maximal invalid subpart
// of what is not.  Most texts are plain, and written whole; inlined, as a
// call costs about as much as a short plain text.
template <class Sink>
[[gnu::always_inline]] inline void write_string(Sink *out, std::string_view text)
{
    if (!json_text_detail::write_plain_string(out, text))
        json_text_detail::write_escaped_string(out, text);
}

inline std::string written_name(std::string_view name)
{
    std::string written;
    json_text_detail::TextSink sink{&written};
    write_string(&sink, name);
    written += ": ";
    return written;
}

// Whether `text` is a number as JSON writes one: an optional minus, an
// integer part without leading zeros, an optional fraction and exponent.
// Not inlined: the JSON view's loop over the response stays as small.
[[gnu::noinline]] inline bool is_json_number(std::string_view text)
{
    size_t i = 0, n = text.size();
    auto digits = [&] {
        size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            i++;
        return i > from;
    };
    if (i < n && text[i] == '-')
        i++;
    if (i < n && text[i] == '0')
        i++;
    else if (!digits())
        return false;
    if (i < n && text[i] == '.') {
        i++;
        if (!digits())
            return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        i++;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            i++;
        if (!digits())
            return false;
    }
    return i == n;
}

}  // namespace libcliprn

#endif
