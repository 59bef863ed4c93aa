// response_file.cpp - reads and writes response files (see
// response_file.h).
//
// The parser works a line at a time and stops at the first bad line: a
// file is either taken whole or refused with one message that says what is
// wrong.  It is strict on purpose: anything that a reader of the file
// could misread (an invisible trailing space, a tab, a carriage return, a
// stray character after a quoted value) is an error, never silently kept
// in a value.
#include "response_file.h"

#include "byte_name.h"
#include "response_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hostkit {
namespace {

using cliprn::hex_byte;
using cliprn::shown_text;

constexpr std::string_view kKindList =
    "expected key, attr, newline, toggle-context or toggle-layout";

// A line failed to parse; `what` says why.
struct LineError {
    std::string what;
};

constexpr std::string_view kBlanks = " \t";
constexpr const char *kTabInValue =
    "tab character in a value (write it as \\t inside double quotes)";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the path and the value's field of a key or attr line start, from
// the start of the line's kind word.
struct FieldPlaces {
    size_t path = 0;
    size_t value = 0;
};

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Refuses raw control characters other than the tabs that separate
// fields in the part of a line after its indentation.  They are invisible
// or ambiguous in a text file; a value that needs one writes it as an
// escape inside double quotes.
bool check_no_control(std::string_view text, LineError *err)
{
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!is_control(c) || c == '\t')
            continue;
        if (c == '\r' && i + 1 == text.size())
            err->what = "line ends with a carriage return (save the file with \\n line ends)";
        else if (c == '\0')
            err->what = "NUL byte in line (a value cannot hold NUL)";
        else
            err->what = "control character " + hex_byte(c) +
                        " (write it as an escape inside double quotes)";
        return false;
    }
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Names what follows a stray character sequence: trailing blanks are
// called so, since they are what a reader cannot see.
std::string unexpected_after(std::string_view rest, std::string_view where)
{
    bool only_spaces = rest.find_first_not_of(kBlanks) == std::string_view::npos;
    return std::string(only_spaces ? "trailing space after " : "unexpected text after ") +
           std::string(where);
}

// Decodes a double-quoted value; `text` starts at the opening quote and
// runs to the end of the line.
bool parse_quoted(std::string_view text, std::string *value, LineError *err)
{
    value->clear();
    size_t i = 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            std::string_view rest = text.substr(i + 1);
            if (!rest.empty()) {
                err->what = unexpected_after(rest, "the closing quote");
                return false;
            }
            return true;
        }
        if (c == '\t') {
            err->what = kTabInValue;
            return false;
        }
        if (c != '\\') {
            value->push_back(c);
            ++i;
            continue;
        }
        if (i + 1 == text.size())
            break;  // a backslash that ends the line leaves the quote open
        char e = text[i + 1];
        switch (e) {
        case '"':
        case '\\':
            value->push_back(e);
            i += 2;
            break;
        case 'n':
            value->push_back('\n');
            i += 2;
            break;
        case 't':
            value->push_back('\t');
            i += 2;
            break;
        case 'x': {
            int hi = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            int lo = i + 3 < text.size() ? hex_digit(text[i + 3]) : -1;
            if (hi < 0 || lo < 0) {
                err->what = "\\x must be followed by two hex digits";
                return false;
            }
            if (hi == 0 && lo == 0) {
                err->what = "\\x00 is not allowed (a value cannot hold NUL)";
                return false;
            }
            value->push_back(static_cast<char>(hi * 16 + lo));
            i += 4;
            break;
        }
        default: {
            unsigned char u = static_cast<unsigned char>(e);
            std::string shown = u < 0x80 ? std::string("'\\") + e + "'"
                                         : "'\\' before byte " + hex_byte(u);
            err->what = "unknown escape " + shown + " (use \\\", \\\\, \\n, \\t or \\xHH)";
            return false;
        }
        }
    }
    err->what = "unterminated quoted value (missing closing \")";
    return false;
}

// Reads the value field of a key or attr line: `text` is what follows the
// blanks after the path.
bool parse_value(std::string_view text, std::string *value, LineError *err)
{
    if (text.empty()) {
        err->what = "missing value after the path (write \"\" for an empty value)";
        return false;
    }
    if (text.front() == '"')
        return parse_quoted(text, value, err);
    if (is_blank(text.back())) {
        err->what = "unquoted value ends with a space (write it in double quotes)";
        return false;
    }
    if (text.find('\t') != std::string_view::npos) {
        err->what = kTabInValue;
        return false;
    }
    value->assign(text);
    return true;
}

// The first byte from `from` that is not a blank; text.size() when none.
size_t skip_blanks(std::string_view text, size_t from)
{
    size_t at = text.find_first_not_of(kBlanks, from);
    return at == std::string_view::npos ? text.size() : at;
}

// Reads "PATH VALUE" after the kind word of a key or attr line; `text` is
// the line from its kind word, `kind` that word.
bool parse_attribute(std::string_view kind, std::string_view text, ResponseItem *item,
                     FieldPlaces *places, LineError *err)
{
    places->path = skip_blanks(text, kind.size());
    if (places->path == text.size()) {
        err->what = "missing path after '" + std::string(kind) + "'";
        return false;
    }
    if (text[places->path] == '"') {
        err->what = "the path cannot be quoted (a path is one word without spaces)";
        return false;
    }
    size_t path_end = std::min(text.find_first_of(kBlanks, places->path), text.size());
    item->path.assign(text.substr(places->path, path_end - places->path));
    places->value = skip_blanks(text, path_end);
    return parse_value(text.substr(places->value), &item->value, err);
}

// Reads the ":TYPE" after "key" or "attr" (nothing: a string); a TYPE
// that ends in "[]" is one member of a list of that type.
bool parse_type(std::string_view suffix, ValueType *type, LineError *err)
{
    struct Named {
        std::string_view name;
        ValueType type;
    };
    static constexpr Named kTypes[] = {{"string", ValueType::String},
                                       {"number", ValueType::Number},
                                       {"boolean", ValueType::Boolean},
                                       {"null", ValueType::Null},
                                       {"empty-list", ValueType::EmptyList},
                                       {"empty-object", ValueType::EmptyObject}};
    *type = ValueType::String;
    if (suffix.empty())
        return true;
    std::string_view name = suffix.substr(1);
    constexpr std::string_view kMember = "[]";
    bool member = name.size() > kMember.size() &&
                  name.substr(name.size() - kMember.size()) == kMember;
    if (member)
        name.remove_suffix(kMember.size());
    for (const Named &named : kTypes) {
        if (name == named.name) {
            *type = member ? list_member(named.type) : named.type;
            return true;
        }
    }
    err->what = "unknown type '" + shown_text(suffix.substr(1)) +
                "' (expected string, number, boolean, null, empty-list or empty-object, "
                "each may end in [])";
    return false;
}

// Parses one line that is neither blank nor a comment; `text` starts at
// its kind word.  Sets *item and returns true when the line is an item.
bool parse_item(std::string_view text, ResponseItem *item, FieldPlaces *places,
                LineError *err)
{
    if (!check_no_control(text, err))
        return false;
    std::string_view kind = text.substr(0, text.find_first_of(kBlanks));
    std::string_view rest = text.substr(kind.size());
    item->path.clear();
    item->value.clear();
    item->type = ValueType::String;

    struct Marker {
        std::string_view word;
        ItemKind kind;
    };
    static constexpr Marker kMarkers[] = {
        {"newline", ItemKind::Newline},
        {"toggle-context", ItemKind::ToggleContext},
        {"toggle-layout", ItemKind::ToggleLayout},
    };
    for (const Marker &m : kMarkers) {
        if (kind != m.word)
            continue;
        if (!rest.empty()) {
            err->what = unexpected_after(rest, "'" + std::string(kind) + "'");
            return false;
        }
        item->kind = m.kind;
        return true;
    }
    std::string_view base = kind.substr(0, kind.find(':'));
    if (base == "key" || base == "attr") {
        item->kind = base == "key" ? ItemKind::Key : ItemKind::Attr;
        if (!parse_type(kind.substr(base.size()), &item->type, err))
            return false;
        return parse_attribute(kind, text, item, places, err);
    }
    err->what = "unknown kind '" + shown_text(kind) + "' (" + std::string(kKindList) + ")";
    return false;
}

}  // namespace

ResponseParser::ResponseParser(std::string_view file_name) : file_name_(file_name) {}

bool ResponseParser::fail(const std::string &what, bool with_line)
{
    error_ = file_name_ + ":" + (with_line ? std::to_string(line_no_) + ": " : " ") + what;
    failed_ = true;
    return false;
}

bool ResponseParser::feed(char *text, size_t size)
{
    return index_items(text, size, false);
}

bool ResponseParser::finish(char *text, size_t size)
{
    return index_items(text, size, true);
}

// Indexes every whole item of `text` (with `at_end`, its last line too).
bool ResponseParser::index_items(char *text, size_t size, bool at_end)
{
    IndexedItem entry;
    for (;;) {
        switch (next_item(text, size, at_end, &entry)) {
        case Step::Item:
            index_.items.push_back(entry);
            break;
        case Step::More:
        case Step::End:
            return true;
        case Step::Bad:
            return false;
        }
    }
}

ResponseParser::Step ResponseParser::next_item(char *text, size_t size, bool at_end,
                                               IndexedItem *item)
{
    if (failed_)
        return Step::Bad;
    if (dropped_ + size >= kMaxOffset) {
        fail("too large (a response file holds less than 4 GiB)", false);
        return Step::Bad;
    }
    while (at_ < size) {
        size_t end;
        const void *eol = std::memchr(text + at_, '\n', size - at_);
        if (eol != nullptr) {
            end = static_cast<size_t>(static_cast<const char *>(eol) - text);
        } else if (at_end) {
            end = size;  // the last line needs no newline
        } else {
            // The line goes on in the next chunk, unless it holds a NUL
            // byte, which refuses it now: the reading stops there.
            size_t from = std::max(at_, scanned_);
            const void *nul = std::memchr(text + from, '\0', size - from);
            scanned_ = size;
            if (nul == nullptr)
                return Step::More;
            end = static_cast<size_t>(static_cast<const char *>(nul) - text) + 1;
        }
        Line line = parse_line(text, end, item);
        if (line == Line::Bad)
            return Step::Bad;
        at_ = std::min(end + 1, size);
        if (line == Line::Item)
            return Step::Item;
    }
    return at_end ? Step::End : Step::More;
}

void ResponseParser::dropped(size_t n)
{
    at_ -= n;
    scanned_ = scanned_ > n ? scanned_ - n : 0;
    dropped_ += n;
}

// Parses the line from at_ to `end` (its newline, or the end of the text)
// into *entry when it is an item.
ResponseParser::Line ResponseParser::parse_line(char *text, size_t end, IndexedItem *entry)
{
    ++line_no_;
    std::string_view line(text + at_, end - at_);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return Line::Skipped;  // blank
    if (line[first] == '#') {
        // A comment may hold any byte but NUL, which no text holds: the
        // reading stops at one, so it must refuse the file.
        if (line.find('\0') == std::string_view::npos)
            return Line::Skipped;
        fail("NUL byte in line (a value cannot hold NUL)", true);
        return Line::Bad;
    }
    LineError err;
    FieldPlaces places;
    if (!parse_item(line.substr(first), &item_, &places, &err)) {
        fail(err.what, true);
        return Line::Bad;
    }
    *entry = IndexedItem{item_.kind, item_.type, 0, 0};
    if (item_.kind == ItemKind::Key || item_.kind == ItemKind::Attr) {
        // The path stands where it was written, ended where its first
        // blank was; the value, decoded, where its field begins: never
        // longer than its field, it ends at or before the line's end
        // (the byte after the text for the last line).
        size_t path_at = at_ + first + places.path;
        size_t value_at = at_ + first + places.value;
        text[path_at + item_.path.size()] = '\0';
        std::memcpy(text + value_at, item_.value.data(), item_.value.size());
        text[value_at + item_.value.size()] = '\0';
        entry->path = static_cast<uint32_t>(path_at);
        entry->value = static_cast<uint32_t>(value_at);
    }
    return Line::Item;
}

bool parse_response_in_place(char *text, size_t size, std::string_view file_name,
                             ResponseIndex *index, std::string *error)
{
    ResponseParser parser(file_name);
    if (!parser.finish(text, size)) {
        *error = parser.error();
        return false;
    }
    *index = parser.take_index();
    return true;
}

bool parse_response(std::string_view text, std::string_view file_name,
                    std::vector<ResponseItem> *items, std::string *error)
{
    items->clear();
    std::string copy(text);
    copy.push_back('\0');  // room for the last value's end
    ResponseIndex index;
    if (!parse_response_in_place(copy.data(), text.size(), file_name, &index, error))
        return false;
    for (const IndexedItem &entry : index.items) {
        if (entry.kind == ItemKind::Key || entry.kind == ItemKind::Attr)
            items->push_back({entry.kind, &copy[entry.path], &copy[entry.value], entry.type});
        else
            items->push_back({entry.kind, {}, {}, entry.type});
    }
    return true;
}

std::string response_file_text(const Response &response, const std::string &comment)
{
    std::string text = "# " + comment + "\n";
    for (const Item &item : response.items()) {
        if (item.is_marker) {
            append_marker_line(text, item.id);
            continue;
        }
        std::string_view value = item.null_value ? std::string_view(CLI_PLACEHOLDER) : item.value;
        append_attribute_line(text, item.is_key, item.type, item.path, value);
    }
    return text;
}

}  // namespace hostkit
