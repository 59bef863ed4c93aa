/*
 * json_writer.cpp - writing the JSON document.
 *
 * The text goes straight into the stream's held output.
 *
 * Map:
 *   - new_line: a line's end and the next one's indentation.
 *   - JsonStream (write_until, finish) and the document's steps it runs,
 *     JsonDocument::write_value and write_next_item.
 */
#include "views/json_writer.h"

#include "views/indent.h"
#include "views/json_document.h"
#include "views/json_text.h"
#include "output/output.h"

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

}  // namespace

void JsonDocument::write_value(Index v, HeldOutput *out, std::vector<Frame> *open) const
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
[[gnu::always_inline]] inline void JsonDocument::write_next_item(HeldOutput *out,
                                                                 std::vector<Frame> *open) const
{
    Frame &top = open->back();
    bool object = values_[top.container].kind == Kind::Object;
    Index next = next_item(top);
    if (next == kNone) {
        open->pop_back();
        new_line(out, open->size());
        out->add_char(object ? '}' : ']');
        return;
    }
    if (!top.first)
        out->add_char(',');
    top.first = false;
    new_line(out, open->size());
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
JsonStream::JsonStream()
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
        doc.write_value(JsonDocument::kRoot, &held_, &open_);
    }
    while (!open_.empty() && !output_failed() &&
           !(open_.back().container == list && doc.next_item(open_.back()) == element))
        doc.write_next_item(&held_, &open_);
}

void JsonStream::finish(const JsonDocument &doc)
{
    write_until(doc, JsonDocument::kNone, JsonDocument::kNone);
    if (output_failed())  // a failed write ends the document
        return;
    held_.add_line_break();
}

}  // namespace libcliprn
