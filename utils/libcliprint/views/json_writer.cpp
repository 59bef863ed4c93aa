/*
 * json_writer.cpp - writing the document in a text form.
 *
 * The text goes straight into the form's held output.
 *
 * Map:
 *   - new_line: a line's end and the next one's indentation.
 *   - the walk, JsonDocument::write_value and write_next_item, which the
 *     three forms share.
 *   - JsonForm, LineForm, XmlForm: each form's markup.
 *   - DocumentStream (write_until, finish), for each form.
 */
#include "views/json_writer.h"

#include "views/indent.h"
#include "views/json_document.h"
#include "views/json_text.h"
#include "views/xml_text.h"
#include "output/output.h"

#include <algorithm>
#include <new>
#include <vector>

namespace libcliprn {
namespace {

// Ends a line of the document, written now when the stream shows lines,
// and indents the next by two spaces a level.
[[gnu::always_inline]] inline void new_line(HeldOutput *out, size_t depth)
{
    out->add_line_break();
    out->add_spaces(kIndentStep * depth);
}

// A container's opening in JSON, compact or not: `{` or `[`, or the whole
// empty container.
[[gnu::always_inline]] inline void write_opening(HeldOutput *out,
                                                 const JsonDocument::Opening &o)
{
    if (o.empty)
        out->add(o.object ? "{}" : "[]", 2);
    else
        out->add_char(o.object ? '{' : '[');
}

}  // namespace

// ---- The walk ----

// Inlined into the walk: a call a value costs about as much as a scalar's
// dispatch.
template <class Form>
[[gnu::always_inline]] inline void JsonDocument::write_value(Index v, Form *form,
                                                             std::vector<Frame> *open) const
{
    const Value &value = values_[v];
    switch (value.kind) {
    case Kind::String:
        form->string(std::string_view(value.text, value.len));
        return;
    case Kind::Literal:
        form->literal(std::string_view(value.text, value.len));
        return;
    case Kind::Written:  // a mark of text written before: never walked
        return;
    case Kind::Object:
    case Kind::Array: {
        bool object = value.kind == Kind::Object;
        Opening o{object, value.first == kNone, kNone, false};
        if constexpr (Form::kShaped) {
            if (!o.empty) {
                const Value &first = object ? value : values_[value.first];
                if (first.kind == Kind::Object && first.first != kNone)
                    o.first_name = members_[first.first].name;
                o.several = !object && value.first != value.last;
            }
        }
        form->open(o);
        if (!o.empty)  // arrays never are empty; objects may be
            open->push_back(Frame{v, kNone, value.first, true});
        return;
    }
    }
}

// The next member or element of the innermost open container, or its end.
template <class Form>
[[gnu::always_inline]] inline void JsonDocument::write_next_item(Form *form,
                                                                 std::vector<Frame> *open) const
{
    Frame &top = open->back();
    bool object = values_[top.container].kind == Kind::Object;
    Index next = next_item(top);
    if (next == kNone) {
        open->pop_back();
        form->close(object, open->size());
        return;
    }
    form->item(top.first, open->size());
    top.first = false;
    top.current = next;
    Index v = next;
    if (object) {
        const Member &member = members_[next];
        form->member(member.name);
        v = member.value;
        top.next = member.next;
    } else {
        form->element();
        top.next = values_[next].next;
    }
    write_value(v, form, open);  // may push a frame: `top` is not used after it
}

// ---- The JSON view's form ----

// An item's line: the comma after the item before, the line break, then
// the indentation, which member() writes with the name.
inline void JsonForm::item(bool first, size_t depth)
{
    if (!first)
        out_.add_char(',');
    out_.add_line_break();
    indent_ = kIndentStep * depth;
}

// The indentation and `"NAME": ` composed in one piece: one room check
// for the two (the spaces are stored in 16-byte stores, which the reserve
// has room for past them).
inline void JsonForm::member(JsonDocument::Index name)
{
    const JsonNames::Name &written = names_[name];
    size_t n = indent_ + written.written_len;
    if (indent_ > kSpaceRun || n > HeldOutput::kMaxReserve - 16) {
        out_.add_spaces(indent_);
        out_.add(written.written, written.written_len);
        return;
    }
    char *at = out_.reserve(n);
    store_spaces(at, indent_);
    copy_bytes(at + indent_, written.written, written.written_len);
    out_.commit(n);
}

inline void JsonForm::element()
{
    out_.add_spaces(indent_);
}

[[gnu::always_inline]] inline void JsonForm::string(std::string_view text)
{
    write_string(&out_, text);
}

inline void JsonForm::open(const JsonDocument::Opening &o)
{
    write_opening(&out_, o);
}

inline void JsonForm::close(bool object, size_t depth)
{
    new_line(&out_, depth);
    out_.add_char(object ? '}' : ']');
}

// ---- One line of compact JSON ----

inline void LineForm::item(bool first, size_t)
{
    if (!first)
        out_.add_char(',');
}

inline void LineForm::member(JsonDocument::Index name)
{
    const JsonNames::Name &written = names_[name];  // `"NAME": ` without its space
    out_.add(written.written, written.written_len - 1);
}

[[gnu::always_inline]] inline void LineForm::string(std::string_view text)
{
    write_string(&out_, text);
}

inline void LineForm::open(const JsonDocument::Opening &o)
{
    write_opening(&out_, o);
}

// ---- XML ----

namespace {

constexpr std::string_view kRootElement = "response";

// The type attribute of a literal: its text is null, true, false or a
// number.
std::string_view literal_type(std::string_view text)
{
    switch (text.empty() ? '\0' : text[0]) {
    case 'n': return "null";
    case 't':
    case 'f': return "boolean";
    default: return "number";
    }
}

}  // namespace

XmlForm::XmlForm(const JsonNames *names, bool safe) : names_(*names), safe_(safe)
{
    open_.reserve(kMostOpenContainers);  // so that writing allocates nothing it needs
}

void XmlForm::start()
{
    out_.add_text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}


// Found once a name and kept; without memory for the note, found again
// next time: writing allocates nothing it cannot do without.
XmlForm::NameWay XmlForm::find_name_way(JsonDocument::Index name)
{
    if (name == JsonDocument::kNone)
        return kPlainName;  // the root
    const JsonNames::Name &n = names_[name];
    std::string_view text(n.text, n.len);
    NameWay way = is_xml_name(text)         ? kPlainName
                  : xml_cannot_hold(text) ? kEscapedName
                                          : kNamedElement;
    try {
        if (name >= name_ways_.size())
            name_ways_.resize(std::max<size_t>(name + 1, 2 * name_ways_.size()), kUnknown);
        name_ways_[name] = way;
    } catch (const std::bad_alloc &) {
    }
    return way;
}

void XmlForm::start_tag(JsonDocument::Index name, std::string_view type, bool escaped)
{
    new_line(&out_, depth_);
    open_tag(name, type, escaped);
}

void XmlForm::open_tag(JsonDocument::Index name, std::string_view type, bool escaped)
{
    NameWay way = name_way(name);
    escaped = escaped || way == kEscapedName;
    if (name == JsonDocument::kNone) {
        out_.add_char('<');
        out_.add(kRootElement.data(), kRootElement.size());
    } else if (way == kPlainName) {
        out_.add_char('<');
        out_.add(names_[name].text, names_[name].len);
    } else {
        out_.add("<_ name=\"", 9);
        write_xml_text(&out_, std::string_view(names_[name].text, names_[name].len),
                       XmlTextWay{true, escaped, safe_});
        out_.add_char('"');
    }
    if (!type.empty()) {
        out_.add(" type=\"", 7);
        out_.add(type.data(), type.size());
        out_.add_char('"');
    }
    if (escaped)
        out_.add(" escaped=\"true\"", 15);
}

void XmlForm::end_tag(JsonDocument::Index name)
{
    if (name == JsonDocument::kNone) {
        out_.add("</", 2);
        out_.add(kRootElement.data(), kRootElement.size());
    } else if (name_way(name) == kPlainName) {
        out_.add("</", 2);
        out_.add(names_[name].text, names_[name].len);
    } else {
        out_.add("</_", 3);
    }
    out_.add_char('>');
}

void XmlForm::plain_element(const JsonNames::Name &name, std::string_view attributes,
                            std::string_view text)
{
    new_line(&out_, depth_);
    size_t size = 2 * name.len + attributes.size() + text.size() + 5;
    if (size > HeldOutput::kMaxReserve) {
        out_.add_char('<');
        out_.add(name.text, name.len);
        out_.add(attributes.data(), attributes.size());
        out_.add_char('>');
        out_.add(text.data(), text.size());
        out_.add("</", 2);
        out_.add(name.text, name.len);
        out_.add_char('>');
        return;
    }
    char *at = out_.reserve(size);
    *at++ = '<';
    copy_bytes(at, name.text, name.len);
    at += name.len;
    copy_bytes(at, attributes.data(), attributes.size());
    at += attributes.size();
    *at++ = '>';
    copy_bytes(at, text.data(), text.size());
    at += text.size();
    *at++ = '<';
    *at++ = '/';
    copy_bytes(at, name.text, name.len);
    at[name.len] = '>';
    out_.commit(size);
}

bool XmlForm::composed_plain_string(const JsonNames::Name &name, std::string_view text)
{
    size_t size = 2 * name.len + text.size() + 5;
    if (size > HeldOutput::kMaxReserve)
        return false;
    char *at = out_.reserve(size);
    *at++ = '<';
    copy_bytes(at, name.text, name.len);
    at += name.len;
    *at++ = '>';
    if (copy_and_fold(at, text.data(), text.size(), xml_special_fold) & kHighBits)
        return false;  // the room is not committed: nothing was written
    at += text.size();
    *at++ = '<';
    *at++ = '/';
    copy_bytes(at, name.text, name.len);
    at[name.len] = '>';
    out_.commit(size);
    return true;
}

// Most strings are plain under a plain name: the element is composed in
// one piece, the text tested as it is copied.
void XmlForm::string(std::string_view text)
{
    NameWay way = name_way(name_);
    new_line(&out_, depth_);
    if (way == kPlainName && composed_plain_string(names_[name_], text))
        return;
    bool escaped = way == kEscapedName || xml_cannot_hold(text);
    open_tag(name_, {}, escaped);
    out_.add_char('>');
    write_xml_text(&out_, text, XmlTextWay{false, escaped, safe_});
    end_tag(name_);
}

void XmlForm::literal(std::string_view text)
{
    std::string_view type = literal_type(text);
    if (type == "null") {
        start_tag(name_, type, false);
        out_.add("/>", 2);
        return;
    }
    if (name_way(name_) == kPlainName) {  // a number, true or false: plain
        plain_element(names_[name_], type == "number" ? " type=\"number\"" : " type=\"boolean\"",
                      text);
        return;
    }
    start_tag(name_, type, false);
    out_.add_char('>');
    out_.add(text.data(), text.size());
    end_tag(name_);
}

// An array whose elements stand for it (read back as an array: several of
// one name, or one list entry) has no element of its own; any other is an
// element of type array holding its elements.  An object that a reader
// would take for something else (empty: a string; a member whose first
// member has its name: a list entry) says its type.
void XmlForm::open(const JsonDocument::Opening &o)
{
    bool root = name_ == JsonDocument::kNone;
    bool in_array = !open_.empty() && open_.back().array;
    bool keyed = !root && o.first_name == name_;
    bool tagged = o.object || in_array || o.empty || !(o.several || keyed);
    if (tagged) {
        std::string_view type;
        if (!o.object)
            type = "array";
        else if (!root && (o.empty || (keyed && !in_array)))
            type = "object";
        start_tag(name_, type, false);
        out_.add(o.empty ? "/>" : ">", o.empty ? 2 : 1);
    }
    if (o.empty)
        return;
    if (tagged)
        depth_++;
    open_.push_back(Open{name_, !o.object, tagged});
}

void XmlForm::close(bool, size_t)
{
    Open done = open_.back();
    open_.pop_back();
    if (!done.tagged)
        return;
    depth_--;
    new_line(&out_, depth_);
    end_tag(done.name);
}

// ---- The stream ----

template <class Form>
void DocumentStream<Form>::write_until(const JsonDocument &doc, JsonDocument::Ref list,
                                       JsonDocument::Index element)
{
    if (!started_) {
        started_ = true;
        form_.start();
        doc.write_value(JsonDocument::kRoot, &form_, &open_);
    }
    while (!open_.empty() && !output_failed() &&
           !(open_.back().container == list && doc.next_item(open_.back()) == element))
        doc.write_next_item(&form_, &open_);
}

template <class Form>
void DocumentStream<Form>::finish(const JsonDocument &doc)
{
    write_until(doc, JsonDocument::kNone, JsonDocument::kNone);
    if (output_failed())  // a failed write ends the document
        return;
    form_.end();
    started_ = false;
}

template class DocumentStream<JsonForm>;
template class DocumentStream<XmlForm>;
template class DocumentStream<LineForm>;

}  // namespace libcliprn
