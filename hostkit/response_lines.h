// response_lines.h - the lines of a response file, written one item at a
// time: for a host that writes its response as it makes it (the example
// shell's `debug response`) and for the kit's response_file_text.
//
// A value is written quoted and escaped when the reader (response_file.h)
// would not take it as it is, and a value whose type is not a string says
// its type after the kind ("attr:number", "attr:string[]").  Header-only on cli_common.h,
// so that the installed example shell builds with it on its own.
#ifndef HOSTKIT_RESPONSE_LINES_H
#define HOSTKIT_RESPONSE_LINES_H

#include "cli_common.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace hostkit {
namespace lines {

inline bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// A value the reader takes unquoted: not empty, no space at either end
// (the reader skips the blanks before a value and refuses them after it),
// no leading '"' and no control character.
inline bool is_plain_value(std::string_view value)
{
    if (value.empty() || value.front() == ' ' || value.back() == ' ' || value.front() == '"')
        return false;
    for (char c : value)
        if (is_control(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// `value` in double quotes, with the escapes the reader decodes.
inline void append_quoted(std::string &text, std::string_view value)
{
    text += '"';
    for (char c : value) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (is_control(u)) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            text += escape;
        } else {
            text += c;
        }
    }
    text += '"';
}

// What follows the kind of an attribute whose value is not a string: the
// type's name, and "[]" for a list member.  A type the reader does not
// know is written as a string.
inline void append_type_suffix(std::string &text, int type)
{
    static constexpr const char *kNames[] = {"string", "number", "boolean",
                                             "null", "empty-list", "empty-object"};
    int base = type & ~CLI_VALUE_ARRAY;
    if (base < CLI_VALUE_STRING || base > CLI_VALUE_EMPTY_OBJECT || type == CLI_VALUE_STRING)
        return;
    text += ':';
    text += kNames[base];
    if (type & CLI_VALUE_ARRAY)
        text += "[]";
}

}  // namespace lines

// "key PATH VALUE" or "attr PATH VALUE" (with ":TYPE" after the kind) and
// a newline.  The format has no null texts: `path` must not be empty.
inline void append_attribute_line(std::string &text, bool is_key, int type,
                                  std::string_view path, std::string_view value)
{
    text += is_key ? "key" : "attr";
    lines::append_type_suffix(text, type);
    text += ' ';
    text += path;
    text += ' ';
    if (lines::is_plain_value(value))
        text += value;
    else
        lines::append_quoted(text, value);
    text += '\n';
}

// The marker `id` (CLI_ATTR_NEWLINE, CLI_ATTR_TOGGLE_CONTEXT,
// CLI_ATTR_TOGGLE_LAYOUT) and a newline.
inline void append_marker_line(std::string &text, int id)
{
    text += id == CLI_ATTR_NEWLINE         ? "newline"
            : id == CLI_ATTR_TOGGLE_CONTEXT ? "toggle-context"
                                            : "toggle-layout";
    text += '\n';
}

}  // namespace hostkit

#endif
