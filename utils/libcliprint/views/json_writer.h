/*
 * json_writer.h - writing the document a response makes: DocumentStream,
 * the text of one call's document written in parts, straight into its
 * held output, in one of three text forms: JsonForm (the JSON view),
 * XmlForm (the XML view) and LineForm (a compact JSON object on one line,
 * the JSON Lines view's).  Private to the library.
 *
 * One walk over the document (JsonDocument::write_value and
 * write_next_item) serves the three: it hands a form each item, scalar,
 * container opening and end, and the form writes its markup.  A form's
 * calls:
 *   start(), end()                 the text's start and end
 *   item(first, depth)             before each member or element
 *   member(name), element()        which of the two it is
 *   string(text), literal(text)    a scalar
 *   open(opening)                  a container (with no frame when empty)
 *   close(object, depth)           a container's end
 */
#ifndef LIBCLIPRN_JSON_WRITER_H
#define LIBCLIPRN_JSON_WRITER_H

#include "output/output.h"
#include "views/json_document.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace libcliprn {

// The containers open at most in a document's text: the root, and two
// containers a name.
constexpr size_t kMostOpenContainers = 1 + 2 * kMaxPathNames;

// The JSON view's text: two spaces of indentation a level, one member or
// element a line.
class JsonForm {
public:
    static constexpr bool kShaped = false;  // no Opening::first_name or several

    explicit JsonForm(const JsonNames *names) : names_(*names) {}

    void start() {}
    inline void item(bool first, size_t depth);
    inline void member(JsonDocument::Index name);
    inline void element();
    inline void string(std::string_view text);
    void literal(std::string_view text) { out_.add(text.data(), text.size()); }
    inline void open(const JsonDocument::Opening &o);
    inline void close(bool object, size_t depth);
    void end() { out_.add_line_break(); }

private:
    HeldOutput out_;
    const JsonNames &names_;
    size_t indent_ = 0;  // of the item begun by item(): written with its name
};

// The same tree as one compact JSON object on one line: no spaces, no
// line breaks.  Each line ends with end().
class LineForm {
public:
    static constexpr bool kShaped = false;

    explicit LineForm(const JsonNames *names) : names_(*names) {}

    void start() {}
    inline void item(bool first, size_t depth);
    inline void member(JsonDocument::Index name);
    void element() {}
    inline void string(std::string_view text);
    void literal(std::string_view text) { out_.add(text.data(), text.size()); }
    inline void open(const JsonDocument::Opening &o);
    void close(bool object, size_t) { out_.add_char(object ? '}' : ']'); }
    void end() { out_.add_line_break(); }

private:
    HeldOutput out_;
    const JsonNames &names_;
};

// The same tree as one XML document: the root element <response>, an
// element a member named by its name, an array's elements as repeated
// elements of its name; a `type` attribute where the content does not
// tell the JSON value; docs/formats.md has the rules.
class XmlForm {
public:
    static constexpr bool kShaped = true;

    XmlForm(const JsonNames *names, bool safe);

    void start();
    void item(bool, size_t) {}
    // A member is named by its own name; an array's element by the array's.
    void member(JsonDocument::Index name) { name_ = name; }
    void element() { name_ = open_.back().name; }
    void string(std::string_view text);
    void literal(std::string_view text);
    void open(const JsonDocument::Opening &o);
    void close(bool object, size_t depth);
    void end() { out_.add_line_break(); }

private:
    // What a name needs, found once: whether it is an element's name as
    // it is, and whether its text must be escaped (xml_text.h).
    enum NameWay : uint8_t { kUnknown, kPlainName, kNamedElement, kEscapedName };
    NameWay name_way(JsonDocument::Index name)
    {
        if (name < name_ways_.size() && name_ways_[name] != kUnknown)
            return name_ways_[name];
        return find_name_way(name);
    }
    NameWay find_name_way(JsonDocument::Index name);
    // <NAME ATTRIBUTES>TEXT</NAME> for a name that is the element's as it
    // is and a text written as it is, composed in place.
    void plain_element(const JsonNames::Name &name, std::string_view attributes,
                       std::string_view text);
    // <NAME>TEXT</NAME> composed in place while TEXT is copied and tested;
    // false, nothing written, when TEXT is not written as it is (or the
    // element is too long to compose in place).
    bool composed_plain_string(const JsonNames::Name &name, std::string_view text);
    // "<NAME" or "<_ name=\"NAME\"" with the attributes, on a new line
    // (open_tag: on the line as it is).  `escaped`: the element's text is
    // escaped too.
    void start_tag(JsonDocument::Index name, std::string_view type, bool escaped);
    void open_tag(JsonDocument::Index name, std::string_view type, bool escaped);
    void end_tag(JsonDocument::Index name);

    // A container open in the text: its name (kNone: the root), whether
    // it is an array and whether it has an element of its own.
    struct Open {
        JsonDocument::Index name;
        bool array;
        bool tagged;
    };

    HeldOutput out_;
    const JsonNames &names_;
    bool safe_;
    JsonDocument::Index name_ = JsonDocument::kNone;  // of the value to write
    size_t depth_ = 0;        // elements open
    std::vector<Open> open_;  // containers open (room made once)
    std::vector<NameWay> name_ways_;  // by name number
};

// One call's document text, written in parts: up to a closed list entry
// while the response is read, then the rest at its end.  The place the
// text has reached (the containers open in it) is kept between the parts,
// and follows the document when it is carried over (frames()).
template <class Form>
class DocumentStream {
public:
    // The form is made of `args`.  The writer walks the document with a
    // stack of its own, so a document as deep as its longest path is
    // written without deep recursion; the stack is made once, before the
    // first byte is written, so that running out of memory cannot cut a
    // document short, and at a size the allocator does not cache by size:
    // small blocks of a growing stack, freed after the document's large
    // ones, can keep the heap from shrinking after a large response.
    template <class... FormArgs>
    explicit DocumentStream(FormArgs... args) : form_(args...)
    {
        open_.reserve(kMostOpenContainers);
    }
    DocumentStream(const DocumentStream &) = delete;
    DocumentStream &operator=(const DocumentStream &) = delete;

    // Writes `doc` on from where the text is, up to the element `element`
    // of the list `list`, which it does not write.  (kNone, kNone: to the end.)
    void write_until(const JsonDocument &doc, JsonDocument::Ref list,
                     JsonDocument::Index element);
    // Writes the rest of `doc` and the form's end; a next document starts
    // the text again.
    void finish(const JsonDocument &doc);

    bool started() const { return started_; }
    std::vector<JsonDocument::Frame> *frames() { return &open_; }

private:
    Form form_;
    std::vector<JsonDocument::Frame> open_;
    bool started_ = false;
};

using JsonStream = DocumentStream<JsonForm>;
using XmlStream = DocumentStream<XmlForm>;
using LineStream = DocumentStream<LineForm>;

}  // namespace libcliprn

#endif
