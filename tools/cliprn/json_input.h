// json_input.h - reads a JSON document as a response (cliprn --from-json).
//
// The document's structure becomes attribute paths under "/show":
//   - the root is an object, read member by member, or an array, read as
//     the list named `list_name`;
//   - a member holding a string, a number, true or false is the attribute
//     PREFIX/NAME with that value: a string unescaped, a number exactly as
//     written ("1.50" stays "1.50"), true and false as "true" and "false";
//     null is the value "null:unknown-val", which the library prints as "-";
//   - a member holding an object puts its members under PREFIX/NAME; an
//     empty object is the attribute PREFIX/NAME with the value "keyword";
//   - a member holding an array is read element by element as the list
//     PREFIX/NAME: an object is an entry, keyed by its first member when
//     that holds neither object nor array (the key attribute
//     PREFIX/NAME/FIRST), else (and when it has no member) by its 1-based
//     position in the list (the key attribute PREFIX/NAME); the entry's
//     other members follow under its key's path, PREFIX/NAME/FIRST, or
//     under PREFIX/NAME when FIRST is NAME (the drivers read that key as
//     the list NAME) or the key is the position.  Any other element is the
//     attribute PREFIX/NAME with its value (a leaf list), and an array
//     inside an array is read in place, its elements counted on.
//   - a "/" in a name is written as "_": a name is one path token.
//
// A document is taken whole or refused with one message,
// "FILE:LINE:COL: what", LINE and COL 1-based, COL counting bytes (a tab
// or a byte of a multi-byte character counts one).  Refused: JSON that is
// not well formed (RFC 8259; strings must be UTF-8), a root that is
// neither object nor array, a string or name holding U+0000 (the library
// takes zero-terminated texts) or a lone surrogate escape (not UTF-8),
// nesting deeper than kMaxJsonDepth levels.
// A UTF-8 byte order mark at the start is skipped.
#ifndef CLIPRN_JSON_INPUT_H
#define CLIPRN_JSON_INPUT_H

#include "file_text.h"
#include "response.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace cliprn {

constexpr size_t kMaxJsonDepth = 1000;
constexpr std::string_view kDefaultListName = "entry";

// A response made from a JSON document.  Compact, since documents can be
// large: every distinct path is kept once, every value is a zero-terminated
// text in one shared buffer, and an item is two 32-bit numbers.
class JsonResponse final : public Response {
public:
    size_t size() const override { return items_.size(); }
    ItemKind kind(size_t index) const override
    {
        return (items_[index].path & kKeyFlag) != 0 ? ItemKind::Key : ItemKind::Attr;
    }
    char *path(size_t index) override { return paths_[items_[index].path & ~kKeyFlag].data(); }
    char *value(size_t index) override { return &values_[items_[index].value]; }

private:
    friend class JsonResponseBuilder;
    static constexpr uint32_t kKeyFlag = 0x80000000u;
    struct Item {
        uint32_t path;   // index into paths_, kKeyFlag set for a key
        uint32_t value;  // offset of the value's text in values_
    };
    std::deque<std::string> paths_;  // a deque: the texts never move
    std::string values_;
    std::vector<Item> items_;
};

// Reads the document in `text`, `size` bytes followed by kTextPadding zero
// bytes (as a FileText holds it), into *response, parsing it in place: the
// text is rewritten and no longer the document, and the response keeps
// nothing of it.  On failure returns false and sets *error to
// "FILE:LINE:COL: what" (no newline), FILE being `file_name`, LINE:COL a
// place in the document as it was; *response is then unspecified.
bool read_json_document_in_place(char *text, size_t size, std::string_view file_name,
                                 std::string_view list_name, JsonResponse *response,
                                 std::string *error);

// The same on a copy of `text`, which is left as it is.
bool read_json_document(std::string_view text, std::string_view file_name,
                        std::string_view list_name, JsonResponse *response, std::string *error);

}  // namespace cliprn

#endif
