// The text modes on their own: measuring a text, cutting it at a character
// boundary and escaping it as safe text; the listing's reading and copying
// of short texts; the UTF-8 decoder and the text arena; the reading of
// numbers.  Built with the library's settings, text measure and text
// compare units compiled in, since these functions are not exported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/settings.h"
#include "core/text_compare.h"
#include "core/text_measure.h"
#include "core/texts.h"
#include "core/utf8.h"
#include "core/word_test.h"

namespace {

using namespace libcliprn;

constexpr int kUtf8 = CLI_TEXT_UTF8;
constexpr int kSafe = CLI_TEXT_SAFE;
constexpr int kBoth = CLI_TEXT_UTF8 | CLI_TEXT_SAFE;

// Every test starts and ends in the default mode.
class TextMode : public ::testing::Test {
protected:
    void TearDown() override { g_settings = Settings{}; }
    static void use(int text) { ASSERT_TRUE(set_text_mode(&g_settings, text)); }
};

std::string safe_written(const std::string &text)
{
    std::string out;
    write_safe_text(text.data(), text.size(),
                    [&](const char *s, size_t n) { out.append(s, n); });
    return out;
}

struct MeasureCase {
    int text;
    std::string input;
    size_t columns;
};

TEST_F(TextMode, Measure)
{
    const MeasureCase cases[] = {
        {CLI_TEXT_BYTES, "Z\xc3\xbcrich", 7},  // bytes: every byte counts
        {CLI_TEXT_BYTES, "a\x1b" "b", 3},
        {kUtf8, "Z\xc3\xbcrich", 6},            // accented Latin
        {kUtf8, "\xe4\xb8\x8a\xe6\xb5\xb7", 4},  // CJK: 2 each
        {kUtf8, "\xef\xbc\xa1", 2},              // fullwidth A
        {kUtf8, "cafe\xcc\x81", 4},              // a combining accent: 0
        {kUtf8, "\xe2\x80\x8b", 0},              // zero width space
        {kUtf8, "\xf0\x9f\x98\x80", 2},          // an emoji
        {kUtf8, "a\xff" "b", 3},                 // an invalid byte: 1
        {kUtf8, "\xe4\xb8", 2},                  // a sequence cut short: 1 a byte
        {kUtf8, "\xc0\x80", 2},                  // an overlong form
        {kUtf8, "\xed\xa0\x80", 3},              // a surrogate
        {kUtf8, "\x80\x80", 2},                  // stray continuation bytes
        {kUtf8, "a\x1b\t", 3},                   // ASCII controls count 1, as bytes
        {kUtf8, std::string(40, 'x') + "\xc3\xa9" + std::string(9, 'y'), 50},
        {kSafe, "a\x1b[2Jb", 9},                 // ESC is "\x1b"
        {kSafe, "\t\x07\x7f", 12},
        {kSafe, "\xc2\x9b\xff", 9},              // bytes mode: C1 as UTF-8 8, 0xff 1
        {kSafe, "caf\xe9\x9b", 8},               // a Latin-1 byte 1, a raw C1 byte 4
        {kSafe, "a\xe2\x80\xae" "b", 14},        // a bidi override: its 3 bytes escaped
        {kBoth, "a\xe2\x80\xae" "b", 14},
        {kBoth, "\xe2\x80\x8b", 12},              // zero width space, escaped
        {kBoth, "\xc2\x9b", 8},                  // C1: both bytes escaped
        {kBoth, "\xc2\xa0\xff", 5},              // NBSP is 1, the invalid byte 4
        {kBoth, "\xe4\xb8\x8a\x1b", 6},
    };
    for (const MeasureCase &c : cases) {
        use(c.text);
        EXPECT_EQ(text_measure(c.input.data(), c.input.size()), c.columns)
            << "text " << c.text << ": \"" << c.input << "\"";
    }
}

// The ASCII test reads short texts with overlapping loads: a high bit at
// any position of any length up to 20 is seen, and no byte past the end is
// read (the sanitizers and valgrind watch the heap copy).
TEST_F(TextMode, AsciiTestSeesEveryByte)
{
    for (size_t n = 0; n <= 20; n++) {
        std::vector<char> text(n, 'a');  // exactly n bytes on the heap
        EXPECT_TRUE(is_ascii(text.data(), n)) << n;
        for (size_t at = 0; at < n; at++) {
            text[at] = '\xc3';
            EXPECT_FALSE(is_ascii(text.data(), n)) << n << ", at " << at;
            text[at] = 'a';
        }
    }
}

struct EscapeCase {
    int text;
    std::string input;
    std::string written;
};

TEST_F(TextMode, SafeTextEscapesByteByByte)
{
    const EscapeCase cases[] = {
        {kSafe, "plain text", "plain text"},
        {kSafe, "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {kSafe, "a\tb\x7f", "a\\x09b\\x7f"},
        {kSafe, "\x1f \x20", "\\x1f  "},
        {kSafe, "\xc2\x9b\xff", "\\xc2\\x9b\xff"},  // bytes mode keeps other bytes above DEL
        {kSafe, "\x9b[2J caf\xe9", "\\x9b[2J caf\xe9"},  // raw C1 escaped, Latin-1 kept
        {kSafe, "\xe4\x9b", "\xe4\\x9b"},        // cut short: its C1 byte escaped
        {kSafe, "abc\xe2\x80\xae" "fed", "abc\\xe2\\x80\\xaefed"},
        {kBoth, "abc\xe2\x80\xae" "fed", "abc\\xe2\\x80\\xaefed"},
        {kBoth, "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        {kBoth, "caf\xc3\xa9 \xe4\xb8\x8a", "caf\xc3\xa9 \xe4\xb8\x8a"},
        {kBoth, "a\xff\xfe" "b", "a\\xff\\xfeb"},
        {kBoth, "\xe4\xb8" "x", "\\xe4\\xb8x"},   // a sequence cut short
        {kBoth, "\xc2\xa0\x1b", "\xc2\xa0\\x1b"},
    };
    for (const EscapeCase &c : cases) {
        use(c.text);
        std::string written = safe_written(c.input);
        EXPECT_EQ(written, c.written) << "text " << c.text;
        // The measure is that of what is written (escapes are plain ASCII).
        EXPECT_EQ(text_measure(c.input.data(), c.input.size()),
                  text_measure(written.data(), written.size()));
    }
}

// Every byte of a character safe text escapes (the C1 controls, the
// bidirectional controls and the zero-width characters) is written as
// \xHH in both measure modes; the characters around them in the code
// charts are written as they are.
TEST_F(TextMode, SafeTextEscapesTheCharactersThatMoveTheText)
{
    const int32_t escaped[] = {0x80,   0x85,   0x9b,   0x9f,   0x061c, 0x200b, 0x200c,
                               0x200d, 0x200e, 0x200f, 0x202a, 0x202b, 0x202c, 0x202d,
                               0x202e, 0x2060, 0x2066, 0x2067, 0x2068, 0x2069, 0xfeff};
    const int32_t kept[] = {0xa0,   0x061b, 0x061d, 0x200a, 0x2010, 0x2029,
                            0x202f, 0x205f, 0x2061, 0x2065, 0x206a, 0xfefe};
    auto utf8 = [](int32_t cp) {
        std::string s;
        if (cp < 0x800) {
            s += static_cast<char>(0xc0 | (cp >> 6));
        } else {
            s += static_cast<char>(0xe0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        }
        s += static_cast<char>(0x80 | (cp & 0x3f));
        return s;
    };
    auto hex = [](const std::string &bytes) {
        std::string written;
        for (unsigned char b : bytes) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", b);
            written += escape;
        }
        return written;
    };
    for (int text : {kSafe, kBoth}) {
        use(text);
        for (int32_t cp : escaped) {
            std::string c = utf8(cp);
            EXPECT_EQ(safe_written("a" + c + "b"), "a" + hex(c) + "b") << text << ", " << cp;
            EXPECT_EQ(text_measure(c.data(), c.size()), 4 * c.size()) << text << ", " << cp;
        }
        for (int32_t cp : kept)
            EXPECT_EQ(safe_written("a" + utf8(cp) + "b"), "a" + utf8(cp) + "b") << text << ", " << cp;
    }
    // The byte forms of the C1 controls that are not UTF-8.
    for (int b = 0x80; b <= 0x9f; b++) {
        std::string raw(1, static_cast<char>(b));
        for (int text : {kSafe, kBoth}) {
            use(text);
            EXPECT_EQ(safe_written("a" + raw), "a" + hex(raw)) << text << ", " << b;
        }
    }
}

struct CutCase {
    int text;
    std::string input;
    size_t room;
    size_t kept;
};

TEST_F(TextMode, CutMovesBackToACharacterBoundary)
{
    const CutCase cases[] = {
        {CLI_TEXT_BYTES, "a\xc3\xa9", 2, 2},  // bytes: the cut stays where it is
        {kUtf8, "abc", 5, 3},                 // room to spare
        {kUtf8, "abc", 2, 2},
        {kUtf8, "a\xc3\xa9", 2, 1},            // inside a 2-byte character
        {kUtf8, "a\xc3\xa9" "b", 3, 3},        // just after it
        {kUtf8, "a\xe4\xb8\x8a", 2, 1},        // inside a 3-byte character
        {kUtf8, "a\xe4\xb8\x8a", 3, 1},
        {kUtf8, "\xf0\x9f\x98\x80", 3, 0},     // inside a 4-byte character
        {kUtf8, "a\xff\x80\x80", 2, 2},        // invalid bytes stand alone
        {kUtf8, "a\xe4\xb8" "b", 2, 2},        // a sequence cut short is not a character
        {kUtf8, "\x80\x80\x80\x80\x80", 4, 4}, // no lead within reach
    };
    for (const CutCase &c : cases) {
        use(c.text);
        EXPECT_EQ(line_cut(c.input.data(), c.input.size(), c.room), c.kept)
            << "text " << c.text << ", room " << c.room;
    }
}

// The listing's word-at-a-time reading of short texts, against a byte at a
// time: every length to 40 with each byte that is not printable ASCII (and
// the two printable ends) at every position, in blocks of exactly the
// text's size, so that a read or write past them shows under the
// sanitizers.  The tested copy must copy every byte and fold the same
// answer as the plain-text and ASCII tests.
TEST(ShortTexts, PlainTextAndCopiesAtEveryLengthAndPosition)
{
    const unsigned char probes[] = {0x00, 0x1f, 0x20, 0x7e, 0x7f, 0x80, 0xc3, 0xff};
    auto ascii_fold = [](uint64_t w) { return w; };
    for (size_t n = 0; n <= 40; n++) {
        std::unique_ptr<char[]> text(new char[n]);
        std::unique_ptr<char[]> copy(new char[n]);
        for (size_t at = 0; at < n; at++) {
            for (unsigned char probe : probes) {
                std::memset(text.get(), 'a', n);
                text[at] = static_cast<char>(probe);
                bool plain = probe >= 0x20 && probe <= 0x7e;
                bool ascii = probe < 0x80;
                EXPECT_EQ(is_plain_text(text.get(), n), plain)
                    << "length " << n << ", byte " << int{probe} << " at " << at;
                std::memset(copy.get(), '#', n);
                uint64_t seen = copy_and_fold(copy.get(), text.get(), n, non_plain_fold);
                EXPECT_EQ((seen & kHighBits) == 0, plain)
                    << "length " << n << ", byte " << int{probe} << " at " << at;
                EXPECT_EQ(std::memcmp(copy.get(), text.get(), n), 0) << "length " << n;
                seen = copy_and_fold(copy.get(), text.get(), n, ascii_fold);
                EXPECT_EQ((seen & kHighBits) == 0, ascii)
                    << "length " << n << ", byte " << int{probe} << " at " << at;
            }
        }
        std::string from(n, '\0');
        for (size_t i = 0; i < n; i++)
            from[i] = static_cast<char>('A' + i % 26);
        std::string to(n + 2, '#');
        copy_bytes(&to[1], from.data(), n);
        EXPECT_EQ(to, "#" + from + "#") << "length " << n;
    }
}

// A well-formed sequence gives its length and code point; any other its
// maximal invalid subpart, the bytes one U+FFFD replaces.
TEST(Utf8Decoder, LengthCodePointOrInvalidSubpart)
{
    struct Case {
        const char *bytes;
        size_t len;   // of the character, 0 when not well formed
        int32_t cp;   // when well formed
        size_t bad;   // when not
    };
    const Case cases[] = {
        {"\xc3\xa9", 2, 0xe9, 0},
        {"\xe2\x82\xac", 3, 0x20ac, 0},
        {"\xf0\x9d\x84\x9e", 4, 0x1d11e, 0},
        {"\xf4\x8f\xbf\xbf", 4, 0x10ffff, 0},
        {"\xc0\x80", 0, 0, 1},          // overlong
        {"\xe0\x80\x80", 0, 0, 1},      // overlong
        {"\xed\xa0\x80", 0, 0, 1},      // surrogate
        {"\xf4\x90\x80\x80", 0, 0, 1},  // above U+10FFFF
        {"\xe2\x82", 0, 0, 2},          // cut short
        {"\xf0\x9d\x84", 0, 0, 3},      // cut short
        {"\xe2\x82x", 0, 0, 2},         // a lead and one continuation, then ASCII
        {"\x80", 0, 0, 1},              // stray continuation byte
        {"\xff", 0, 0, 1},
    };
    for (const Case &c : cases) {
        const auto *s = reinterpret_cast<const unsigned char *>(c.bytes);
        int32_t cp = -1;
        size_t bad = 0;
        size_t len = decode_utf8(s, std::strlen(c.bytes), &cp, &bad);
        EXPECT_EQ(len, c.len) << c.bytes;
        if (c.len > 0)
            EXPECT_EQ(cp, c.cp) << c.bytes;
        else
            EXPECT_EQ(bad, c.bad) << c.bytes;
    }
}

// Copies of every size around the block limits stay intact while the arena
// grows, and again after a reset reuses its blocks.
TEST(TextArena, CopiesStayIntactAcrossBlocksAndResets)
{
    TextArena arena(16, 64, 32);
    for (int round = 0; round < 2; round++) {
        std::vector<std::pair<const char *, std::string>> copies;
        for (size_t n = 0; n < 80; n++) {
            std::string text(n, static_cast<char>('a' + n % 26));
            const char *copy = arena.copy(text);
            ASSERT_NE(copy, nullptr);
            copies.emplace_back(copy, text);
        }
        for (const auto &[copy, text] : copies)
            EXPECT_EQ(std::string(copy), text) << "round " << round;
        arena.reset();
    }
}

// Numbers with units, as the table sort and the filter read them: the
// digits read exactly on both sides of the first 15 (kept in an integer),
// the parts after them, and the texts that are not numbers.
TEST(ReadNumber, ValuesAcrossTheExactDigitsAndRefusals)
{
    const struct {
        const char *text;
        long double value;
    } numbers[] = {
        {"0", 0.0L},
        {"-0012", -12.0L},
        {"+7", 7.0L},
        {"999999999999999", 999999999999999.0L},
        {"1000000000000000", 1000000000000000.0L},
        {"100000000000000000", 100000000000000000.0L},
        {"123456789012345.25", 123456789012345.25L},
        {"0.25", 0.25L},
        {"1.5K", 1500.0L},
        {"4KiB", 4096.0L},
        {"10G", 10000000000.0L},
        {"2b", 2.0L},
    };
    for (const auto &n : numbers) {
        long double value = -1.0L;
        EXPECT_TRUE(read_number(n.text, &value)) << n.text;
        EXPECT_EQ(value, n.value) << n.text;
    }
    // Past the exact digits the digits still count (the two differ by far
    // more than a rounding, even in a double).
    long double smaller = 0.0L, larger = 0.0L;
    ASSERT_TRUE(read_number("98765432109876543210", &smaller));
    ASSERT_TRUE(read_number("98765432109876643210", &larger));
    EXPECT_LT(smaller, larger);
    for (const char *text : {"", "-", ".", "1.2.3", "12X", "1 2", "K"}) {
        long double value = 0.0L;
        EXPECT_FALSE(read_number(text, &value)) << text;
    }
}

}  // namespace
