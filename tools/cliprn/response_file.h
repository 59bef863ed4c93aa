// response_file.h - the parser of cliprn's response files.
//
// A response file describes, one item a line, the response that cliprn
// serves to the library through the host functions:
//
//   key PATH VALUE      an attribute that is the key of a list entry
//   attr PATH VALUE     any other attribute
//   newline             the marker CLI_ATTR_NEWLINE
//   toggle-context      the marker CLI_ATTR_TOGGLE_CONTEXT
//   toggle-layout       the marker CLI_ATTR_TOGGLE_LAYOUT
//
// Blank lines and lines whose first non-blank character is '#' are ignored;
// a line may be indented with spaces and tabs.  Fields are separated by
// exactly one space.  PATH is one word.  VALUE is the rest of the line, or
// a double-quoted text with the escapes \" \\ \n \t \xHH.  The whole rule
// set, with the reasons for each refusal, is in docs/response-format.md.
//
// The parser is plain C++17 and does not depend on the library.
#ifndef CLIPRN_RESPONSE_FILE_H
#define CLIPRN_RESPONSE_FILE_H

#include <string>
#include <string_view>
#include <vector>

namespace cliprn {

enum class ItemKind { Key, Attr, Newline, ToggleContext, ToggleLayout };

// One item of a response file.  `path` and `value` are set for Key and
// Attr and empty for the markers.  A value never contains a NUL byte.
struct ResponseItem {
    ItemKind kind;
    std::string path;
    std::string value;
};

// Parses a whole response file.  On success fills *items (replacing what
// it held) and returns true.  On failure returns false and sets *error to
// "FILE:LINE: what is wrong" (no trailing newline), FILE being
// `file_name` and LINE the 1-based number of the first bad line; *items is
// then unspecified.
bool parse_response(std::string_view text, std::string_view file_name,
                    std::vector<ResponseItem> *items, std::string *error);

}  // namespace cliprn

#endif
