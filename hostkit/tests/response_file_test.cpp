// Unit tests of the response-file reader: what each kind of line yields,
// and the exact message for each way a line can be wrong.
#include <gtest/gtest.h>

#include "response_file.h"
#include "response_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using hostkit::ItemKind;
using hostkit::parse_response;
using hostkit::ResponseItem;

namespace {

// Uses EXPECT, not ASSERT, because gtest's ASSERT macros can only stand in a function that returns
// void. After a refused text the caller therefore goes on with whatever items it got, which is why
// tests assert the size before they index.
std::vector<ResponseItem> parse_ok(std::string_view text)
{
    std::vector<ResponseItem> items;
    std::string error;
    EXPECT_TRUE(parse_response(text, "t.rsp", &items, &error)) << error;
    return items;
}

// The counterpart of parse_ok for texts that must be refused. The items are dropped and only the
// message is handed back, so that callers can compare it word for word.
std::string parse_error(std::string_view text)
{
    std::vector<ResponseItem> items;
    std::string error;
    EXPECT_FALSE(parse_response(text, "t.rsp", &items, &error)) << "accepted: " << text;
    return error;
}

}  // namespace

TEST(ResponseFile, EveryKindOfItem)
{
    // Seven lines give five items: the comment and the blank line yield nothing, and the blanks
    // before attr and newline belong to no field.
    std::vector<ResponseItem> items = parse_ok(
        "# show interfaces\n"
        "\n"
        "key /show/interfaces/interface eth0\n"
        "  attr /show/interfaces/interface/description uplink to core-1\n"
        "\tnewline\n"
        "toggle-context\n"
        "toggle-layout");  // the last line needs no newline
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].kind, ItemKind::Key);
    EXPECT_EQ(items[0].path, "/show/interfaces/interface");
    EXPECT_EQ(items[0].value, "eth0");
    EXPECT_EQ(items[1].kind, ItemKind::Attr);
    EXPECT_EQ(items[1].path, "/show/interfaces/interface/description");
    EXPECT_EQ(items[1].value, "uplink to core-1");
    EXPECT_EQ(items[2].kind, ItemKind::Newline);
    EXPECT_EQ(items[3].kind, ItemKind::ToggleContext);
    EXPECT_EQ(items[4].kind, ItemKind::ToggleLayout);
    // From index 2 on the items are markers, which carry neither a path nor a value.
    for (size_t i = 2; i < items.size(); ++i)
        EXPECT_TRUE(items[i].path.empty() && items[i].value.empty());
}

TEST(ResponseFile, NothingButCommentsAndBlanksIsAnEmptyResponse)
{
    EXPECT_TRUE(parse_ok("").empty());
    // A line of blanks alone is skipped, while blanks after a marker word are an error (see the
    // Errors cases). A # counts as a comment also when blanks stand before it.
    EXPECT_TRUE(parse_ok("\n  \n\t\n# a comment\n   # indented comment\n").empty());
}

// Values as written in the file, and the bytes they stand for.
TEST(ResponseFile, Values)
{
    // Two layers of escapes meet in these cases: the compiler takes off one, and the reader must
    // take off the other. The line written here as "a\\nb\\tc" holds a backslash and a letter
    // twice in the file, and its value is five bytes: a, line feed, b, tab, c. Hex digits count in
    // either case, and \x0D may bring in a carriage return that is refused when it stands raw at
    // the end of a line.
    struct Case {
        const char *line;
        std::string value;
    } cases[] = {
        {"attr /p 100", "100"},
        {"attr /p a  b \"c\" # d", "a  b \"c\" # d"},  // only a leading quote quotes
        {"attr /p \"\"", ""},
        {"attr /p \"  padded  \"", "  padded  "},
        {"attr /p \"say \\\"hi\\\" \\\\ now\"", "say \"hi\" \\ now"},
        {"attr /p \"a\\nb\\tc\"", "a\nb\tc"},
        {"attr /p \"\\x41\\x7e\\xff\\x0D\"", std::string("A~\xff\r")},
        {"attr /p %s%n", "%s%n"},
        {"attr /p caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case &c : cases) {
        std::vector<ResponseItem> items = parse_ok(c.line);
        ASSERT_EQ(items.size(), 1u) << c.line;
        EXPECT_EQ(items[0].value, c.value) << c.line;
    }
}

// Runs of spaces and tabs separate the fields, so that columns line up;
// inside a value they are kept.
TEST(ResponseFile, BlanksBetweenFields)
{
    // The blanks in front of a value belong to the separator, however many there are: three spaces
    // before "up  link" vanish, and the two inside it stay. Blanks at the edge of a value survive
    // only within quotes, as in the last line.
    std::vector<ResponseItem> items =
        parse_ok("key  /show/if        eth0\n"
                 "attr\t/show/if/speed \t 100\n"
                 "attr /show/if/descr   up  link\n"
                 "attr /show/if/note    \"  quoted  \"\n");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].path, "/show/if");
    EXPECT_EQ(items[0].value, "eth0");
    EXPECT_EQ(items[1].path, "/show/if/speed");
    EXPECT_EQ(items[1].value, "100");
    EXPECT_EQ(items[2].value, "up  link");
    EXPECT_EQ(items[3].value, "  quoted  ");
}

TEST(ResponseFile, PathIsTakenAsWritten)
{
    // Nothing normalizes a path: doubled and trailing slashes stay, and a path without a leading
    // slash is taken too.
    std::vector<ResponseItem> items = parse_ok("key //a///b/ x\nattr show y\n");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, "//a///b/");
    EXPECT_EQ(items[1].path, "show");
}

TEST(ResponseFile, Errors)
{
    // The messages are compared whole, so a change of wording in the reader has to be made here as
    // well. Some cases also fix which check wins: "attr /p x" with a tab at its end is reported as
    // ending with a space, not as holding a tab. A text here is a C string and so cannot hold a
    // NUL byte; NulByteIsRefused covers that with explicit lengths.
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"value /p 1", "t.rsp:1: unknown kind 'value' (expected key, attr, newline, "
                       "toggle-context or toggle-layout)"},
        {"Key /p 1", "t.rsp:1: unknown kind 'Key' (expected key, attr, newline, "
                     "toggle-context or toggle-layout)"},
        {"key", "t.rsp:1: missing path after 'key'"},
        {"attr ", "t.rsp:1: missing path after 'attr'"},
        {"key \"/p\" 1", "t.rsp:1: the path cannot be quoted (a path is one word without spaces)"},
        {"key /p", "t.rsp:1: missing value after the path (write \"\" for an empty value)"},
        {"key /p ", "t.rsp:1: missing value after the path (write \"\" for an empty value)"},
        {"attr /p x ", "t.rsp:1: unquoted value ends with a space (write it in double quotes)"},
        {"attr /p x\t", "t.rsp:1: unquoted value ends with a space (write it in double quotes)"},
        {"attr /p \"open", "t.rsp:1: unterminated quoted value (missing closing \")"},
        {"attr /p \"open\\\"", "t.rsp:1: unterminated quoted value (missing closing \")"},
        {"attr /p \"open\\", "t.rsp:1: unterminated quoted value (missing closing \")"},
        {"attr /p \"a\"b", "t.rsp:1: unexpected text after the closing quote"},
        {"attr /p \"a\" ", "t.rsp:1: trailing space after the closing quote"},
        {"attr /p \"\\q\"", "t.rsp:1: unknown escape '\\q' (use \\\", \\\\, \\n, \\t or \\xHH)"},
        {"attr /p \"\\\xc3\xa9\"",
         "t.rsp:1: unknown escape '\\' before byte 0xC3 (use \\\", \\\\, \\n, \\t or \\xHH)"},
        {"attr /p \"\\x4\"", "t.rsp:1: \\x must be followed by two hex digits"},
        {"attr /p \"\\xg1\"", "t.rsp:1: \\x must be followed by two hex digits"},
        {"attr /p \"\\x00\"", "t.rsp:1: \\x00 is not allowed (a value cannot hold NUL)"},
        {"newline now", "t.rsp:1: unexpected text after 'newline'"},
        {"toggle-layout ", "t.rsp:1: trailing space after 'toggle-layout'"},
        {"attr /p a\tb", "t.rsp:1: tab character in a value (write it as \\t inside double quotes)"},
        {"attr /p \"a\tb\"",
         "t.rsp:1: tab character in a value (write it as \\t inside double quotes)"},
        {"newline\t", "t.rsp:1: trailing space after 'newline'"},
        {"attr /p 1\r\n", "t.rsp:1: line ends with a carriage return "
                          "(save the file with \\n line ends)"},
        {"attr /p a\x01z", "t.rsp:1: control character 0x01 "
                           "(write it as an escape inside double quotes)"},
        {"attr /p a\x7f", "t.rsp:1: control character 0x7F "
                          "(write it as an escape inside double quotes)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

// key:TYPE and attr:TYPE give the value a type; without one it is a
// string; "[]" after a type makes the value a member of a list.
TEST(ResponseFile, ValueTypes)
{
    using hostkit::ValueType;
    // The plain attr line after the typed ones shows that a type holds for its own line only and
    // is not carried over to the next. The "-" lines show that types without a text of their own
    // still have a value field.
    std::vector<ResponseItem> items = parse_ok(
        "key:number /p 1\nattr:boolean /p/b true\nattr:null /p/n -\nattr:string /p/s 2\n"
        "attr /p/t 3\nattr:empty-list /p/l -\nattr:empty-object /p/o -\n"
        "attr:string[] /p/f UP\nattr:number[] /p/m 7\nattr:empty-object[] /p/r -\n");
    // One entry for each line above, in the same order; the size check below keeps the two in step
    // before the loop indexes both.
    const ValueType types[] = {ValueType::Number,
                               ValueType::Boolean,
                               ValueType::Null,
                               ValueType::String,
                               ValueType::String,
                               ValueType::EmptyList,
                               ValueType::EmptyObject,
                               hostkit::list_member(ValueType::String),
                               hostkit::list_member(ValueType::Number),
                               hostkit::list_member(ValueType::EmptyObject)};
    ASSERT_EQ(items.size(), std::size(types));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].type, types[i]) << i;
    // Item 8 is the attr:number[] line. Its enum value must equal the library's flags combined,
    // since the type is turned into the library's number by a plain cast.
    EXPECT_EQ(static_cast<int>(items[8].type), CLI_VALUE_ARRAY | CLI_VALUE_NUMBER);
    EXPECT_EQ(items[0].kind, ItemKind::Key);
    EXPECT_EQ(items[0].value, "1");
    // Begins with the quote that closes the refused type, so that the loop can put the type
    // between the two halves of the message.
    const std::string expected =
        "' (expected string, number, boolean, null, empty-list or empty-object, each may end in [])";
    // At most one complete [] may follow a known type name, so both "number[" and "number[][]" are
    // refused.
    for (const char *bad : {"int", "", "[]", "number[", "number[][]", "list"})
        EXPECT_EQ(parse_error("attr:" + std::string(bad) + " /p 1"),
                  "t.rsp:1: unknown type '" + std::string(bad) + expected);
    // The message quotes the kind word as it was written, type included, not just "attr".
    EXPECT_EQ(parse_error("attr:number"), "t.rsp:1: missing path after 'attr:number'");
    EXPECT_EQ(parse_error("attr:empty-list /p"),
              "t.rsp:1: missing value after the path (write \"\" for an empty value)");
}

TEST(ResponseFile, NulByteIsRefused)
{
    // The length is given because a view made from the bare literal would end at the NUL and leave
    // "attr /p a", which is a good line. The 11 bytes take in the NUL and the b after it.
    EXPECT_EQ(parse_error(std::string_view("attr /p a\0b", 11)),
              "t.rsp:1: NUL byte in line (a value cannot hold NUL)");
    // In a comment too: reading stops at a NUL byte, so it refuses the file.
    EXPECT_EQ(parse_error(std::string_view("key /p 1\n# a\0b\n", 16)),
              "t.rsp:2: NUL byte in line (a value cannot hold NUL)");
}

// A kind word is quoted with what could move the terminal or hide from
// the eye written as \xHH, every byte of the character.
TEST(ResponseFile, UnknownKindIsQuotedSafely)
{
    const std::string kinds = " (expected key, attr, newline, toggle-context or toggle-layout)";
    // The literal is split before "cd" because a \x escape in C++ takes every hex digit that
    // follows, and c and d are hex digits.
    EXPECT_EQ(parse_error("ab\xE2\x80\xAE" "cd /p 1"),
              "t.rsp:1: unknown kind 'ab\\xE2\\x80\\xAEcd'" + kinds);  // U+202E
    // Here 9B comes twice, once after C2 as part of a character and once alone as a stray byte,
    // and both are written out as \x9B. The last character, C3 A9, is an ordinary letter and
    // passes through as its own two bytes.
    EXPECT_EQ(parse_error("a\xC2\x9B\x9B\xE2\x81\xA6\xE2\x80\x8B\xEF\xBB\xBF\xE2\x80\x8F"
                          "\xD8\x9C\xC3\xA9 /p 1"),
              "t.rsp:1: unknown kind 'a\\xC2\\x9B\\x9B\\xE2\\x81\\xA6\\xE2\\x80\\x8B"
              "\\xEF\\xBB\\xBF\\xE2\\x80\\x8F\\xD8\\x9C\xC3\xA9'" + kinds);
}

// Fed a chunk at a time, at every split, the parser takes the same items,
// or stops at the same line, as on the whole text.
TEST(ResponseFile, ChunksParseAsTheWhole)
{
    // The first text is good and ends without a newline, so its last item can only be completed by
    // finish. The second is bad in its second line, with a good line after it that must not hide
    // the error.
    const std::string texts[] = {"key /a 1\n  attr /a/b \"x\\ty\"\n# c\nnewline\nattr /c last",
                                 "key /a 1\nattr /a/b\nkey /a 2\n"};
    for (const std::string &text : texts) {
        std::vector<ResponseItem> whole;
        std::string whole_error;
        bool whole_ok = parse_response(text, "t.rsp", &whole, &whole_error);
        // Both ends are included: split 0 makes the first chunk empty, and split text.size()
        // leaves no new bytes for finish.
        for (size_t split = 0; split <= text.size(); ++split) {
            // A fresh copy for each split, because the parser writes into the buffer: it decodes
            // quoted values and ends texts with a zero byte. The extra byte at the end gives the
            // last value room for its zero.
            std::string buffer = text + '\0';
            hostkit::ResponseParser parser("t.rsp");
            // Both calls get the start of the same buffer and the length filled so far, so finish
            // is given the size of the whole text and not that of the second chunk. After a failed
            // feed, finish is not called.
            bool ok = parser.feed(buffer.data(), split) && parser.finish(buffer.data(), text.size());
            ASSERT_EQ(ok, whole_ok) << split;
            if (!ok) {
                // At some splits feed meets the bad line and at others finish does; the message
                // must be the same either way. No index is taken after a failure.
                EXPECT_EQ(parser.error(), whole_error) << split;
                continue;
            }
            hostkit::ResponseIndex index = parser.take_index();
            ASSERT_EQ(index.items.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(index.items[i].kind, whole[i].kind);
                // Markers have no texts, so their offsets are not looked at.
                if (whole[i].kind == ItemKind::Key || whole[i].kind == ItemKind::Attr) {
                    // Offsets count from the start of the buffer, not of the chunk. The comparison
                    // reads up to the zero byte, so it also fails if a value was not ended in its
                    // place.
                    EXPECT_EQ(buffer.data() + index.items[i].value, whole[i].value) << split;
                }
            }
        }
    }
}

TEST(ResponseFile, ErrorNamesTheFileAndTheFirstBadLine)
{
    std::vector<ResponseItem> items;
    std::string error;
    EXPECT_FALSE(parse_response("# c\n\nkey /a 1\nattr /a/b\nbogus\n", "dir/x.rsp", &items,
                                &error));
    EXPECT_EQ(error, "dir/x.rsp:4: missing value after the path (write \"\" for an empty value)");
}

// Parsed in place, each path and value is a zero-terminated text inside the
// file's own buffer: a quoted value decoded over its field, the last value
// of a file without a final newline ended in the byte after the text.
TEST(ResponseFile, InPlaceTextsStandInTheBuffer)
{
    std::string text = "  key /a/b \"x\\ty\\\"\"\nnewline\n# c\nattr /c last";
    std::string buffer = text + '\0';
    hostkit::ResponseIndex index;
    std::string error;
    // The size passed leaves out the extra byte, which the parser may write to but which is no
    // part of the text.
    ASSERT_TRUE(hostkit::parse_response_in_place(buffer.data(), text.size(), "t.rsp", &index,
                                                &error))
        << error;
    ASSERT_EQ(index.items.size(), 3u);
    const char *base = buffer.data();
    EXPECT_EQ(index.items[0].kind, ItemKind::Key);
    EXPECT_STREQ(base + index.items[0].path, "/a/b");
    // Decoding in place works because it never lengthens a value: the quoted field takes eight
    // bytes in the file, and its four decoded bytes and the zero fit over it.
    EXPECT_STREQ(base + index.items[0].value, "x\ty\"");
    // Two blanks and "key " come before the path, so it starts at byte 6: a text stays where the
    // file has it and is not moved to the front.
    EXPECT_EQ(index.items[0].path, 6u);
    EXPECT_EQ(index.items[1].kind, ItemKind::Newline);
    EXPECT_EQ(index.items[2].kind, ItemKind::Attr);
    EXPECT_STREQ(base + index.items[2].path, "/c");
    // This value runs to the very end of the text, so its zero stands in the byte that was added
    // to the buffer.
    EXPECT_STREQ(base + index.items[2].value, "last");
}

TEST(ResponseFile, InPlaceRefusesAFileOf4GiB)
{
    char buffer[] = "newline\n";
    hostkit::ResponseIndex index;
    std::string error;
    // The buffer is far smaller than the length claimed for it, so the size has to be refused
    // before a single byte is read. The limit itself is already too large, and the message has no
    // line number because no line was reached.
    EXPECT_FALSE(hostkit::parse_response_in_place(buffer, hostkit::kMaxOffset, "big.rsp", &index,
                                                 &error));
    EXPECT_EQ(error, "big.rsp: too large (a response file holds less than 4 GiB)");
}

// ---- Read as it is served ---------------------------------------------------

namespace {

// What a ResponseStream serves of `text`, read from a file in memory.
struct Streamed {
    std::vector<ResponseItem> items;
    hostkit::ResponseStream::Failure failure;
    std::string error;
};

// Runs a text through a real descriptor, so that the stream's own reads and chunk ends are
// exercised.
Streamed stream_text(const std::string &text)
{
    int fd = memfd_create("t.rsp", 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Writing left the file offset at the end; without this the first read would return 0 and the
    // stream would look like an empty file.
    lseek(fd, 0, SEEK_SET);
    hostkit::ResponseStream stream(fd, "t.rsp");
    Streamed streamed;
    // The path and value must be taken before the next call, which may move or overwrite the
    // buffer they stand in.
    while (stream.next())
        streamed.items.push_back({stream.kind(), stream.path(), stream.value(), stream.type()});
    // Asked only once next has returned false, since that alone does not tell the end of the file
    // from a failure.
    streamed.failure = stream.failure();
    streamed.error = stream.error();
    // The stream does not close the descriptor it was given, so this function has to.
    close(fd);
    return streamed;
}

}  // namespace

// Served an item at a time, a file larger than the chunks it is read in
// (its lines, and a value of 150 KiB, across their ends) gives the items
// of the whole text, and stops at the same bad line with the same message.
TEST(ResponseStream, ServesTheItemsOfTheWholeFile)
{
    // Each round adds four items and some 90 bytes, which comes to about 374,000 bytes over 4000
    // rounds. Lines of varying length thus fall across several ends of the 64 KiB chunks. With the
    // two lines added after the loop there are 16,002 items.
    std::string good = "# c\n";
    for (int i = 0; i < 4000; ++i) {
        good += "key /show/t/row r" + std::to_string(i) + "\n  attr:number /show/t/row/n " +
                std::to_string(i) + "\n\nattr /show/t/row/q \"a\\tb\\x01\"\nnewline\n";
    }
    // A value of 150 KiB is longer than two chunks, so the stream has to keep the open line
    // through several reads and let its buffer grow. The final marker has no newline and is
    // complete only once the end of the file is known.
    good += "attr /show/t/long " + std::string(150 * 1024, 'v') + "\ntoggle-layout";
    // The same items followed by nothing, by an unterminated quote, and by 100 KiB of NUL bytes
    // without a newline, a bad line that is itself longer than a chunk.
    const std::string texts[] = {good, good + "\nattr /show/t/row/x \"open\n",
                                 good + "\n" + std::string(100 * 1024, '\0')};
    // The expected items for all three texts, as the bad ones differ only in what follows the last
    // good line.
    const std::vector<ResponseItem> items = parse_ok(good);
    for (const std::string &text : texts) {
        std::vector<ResponseItem> whole;
        std::string whole_error;
        // The parser run over the whole text decides what to expect, both whether the stream fails
        // and with which message.
        bool whole_ok = parse_response(text, "t.rsp", &whole, &whole_error);
        Streamed streamed = stream_text(text);
        EXPECT_EQ(streamed.failure, whole_ok ? hostkit::ResponseStream::Failure::None
                                             : hostkit::ResponseStream::Failure::BadLine);
        EXPECT_EQ(streamed.error, whole_ok ? "" : whole_error);
        // A bad file: the items of the good lines before its bad one.
        ASSERT_EQ(streamed.items.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const ResponseItem &a = streamed.items[i];
            const ResponseItem &b = items[i];
            // An ASSERT, so that one slip does not repeat itself for thousands of items after it.
            ASSERT_TRUE(a.kind == b.kind && a.type == b.type && a.path == b.path &&
                        a.value == b.value)
                << i;
        }
    }
}

TEST(ResponseStream, ReadErrorEndsIt)
{
    // A directory can be opened for reading, but read(2) on it fails with EISDIR, which gives a
    // read error without any special setup.
    int fd = open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    hostkit::ResponseStream stream(fd, "dir");
    // The stream starts with no bytes, so the first call already has to read, and the failure
    // shows at once.
    EXPECT_FALSE(stream.next());
    EXPECT_EQ(stream.failure(), hostkit::ResponseStream::Failure::Unreadable);
    EXPECT_EQ(stream.read_errno(), EISDIR);
    close(fd);
}

// ---- The documented examples ------------------------------------------------

namespace {

// The fenced blocks of a Markdown text that read as response files: every
// line blank, a comment or an item, at least one of them key or attr.
std::vector<std::string> response_blocks(const std::string &markdown)
{
    std::vector<std::string> blocks;
    std::istringstream lines(markdown);
    std::string line;
    std::string block;
    bool in_block = false;
    bool items_only = true;
    bool has_attribute = false;
    // The whole line has to match, so a kind word must end the line or be followed by a blank;
    // "keys" would not pass as key.
    std::regex item("[ \\t]*(key|attr|newline|toggle-context|toggle-layout)([ \\t].*)?");
    std::regex attribute("[ \\t]*(key|attr)[ \\t].*");
    std::regex skipped("[ \\t]*(#.*)?");
    while (std::getline(lines, line)) {
        // A fence is a line with three backquotes in its first column; what follows them, such as
        // a language name, is ignored. A block is kept only when its closing fence comes, so one
        // left open at the end of the page is dropped.
        if (line.compare(0, 3, "```") == 0) {
            if (in_block && items_only && has_attribute)
                blocks.push_back(block);
            // Opening and closing fences look alike, so each one flips the state, and the block
            // and both flags start afresh at either.
            in_block = !in_block;
            block.clear();
            items_only = true;
            has_attribute = false;
            continue;
        }
        if (!in_block)
            continue;
        block += line + "\n";
        has_attribute = has_attribute || std::regex_match(line, attribute);
        // One line that is neither an item nor skipped rules out the block for good, just as one
        // key or attr line is enough for has_attribute. A block of markers or comments alone is
        // therefore not taken for a response.
        items_only = items_only && (std::regex_match(line, item) || std::regex_match(line, skipped));
    }
    return blocks;
}

}  // namespace

// No response the README or docs/ show is refused.
TEST(ResponseFile, EveryDocumentedResponseIsTaken)
{
    const std::filesystem::path source(CLIPRN_SOURCE_DIR);
    std::vector<std::filesystem::path> pages = {source / "README.md"};
    // Only the pages directly in docs are read, not those in directories below it. If docs does
    // not exist, the iterator throws and the test fails.
    for (const auto &entry : std::filesystem::directory_iterator(source / "docs")) {
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    }
    size_t taken = 0;
    for (const std::filesystem::path &page : pages) {
        std::ifstream file(page);
        std::stringstream text;
        text << file.rdbuf();
        for (const std::string &block : response_blocks(text.str())) {
            std::vector<ResponseItem> items;
            std::string error;
            // The reader sees just the block, so a line number in its message counts from the
            // first line of the block, not of the page. The block is printed with it to make the
            // place easy to find.
            EXPECT_TRUE(parse_response(block, page.filename().string(), &items, &error))
                << error << "\n" << block;
            ++taken;
        }
    }
    // Without this the test would pass with nothing checked, for example if the pages changed
    // their style of fences.
    EXPECT_GT(taken, 0u) << "no response block found";
}

// The writer's file reads back as the response it wrote: values plain
// where the reader takes them so, quoted where a blank at either end, a
// leading quote, a control byte or emptiness would be lost; types after
// the kind; a null value as the "-" it reads as.
TEST(ResponseFile, WhatTheWriterWritesReadsBack)
{
    // Holds a case for each rule of the writer: every kind of item, types alone and as list
    // members, and values that need quotes beside values that do not.
    hostkit::Response response;
    response.key("/show/interface", "eth0")
        .item("/show/interface/mtu", "1500", CLI_VALUE_NUMBER)
        .item("/show/interface/up", "true", CLI_VALUE_BOOLEAN)
        .key("/show/interface/peer", "x", CLI_VALUE_NULL)
        .item("/show/interface/flags", "UP", CLI_VALUE_ARRAY)
        .item("/show/interface/ids", "1", CLI_VALUE_ARRAY | CLI_VALUE_NUMBER)
        .item("/show/interface/none", "-", CLI_VALUE_EMPTY_LIST)
        .item("/show/interface/rows", "-", CLI_VALUE_ARRAY | CLI_VALUE_EMPTY_OBJECT)
        .newline()
        .item("/show/a", "two words")
        .item("/show/a", " lead")
        .item("/show/a", "trail ")
        .item("/show/a", "\"quoted\" and \\")
        .item("/show/a", "")
        .item("/show/a", "tab\there\nline\x01\x7f")
        .item("/show/a", "caf\xc3\xa9 #not a comment")
        .toggle_context()
        .null_value_item("/show/b")
        .toggle_layout();
    // The second argument becomes a comment line at the top, which the reader skips, so it adds no
    // item to the count compared below.
    std::string text = hostkit::response_file_text(response, "show interface");
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "# show interface\n");
    // Reading back cannot show needless quotes, since "1500" reads the same with or without them,
    // so the text itself is searched. The newline at the front of each pattern ties it to the
    // start of a line.
    EXPECT_NE(text.find("\nattr:number /show/interface/mtu 1500\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nattr /show/a two words\n"), std::string::npos) << text;
    // CLI_VALUE_ARRAY alone is written as string[], because a value without another type is a
    // string.
    EXPECT_NE(text.find("\nattr:string[] /show/interface/flags UP\n"
                        "attr:number[] /show/interface/ids 1\n"
                        "attr:empty-list /show/interface/none -\n"
                        "attr:empty-object[] /show/interface/rows -\n"),
              std::string::npos)
        << text;

    std::vector<ResponseItem> items = parse_ok(text);
    ASSERT_EQ(items.size(), response.items().size()) << text;
    for (size_t i = 0; i < items.size(); i++) {
        const hostkit::Item &wrote = response.items()[i];
        SCOPED_TRACE(i);
        // A marker has only its id to compare; the kind read back is turned into the library's id
        // for that.
        if (wrote.is_marker) {
            EXPECT_EQ(hostkit::marker_id_of(items[i].kind), wrote.id);
            continue;
        }
        EXPECT_EQ(items[i].kind, wrote.is_key ? ItemKind::Key : ItemKind::Attr);
        EXPECT_EQ(static_cast<int>(items[i].type), wrote.type);
        EXPECT_EQ(items[i].path, wrote.path);
        // A null value does not come back as null: the file has only the placeholder text for it,
        // so that text is what the reader returns.
        EXPECT_EQ(items[i].value, wrote.null_value ? CLI_PLACEHOLDER : wrote.value);
    }
}
