/*
 * json_view.cpp - the views of a response's document: the JSON view, and
 * the same document as XML and as JSON Lines.
 *
 * Map:
 *   - NamedTokens: a path's tokens as the document's names.
 *   - JsonValue, typed_value: a value as the document takes it.
 *   - JsonView: where each attribute goes; the open list entries; the
 *     documents it goes into (Places: OneDocument, or the JSON Lines
 *     view's ListsApart).
 *   - repair_utf8, NamedPath: a path as the view keeps it in its
 *     PathCache: split once, every token kept, its names numbered in the
 *     document.
 *   - DocumentAttempt: the document's steps run until one fails.
 *   - DocumentUnderway: the document as the response is read: held
 *     whole while it is small, else written up to its last closed list
 *     entry whenever it grows past a budget, the rest carried into a new
 *     document; let go at once when memory runs out.  Written in the JSON
 *     form (show_json) or the XML form (show_xml).
 *   - ListsApart, LineParts, LinesUnderway: the JSON Lines view's two
 *     documents, the outermost entry's written as one line when it ends.
 *   - document_response: the views' loop over the response (intake.h),
 *     then the rest of the document written (json_writer.cpp), or nothing
 *     more when it was lost.
 */
#include "views/json_view.h"

#include "intake/intake.h"
#include "views/json_document.h"
#include "views/json_writer.h"
#include "views/json_text.h"
#include "output/output.h"
#include "intake/path_cache.h"
#include "intake/path_split.h"
#include "core/settings.h"
#include "core/utf8.h"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace libcliprn {

namespace {

// The tokens of one attribute, at least one.
struct NamedTokens {
    const JsonName *token;
    size_t size;

    const JsonName &operator[](size_t i) const { return token[i]; }
    const JsonName &back() const { return token[size - 1]; }
};

// Places the attributes of one response in its document.  A key opens a
// list entry; the attributes after it go into the innermost open entry
// whose path is a proper prefix of theirs, at the tokens that follow it.
// The open entries' paths nest, each a prefix of the next, so the
// innermost one's path holds them all.
// A value as the document takes it: its text (null for JSON null),
// whether the text is written as it is (a number, true or false), or
// instead an empty list or object, and whether it is one member of a list.
struct JsonValue {
    enum class Shape : uint8_t { Text, EmptyList, EmptyObject };
    const char *text;
    size_t len;
    bool literal = false;
    Shape shape = Shape::Text;
    bool in_list = false;
};

// The value of `host` with the type its host gave it (CLI_VALUE_*, with
// CLI_VALUE_ARRAY or-ed in for a list member): a NULL is null; a NUMBER
// whose text is a JSON number and a BOOLEAN whose text is "true" or
// "false" are literals; an EMPTY_LIST or EMPTY_OBJECT is that, whatever
// its text; any other text, and any type with another bit set, stays a
// string, so the document is always valid.
inline JsonValue typed_value(const HostTexts &host, int type)
{
    JsonValue v{host.value, host.value_len};
    if (type == CLI_VALUE_STRING)
        return v;
    int base = type & ~CLI_VALUE_ARRAY;
    if (base < CLI_VALUE_STRING || base > CLI_VALUE_EMPTY_OBJECT)
        return v;  // unknown: a plain string, as before list members existed
    v.in_list = (type & CLI_VALUE_ARRAY) != 0;
    if (base == CLI_VALUE_EMPTY_LIST || base == CLI_VALUE_EMPTY_OBJECT) {
        v.shape = base == CLI_VALUE_EMPTY_LIST ? JsonValue::Shape::EmptyList
                                               : JsonValue::Shape::EmptyObject;
        return v;
    }
    if (!v.text)
        return v;
    std::string_view text(v.text, v.len);
    if (base == CLI_VALUE_NULL)
        v.text = nullptr;
    else if (base == CLI_VALUE_NUMBER)
        v.literal = is_json_number(text);
    else if (base == CLI_VALUE_BOOLEAN)
        v.literal = text == "true" || text == "false";
    return v;
}

// Where the JSON and XML views put every attribute: one document.
struct OneDocument {
    static constexpr bool kApart = false;
    JsonDocument *doc;

    JsonDocument *document(bool /*listed*/) const { return doc; }
    void outermost_entry_ends() {}
};

template <class Places>
class JsonView {
public:
    explicit JsonView(Places places) : places_(places), doc_(places.document(false)) {}

    void set_document(JsonDocument *doc) { places_.doc = doc_ = doc; }
    bool in_entry() const { return open_ > 0; }

    // The list and its last entry, open, of the outermost open entry whose
    // list holds an entry before it (with `innermost`, of the innermost):
    // the entries before it are done with (list entries never reopen), so
    // the text can be written up to it.  The outermost is the safer: what
    // comes before it in the text is outside every open entry, where a
    // response rarely adds again; inside an open entry, a name given
    // before an inner list may well be given again after it.
    bool closed_entries(bool innermost, JsonDocument::Ref *list,
                        JsonDocument::Index *entry) const
    {
        for (size_t k = 0; k < open_; k++) {
            size_t i = innermost ? open_ - 1 - k : k;
            if (doc_->first_element(entries_[i].list) != entries_[i].object) {
                *list = entries_[i].list;
                *entry = entries_[i].object;
                return true;
            }
        }
        return false;
    }

    // The document's places the view holds, for JsonDocument::carry_over.
    std::vector<JsonDocument::Ref *> places()
    {
        std::vector<JsonDocument::Ref *> refs;
        refs.reserve(2 * open_);
        for (size_t i = 0; i < open_; i++) {
            refs.push_back(&entries_[i].object);
            refs.push_back(&entries_[i].list);
        }
        return refs;
    }

    // One attribute: its tokens, its value (a null text for JSON null) and
    // its key flag.
    // Always inline: the JSON and XML views' loops share it, and each has
    // it inlined as the JSON view's alone had.
    [[gnu::always_inline]] void add(NamedTokens tokens, const JsonValue &v, bool is_key)
    {
        // Only a text is the keyword (a list member's too): an empty object
        // is data.
        bool keyword = v.shape == JsonValue::Shape::Text && v.text &&
                       std::string_view(v.text, v.len) == CLI_KEYWORD_VALUE;
        if (keyword && is_view_word(tokens.back().text))
            return;  // it chooses a view; it is not data
        if (is_key && !keyword && tokens.size >= 2 &&
            tokens[tokens.size - 1].id == tokens[tokens.size - 2].id)
            tokens.size--;  // /vlans/vlan/vlan is the list vlan
        // A key opens an entry, and so does a list member that is an empty
        // object, without a key member.
        bool opens_entry = (is_key && !keyword) ||
                           (v.in_list && v.shape == JsonValue::Shape::EmptyObject);
        if constexpr (Places::kApart) {
            bool in_entry = open_ > 0;
            close_entries_outside(tokens);
            if (in_entry && open_ == 0)
                places_.outermost_entry_ends();
            doc_ = places_.document(open_ > 0 || opens_entry);
        } else {
            close_entries_outside(tokens);
        }

        JsonDocument::Ref object = open_ == 0 ? JsonDocument::kRoot : entries_[open_ - 1].object;
        size_t first = open_ == 0 ? 0 : entries_[open_ - 1].tokens;
        size_t down_to = keyword ? tokens.size : tokens.size - 1;
        for (size_t i = first; i < down_to; i++)
            object = doc_->enter(object, tokens[i]);
        if (keyword)
            return;
        const JsonName &last = tokens.back();
        if (!opens_entry) {
            place(object, last, v);
            return;
        }
        JsonDocument::Ref list;
        JsonDocument::Ref entry = doc_->add_entry(object, last, &list);
        if (is_key)
            place(entry, last, v);
        open_entry(entry, list, tokens);
    }

private:
    static constexpr size_t kPathRoom = 512;  // names' numbers

    struct OpenEntry {
        JsonDocument::Ref object;
        JsonDocument::Ref list;  // the list it is the last entry of
        size_t tokens;           // of its path
    };

    // Gives `name` in `object` the value `v`.
    void place(JsonDocument::Ref object, const JsonName &name, const JsonValue &v)
    {
        if (v.shape != JsonValue::Shape::Text)
            doc_->add_empty(object, name, v.shape == JsonValue::Shape::EmptyList, v.in_list);
        else if (v.in_list)
            doc_->add_list_value(object, name, v.text, v.len, v.literal);
        else
            doc_->add_value(object, name, v.text, v.len, v.literal);
    }

    // Whether the path of open entry `e` is a proper prefix of `tokens`:
    // equal names have equal numbers, so the names' numbers are compared.
    bool encloses(const OpenEntry &e, NamedTokens tokens) const
    {
        if (tokens.size <= e.tokens)
            return false;
        for (size_t i = 0; i < e.tokens; i++)
            if (tokens[i].id != open_path_[i])
                return false;
        return true;
    }

    // Closes the open entries, innermost first, that do not enclose `tokens`.
    void close_entries_outside(NamedTokens tokens)
    {
        while (open_ > 0 && !encloses(entries_[open_ - 1], tokens))
            open_--;
    }

    // Its path is `tokens`, kept as their names' numbers.
    void open_entry(JsonDocument::Ref object, JsonDocument::Ref list, NamedTokens tokens)
    {
        open_path_.clear();
        // Room made once, at a size the allocator does not cache by size
        // (see JsonStream's constructor).
        open_path_.reserve(kPathRoom);
        for (size_t i = 0; i < tokens.size; i++)
            open_path_.push_back(tokens[i].id);
        OpenEntry e{object, list, tokens.size};
        if (open_ < entries_.size())
            entries_[open_] = e;
        else
            entries_.push_back(e);
        open_++;
    }

    Places places_;
    JsonDocument *doc_;  // the document the attribute goes into
    std::vector<OpenEntry> entries_;  // the first open_ are open
    size_t open_ = 0;
    std::vector<uint32_t> open_path_;  // the innermost open entry's path
};

// Sets *repaired to `text` with each maximal invalid subpart of UTF-8
// replaced by U+FFFD, as the writer prints it; false, *repaired untouched,
// when `text` is valid UTF-8.
bool repair_utf8(std::string_view text, std::string *repaired)
{
    size_t run = 0;  // start of the bytes not yet copied
    bool any = false;
    for_each_code_point(text.data(), text.size(), [&](const Utf8Piece &p) {
        if (p.cp == kInvalidUtf8) {
            if (!any)
                repaired->clear();
            any = true;
            repaired->append(text.data() + run, p.at - run);
            repaired->append(kReplacement, sizeof kReplacement - 1);
            run = p.at + p.len;
        }
        return true;
    });
    if (any)
        repaired->append(text.data() + run, text.size() - run);
    return any;
}

// One path as the JSON view keeps it in its PathCache: split as the
// drivers split it, but every token is kept; a path with no token is the
// single name "".  A path that is not UTF-8 is read as it is written,
// so that names that print the same are the same member: a document never
// holds a name twice in one object (readers would keep only one).
// Each view has a class of its own (`View`, its text form, is not used
// otherwise): its loop is then the only caller of its path cache's
// lookup, which the compiler inlines into it.
template <class View>
class NamedPath {
public:
    bool holds(const char *path, size_t len) const
    {
        return used_ && host_.size() == len && std::memcmp(host_.data(), path, len) == 0;
    }
    bool holds(const char *path) const { return used_ && std::strcmp(host_.c_str(), path) == 0; }
    void found(const char *) const {}

    // Splits `path` of `len` bytes, every token kept, numbering the names
    // in `doc`.  From the kMaxPathNames-th token on, the tokens are one
    // name, joined by "/": the document nests no deeper, so the
    // indentation of one attribute stays within about 2 x 100^2 bytes
    // however long its path.
    bool take(const char *path, size_t len, JsonNames *names)
    {
        used_ = false;  // until complete
        host_.assign(path, len);
        if (!repair_utf8(host_, &text_))
            text_ = host_;
        tokens_.clear();
        joined_.clear();
        bool joining = false;
        for_each_path_token(text_.c_str(), [&](std::string_view piece) {
            if (tokens_.size() < kMaxPathNames - 1) {
                tokens_.emplace_back(piece);
                return true;
            }
            if (joining)
                joined_ += '/';
            joined_.append(piece);
            joining = true;
            return true;
        });
        if (joining)
            tokens_.emplace_back(std::string_view(joined_));
        if (tokens_.empty())
            tokens_.emplace_back(std::string_view("", 0));
        for (JsonName &token : tokens_)
            token.id = names->name_id(token.text, token.hash);
        used_ = true;
        return true;
    }

    NamedTokens tokens() const { return NamedTokens{tokens_.data(), tokens_.size()}; }

private:
    bool used_ = false;
    std::string host_;  // the path as the host gave it
    std::string text_;  // the path as it is read, which the tokens point into
    std::string joined_;  // the last name of a path past kMaxPathNames tokens
    std::vector<JsonName> tokens_;
};

// Runs the steps of a document until one fails, then none: out of memory
// (or past the document's 2^32 records, or a change to a part already
// written) the document goes at once, nothing more of it is written, and
// the rest of the response is read and let go.
class DocumentAttempt {
public:
    // Runs `step` unless a step failed before; on failure, `lose()`.
    template <class Step, class Lose>
    void attempt(Step step, Lose lose)
    {
        if (lost_errno_ != 0)
            return;
        try {
            step();
            return;
        } catch (const std::bad_alloc &) {
            lost_errno_ = ENOMEM;
        } catch (const std::length_error &) {  // past the document's 2^32 records
            lost_errno_ = EOVERFLOW;
        } catch (const WrittenPart &) {
            lost_errno_ = EOVERFLOW;
        }
        lose();
    }
    int lost_errno() const { return lost_errno_; }

private:
    int lost_errno_ = 0;
};

// What a response makes: its names, its document (the part not written
// yet), where the attributes go, the paths split so far, and the text in
// the form `Form`.
template <class Form>
struct DocumentParts {
    template <class... FormArgs>
    explicit DocumentParts(FormArgs... args) : text(&names, args...)
    {
    }

    JsonNames names;
    std::unique_ptr<JsonDocument> doc = std::make_unique<JsonDocument>(&names);
    JsonView<OneDocument> view{OneDocument{doc.get()}};
    PathCache<NamedPath<Form>, true> paths;
    DocumentStream<Form> text;
};

// The document of one response as it is read.  It is held whole while it
// holds at most kHeldBudget bytes, so that a later attribute may still add
// to any part of it.  Past that, each time it has grown past the budget,
// the text is written up to the open entry of the outermost list that has
// an entry before it (entries, once closed, never reopen), and what is not
// written is carried into a new document; memory then stays within a few
// budgets, however long the response.
// One open entry that grows past kInnerBudget has the closed entries of
// its innermost list written, so that it too stays bounded.
// Running out of memory, or a change to a part already written (a name
// written before the entries, given again), lets the document go at once
// (DocumentAttempt).
template <class Form>
class DocumentUnderway {
public:
    static constexpr size_t kHeldBudget = size_t{1} << 20;
    static constexpr size_t kInnerBudget = 4 * kHeldBudget;

    template <class... FormArgs>
    explicit DocumentUnderway(FormArgs... args)
    {
        run([&] { parts_.emplace(args...); });
    }

    // Always inline: the driver's loop is made once for each kind of host,
    // and the inliner would otherwise call it.
    [[gnu::always_inline]] void add(const HostTexts &host, int type)
    {
        run([&] {
            const NamedPath<Form> *path = parts_->paths.lookup(host.path, &parts_->names);
            if (!path)
                throw std::bad_alloc();
            parts_->view.add(path->tokens(), typed_value(host, type), host.is_key != 0);
            if (parts_->doc->held_bytes() > budget_)
                write_closed_entries();
        });
    }

    // Writes the rest of the document, or nothing when it was lost (and
    // says why).
    void write()
    {
        if (!parts_) {
            record_failure(steps_.lost_errno());
            return;
        }
        // The text is held and written in pieces: a line at a time where
        // the stream shows lines as they end, else up to 4 KiB at a time.
        parts_->text.finish(*parts_->doc);
    }

private:
    // Writes the text up to the last closed entry of the innermost list
    // that has one, and keeps the rest in a new document.
    void write_closed_entries()
    {
        DocumentParts<Form> &p = *parts_;
        JsonDocument::Ref list;
        JsonDocument::Index entry;
        // The closed entries of the outermost list that has some; inside
        // one open entry grown past several budgets, those of an inner one.
        bool inside = p.doc->held_bytes() > kInnerBudget;
        if (!p.view.closed_entries(false, &list, &entry) &&
            !(inside && p.view.closed_entries(true, &list, &entry))) {
            budget_ = 2 * p.doc->held_bytes();  // nothing to write yet: look again later
            return;
        }
        p.text.write_until(*p.doc, list, entry);
        if (output_failed())
            return;  // the call stops reading
        auto rest = std::make_unique<JsonDocument>(&p.names);
        rest->carry_over(*p.doc, p.text.frames(), p.view.places());
        p.doc = std::move(rest);
        p.view.set_document(p.doc.get());
        budget_ = std::max(kHeldBudget, 2 * p.doc->held_bytes());
    }

    template <class Step>
    void run(Step step)
    {
        steps_.attempt(step, [this] { parts_.reset(); });
    }

    std::optional<DocumentParts<Form>> parts_;
    DocumentAttempt steps_;
    size_t budget_ = kHeldBudget;
};

// Where the JSON Lines view puts an attribute: into the document of the
// outermost list entry it belongs to (the entry under its path from the
// root, so that its line names its list), or into the one of the
// attributes outside every list.  An entry's document is written as one
// line when the entry ends, and made empty for the next.
struct ListsApart {
    static constexpr bool kApart = true;
    JsonDocument *entry;
    JsonDocument *outside;
    LineStream *text;

    JsonDocument *document(bool listed) const { return listed ? entry : outside; }
    void outermost_entry_ends()
    {
        text->finish(*entry);
        entry->clear();
    }
};

// What a response makes in the JSON Lines view: its names, the document
// of the outermost entry open, the attributes outside every list, where
// each attribute goes, the paths split so far, and the lines.
struct LineParts {
    JsonNames names;
    JsonDocument entry{&names};
    JsonDocument outside{&names};
    LineStream text{&names};
    JsonView<ListsApart> view{ListsApart{&entry, &outside, &text}};
    PathCache<NamedPath<LineForm>, true> paths;
};

// The JSON Lines view of one response as it is read: a line for each
// outermost list entry as it ends, and the attributes outside every list
// on one line at the end.  Memory is bounded by the largest entry (and
// the attributes outside the lists); running out of it lets the rest go
// (DocumentAttempt): the lines written stay, each whole.
class LinesUnderway {
public:
    LinesUnderway() { run([&] { parts_.emplace(); }); }

    [[gnu::always_inline]] void add(const HostTexts &host, int type)
    {
        run([&] {
            const NamedPath<LineForm> *path = parts_->paths.lookup(host.path, &parts_->names);
            if (!path)
                throw std::bad_alloc();
            parts_->view.add(path->tokens(), typed_value(host, type), host.is_key != 0);
        });
    }

    // Writes the last entry and the attributes outside the lists, or
    // nothing more when the lines were lost (and says why).
    void write()
    {
        if (!parts_) {
            record_failure(steps_.lost_errno());
            return;
        }
        LineParts &p = *parts_;
        if (p.view.in_entry())
            p.text.finish(p.entry);
        // The root's first member (first_element reads any container's
        // first item): none, no line.
        if (!output_failed() && p.outside.first_element(JsonDocument::kRoot) != JsonDocument::kNone)
            p.text.finish(p.outside);
    }

private:
    template <class Step>
    void run(Step step)
    {
        steps_.attempt(step, [this] { parts_.reset(); });
    }

    std::optional<LineParts> parts_;
    DocumentAttempt steps_;
};

template <class Host, class Document>
void document_response(const Host &r, Document *document)
{
    int id, handle;
    while (next_attribute(r, &id, &handle)) {
        if (is_marker(id))  // the document views have no layout to change
            continue;
        HostTexts texts = read_host_texts(r, id, handle);
        document->add(texts, r.type(id, handle));
    }
    if (!output_failed())  // else the document could not be whole
        document->write();
}

}  // namespace

// One loop for both kinds of host in each view: the document's work per
// attribute dwarfs the test of which host it is (intake/host.h).

void show_json(const Response &r)
{
    with_either_host(r, [](const auto &host) {
        DocumentUnderway<JsonForm> document;
        document_response(host, &document);
    });
}

void show_xml(const Response &r)
{
    with_either_host(r, [](const auto &host) {
        DocumentUnderway<XmlForm> document(safe_text());
        document_response(host, &document);
    });
}

void show_json_lines(const Response &r)
{
    with_either_host(r, [](const auto &host) {
        LinesUnderway document;
        document_response(host, &document);
    });
}

}  // namespace libcliprn
