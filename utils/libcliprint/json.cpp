// json.cpp - the JSON view of a response.
//
// Map of this unit:
//   1. TextBlocks: the texts the document keeps.
//   2. JsonDocument: objects, arrays and members; lookup by name.
//   3. Writing: strings with their escapes, the names' written forms, the
//      document's form through a buffer of its own.
//   4. The driver: where each attribute goes, the open list entries.
//
// Costs: every step is O(1) on average, so the time grows linearly with
// the response.  Each distinct name is kept once, numbered when a path is
// split and written (quoted and escaped) once: members and the open
// entries' paths compare names by number.  A member is found by name
// along its object's own members while the object has at most 32 (behind
// a 64-bit set of their hash bits, which answers most lookups of a new
// name at once), and through one hash
// table shared by all larger objects (key: object and name), so an object
// of 100k names costs no more per name than one of ten.  Arrays and member
// lists are linked through the nodes: appending never moves or rescans
// anything.  Paths are split once per distinct path.  The writer walks the
// document with a stack of its own, so a document as deep as its longest
// path is written without deep recursion.
#include "json.h"

#include "cli_host.h"
#include "output.h"
#include "texts.h"
#include "tokens.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace libcliprn {

/* ==== 1. TextBlocks ======================================================== */

TextBlocks::~TextBlocks()
{
    for (char *block : blocks_)
        std::free(block);
}

char *TextBlocks::new_block(size_t size)
{
    make_room_for_one(&blocks_);
    char *block = static_cast<char *>(std::malloc(size));
    if (!block)
        throw std::bad_alloc();
    blocks_.push_back(block);
    return block;
}

std::string_view TextBlocks::keep(std::string_view s)
{
    if (s.empty())
        return std::string_view("", 0);  // never a null pointer for memcpy
    if (s.size() >= kOwnBlockFrom) {
        char *copy = new_block(s.size());
        std::memcpy(copy, s.data(), s.size());
        return std::string_view(copy, s.size());
    }
    if (s.size() > room_) {
        size_t size = std::max(next_size_, s.size());
        free_ = new_block(size);
        room_ = size;
        next_size_ = std::min(2 * next_size_, kBlockSize);
    }
    char *copy = free_;
    std::memcpy(copy, s.data(), s.size());
    free_ += s.size();
    room_ -= s.size();
    return std::string_view(copy, s.size());
}

/* ==== 2. JsonDocument ====================================================== */

namespace {

// The hash of `name` in `object`: the name's own hash mixed with the
// object's index, every bit depending on both.
uint32_t member_hash(uint32_t object, const JsonName &name)
{
    uint32_t h = name.hash ^ (object * 0x9e3779b9u);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    return h ^ (h >> 16);
}

// The bit of a member's hash in its object's set of names.
uint64_t name_bit(uint32_t hash)
{
    return uint64_t{1} << (hash >> 26);  // the top 6 bits: the table uses the low ones
}

// Appends `item` to the chain from `first` to `last`; `next_of(i)` is the
// link of item i.
template <class NextOf>
void append_to_chain(uint32_t *first, uint32_t *last, uint32_t item, NextOf next_of)
{
    if (*last == UINT32_MAX)
        *first = item;
    else
        next_of(*last) = item;
    *last = item;
}

}  // namespace

JsonDocument::JsonDocument()
{
    new_object();  // the root, kRoot
}

JsonDocument::Index JsonDocument::new_value(Kind kind, std::string_view text)
{
    if (values_.size() >= kNone || text.size() > UINT32_MAX)
        throw std::length_error("JSON document too large");
    Value v;
    v.kind = kind;
    if (kind == Kind::Object) {
        v.names = 0;
    } else {
        v.text = text.data();
        v.len = static_cast<uint32_t>(text.size());
    }
    values_.push_back(v);
    return static_cast<Index>(values_.size() - 1);
}

void JsonDocument::append_element(Index array, Index element)
{
    Value &a = values_[array];
    append_to_chain(&a.first, &a.last, element, [&](Index i) -> Index & { return values_[i].next; });
}

JsonDocument::Index JsonDocument::find_member(Index object, Index name, uint32_t hash) const
{
    const Value &o = values_[object];
    if (o.count <= kScannedMembers) {
        // Most names looked up are new to the object: its set of hash bits
        // tells most of them without a scan.
        if ((o.names & name_bit(hash)) == 0)
            return kNone;
        for (Index m = o.first; m != kNone; m = members_[m].next)
            if (members_[m].name == name)
                return m;
        return kNone;
    }
    size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot &slot = slots_[at];
        if (slot.member == kNone)
            return kNone;
        if (slot.hash == hash && members_[slot.member].object == object &&
            members_[slot.member].name == name)
            return slot.member;
    }
}

void JsonDocument::index_slot(Slot slot)
{
    size_t mask = slots_.size() - 1;
    size_t at = slot.hash & mask;
    while (slots_[at].member != kNone)
        at = (at + 1) & mask;
    slots_[at] = slot;
}

// Puts a member of a large object into the hash table, which it keeps at
// most half full so that probes stay short.
void JsonDocument::index_member(Index member)
{
    if (2 * (indexed_ + 1) > slots_.size()) {
        std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot &slot : old)
            if (slot.member != kNone)
                index_slot(slot);
    }
    index_slot(Slot{member, members_[member].hash});
    indexed_++;
}

JsonDocument::Index JsonDocument::add_member(Index object, Index name, uint32_t hash,
                                             Index value)
{
    if (members_.size() >= kNone)
        throw std::length_error("JSON document too large");
    Member member;
    member.name = name;
    member.object = object;
    member.value = value;
    member.hash = hash;
    members_.push_back(member);
    Index m = static_cast<Index>(members_.size() - 1);
    Value &o = values_[object];
    append_to_chain(&o.first, &o.last, m, [&](Index i) -> Index & { return members_[i].next; });
    o.count++;
    o.names |= name_bit(hash);
    if (o.count == kScannedMembers + 1) {
        // Too large to scan from now on: all its members go to the table.
        for (Index i = o.first; i != kNone; i = members_[i].next)
            index_member(i);
    } else if (o.count > kScannedMembers + 1) {
        index_member(m);
    }
    return m;
}

// Gives `name` in `object` one more value: the member's first, or one more
// element of the array it becomes.
void JsonDocument::put(Index object, const JsonName &name, Index value)
{
    uint32_t hash = member_hash(object, name);
    Index m = find_member(object, name.id, hash);
    if (m == kNone) {
        add_member(object, name.id, hash, value);
        return;
    }
    Index held = members_[m].value;
    if (values_[held].kind == Kind::Array) {
        append_element(held, value);
        return;
    }
    Index array = new_value(Kind::Array);
    append_element(array, held);
    append_element(array, value);
    members_[m].value = array;
}

JsonDocument::Ref JsonDocument::enter(Ref object, const JsonName &name)
{
    uint32_t hash = member_hash(object, name);
    Index m = find_member(object, name.id, hash);
    if (m == kNone) {
        Index child = new_object();
        add_member(object, name.id, hash, child);
        return child;
    }
    Index held = members_[m].value;
    if (values_[held].kind == Kind::Object)
        return held;
    if (values_[held].kind == Kind::Array) {
        Index last = values_[held].last;
        if (last != kNone && values_[last].kind == Kind::Object)
            return last;
    }
    Index child = new_object();
    put(object, name, child);
    return child;
}

void JsonDocument::give(Ref object, const JsonName &name, const char *value, size_t len)
{
    Index v = value ? new_value(Kind::String, texts_.keep(std::string_view(value, len)))
                    : new_value(Kind::Null);
    put(object, name, v);
}

JsonDocument::Ref JsonDocument::add_entry(Ref object, const JsonName &name)
{
    Index entry = new_object();
    uint32_t hash = member_hash(object, name);
    if (find_member(object, name.id, hash) == kNone) {
        Index list = new_value(Kind::Array);
        append_element(list, entry);
        add_member(object, name.id, hash, list);
    } else {
        put(object, name, entry);
    }
    return entry;
}

/* ==== 3. Writing =========================================================== */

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

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Whether the 8 bytes at `p` are all plain, tested together: none below
// 0x20, none from 0x80, no quote and no backslash.
bool all_plain(const char *p)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    uint64_t x;
    std::memcpy(&x, p, 8);
    // (v - 0x01..) & ~v & 0x80.. is nonzero exactly when some byte of v is
    // 0, (x - 0x20..) & ~x & 0x80.. when some byte of x is below 0x20 (a
    // borrow may mark a further byte, but only after a byte that counts).
    auto zero_byte = [&](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    uint64_t special = (x & kHighs) | ((x - 0x20 * kOnes) & ~x & kHighs) |
                       zero_byte(x ^ ('"' * kOnes)) | zero_byte(x ^ ('\\' * kOnes));
    return special == 0;
}

bool in_range(const unsigned char *s, size_t n, size_t i, unsigned lo, unsigned hi)
{
    return i < n && s[i] >= lo && s[i] <= hi;
}

// The length of the UTF-8 sequence at s[0] (a byte of 0x80 or more) when
// it is well formed; else 0, and *bad is the length of its maximal invalid
// subpart (the lead byte and the continuation bytes it validly takes), the
// bytes one U+FFFD replaces.
size_t utf8_sequence(const unsigned char *s, size_t n, size_t *bad)
{
    unsigned lead = s[0];
    size_t need;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0)
            lo = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        *bad = 1;
        return 0;
    }
    if (!in_range(s, n, 1, lo, hi)) {
        *bad = 1;
        return 0;
    }
    for (size_t i = 2; i < need; i++) {
        if (!in_range(s, n, i, 0x80, 0xBF)) {
            *bad = i;
            return 0;
        }
    }
    return need;
}

// The document's text on its way to the held output: gathered in a buffer
// of its own, so that the many short pieces of a line (a newline, the
// indentation, quotes, a name) are plain stores, and handed over 4 KiB at
// a time, or at each line's end where the stream shows lines.
class DocumentText {
public:
    DocumentText(StagedOutput *out, bool by_line) : out_(out), by_line_(by_line) {}
    DocumentText(const DocumentText &) = delete;
    DocumentText &operator=(const DocumentText &) = delete;
    ~DocumentText() { hand_over(); }

    void add(const char *s, size_t n)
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
    // next by two spaces a level: the spaces go in 16 at a time.
    void new_line(size_t depth)
    {
        add_char('\n');
        if (by_line_) {
            hand_over();
            out_->flush();
        }
        size_t indent = 2 * depth;
        if (indent > kStoredIndent) {  // deep: in pieces
            for (; indent > kStoredIndent; indent -= kStoredIndent)
                add(kSpaces, kStoredIndent);
            add(kSpaces, indent);
            return;
        }
        if (kStoredIndent > sizeof buf_ - len_)
            hand_over();
        for (size_t i = 0; i < indent; i += kSpaceStore)
            std::memcpy(buf_ + len_ + i, kSpaces, kSpaceStore);  // may pass the indent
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
    static constexpr size_t kStoredIndent = 64;  // a multiple of kSpaceStore
    static constexpr char kSpaces[kStoredIndent + 1] =
        "                                                                ";

    StagedOutput *out_;
    const bool by_line_;
    size_t len_ = 0;
    char buf_[4096];
};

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
        static const char kHex[] = "0123456789abcdef";
        char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out->add(u, sizeof u);
    }
    }
}

// A JSON string of exactly the bytes of `text`: escapes for the quote, the
// backslash and the bytes below 0x20, valid UTF-8 as it is, and U+FFFD for
// each maximal invalid subpart of what is not.
template <class Sink>
void write_string(Sink *out, std::string_view text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    size_t run = 0;  // start of the bytes not yet written
    size_t i = 0;
    out->add_char('"');
    while (i < n) {
        if (n - i >= 8 && all_plain(text.data() + i)) {
            i += 8;
            continue;
        }
        if (kPlain.plain[s[i]]) {
            i++;
            continue;
        }
        if (s[i] >= 0x80) {
            size_t bad = 0;
            if (size_t len = utf8_sequence(s + i, n - i, &bad)) {
                i += len;
                continue;
            }
            out->add(text.data() + run, i - run);
            out->add(kReplacement, sizeof kReplacement - 1);
            i += bad;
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

uint32_t JsonDocument::name_id(std::string_view text, uint32_t hash)
{
    size_t mask = name_slots_.size() - 1;
    if (!name_slots_.empty()) {
        for (size_t at = hash & mask; name_slots_[at] != kNone; at = (at + 1) & mask) {
            const Name &name = names_[name_slots_[at]];
            if (name.hash == hash && std::string_view(name.text, name.len) == text)
                return name_slots_[at];
        }
    }
    return add_name(text, hash);
}

// Keeps a new name and its written form, and puts it into the table of
// names, which it keeps at most half full so that probes stay short.
JsonDocument::Index JsonDocument::add_name(std::string_view text, uint32_t hash)
{
    std::string written;
    TextSink sink{&written};
    write_string(&sink, text);
    written += ": ";
    if (names_.size() >= kNone || written.size() > UINT32_MAX)
        throw std::length_error("JSON document too large");
    if (2 * (names_.size() + 1) > name_slots_.size()) {
        std::vector<Index> slots(std::max<size_t>(kFirstNameSlots, 2 * name_slots_.size()),
                                 kNone);
        names_.reserve(slots.size() / 2);  // grows with the table: few, large blocks
        slots.swap(name_slots_);
        for (Index id : slots)
            if (id != kNone)
                put_name_slot(id);
    }
    Name name;
    name.text = texts_.keep(text).data();
    name.len = static_cast<uint32_t>(text.size());
    name.written = texts_.keep(written).data();
    name.written_len = static_cast<uint32_t>(written.size());
    name.hash = hash;
    names_.push_back(name);
    Index id = static_cast<Index>(names_.size() - 1);
    put_name_slot(id);
    return id;
}

void JsonDocument::put_name_slot(Index id)
{
    size_t mask = name_slots_.size() - 1;
    size_t at = names_[id].hash & mask;
    while (name_slots_[at] != kNone)
        at = (at + 1) & mask;
    name_slots_[at] = id;
}

void JsonDocument::write(StagedOutput *staged) const
{
    // One frame per open container: its next member or element.
    struct Frame {
        Index container;
        Index next;
        bool first;
    };
    constexpr size_t kFirstFrames = 128;
    std::vector<Frame> open;
    // Made once at a size the allocator does not cache by size: small
    // blocks of a growing stack, freed after the document's large ones,
    // can keep the heap from shrinking after a large response.
    open.reserve(kFirstFrames);
    // The stream cannot change its buffering while the document is written.
    DocumentText out(staged, StagedOutput::stream_shows_lines());
    auto write_value = [&](Index v) {
        const Value &value = values_[v];
        switch (value.kind) {
        case Kind::String:
            write_string(&out, std::string_view(value.text, value.len));
            return;
        case Kind::Null:
            out.add("null", 4);
            return;
        case Kind::Object:
        case Kind::Array: {
            bool object = value.kind == Kind::Object;
            if (value.first == kNone) {  // arrays never are; objects may be
                out.add(object ? "{}" : "[]", 2);
                return;
            }
            out.add_char(object ? '{' : '[');
            open.push_back(Frame{v, value.first, true});
            return;
        }
        }
    };

    write_value(kRoot);
    while (!open.empty()) {
        Frame &top = open.back();
        bool object = values_[top.container].kind == Kind::Object;
        if (top.next == kNone) {
            open.pop_back();
            out.new_line(open.size());
            out.add_char(object ? '}' : ']');
            continue;
        }
        if (!top.first)
            out.add_char(',');
        top.first = false;
        out.new_line(open.size());
        Index v;
        if (object) {
            const Member &member = members_[top.next];
            const Name &name = names_[member.name];
            out.add(name.written, name.written_len);
            v = member.value;
            top.next = member.next;
        } else {
            v = top.next;
            top.next = values_[v].next;
        }
        write_value(v);  // may push a frame: `top` is not used after it
    }
    out.add_char('\n');
    out.hand_over();
    staged->end_line();
}

/* ==== 4. The driver ======================================================= */

namespace {

// The tokens of one attribute, at least one.
struct TokenRun {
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

    // One attribute: its tokens, its value (null for JSON null), its key flag.
    void add(TokenRun tokens, const char *value, size_t len, bool is_key)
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
        if (!is_key) {
            doc_.give(object, last, value, len);
            return;
        }
        JsonDocument::Ref entry = doc_.add_entry(object, last);
        doc_.give(entry, last, value, len);
        open_entry(entry, tokens);
    }

private:
    static constexpr size_t kPathRoom = 512;  // names' numbers

    struct OpenEntry {
        JsonDocument::Ref object;
        size_t tokens;  // of its path
    };

    // Whether the path of open entry `e` is a proper prefix of `tokens`:
    // equal names have equal numbers, so the names' numbers are compared.
    bool encloses(const OpenEntry &e, TokenRun tokens) const
    {
        if (tokens.size <= e.tokens)
            return false;
        for (size_t i = 0; i < e.tokens; i++)
            if (tokens[i].id != open_path_[i])
                return false;
        return true;
    }

    // Closes the open entries, innermost first, that do not enclose `tokens`.
    void close_entries_outside(TokenRun tokens)
    {
        while (open_ > 0 && !encloses(entries_[open_ - 1], tokens))
            open_--;
    }

    // Its path is `tokens`, kept as their names' numbers.
    void open_entry(JsonDocument::Ref object, TokenRun tokens)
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
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    size_t run = 0;  // start of the bytes not yet copied
    bool any = false;
    for (size_t i = 0; i < n;) {
        size_t bad = 0;
        if (s[i] < 0x80) {
            i++;
        } else if (size_t len = utf8_sequence(s + i, n - i, &bad)) {
            i += len;
        } else {
            if (!any)
                repaired->clear();
            any = true;
            repaired->append(text.data() + run, i - run);
            repaired->append(kReplacement, sizeof kReplacement - 1);
            i += bad;
            run = i;
        }
    }
    if (any)
        repaired->append(text.data() + run, n - run);
    return any;
}

// The paths of a response, each split once: a show response repeats the
// same few paths in every entry, so most attributes find theirs here (a
// length, a hash of a few bytes and one comparison).  A path is split as
// the drivers split it, but every token is kept; a path with no token is
// the single name "".  A path that is not UTF-8 is read as it is written,
// so that names that print the same are the same member: a document never
// holds a name twice in one object (readers would keep only one).
class SplitPaths {
public:
    // The tokens of `host_path` (null reads as ""), their names numbered
    // in `doc`; valid until the next call.
    TokenRun split(const char *host_path, JsonDocument *doc)
    {
        const char *path = host_path ? host_path : "";
        size_t len = std::strlen(path);
        size_t first = path_hash(path, len) >> 58;  // 6 bits: kSplits
        Split *free_place = nullptr;
        for (size_t k = 0; k < kProbes; k++) {
            Split &s = splits_[(first + k) % kSplits];
            if (!s.used) {
                if (!free_place)
                    free_place = &s;
            } else if (s.holds(path, len)) {
                return s.run();
            }
        }
        if (!free_place) {  // the places it may take are full: one in turn
            turn_ = (turn_ + 1) % kProbes;
            free_place = &splits_[(first + turn_) % kSplits];
        }
        free_place->take(path, len, doc);
        return free_place->run();
    }

private:
    static constexpr size_t kSplits = 64;
    static constexpr size_t kProbes = 4;  // places a path may take

    struct Split {
        bool used = false;
        std::string host;  // the path as the host gave it
        std::string text;  // the path as it is read, which the tokens point into
        std::vector<JsonName> tokens;

        bool holds(const char *path, size_t len) const
        {
            return host.size() == len && std::memcmp(host.data(), path, len) == 0;
        }
        TokenRun run() const { return TokenRun{tokens.data(), tokens.size()}; }

        void take(const char *path, size_t len, JsonDocument *doc)
        {
            used = false;  // until complete
            host.assign(path, len);
            if (!repair_utf8(host, &text))
                text = host;
            tokens.clear();
            for_each_path_token(text.c_str(), [&](std::string_view piece) {
                tokens.emplace_back(piece);
                return true;
            });
            if (tokens.empty())
                tokens.emplace_back(std::string_view("", 0));
            for (JsonName &token : tokens)
                token.id = doc->name_id(token.text, token.hash);
            used = true;
        }
    };

    Split splits_[kSplits];
    size_t turn_ = 0;
};

bool is_marker(int id)
{
    return id == CLI_ATTR_NEWLINE || id == CLI_ATTR_TOGGLE_CONTEXT || id == CLI_ATTR_TOGGLE_LAYOUT;
}

}  // namespace

void show_json(void *rsp)
{
    JsonDocument doc;
    JsonView view(&doc);
    SplitPaths paths;
    for (;;) {
        int handle;
        int id = next_id(rsp, &handle);
        if (id == CLI_ATTR_END)
            break;
        if (is_marker(id))
            continue;  // the JSON view has no layout to change
        int is_key = 0;
        const char *path = cmd_path_get(0, id, &is_key);
        const char *value = cmd_attr_2str(id, handle);
        size_t len = value ? std::strlen(value) : 0;
        if (value && is_unknown_value(value, len))
            value = nullptr;
        view.add(paths.split(path, &doc), value, len, is_key != 0);
    }
    // The document's text is held and written in pieces: a line at a time
    // where the stream shows lines as they end, else up to 4 KiB at a time.
    StagedOutput out;
    doc.write(&out);
}

}  // namespace libcliprn
