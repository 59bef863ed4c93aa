// json_input.cpp - reads a JSON document as a response (see json_input.h).
//
//   DocumentStream        the parser's input: the text, parsed in place
//   LineCounter           the lines of the text as it was before the parse
//   DocumentReader        the parser's event handler: a stack of open
//                         containers turns events into the DocumentTree
//                         (json_tree.h), noting each entry's scalar
//                         members and its --key member
//   error_message, ...    what a refusal says and where it points
//   parse_document        parses into the tree, or says what is wrong
//   lay_out_checked       chooses the keys, lays out, makes the notes
//   read_json_document_in_place, read_json_file   parse, then lay out
//
// The parser is RapidJSON's SAX reader: it hands over member names in
// document order and numbers as their text and keeps no tree.  It runs in
// situ, on the text itself, which it decodes strings into: so it takes no
// memory beside the text and the response, it needs no stack of its own
// (the stack of RapidJSON 1.1 does pointer arithmetic on a null pointer
// when first used), and every text it hands over points into the text,
// which gives its place in the document.  Decoding rewrites the strings it
// has read, so what a refusal needs of the text as it was is kept before
// they are rewritten: the lines (JSON holds no raw newline inside a string,
// and the parser never writes outside one) and the first escape that a
// string cannot hold.  The parser recurses once per level of nesting; the
// handler refuses to open a level past kMaxJsonDepth, which bounds that
// recursion.  It reads up to the first NUL byte, which JSON never holds; a
// NUL byte before the end of the text is refused here.
//
// An entry's key may be read after its other members, and a leaf after a
// list, so the reader keeps the document as a small tree, which
// json_layout.cpp then lays out as the response.
#include "json_input.h"

#include "byte_name.h"
#include "json_tree.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <climits>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace cliprn {

// ---- The parser's input -------------------------------------------------------

// The text parsed in place, which also says where the string being decoded
// starts: a refusal inside a string must not count what the parser has
// already written into it.
struct DocumentStream : rapidjson::InsituStringStream {
    explicit DocumentStream(char *text) : rapidjson::InsituStringStream(text) {}

    // The parser calls this at the start of every string's text (and of
    // every number, which it leaves as it is).
    Ch *PutBegin()
    {
        put_begin_ = src_;
        return rapidjson::InsituStringStream::PutBegin();
    }

    const Ch *put_begin_ = nullptr;
};

}  // namespace cliprn

// The parser may copy the stream into locals, as it does the stream it
// derives from, and copy it back when done.
template <>
struct rapidjson::StreamTraits<cliprn::DocumentStream> {
    enum { copyOptimization = 1 };
};

namespace cliprn {

namespace {

constexpr std::string_view kNullValue = CLI_UNKNOWN_VALUE;
// The text of an empty array or object, which the listing and the tables
// print; its type tells the JSON view which it is.
constexpr std::string_view kEmptyValue = CLI_PLACEHOLDER;
// The name an empty member name is printed under: a path holds no empty
// token (the drivers skip empty pieces), and two quotes read as the name
// the document gave.
constexpr std::string_view kEmptyName = "\"\"";
constexpr const char *kTooLarge =
    "too large to serve (at most 2147483647 attributes and 4 GiB of names and values)";

// Why the event handler stopped the parse.
enum class Failure {
    None,
    RootNotContainer,
    NulInString,
    LoneSurrogate,
    NumberTooBig,
    TooDeep,
    TooLarge
};

// Whether a JSON number's value passes the largest double's magnitude,
// however it is spelt (10e308, 100e307, a 310-digit integer): read as a
// double it would be infinite, as most JSON readers would take it.  The
// parser checks only the written exponent.  A number of up to 15
// characters without an exponent is far within range.
bool passes_largest_double(std::string_view number)
{
    if (number.size() <= 15 && number.find_first_of("eE") == std::string_view::npos)
        return false;
    double value = 0;
    const char *end = number.data() + number.size();
    if (std::from_chars(number.data(), end, value).ec != std::errc::result_out_of_range)
        return false;
    // Out of range: too big, or too small for a double (1e-400), which
    // the digits before the exponent and the exponent tell apart.
    constexpr long kExponentBound = 1L << 40;  // keeps the sum below from overflowing
    size_t digits = number.find_first_of(".eE");
    std::string_view integer = number.substr(number[0] == '-', digits - (number[0] == '-'));
    long magnitude = integer == "0" ? 0 : static_cast<long>(integer.size());
    if (integer == "0" && digits < number.size() && number[digits] == '.') {
        size_t first = number.find_first_not_of('0', digits + 1);
        magnitude = -static_cast<long>(first - digits - 1);
    }
    size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos)
        magnitude += std::clamp(std::strtol(number.data() + exponent + 1, nullptr, 10),
                                -kExponentBound, kExponentBound);
    return magnitude > 0;
}

// ---- Lines of the text as it was ------------------------------------------------

// Counts the lines of the text while the parser rewrites it.  The parser
// writes only inside strings, which hold no raw newline, so the newlines
// outside strings are all of them: the reader counts up to each string it
// is handed and passes over the string's decoded text, and what is left of
// the original after it holds no newline either.
class LineCounter {
public:
    explicit LineCounter(const char *text) : text_(text) {}

    // Counts the newlines up to `end`: text that is the original, or what
    // is left of the original inside a string.
    void count_to(size_t end)
    {
        while (counted_ < end) {
            const void *eol = std::memchr(text_ + counted_, '\n', end - counted_);
            if (eol == nullptr) {
                counted_ = end;
                break;
            }
            counted_ = static_cast<size_t>(static_cast<const char *>(eol) - text_) + 1;
            ++line_;
            line_start_ = counted_;
        }
    }

    // Passes over a string's decoded text, [open, end), newline-free in
    // the original.
    void pass_string(size_t open, size_t end)
    {
        count_to(open);
        counted_ = std::max(counted_, end);
    }

    // "LINE:COL" of the byte at `offset`: in a token already passed (the
    // line is then counted up to it), or after them, where the text up to
    // `offset` is the original.
    std::string place(size_t offset)
    {
        count_to(offset);
        return std::to_string(line_) + ":" + std::to_string(offset - line_start_ + 1);
    }

private:
    const char *text_;
    size_t counted_ = 0;     // newlines before this are counted
    size_t line_ = 1;        // the line at counted_
    size_t line_start_ = 0;  // where that line starts
};

// ---- Reading the events -----------------------------------------------------

// The --key member an entry has, the most preferred so far.
struct KeyCandidates {
    uint32_t named = kNone;        // its leaf
    size_t named_rank = SIZE_MAX;  // its place among the --key names
};

// One open object or array of the document.
struct Frame {
    enum Kind { Root, Entry, Object, Array };
    Frame(Kind kind_, size_t path_length_, size_t entry_start_, uint32_t entry_)
        : kind(kind_), path_length(path_length_), entry_start(entry_start_), entry(entry_)
    {
    }

    Kind kind;
    // The path its members (an array: its elements) go under: the first
    // path_length bytes of the path being built, which always starts with
    // it.  The entry's own paths start at entry_start.
    size_t path_length;
    size_t entry_start;
    uint32_t entry;  // the entry it belongs to (an Entry: itself)
    // Root, Entry, Object: no member read yet.
    bool empty = true;
    // Entry: its 1-based position in its list, and its key's candidates.
    uint64_t position = 0;
    KeyCandidates key;
    // Array: the frame that counts the list's elements (the outermost
    // array of the list, since an array inside an array is read in place).
    size_t counter = 0;
    // The counting array: elements of the list so far.
    uint64_t count = 0;
};

class DocumentReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentReader> {
public:
    // `text` is what the parser reads and decodes in.
    DocumentReader(DocumentTree *tree, JsonResponseBuilder *builder, const JsonReading &reading,
                   const char *text, LineCounter *lines)
        : tree_(tree), builder_(builder), list_name_(reading.list_name),
          empty_lists_(reading.layout == JsonLayout::Document), text_(text), lines_(lines)
    {
        for (const std::string &name : reading.key_names)
            key_names_.push_back(one_token(name));
        tree_->key_names_used.assign(key_names_.size(), false);
        tree_->key_names_held.assign(key_names_.size(), false);
    }

    Failure failure() const { return failure_; }
    const char *root_kind() const { return root_kind_; }
    // The opening quote of the string refused by check_text.
    size_t refused_string() const { return refused_string_; }
    // The first byte of the number refused as too big.
    size_t refused_number() const { return refused_number_; }

    bool Null() { return scalar(kNullValue, ValueType::Null, "null", false); }
    bool Bool(bool b)
    {
        return scalar(b ? "true" : "false", ValueType::Boolean, b ? "true" : "false", true);
    }
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        if (passes_largest_double(std::string_view(text, length))) {
            refused_number_ = static_cast<size_t>(text - text_);
            return fail(Failure::NumberTooBig);
        }
        return scalar(std::string_view(text, length), ValueType::Number, "a number", true);
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        return check_text(text, length) &&
               scalar(std::string_view(text, length), ValueType::String, "a string", true);
    }

    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        if (!check_text(text, length))
            return false;
        Frame &top = frames_.back();
        start_member_path(top.path_length, std::string_view(text, length));
        top.empty = false;
        return true;
    }

    bool StartObject()
    {
        if (!may_open())
            return false;
        if (frames_.empty()) {
            open_root();
            return open(Frame{Frame::Root, 0, 0, 0});
        }
        Frame &top = frames_.back();
        if (top.kind == Frame::Array)
            return open_entry(top);
        return open(Frame{Frame::Object, path_.size(), top.entry_start, top.entry});
    }

    bool EndObject(rapidjson::SizeType)
    {
        Frame closed = frames_.back();
        frames_.pop_back();
        if (closed.kind == Frame::Entry)
            close_entry(closed);
        if (closed.kind == Frame::Object && closed.empty) {
            path_.resize(closed.path_length);
            // A brief or summary stays the keyword that has the listing
            // hand the response to the tables; typed, it is still {}.
            std::string_view name = last_shown_token(path_);
            bool view_word = name == "brief" || name == "summary";
            return add_leaf(closed, view_word ? kKeyword : kEmptyValue, ValueType::EmptyObject);
        }
        return true;  // a root, or an object whose members are read
    }

    bool StartArray()
    {
        if (!may_open())
            return false;
        if (frames_.empty()) {
            open_root();
            tree_->root_is_array = true;
            start_member_path(0, list_name_);
            return open(Frame{Frame::Array, path_.size(), 0, 0});
        }
        Frame &top = frames_.back();
        Frame list{Frame::Array, 0, top.entry_start, top.entry};
        list.counter = frames_.size();
        if (top.kind == Frame::Array) {
            list.counter = top.counter;  // read in place
            path_.resize(top.path_length);
        }
        list.path_length = path_.size();
        return open(list);
    }

    bool EndArray(rapidjson::SizeType)
    {
        Frame closed = frames_.back();
        bool counting = closed.counter == frames_.size() - 1;  // not one read in place
        frames_.pop_back();
        // An empty root is an empty response.  An empty list is kept for
        // the JSON view only: the listing and the tables show no list
        // that has no entry (a column of "-" only, a "flags is -" on
        // every route of ip -j route).
        if (!counting || closed.count != 0 || frames_.empty() || !empty_lists_)
            return true;
        path_.resize(closed.path_length);
        return add_leaf(closed, kEmptyValue, ValueType::EmptyList);
    }

private:
    // A decoded string or name: the library takes zero-terminated texts,
    // and a lone low surrogate escape (\uDC00 to \uDFFF, which the parser
    // decodes without complaint, unlike a lone high one) is not UTF-8.
    // `start` points into the text, just after the opening quote; the
    // decoded text and its terminator are all the parser wrote.
    bool check_text(const char *start, rapidjson::SizeType length)
    {
        std::string_view text(start, length);
        size_t open = static_cast<size_t>(start - text_) - 1;
        lines_->pass_string(open, open + 1 + length + 1);
        refused_string_ = open;
        if (text.find('\0') != std::string_view::npos)
            return fail(Failure::NulInString);
        for (size_t at = text.find('\xED'); at != std::string_view::npos;
             at = text.find('\xED', at + 1)) {
            if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xA0)
                return fail(Failure::LoneSurrogate);
        }
        return true;
    }

    // A name as one path token: a "/" in it becomes "_".
    static std::string one_token(std::string_view name)
    {
        std::string token(name);
        std::replace(token.begin(), token.end(), '/', '_');
        return token;
    }

    // path_ becomes PREFIX/NAME, PREFIX being its first `prefix_length`
    // bytes, NAME one token.
    void start_member_path(size_t prefix_length, std::string_view name)
    {
        path_.resize(prefix_length);
        path_.push_back('/');
        size_t start = path_.size();
        path_.append(name.empty() ? kEmptyName : name);
        std::replace(path_.begin() + static_cast<std::ptrdiff_t>(start), path_.end(), '/', '_');
    }

    // A string, number, true, false or null: `kind` names it for the
    // message about a root that is none of object or array; `is_value`
    // tells whether it may key an entry wherever it stands (not null).
    bool scalar(std::string_view value, ValueType type, const char *kind, bool is_value)
    {
        if (frames_.empty()) {
            root_kind_ = kind;
            return fail(Failure::RootNotContainer);
        }
        Frame &top = frames_.back();
        if (top.kind == Frame::Array) {
            path_.resize(top.path_length);
            count_element(top);
            return add_leaf(top, value, list_member(type));
        }
        if (!add_leaf(top, value, type))
            return false;
        if (top.kind == Frame::Entry)
            note_member_value(top, static_cast<uint32_t>(tree_->leaves.size() - 1), is_value);
        return true;
    }

    void open_root() { tree_->entries.push_back({kNone, kNone, kNone, 0, 0}); }

    // An object in the array `list`: an entry of the list.
    bool open_entry(Frame &list)
    {
        if (!has_room(0, 1))
            return fail(Failure::TooLarge);
        path_.resize(list.path_length);
        std::string_view list_path(path_.data() + list.entry_start,
                                   list.path_length - list.entry_start);
        auto id = static_cast<uint32_t>(tree_->entries.size());
        uint32_t list_rel = 0;
        if (!tree_->rels.intern(builder_->texts(), list_path, &list_rel))
            return fail(Failure::TooLarge);
        tree_->entries.push_back({list.entry, list_rel, kNone, 0, 0});
        Frame entry{Frame::Entry, path_.size(), path_.size(), id};
        entry.position = count_element(list);
        return open(entry);
    }

    // The member just read of `entry` holds `leaf`, a scalar: a string,
    // number or boolean when `is_value` (a --key member must be one), else
    // null.
    void note_member_value(Frame &entry, uint32_t leaf, bool is_value)
    {
        tree_->members.push_back({entry.entry, leaf});
        if (!is_value)
            return;
        KeyCandidates &key = entry.key;
        size_t rank = key_rank(std::string_view(path_).substr(entry.path_length + 1));
        if (rank != SIZE_MAX)
            tree_->key_names_held[rank] = true;
        if (rank < key.named_rank) {
            key.named_rank = rank;
            key.named = leaf;
        }
    }

    // The place of `name` among the --key names; SIZE_MAX when absent.
    size_t key_rank(std::string_view name) const
    {
        for (size_t i = 0; i < key_names_.size(); ++i) {
            if (key_names_[i] == name)
                return i;
        }
        return SIZE_MAX;
    }

    // The entry has closed: its --key member, if it has one, is its key;
    // the others are chosen list by list once the document is read.
    void close_entry(const Frame &closed)
    {
        DocumentTree::Entry &entry = tree_->entries[closed.entry];
        entry.position = static_cast<uint32_t>(closed.position);
        entry.key_leaf = closed.key.named;
        if (closed.key.named != kNone)
            tree_->key_names_used[closed.key.named_rank] = true;
    }

    uint64_t count_element(const Frame &array) { return ++frames_[array.counter].count; }

    bool may_open() { return frames_.size() < kMaxJsonDepth || fail(Failure::TooDeep); }

    bool open(const Frame &frame)
    {
        frames_.push_back(frame);
        return true;
    }

    // Whether the response can take `leaves` and `entries` more: ids must
    // fit an int, and a laid-out entry takes up to two items (its key and
    // its parent's), the whole two markers.
    bool has_room(size_t leaves, size_t entries) const
    {
        size_t items = tree_->leaves.size() + leaves + 2 * (tree_->entries.size() + entries) + 2;
        return items <= static_cast<size_t>(INT_MAX);
    }

    // A leaf of `frame`'s entry at path_ with `value`.
    bool add_leaf(const Frame &frame, std::string_view value, ValueType type)
    {
        uint32_t at = 0;
        uint32_t rel = 0;
        std::string_view rel_text(path_.data() + frame.entry_start,
                                  path_.size() - frame.entry_start);
        if (!has_room(1, 0) || !builder_->store_value(value, type, &at) ||
            !tree_->rels.intern(builder_->texts(), rel_text, &rel))
            return fail(Failure::TooLarge);
        PodVector<DocumentTree::Run> &runs = tree_->runs;
        if (runs.empty() || runs.back().entry != frame.entry)
            runs.push_back({static_cast<uint32_t>(tree_->leaves.size()), frame.entry});
        tree_->leaves.push_back({rel, at});
        return true;
    }

    bool fail(Failure why)
    {
        failure_ = why;
        return false;
    }

    DocumentTree *tree_;
    JsonResponseBuilder *builder_;
    std::string list_name_;
    bool empty_lists_;  // whether an empty array is a leaf (for the JSON view)
    std::vector<std::string> key_names_;  // one token each
    const char *text_;
    LineCounter *lines_;
    size_t refused_string_ = 0;
    size_t refused_number_ = 0;
    std::string path_;  // the path being built, inside the root
    std::vector<Frame> frames_;
    Failure failure_ = Failure::None;
    const char *root_kind_ = "";
};

// ---- Where a refusal points and what it says ---------------------------------

// What the parser's error says; `at` is the byte it points at (0 at the end).
std::string error_message(rapidjson::ParseErrorCode code, unsigned char at)
{
    using namespace rapidjson;
    switch (code) {
    case kParseErrorDocumentEmpty:
        return "empty document (expected an object or an array)";
    case kParseErrorDocumentRootNotSingular:
        return "unexpected text after the document";
    case kParseErrorValueInvalid:
        return at == 0 ? "unexpected end of the document"
                       : "invalid value (expected a string, a number, an object, an array, "
                         "true, false or null)";
    case kParseErrorObjectMissName:
        return at == 0 ? "unexpected end of the document"
                       : "expected a member name in double quotes";
    case kParseErrorObjectMissColon:
        return "expected ':' after the member name";
    case kParseErrorObjectMissCommaOrCurlyBracket:
        return "expected ',' or '}' after the member";
    case kParseErrorArrayMissCommaOrSquareBracket:
        return "expected ',' or ']' after the element";
    case kParseErrorStringUnicodeEscapeInvalidHex:
        return "\\u must be followed by four hex digits";
    case kParseErrorStringUnicodeSurrogateInvalid:
        return "invalid surrogate pair in a \\u escape";
    case kParseErrorStringEscapeInvalid:
        if (at != '\\')
            return "control character " + hex_byte(at) + " in a string (write it as an escape)";
        return "unknown escape (use \\\", \\\\, \\/, \\b, \\f, \\n, \\r, \\t or \\uXXXX)";
    case kParseErrorStringMissQuotationMark:
        return "unterminated string (missing closing \")";
    case kParseErrorStringInvalidEncoding:
        return "invalid UTF-8 in a string";
    case kParseErrorNumberTooBig:
        return "number too big (its magnitude passes 1.8e308)";
    case kParseErrorNumberMissFraction:
        return "expected a digit after the decimal point";
    case kParseErrorNumberMissExponent:
        return "expected a digit in the exponent";
    default:
        return "not well-formed JSON";
    }
}

// The first byte that is not JSON white space, from `from`.
size_t skip_space(std::string_view text, size_t from)
{
    size_t at = text.find_first_not_of(" \t\n\r", from);
    return at == std::string::npos ? text.size() : at;
}

// The parser refuses a misspelt true, false or null after reading its
// letters; the message points at the word's first letter instead.
size_t start_of_word(std::string_view text, size_t start, size_t offset)
{
    auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (offset > start && is_letter(text[offset - 1]))
        --offset;
    return offset;
}

// Whether the four bytes at `at` are hex digits; *code is their value.
bool hex4(std::string_view text, size_t at, unsigned *code)
{
    if (text.size() < 4 || at > text.size() - 4)
        return false;
    *code = 0;
    for (size_t i = at; i < at + 4; ++i) {
        char c = text[i];
        unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                         : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                : 16;
        if (digit == 16)
            return false;
        *code = *code * 16 + digit;
    }
    return true;
}

// The first escape from `from` on that a string cannot hold: "\u0000", or
// a low surrogate not paired with the high one before it.  Read before the
// parse, which decodes the escapes in place.  A backslash is read as the
// start of an escape; outside a string it is a syntax error, which the
// parser reports first, so the first such escape is the one in the first
// string the reader refuses for it.
size_t first_unusable_escape(std::string_view text, size_t from)
{
    for (size_t i = text.find('\\', from); i != std::string_view::npos; i = text.find('\\', i)) {
        unsigned code = 0;
        if (i + 1 >= text.size() || text[i + 1] != 'u' || !hex4(text, i + 2, &code)) {
            i += 2;  // an escaped character (a backslash too), or not an escape
            continue;
        }
        if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF))
            return i;
        bool high = code >= 0xD800 && code <= 0xDBFF;
        i += high && text.compare(i + 6, 2, "\\u") == 0 ? 12 : 6;  // a pair is two escapes
    }
    return std::string_view::npos;
}

// Whether the parser's error is inside a string, whose text up to the
// error it may have rewritten.
bool is_string_error(rapidjson::ParseErrorCode code)
{
    using namespace rapidjson;
    return code == kParseErrorStringUnicodeEscapeInvalidHex ||
           code == kParseErrorStringUnicodeSurrogateInvalid ||
           code == kParseErrorStringEscapeInvalid || code == kParseErrorStringMissQuotationMark ||
           code == kParseErrorStringInvalidEncoding;
}
// What a refusal says and the byte it points at.
struct Refusal {
    size_t offset;
    std::string what;
};

// A parse the event handler stopped: why, and where.  `offset` is where
// the parser stood.
Refusal handler_refusal(const DocumentReader &reader, std::string_view original, size_t start,
                        size_t offset, size_t unusable_escape)
{
    switch (reader.failure()) {
    case Failure::RootNotContainer:
        return {skip_space(original, start), std::string("the document is ") +
                                                 reader.root_kind() +
                                                 " (expected an object or an array)"};
    case Failure::NulInString:
    case Failure::LoneSurrogate: {
        size_t at = unusable_escape >= reader.refused_string() &&
                            unusable_escape != std::string_view::npos
                        ? unusable_escape : reader.refused_string();
        return {at, reader.failure() == Failure::NulInString
                        ? "string holds U+0000 (a value or name cannot hold NUL)"
                        : error_message(rapidjson::kParseErrorStringUnicodeSurrogateInvalid, '\\')};
    }
    case Failure::NumberTooBig:
        return {reader.refused_number(), error_message(rapidjson::kParseErrorNumberTooBig, 0)};
    case Failure::TooDeep:  // the parser has taken the bracket
        return {offset - 1, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    case Failure::TooLarge:
    case Failure::None:
        break;
    }
    return {offset, kTooLarge};
}

// A document the parser refused, or one with a NUL byte at `nul`.
// `original` is the text as it was outside the strings the parser read.
Refusal parser_refusal(rapidjson::ParseResult result, std::string_view original, size_t start,
                       size_t nul, const DocumentStream &stream, LineCounter *lines)
{
    size_t offset = start + result.Offset();
    if (is_string_error(result.Code())) {
        size_t open = static_cast<size_t>(stream.put_begin_ - original.data()) - 1;
        lines->pass_string(open, offset);
    }
    if (nul != std::string::npos && (result || offset >= nul))
        return {nul, "NUL byte (JSON text cannot hold one)"};
    if (result.Code() == rapidjson::kParseErrorValueInvalid)
        offset = start_of_word(original, start, offset);
    unsigned char at = offset < original.size() ? static_cast<unsigned char>(original[offset]) : 0;
    return {offset, error_message(result.Code(), at)};
}

// Where the document starts: after a UTF-8 byte order mark.
size_t document_start(std::string_view text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    return text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size()
                                                                        : 0;
}

// Parses the document into *tree, or says in *error what is wrong.
bool parse_document(char *text, size_t size, std::string_view file_name,
                    const JsonReading &reading, DocumentTree *tree, JsonResponseBuilder *builder,
                    std::string *error)
{
    // RapidJSON's UTF-8 check takes the continuation bytes of a multi-byte
    // character without looking for the end, so a lead byte last in the
    // text would have it read past a single terminator: it needs one NUL
    // for each of the up to three bytes it may take, plus the terminator.
    static_assert(kTextPadding >= 4, "the parser reads up to 4 bytes past the text");
    std::string_view original(text, size);
    size_t start = document_start(original);
    size_t nul = original.find('\0', start);
    size_t unusable_escape = first_unusable_escape(original.substr(0, nul), start);

    LineCounter lines(text);
    DocumentReader reader(tree, builder, reading, text, &lines);
    DocumentStream stream(text + start);
    rapidjson::Reader parser;
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag |
                                rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult result = parser.Parse<kFlags>(stream, reader);
    if (result && nul == std::string::npos)
        return true;
    // From here `original` is the text as it was only outside the strings
    // the parser has read, which is all that is read of it.
    Refusal refusal = result.Code() == rapidjson::kParseErrorTermination
                          ? handler_refusal(reader, original, start, start + result.Offset(),
                                            unusable_escape)
                          : parser_refusal(result, original, start, nul, stream, &lines);
    *error = std::string(file_name) + ":" + lines.place(refusal.offset) + ": " + refusal.what;
    return false;
}

// Lays the tree out; false, with the message, when the response's texts
// would pass 4 GiB.
bool lay_out_checked(DocumentTree &tree, std::string_view file_name, const JsonReading &reading,
                     JsonResponseBuilder *builder, std::string *error)
{
    tree.rels.release();  // every rel is in the response now
    if (choose_keys(&tree, builder) && lay_out(tree, reading, builder)) {
        for (size_t i = 0; i < reading.key_names.size(); ++i) {
            if (tree.key_names_used[i])
                continue;
            const char *why = tree.key_names_held[i]
                                  ? "each entry that has it is keyed by a name given before it"
                                  : "no entry has it as a string, number or boolean";
            builder->add_note(std::string(file_name) + ": --key " + reading.key_names[i] +
                              " keys no entry (" + why + ")");
        }
        return true;
    }
    *error = std::string(file_name) + ": " + kTooLarge;
    return false;
}

}  // namespace

bool read_json_document_in_place(char *text, size_t size, std::string_view file_name,
                                 const JsonReading &reading, JsonResponse *response,
                                 std::string *error)
{
    DocumentTree tree;
    JsonResponseBuilder builder(response);
    if (!parse_document(text, size, file_name, reading, &tree, &builder, error))
        return false;
    return lay_out_checked(tree, file_name, reading, &builder, error);
}

bool read_json_file(FileText text, std::string_view file_name, const JsonReading &reading,
                    JsonResponse *response, std::string *error)
{
    DocumentTree tree;
    JsonResponseBuilder builder(response);
    if (!parse_document(text.data(), text.size(), file_name, reading, &tree, &builder, error))
        return false;
    text = FileText();  // the tree holds all of the document that is needed
    return lay_out_checked(tree, file_name, reading, &builder, error);
}

bool read_json_document(std::string_view text, std::string_view file_name,
                        const JsonReading &reading, JsonResponse *response, std::string *error)
{
    std::vector<char> copy(text.size() + kTextPadding, '\0');
    std::copy(text.begin(), text.end(), copy.begin());
    return read_json_document_in_place(copy.data(), text.size(), file_name, reading, response,
                                       error);
}

}  // namespace cliprn
