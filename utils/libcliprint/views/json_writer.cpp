/*
 * json_writer.cpp - writing the JSON document.
 *
 * Map:
 *   - DocumentText: the document's text on its way to the held output.
 *   - write_escape, write_string: a JSON string of exactly a text's bytes
 *     (valid UTF-8 as it is, U+FFFD for each maximal invalid subpart).
 *   - written_name: a name's written form, made once per distinct name.
 *   - JsonStream (write_until, finish) and the document's steps it runs,
 *     JsonDocument::write_value and write_next_item.
 */
#include "views/json_writer.h"

#include "views/indent.h"
#include "views/json_document.h"
#include "output/output.h"
#include "core/texts.h"
#include "core/utf8.h"
#include "core/word_test.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace libcliprn {

// The document's text on its way to the held output: gathered in a buffer
// of its own, so that the many short pieces of a line (a newline, the
// indentation, quotes, a name) are plain stores, and handed over 4 KiB at
// a time, or at each line's end where the stream shows lines.
class DocumentText {
public:
    explicit DocumentText(HeldOutput *out) : out_(out) {}
    DocumentText(const DocumentText &) = delete;
    DocumentText &operator=(const DocumentText &) = delete;
    ~DocumentText() { hand_over(); }

    // Always inline: the writer adds a piece for every name and value.
    [[gnu::always_inline]] void add(const char *s, size_t n)
    {
        if (n > sizeof buf_ - len_) {
            hand_over();
            if (n > sizeof buf_) {  // a long text goes on as it is
                out_->add(s, n);
                return;
            }
        }
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }

    void add_char(char c)
    {
        if (len_ == sizeof buf_)
            hand_over();
        buf_[len_++] = c;
    }

    // Ends a line, as the held output's end_line() does, and indents the
    // next by two spaces a level.  A shallow indentation goes in 16 spaces
    // at a time, which may pass its end: the buffer has room for the run.
    void new_line(size_t depth)
    {
        add_char('\n');
        if (out_->shows_lines()) {
            hand_over();
            out_->write_held();
        }
        size_t indent = kIndentStep * depth;
        if (indent > kIndentRun) {  // deep: in pieces
            add_indent(this, indent);
            return;
        }
        if (kIndentRun > sizeof buf_ - len_)
            hand_over();
        for (size_t i = 0; i < indent; i += kSpaceStore)
            std::memcpy(buf_ + len_ + i, kIndentSpaces, kSpaceStore);
        len_ += indent;
    }

    // Hands what is gathered to the held output.
    void hand_over()
    {
        out_->add(buf_, len_);
        len_ = 0;
    }

private:
    static constexpr size_t kSpaceStore = 16;
    static_assert(kIndentRun % kSpaceStore == 0, "the stores end within the run");

    HeldOutput *out_;
    size_t len_ = 0;
    char buf_[4096];
};

namespace {


// Bytes written as they are inside a JSON string: printable ASCII other
// than the quote and the backslash.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x80; c++)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlain;

// Gathers a text that is written more than once: a name's written form.
struct TextSink {
    std::string *text;

    void add(const char *s, size_t n) { text->append(s, n); }
    void add_char(char c) { text->push_back(c); }
};

template <class Sink>
void write_escape(Sink *out, unsigned char c)
{
    switch (c) {
    case '"': out->add("\\\"", 2); return;
    case '\\': out->add("\\\\", 2); return;
    case '\b': out->add("\\b", 2); return;
    case '\f': out->add("\\f", 2); return;
    case '\n': out->add("\\n", 2); return;
    case '\r': out->add("\\r", 2); return;
    case '\t': out->add("\\t", 2); return;
    default: {
        char u[6] = {'\\', 'u', '0', '0'};
        write_hex_byte(c, u + 4);
        out->add(u, sizeof u);
    }
    }
}

// A JSON string of exactly the bytes of `text`: escapes for the quote, the
// backslash, the bytes below 0x20 and the characters json_escapes names,
// other valid UTF-8 as it is, and U+FFFD for each maximal invalid subpart
// of what is not.
template <class Sink>
void write_string(Sink *out, std::string_view text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    size_t run = 0;  // start of the bytes not yet written
    size_t i = 0;
    out->add_char('"');
    while (i < n) {
        if (n - i >= 8 && word_passes(text.data() + i, json_special_fold)) {
            i += 8;
            continue;
        }
        if (kPlain.plain[s[i]]) {
            i++;
            continue;
        }
        if (s[i] >= 0x80) {
            size_t bad = 0;
            int32_t cp = 0;
            size_t len = decode_utf8(s + i, n - i, &cp, &bad);
            if (len > 0 && !json_escapes(cp)) {
                i += len;
                continue;
            }
            out->add(text.data() + run, i - run);
            if (len > 0) {
                char u[kUnicodeEscapeLength];
                format_unicode_escape(cp, u);
                out->add(u, sizeof u);
            } else {
                out->add(kReplacement, sizeof kReplacement - 1);
            }
            i += len > 0 ? len : bad;
        } else {
            out->add(text.data() + run, i - run);
            write_escape(out, s[i]);
            i++;
        }
        run = i;
    }
    out->add(text.data() + run, n - run);
    out->add_char('"');
}
}  // namespace

std::string written_name(std::string_view name)
{
    std::string written;
    TextSink sink{&written};
    write_string(&sink, name);
    written += ": ";
    return written;
}

bool is_json_number(std::string_view text)
{
    size_t i = 0, n = text.size();
    auto digits = [&] {
        size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            i++;
        return i > from;
    };
    if (i < n && text[i] == '-')
        i++;
    if (i < n && text[i] == '0')
        i++;
    else if (!digits())
        return false;
    if (i < n && text[i] == '.') {
        i++;
        if (!digits())
            return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        i++;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            i++;
        if (!digits())
            return false;
    }
    return i == n;
}

template <class Text>
void JsonDocument::write_value(Index v, Text *out, std::vector<Frame> *open) const
{
    const Value &value = values_[v];
    switch (value.kind) {
    case Kind::String:
        write_string(out, std::string_view(value.text, value.len));
        return;
    case Kind::Literal:
        out->add(value.text, value.len);
        return;
    case Kind::Written:  // a mark of text written before: never walked
        return;
    case Kind::Object:
    case Kind::Array: {
        bool object = value.kind == Kind::Object;
        if (value.first == kNone) {  // arrays never are; objects may be
            out->add(object ? "{}" : "[]", 2);
            return;
        }
        out->add_char(object ? '{' : '[');
        open->push_back(Frame{v, kNone, value.first, true});
        return;
    }
    }
}

// The next member or element of the innermost open container, or its end.
template <class Text>
[[gnu::always_inline]] inline void JsonDocument::write_next_item(Text *out,
                                                                 std::vector<Frame> *open) const
{
    Frame &top = open->back();
    bool object = values_[top.container].kind == Kind::Object;
    Index next = next_item(top);
    if (next == kNone) {
        open->pop_back();
        out->new_line(open->size());
        out->add_char(object ? '}' : ']');
        return;
    }
    if (!top.first)
        out->add_char(',');
    top.first = false;
    out->new_line(open->size());
    top.current = next;
    Index v = next;
    if (object) {
        const Member &member = members_[next];
        const JsonNames::Name &name = names_[member.name];
        out->add(name.written, name.written_len);
        v = member.value;
        top.next = member.next;
    } else {
        top.next = values_[next].next;
    }
    write_value(v, out, open);  // may push a frame: `top` is not used after it
}

// The writer walks the document with a stack of its own, so a document as
// deep as its longest path is written without deep recursion.
JsonStream::JsonStream() : text_(std::make_unique<DocumentText>(&held_))
{
    // The deepest document: the root, and two containers a name.
    constexpr size_t kMostFrames = 1 + 2 * kMaxPathNames;
    // Made once, before the first byte is written, so that running out of
    // memory cannot cut a document short; and at a size the allocator does
    // not cache by size: small blocks of a growing stack, freed after the
    // document's large ones, can keep the heap from shrinking after a
    // large response.
    open_.reserve(kMostFrames);
}

JsonStream::~JsonStream() = default;

void JsonStream::write_until(const JsonDocument &doc, JsonDocument::Ref list,
                             JsonDocument::Index element)
{
    if (!started_) {
        started_ = true;
        doc.write_value(JsonDocument::kRoot, text_.get(), &open_);
    }
    while (!open_.empty() && !output_failed() &&
           !(open_.back().container == list && doc.next_item(open_.back()) == element))
        doc.write_next_item(text_.get(), &open_);
}

void JsonStream::finish(const JsonDocument &doc)
{
    write_until(doc, JsonDocument::kNone, JsonDocument::kNone);
    if (output_failed())  // a failed write ends the document
        return;
    text_->add_char('\n');
    text_->hand_over();
    held_.end_line();
}

}  // namespace libcliprn
