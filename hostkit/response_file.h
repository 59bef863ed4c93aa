// response_file.h - the reader and the writer of response files.
//
// A response file describes, one item a line, a response that a host
// serves to the library (cliprn reads them; the example shell's `debug
// response` writes them):
//
//   key PATH VALUE      an attribute that is the key of a list entry
//   attr PATH VALUE     any other attribute
//   key:TYPE, attr:TYPE the same, with the value's type for the JSON
//                       view: string, number, boolean, null, empty-list or
//                       empty-object; "[]" after it makes the value one
//                       member of a list (attr:string[])
//   newline             the marker CLI_ATTR_NEWLINE
//   toggle-context      the marker CLI_ATTR_TOGGLE_CONTEXT
//   toggle-layout       the marker CLI_ATTR_TOGGLE_LAYOUT
//
// Blank lines and lines whose first non-blank character is '#' are ignored;
// a line may be indented with spaces and tabs.  Fields are separated by
// runs of spaces and tabs, so columns may be lined up.  PATH is one word.  VALUE is the rest of the line, or
// a double-quoted text with the escapes \" \\ \n \t \xHH.  The whole rule
// set, with the reasons for each refusal, is in docs/response-format.md.
//
// The reader and the writer are plain C++17 and need only the library's
// public headers.
#ifndef HOSTKIT_RESPONSE_FILE_H
#define HOSTKIT_RESPONSE_FILE_H

#include "items.h"
#include "response.h"
#include "text_buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hostkit {

// One item of a response file.  `path` and `value` are set for Key and
// Attr and empty for the markers.  A value never contains a NUL byte.
struct ResponseItem {
    ItemKind kind;
    std::string path;
    std::string value;
    ValueType type = ValueType::String;
};

// Parses a whole response file.  On success fills *items (replacing what
// it held) and returns true.  On failure returns false and sets *error to
// "FILE:LINE: what is wrong" (no trailing newline), FILE being
// `file_name` and LINE the 1-based number of the first bad line; *items is
// then unspecified.
bool parse_response(std::string_view text, std::string_view file_name,
                    std::vector<ResponseItem> *items, std::string *error);

// An item of a file parsed in place: its kind and, for Key and Attr, the
// offsets of its path and value in the file's text.
struct IndexedItem {
    ItemKind kind;
    ValueType type;
    uint32_t path;
    uint32_t value;
};

struct ResponseIndex {
    PodVector<IndexedItem> items;
};

// Offsets are 32 bits: a file parsed in place is smaller than this.
constexpr size_t kMaxOffset = UINT32_MAX;

// Parses the response file held in text[0, size) as parse_response does,
// without copying its texts: each path and value becomes a zero-terminated
// text inside `text` itself, which is rewritten for it, and *index says
// where.  text[size] must exist (the last value may end there).  A file of
// kMaxOffset bytes or more is refused.
bool parse_response_in_place(char *text, size_t size, std::string_view file_name,
                             ResponseIndex *index, std::string *error);

// The same, a chunk at a time, as the file is read: feed() parses the
// lines that the text so far completes (a value parsed in place ends at
// or before its line's newline, so the text may grow and move between
// calls: the index holds offsets); finish() parses the last line.  Each
// returns false at the first bad line, with error() set as above.
//
// A reader that serves each item as it comes (response_stream.h) steps
// instead: next_item() parses up to the next item, and once it has served
// the items before consumed(), it may drop that much from the front of
// its text (dropped()); the parser counts the file's bytes and lines on.
class ResponseParser {
public:
    explicit ResponseParser(std::string_view file_name);
    bool feed(char *text, size_t size);
    bool finish(char *text, size_t size);
    bool failed() const { return failed_; }
    const std::string &error() const { return error_; }
    ResponseIndex take_index() { return std::move(index_); }

    // What next_item() found.
    enum class Step {
        Item,  // *item is the next item, its texts in `text`
        More,  // the text so far ends inside a line or between lines
        End,   // the text is all there is (`at_end`) and it was all parsed
        Bad,   // a bad line (or a file of 4 GiB): error() says which
    };
    // Parses the lines of text[0, size) from where the last step ended, up
    // to the next item; `at_end`: the text is the file's last, so that an
    // unfinished last line is a line.  text[size] must exist.
    Step next_item(char *text, size_t size, bool at_end, IndexedItem *item);
    // Where the next line starts: the text before it is parsed.
    size_t consumed() const { return at_; }
    // The first `n` bytes of the text (n <= consumed()) are gone: offsets
    // from now on are counted from the byte after them.
    void dropped(size_t n);
    // The path and value of the item the last step gave, as parsed.
    const ResponseItem &last_item() const { return item_; }

private:
    enum class Line { Item, Skipped, Bad };
    Line parse_line(char *text, size_t end, IndexedItem *entry);
    bool index_items(char *text, size_t size, bool at_end);
    bool fail(const std::string &what, bool with_line);

    std::string file_name_;
    size_t at_ = 0;       // where the next line starts
    size_t scanned_ = 0;  // the open line holds no NUL before this
    size_t line_no_ = 0;
    uint64_t dropped_ = 0;  // the file's bytes before the text
    // One scratch item for every line: its texts keep their capacity, so
    // a file of any length costs no allocation per item.
    ResponseItem item_{ItemKind::Attr, {}, {}};
    ResponseIndex index_;
    std::string error_;
    bool failed_ = false;
};

// `response` as a response file: a comment line "# COMMENT", then one item
// a line, as response_lines.h writes them.  The format has no null texts:
// every attribute must have a path, and a null value is written as the "-"
// it reads as.
std::string response_file_text(const Response &response, const std::string &comment);

}  // namespace hostkit

#endif
