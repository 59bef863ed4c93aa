// json_input.cpp - reads a JSON document as a response (see json_input.h).
//
//   JsonResponseBuilder   appends items to a JsonResponse, each path kept once
//   DocumentStream        the parser's input: the text, parsed in place
//   LineCounter           the lines of the text as it was before the parse
//   DocumentReader        the parser's event handler: a stack of open
//                         containers turns events into items
//   error_message, ...    what a refusal says and where it points
//   read_json_document_in_place   parses, then turns a failure into its message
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
#include "json_input.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_map>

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

// ---- Building the response --------------------------------------------------

class JsonResponseBuilder {
public:
    explicit JsonResponseBuilder(JsonResponse *response) : response_(response)
    {
        response_->paths_.clear();
        response_->values_.clear();
        response_->items_.clear();
        for (size_t i = 0; i < kSharedCount; ++i) {
            shared_at_[i] = static_cast<uint32_t>(response_->values_.size());
            response_->values_.append(kShared[i]);
            response_->values_.push_back('\0');
        }
    }

    // Appends one attribute; false when the response cannot take it (ids
    // must fit an int, offsets 32 bits).
    bool add(bool is_key, std::string_view path, std::string_view value)
    {
        if (response_->items_.size() >= static_cast<size_t>(INT_MAX))
            return false;
        uint32_t value_at;
        if (!find_shared(value, &value_at)) {
            std::string &values = response_->values_;
            if (value.size() >= UINT32_MAX - values.size())
                return false;
            value_at = static_cast<uint32_t>(values.size());
            values.append(value);
            values.push_back('\0');
        }
        uint32_t id = path_id(path) | (is_key ? JsonResponse::kKeyFlag : 0);
        response_->items_.push_back({id, value_at});
        return true;
    }

private:
    // Values that many attributes share are kept once.
    static constexpr size_t kSharedCount = 4;
    static constexpr std::string_view kShared[kSharedCount] = {"keyword", "null:unknown-val",
                                                               "true", "false"};

    bool find_shared(std::string_view value, uint32_t *at) const
    {
        for (size_t i = 0; i < kSharedCount; ++i) {
            if (value == kShared[i]) {
                *at = shared_at_[i];
                return true;
            }
        }
        return false;
    }

    // Fewer paths than items, so an id never reaches kKeyFlag.
    uint32_t path_id(std::string_view path)
    {
        auto found = ids_.find(path);
        if (found != ids_.end())
            return found->second;
        uint32_t id = static_cast<uint32_t>(response_->paths_.size());
        response_->paths_.emplace_back(path);
        ids_.emplace(response_->paths_.back(), id);
        return id;
    }

    JsonResponse *response_;
    uint32_t shared_at_[kSharedCount] = {};
    std::unordered_map<std::string_view, uint32_t> ids_;  // views of paths_
};

namespace {

constexpr std::string_view kRootPrefix = "/show";
constexpr std::string_view kKeyword = "keyword";
constexpr std::string_view kNullValue = "null:unknown-val";

// Why the event handler stopped the parse.
enum class Failure { None, RootNotContainer, NulInString, LoneSurrogate, TooDeep, TooLarge };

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

// One open object or array of the document.
struct Frame {
    enum Kind { Root, Object, Entry, Array } kind;
    // Root, Object, Entry: the path its members go under (an entry's is
    // its list's, and once its key is read, the key's; see
    // enter_keyed_entry); Array: the path of its list.  A length of the
    // path being built, which always starts with it.
    size_t path_length;
    // Object, Entry: no member read yet.
    bool empty = true;
    // Entry: its first member's name is read, its value not yet.
    bool first_pending = false;
    // Entry: its 1-based position in its list.
    uint64_t position = 0;
    // Array: the frame that counts the list's elements (the outermost
    // array of the list, since an array inside an array is read in place).
    size_t counter = 0;
    // The counting array: elements of the list so far.
    uint64_t count = 0;
};

class DocumentReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentReader> {
public:
    // `text` is what the parser reads and decodes in.
    DocumentReader(JsonResponseBuilder *builder, std::string_view list_name, const char *text,
                   LineCounter *lines)
        : builder_(builder), list_name_(list_name), text_(text), lines_(lines)
    {
    }

    Failure failure() const { return failure_; }
    const char *root_kind() const { return root_kind_; }
    // The opening quote of the string refused by check_text.
    size_t refused_string() const { return refused_string_; }

    bool Null() { return scalar(kNullValue, "null"); }
    bool Bool(bool b) { return scalar(b ? "true" : "false", b ? "true" : "false"); }
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        return scalar(std::string_view(text, length), "a number");
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        return check_text(text, length) && scalar(std::string_view(text, length), "a string");
    }

    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        if (!check_text(text, length))
            return false;
        Frame &top = frames_.back();
        start_member_path(top.path_length, std::string_view(text, length));
        if (top.kind == Frame::Entry && top.empty)
            top.first_pending = true;
        top.empty = false;
        return true;
    }

    bool StartObject()
    {
        if (!may_open())
            return false;
        if (frames_.empty()) {
            path_.assign(kRootPrefix);
            return open(Frame{Frame::Root, path_.size()});
        }
        Frame &top = frames_.back();
        if (top.kind == Frame::Array) {
            Frame entry{Frame::Entry, top.path_length};
            entry.position = count_element(top);
            return open(entry);
        }
        return before_container_member(top) && open(Frame{Frame::Object, path_.size()});
    }

    bool EndObject(rapidjson::SizeType)
    {
        Frame closed = frames_.back();
        frames_.pop_back();
        if (!closed.empty)
            return true;
        path_.resize(closed.path_length);
        if (closed.kind == Frame::Object)
            return add(false, kKeyword);
        if (closed.kind == Frame::Entry)
            return add(true, std::to_string(closed.position));
        return true;  // an empty root: an empty response
    }

    bool StartArray()
    {
        if (!may_open())
            return false;
        Frame list{Frame::Array, 0};
        list.counter = frames_.size();
        if (frames_.empty()) {
            path_.assign(kRootPrefix);
            start_member_path(path_.size(), list_name_);
        } else if (frames_.back().kind == Frame::Array) {
            list.counter = frames_.back().counter;  // read in place
            path_.resize(frames_.back().path_length);
        } else if (!before_container_member(frames_.back())) {
            return false;
        }
        list.path_length = path_.size();
        return open(list);
    }

    bool EndArray(rapidjson::SizeType)
    {
        frames_.pop_back();
        return true;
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

    // path_ becomes PREFIX/NAME, PREFIX being its first `prefix_length`
    // bytes; a "/" in the name becomes "_" to keep the name one token.
    void start_member_path(size_t prefix_length, std::string_view name)
    {
        path_.resize(prefix_length);
        path_.push_back('/');
        size_t start = path_.size();
        path_.append(name);
        for (size_t i = start; i < path_.size(); ++i) {
            if (path_[i] == '/')
                path_[i] = '_';
        }
    }

    // A string, number, true, false or null: `kind` names it for the
    // message about a root that is none of object or array.
    bool scalar(std::string_view value, const char *kind)
    {
        if (frames_.empty()) {
            root_kind_ = kind;
            return fail(Failure::RootNotContainer);
        }
        Frame &top = frames_.back();
        if (top.kind == Frame::Array) {
            path_.resize(top.path_length);
            count_element(top);
            return add(false, value);
        }
        bool is_key = top.kind == Frame::Entry && top.first_pending;
        top.first_pending = false;
        if (!add(is_key, value))
            return false;
        if (is_key)
            enter_keyed_entry(top);
        return true;
    }

    // The members after an entry's key go under the key's path, where the
    // JSON view opens the entry, so that it keeps them together: under
    // PREFIX/NAME/FIRST, or under PREFIX/NAME when the key is named like
    // its list (PREFIX/NAME/NAME is read as the list NAME).  path_ is the
    // key's path.
    void enter_keyed_entry(Frame &entry)
    {
        std::string_view list_path(path_.data(), entry.path_length);
        std::string_view list_name = list_path.substr(list_path.rfind('/') + 1);
        std::string_view key_name = std::string_view(path_).substr(entry.path_length + 1);
        if (key_name != list_name)
            entry.path_length = path_.size();
    }

    // An object or array about to open as the value of a member of `top`:
    // an entry whose first member holds it is keyed by its position.
    bool before_container_member(Frame &top)
    {
        if (top.kind != Frame::Entry || !top.first_pending)
            return true;
        top.first_pending = false;
        std::string_view list_path(path_.data(), top.path_length);
        std::string position = std::to_string(top.position);
        return builder_->add(true, list_path, position) || fail(Failure::TooLarge);
    }

    uint64_t count_element(const Frame &array) { return ++frames_[array.counter].count; }

    bool may_open() { return frames_.size() < kMaxJsonDepth || fail(Failure::TooDeep); }

    bool open(const Frame &frame)
    {
        frames_.push_back(frame);
        return true;
    }

    bool add(bool is_key, std::string_view value)
    {
        return builder_->add(is_key, path_, value) || fail(Failure::TooLarge);
    }

    bool fail(Failure why)
    {
        failure_ = why;
        return false;
    }

    JsonResponseBuilder *builder_;
    std::string_view list_name_;
    const char *text_;
    LineCounter *lines_;
    size_t refused_string_ = 0;
    std::string path_;  // the path being built
    std::vector<Frame> frames_;
    Failure failure_ = Failure::None;
    const char *root_kind_ = "";
};

// ---- Where a refusal points and what it says ---------------------------------

std::string hex_byte(unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(c));
    return buf;
}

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

}  // namespace

bool read_json_document_in_place(char *text, size_t size, std::string_view file_name,
                                 std::string_view list_name, JsonResponse *response,
                                 std::string *error)
{
    // RapidJSON's UTF-8 check takes the continuation bytes of a multi-byte
    // character without looking for the end, so a lead byte last in the
    // text would have it read past a single terminator: it needs one NUL
    // for each of the up to three bytes it may take, plus the terminator.
    static_assert(kTextPadding >= 4, "the parser reads up to 4 bytes past the text");
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string_view original(text, size);
    size_t start = original.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0
                       ? kByteOrderMark.size() : 0;
    size_t nul = original.find('\0', start);
    size_t unusable_escape = first_unusable_escape(original.substr(0, nul), start);

    JsonResponseBuilder builder(response);
    LineCounter lines(text);
    DocumentReader reader(&builder, list_name, text, &lines);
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
    size_t offset = start + result.Offset();
    std::string what;
    if (result.Code() == rapidjson::kParseErrorTermination) {
        switch (reader.failure()) {
        case Failure::RootNotContainer:
            offset = skip_space(original, start);
            what = std::string("the document is ") + reader.root_kind() +
                   " (expected an object or an array)";
            break;
        case Failure::NulInString:
        case Failure::LoneSurrogate:
            offset = unusable_escape >= reader.refused_string() &&
                             unusable_escape != std::string_view::npos
                         ? unusable_escape : reader.refused_string();
            what = reader.failure() == Failure::NulInString
                       ? "string holds U+0000 (a value or name cannot hold NUL)"
                       : error_message(rapidjson::kParseErrorStringUnicodeSurrogateInvalid, '\\');
            break;
        case Failure::TooDeep:
            offset -= 1;  // the parser has taken the bracket
            what = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            break;
        case Failure::TooLarge:
        case Failure::None:
            what = "too large to serve (at most 2147483647 attributes and 4 GiB of values)";
            break;
        }
    } else {
        if (is_string_error(result.Code())) {
            size_t open = static_cast<size_t>(stream.put_begin_ - text) - 1;
            lines.pass_string(open, offset);
        }
        if (nul != std::string::npos && (result || offset >= nul)) {
            offset = nul;
            what = "NUL byte (JSON text cannot hold one)";
        } else {
            if (result.Code() == rapidjson::kParseErrorValueInvalid)
                offset = start_of_word(original, start, offset);
            unsigned char at = offset < size ? static_cast<unsigned char>(text[offset]) : 0;
            what = error_message(result.Code(), at);
        }
    }
    *error = std::string(file_name) + ":" + lines.place(offset) + ": " + what;
    return false;
}

bool read_json_document(std::string_view text, std::string_view file_name,
                        std::string_view list_name, JsonResponse *response, std::string *error)
{
    std::vector<char> copy(text.size() + kTextPadding, '\0');
    std::copy(text.begin(), text.end(), copy.begin());
    return read_json_document_in_place(copy.data(), text.size(), file_name, list_name, response,
                                       error);
}

}  // namespace cliprn
