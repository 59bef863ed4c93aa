/*
 * json_view.cpp - the JSON view of a response.
 *
 * Map:
 *   - NamedTokens: a path's tokens as the document's names.
 *   - JsonView: where each attribute goes; the open list entries.
 *   - repair_utf8, NamedPath: a path as the view keeps it in its
 *     PathCache: split once, every token kept, its names numbered in the
 *     document.
 *   - DocumentUnderway: the document as the response is read, let go at
 *     once when memory runs out.
 *   - show_json: the driver's loop over the response (intake.h), then the
 *     document written whole (json_writer.cpp), or nothing when it was
 *     lost.
 */
#include "views/json_view.h"

#include "intake/intake.h"
#include "views/json_document.h"
#include "views/json_writer.h"
#include "output/output.h"
#include "intake/path_cache.h"
#include "intake/path_split.h"
#include "core/utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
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
class JsonView {
public:
    explicit JsonView(JsonDocument *doc) : doc_(*doc) {}

    // One attribute: its tokens, its value (null for JSON null), its key
    // flag and the type its host gave it (CLI_VALUE_*).
    void add(NamedTokens tokens, const char *value, size_t len, bool is_key, int type)
    {
        bool keyword = value && std::string_view(value, len) == CLI_KEYWORD_VALUE;
        if (keyword && is_view_word(tokens.back().text))
            return;  // it chooses a view; it is not data
        if (is_key && !keyword && tokens.size >= 2 &&
            tokens[tokens.size - 1].id == tokens[tokens.size - 2].id)
            tokens.size--;  // /vlans/vlan/vlan is the list vlan
        close_entries_outside(tokens);

        JsonDocument::Ref object = open_ == 0 ? JsonDocument::kRoot : entries_[open_ - 1].object;
        size_t first = open_ == 0 ? 0 : entries_[open_ - 1].tokens;
        size_t down_to = keyword ? tokens.size : tokens.size - 1;
        for (size_t i = first; i < down_to; i++)
            object = doc_.enter(object, tokens[i]);
        if (keyword)
            return;
        const JsonName &last = tokens.back();
        if (type == CLI_VALUE_NULL)
            value = nullptr;
        bool literal = value && is_literal(type, std::string_view(value, len));
        if (!is_key) {
            doc_.add_value(object, last, value, len, literal);
            return;
        }
        JsonDocument::Ref entry = doc_.add_entry(object, last);
        doc_.add_value(entry, last, value, len, literal);
        open_entry(entry, tokens);
    }

private:
    static constexpr size_t kPathRoom = 512;  // names' numbers

    // A value written as it is, not as a string: a number whose text is a
    // JSON number, a boolean whose text is "true" or "false".  Any other
    // text stays a string, so the document is always valid.
    static bool is_literal(int type, std::string_view text)
    {
        if (type == CLI_VALUE_NUMBER)
            return is_json_number(text);
        if (type == CLI_VALUE_BOOLEAN)
            return text == "true" || text == "false";
        return false;
    }

    struct OpenEntry {
        JsonDocument::Ref object;
        size_t tokens;  // of its path
    };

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
    void open_entry(JsonDocument::Ref object, NamedTokens tokens)
    {
        open_path_.clear();
        // Room made once, at a size the allocator does not cache by size
        // (see JsonDocument::write).
        open_path_.reserve(kPathRoom);
        for (size_t i = 0; i < tokens.size; i++)
            open_path_.push_back(tokens[i].id);
        OpenEntry e{object, tokens.size};
        if (open_ < entries_.size())
            entries_[open_] = e;
        else
            entries_.push_back(e);
        open_++;
    }

    JsonDocument &doc_;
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
    bool take(const char *path, size_t len, JsonDocument *doc)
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
            token.id = doc->name_id(token.text, token.hash);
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

// What a response makes: its document, where the attributes go, and the
// paths split so far.
struct DocumentParts {
    JsonDocument doc;
    JsonView view{&doc};
    PathCache<NamedPath, true> paths;
};

// The document of one response as it is read.  A document cannot be
// printed in part, so once memory runs out it is released at once, and the
// rest of the response is read and let go.
class DocumentUnderway {
public:
    DocumentUnderway() { attempt([&] { parts_.emplace(); }); }

    // Always inline: the driver's loop is made once for each kind of host,
    // and the inliner would otherwise call it.
    [[gnu::always_inline]] void add(const HostTexts &host, int type)
    {
        attempt([&] {
            const NamedPath *path = parts_->paths.lookup(host.path, &parts_->doc);
            if (!path)
                throw std::bad_alloc();
            parts_->view.add(path->tokens(), host.value, host.value_len, host.is_key != 0, type);
        });
    }

    // Writes the document, or nothing when it was lost (and says why).
    void write()
    {
        if (!parts_) {
            record_failure(lost_errno_);
            return;
        }
        // The document's text is held and written in pieces: a line at a
        // time where the stream shows lines as they end, else up to 4 KiB
        // at a time.
        HeldOutput out;
        try {
            parts_->doc.write(&out);
        } catch (const std::bad_alloc &) {  // its stack, made before any byte is written
            record_failure(ENOMEM);
        }
    }

private:
    // Runs `step` on the document while there is one; the document goes
    // when a step fails.
    template <class Step>
    void attempt(Step step)
    {
        if (lost_errno_ != 0)
            return;
        try {
            step();
        } catch (const std::bad_alloc &) {
            lose(ENOMEM);
        } catch (const std::length_error &) {  // past the document's 2^32 records
            lose(EOVERFLOW);
        }
    }

    void lose(int errnum)
    {
        parts_.reset();
        lost_errno_ = errnum;
    }

    std::optional<DocumentParts> parts_;
    int lost_errno_ = 0;
};

template <class Host>
void document_response(const Host &r)
{
    DocumentUnderway document;
    int id, handle;
    while (next_attribute(r, &id, &handle)) {
        if (is_marker(id))  // the JSON view has no layout to change
            continue;
        HostTexts texts = read_host_texts(r, id, handle);
        document.add(texts, r.type(id, handle));
    }
    if (!output_failed())  // else the document could not be whole
        document.write();
}

}  // namespace

void show_json(const Response &r)
{
    with_host(r, [](const auto &host) { document_response(host); });
}

}  // namespace libcliprn
