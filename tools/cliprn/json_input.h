// json_input.h - reads a JSON document as a response (cliprn --from-json).
//
// The document's structure becomes attribute paths under "/show"
// (docs/json-documents.md has the rules with examples):
//   - a member holding a string, a number, true or false is a leaf, the
//     attribute PREFIX/NAME with that value: a string unescaped, a number
//     exactly as written ("1.50" stays "1.50"), true and false as "true"
//     and "false"; null is "null:unknown-val", which the library prints as
//     "-", and an empty object "-" typed EmptyObject (a brief or summary
//     the keyword "keyword", which has the listing hand over to the
//     tables);
//   - a member holding an object puts its members under PREFIX/NAME;
//   - a member holding an array is the list PREFIX/NAME: its objects are
//     entries, its other elements leaves marked list members (a leaf
//     list), an array inside it is read in place; an empty array is a leaf
//     "-" typed EmptyList for the JSON view (the Document layout) only;
//   - an entry is keyed by the first --key member it has with a string,
//     number or boolean value, else by its list's key: of the members
//     that every entry of the list path has as a scalar and whose values
//     differ between the entries of each array, the one whose name says
//     best that it identifies an entry (named like the list, a code, a
//     name, an address, an id, another text, then numbers and booleans),
//     else the first member every entry has, else by its 1-based
//     position; its members go under LIST/KEY, or under LIST when the key
//     is named like the list or is the position (for the listing's
//     headings, LIST ends in the entry's noun and the key is named so);
//   - a "/" in a name is written as "_": a name is one path token; an
//     empty name is written as "" (two quotes), since a path has no empty
//     token.
// The document is read whole before the response is laid out, so that
// nothing read after a list lands in its entries.  For a listing (and the
// JSON view) every object gives its key, then its leaves through nested
// objects in document order, then its lists' entries, the whole between
// two path-context toggles.  For tables every list is one table of all
// its entries, each row its key, its parent entry's key and its leaves,
// the columns named by the shortest unique run of their last names.
// For the JSON view (the Document layout) no entry is keyed: each is an
// empty object appended to its list, then its leaves under the list's
// path, so that the view prints the document read.
//
// A document is taken whole or refused with one message,
// "FILE:LINE:COL: what", LINE and COL 1-based, COL counting bytes (a tab
// or a byte of a multi-byte character counts one).  Refused: JSON that is
// not well formed (RFC 8259; strings must be UTF-8), a root that is
// neither object nor array, a string or name holding U+0000 (the library
// takes zero-terminated texts) or a lone surrogate escape (not UTF-8),
// a number whose value passes the largest double's magnitude however it
// is spelt, nesting deeper than kMaxJsonDepth levels.
// A UTF-8 byte order mark at the start is skipped.
#ifndef CLIPRN_JSON_INPUT_H
#define CLIPRN_JSON_INPUT_H

#include "file_text.h"
#include "response.h"
#include "text_buffer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cliprn {

constexpr size_t kMaxJsonDepth = 1000;
constexpr std::string_view kDefaultListName = "entry";

// How a document is laid out as a response: for the listing, for the
// table driver, or for the JSON view, which then writes the document
// again (its entries opened as list members, without keys).
enum class JsonLayout { Listing, Tables, Document };

// What cliprn's options ask of the reading.
struct JsonReading {
    std::string_view list_name = kDefaultListName;  // the list a root array is
    std::vector<std::string> key_names;             // --key, in order of preference
    JsonLayout layout = JsonLayout::Listing;
    // For the listing driver (not the JSON view, which keeps every
    // member's name): each heading names what the entry is and its key,
    // "interface eth0" or "blockdevice sda", instead of its list and key
    // member, "entry ifname eth0".
    bool entry_headings = false;
    // Column names (-o, -x) looked for among the headings of the tables
    // (the Tables layout), compared without ASCII case.
    std::vector<std::string> column_names;
};

// How a column name looked for fared among a document's tables.
struct ColumnMatch {
    bool found = false;
    std::vector<std::string> ending_with;  // a few columns whose name ends in "-NAME"
};

// A response made from a JSON document.  Compact, since documents can be
// large: every text (path pieces and values) is kept once in one buffer,
// and an item is three offsets into it: the start of its path, the rest
// of its path and its value.  A path is put together when it is asked
// for, so a path shared by many attributes, or made of a base and a rest
// that many share, costs no copy of its own.
class JsonResponse final : public Response {
public:
    size_t size() const override { return items_.size(); }
    ItemKind kind(size_t index) const override
    {
        const Item &item = items_[index];
        if (item.base == kToggleContext)
            return ItemKind::ToggleContext;
        return item.rest == TextBuffer::kEmpty ? ItemKind::Key : ItemKind::Attr;
    }
    // The path of an item; valid until the next call of path().  A
    // marker's path and value are empty.
    char *path(size_t index) override
    {
        const Item &item = items_[index];
        if (item.base == kToggleContext)
            return texts_.c_str(TextBuffer::kEmpty);
        if (item.rest == TextBuffer::kEmpty)
            return texts_.c_str(item.base);
        path_.assign(texts_.view(item.base));
        path_.append(texts_.view(item.rest));
        return path_.data();
    }
    char *value(size_t index) override { return texts_.c_str(items_[index].value); }
    // Notes about the reading for the user: a --key name that keys no
    // entry ("FILE: --key NAME keys no entry (...)").
    const std::vector<std::string> &notes() const { return notes_; }
    // For each of JsonReading::column_names, whether a table has a column
    // of that name (empty for the listing's layout).
    const std::vector<ColumnMatch> &column_matches() const { return column_matches_; }

    // A nested list's rows carry their parent's key column after their
    // own key, and every segment of their table repeats both.
    const std::vector<KeyColumnsRun> *key_column_runs() const override { return &key_runs_; }

    // The JSON type of an item's value (a marker's: a string).
    ValueType type(size_t index) const override
    {
        auto tag = static_cast<unsigned char>(texts_.tag(items_[index].value));
        int base = tag & ~kListTag;
        if (tag == 0 || base > CLI_VALUE_EMPTY_OBJECT)
            return ValueType::String;
        return static_cast<ValueType>((tag & kListTag) != 0 ? base | CLI_VALUE_ARRAY : base);
    }

    // The byte stored before a value's text that tells its type: its
    // CLI_VALUE_*, with kListTag for a list member; none (the previous
    // text's end, 0) for a plain string.
    static constexpr char type_tag(ValueType type)
    {
        int tag = static_cast<int>(member_type(type));
        return static_cast<char>(is_list_member(type) ? tag | kListTag : tag);
    }

private:
    friend class JsonResponseBuilder;
    static constexpr uint32_t kToggleContext = UINT32_MAX;  // the base of the marker
    static constexpr int kListTag = 0x10;
    struct Item {
        uint32_t base;   // a key's whole path; kToggleContext for the marker
        uint32_t rest;   // the rest of an attribute's path; empty for a key
        uint32_t value;  // its text
    };
    TextBuffer texts_;
    PodVector<Item> items_;
    std::string path_;
    std::vector<std::string> notes_;
    std::vector<ColumnMatch> column_matches_;
    std::vector<KeyColumnsRun> key_runs_;
};

// Stops the reading of a document at its first byte that no JSON text
// holds: NUL, a control character other than tab, newline and carriage
// return, or a byte that UTF-8 never uses (0xC0, 0xC1, 0xF5 to 0xFF).
// The document is refused at that byte or before it, with the message a
// reading to the end would give.
class JsonTextCheck final : public TextCheck {
public:
    size_t check(char *text, size_t size) override
    {
        for (; checked_ < size; ++checked_) {
            auto c = static_cast<unsigned char>(text[checked_]);
            bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
            if (control || c == 0xC0 || c == 0xC1 || c >= 0xF5)
                return checked_ + 1;
        }
        return kReadOn;
    }

private:
    size_t checked_ = 0;
};

// Reads the document in `text`, `size` bytes followed by kTextPadding zero
// bytes (as a FileText holds it), into *response, parsing it in place: the
// text is rewritten and no longer the document, and the response keeps
// nothing of it.  On failure returns false and sets *error to
// "FILE:LINE:COL: what" (no newline), FILE being `file_name`, LINE:COL a
// place in the document as it was; *response is then unspecified.
bool read_json_document_in_place(char *text, size_t size, std::string_view file_name,
                                 const JsonReading &reading, JsonResponse *response,
                                 std::string *error);

// The same on a file's text, which is freed once the document is read,
// before the response is laid out: the two are never held at once.
bool read_json_file(FileText text, std::string_view file_name, const JsonReading &reading,
                    JsonResponse *response, std::string *error);

// The same on a copy of `text`, which is left as it is.
bool read_json_document(std::string_view text, std::string_view file_name,
                        const JsonReading &reading, JsonResponse *response, std::string *error);

}  // namespace cliprn

#endif
