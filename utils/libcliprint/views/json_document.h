/*
 * json_document.h - the JSON document a response makes.  Private to the
 * library.
 *
 * Map:
 *   - Blocks: an array of plain records in blocks that never move.
 *   - JsonName: a member's name with its hash and number.
 *   - JsonNames: every distinct name of a response, numbered, with its
 *     written form; kept for the whole call.
 *   - JsonDocument: objects, arrays, strings and nulls rooted in an
 *     object; members found by name (json_document.cpp), the document
 *     written by json_writer.cpp; the part of it not written yet carried
 *     into a new document once a part was written (carry_over).
 *   - WrittenPart: thrown by a change to a part already written.
 *
 * The document is held while it is small: a later attribute may add to
 * an object made long before.  Past a budget the JSON view writes the list
 * entries closed by then and carries the rest into a new document, so
 * memory stays bounded however long the response (json_view.cpp).  It is
 * kept lean: nodes in flat blocks, texts copied once into an arena, each
 * distinct name once, one hash table for the members of every large
 * object.
 */
#ifndef LIBCLIPRN_JSON_DOCUMENT_H
#define LIBCLIPRN_JSON_DOCUMENT_H

#include "core/arena.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace libcliprn {

class HeldOutput;

// Grows `v` geometrically so that one push_back after this cannot throw.
template <class T>
void make_room_for_one(std::vector<T> *v)
{
    if (v->size() == v->capacity())
        v->reserve(2 * v->size() + 1);
}

// An array of plain records in blocks of 64 KiB that never move once
// full: growing copies at most the first block, and blocks of this size
// come back from the allocator's free lists on the next call.  The first
// block starts small and grows, so a small response takes little memory.
// A reference to a record lasts only until the next push_back.
template <class T>
class Blocks {
public:
    static_assert(std::is_trivially_copyable_v<T>, "records are copied as bytes");
    Blocks() = default;
    Blocks(const Blocks &) = delete;
    Blocks &operator=(const Blocks &) = delete;
    ~Blocks()
    {
        for (T *block : blocks_)
            std::free(block);
    }

    size_t size() const { return size_; }
    T &operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
    const T &operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }

    // Drops every record; the blocks stay for what follows.
    void clear() { size_ = 0; }

    void push_back(const T &item)
    {
        if (size_ == room_)
            grow();
        std::memcpy(&(*this)[size_], &item, sizeof item);
        size_++;
    }

private:
    static constexpr size_t kShift = 16 - (sizeof(T) <= 32 ? 5 : 6);  // 64 KiB a block
    static constexpr size_t kMask = (size_t{1} << kShift) - 1;
    static constexpr size_t kFirstRoom = 64;

    void grow()
    {
        if (room_ < kMask + 1) {  // the first block doubles until it is full size
            size_t room = room_ == 0 ? kFirstRoom : 2 * room_;
            make_room_for_one(&blocks_);  // so that the push below cannot throw
            T *first = static_cast<T *>(
                std::realloc(blocks_.empty() ? nullptr : blocks_[0], room * sizeof(T)));
            if (!first)
                throw std::bad_alloc();
            if (blocks_.empty())
                blocks_.push_back(first);
            blocks_[0] = first;
            room_ = room;
            return;
        }
        make_room_for_one(&blocks_);  // so that the push below cannot throw
        T *block = static_cast<T *>(std::malloc(sizeof(T) << kShift));
        if (!block)
            throw std::bad_alloc();
        blocks_.push_back(block);
        room_ += kMask + 1;
    }

    std::vector<T *> blocks_;
    size_t size_ = 0;
    size_t room_ = 0;  // records the blocks can hold
};

// The names of one path at the most: the JSON view joins the rest of a
// longer path into the last of them (json_view.cpp).  This bounds the
// document's depth: each name goes down at most two containers (an object,
// or an array and the object or list in it).
constexpr size_t kMaxPathNames = 100;

// A member's name with a hash of its bytes and its number among the
// response's names (JsonNames::name_id), made once for each token of a
// path and used for every attribute that path serves.
struct JsonName {
    explicit JsonName(std::string_view name) : text(name), hash(0x811c9dc5u)
    {
        for (char c : name)  // FNV-1a
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
    }

    std::string_view text;
    uint32_t hash;
    uint32_t id = 0;  // equal names, equal numbers
};

// Every distinct name of one response, numbered in the order met, with its
// written form `"NAME": `: numbers stay valid for the whole call, while
// the documents of a streamed response come and go.
class JsonNames {
public:
    // The number of the name `text` (of hash `hash`, as JsonName makes it).
    uint32_t name_id(std::string_view text, uint32_t hash);

    struct Name {
        const char *text;
        const char *written;
        uint32_t len;
        uint32_t written_len;
        uint32_t hash;
    };
    const Name &operator[](uint32_t id) const { return names_[id]; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kFirstNameSlots = 512;  // 2 KiB: above the sizes the allocator caches
    uint32_t add_name(std::string_view text, uint32_t hash);
    void put_name_slot(uint32_t id);

    std::vector<Name> names_;
    std::vector<uint32_t> name_slots_;  // open addressing over names_, by their hash
    TextArena texts_{1024, 64 * 1024, 4096};
};

// A change the document cannot take: it would alter a part already
// written (a member written, or a value given to a name whose object is
// written in part).
struct WrittenPart {};

// A JSON document of objects, arrays, strings and nulls, rooted in an
// object.  Members keep the order in which their names first appear; a name
// given again in the same object makes its member an array of everything
// given under it.  Nothing given is ever dropped.
class JsonDocument {
public:
    using Ref = uint32_t;  // an object of the document
    static constexpr Ref kRoot = 0;

    explicit JsonDocument(const JsonNames *names);

    // The object reached by going down through `name` in `object`: the
    // object the member holds; for an array, its last element when that is
    // an object, else a new object appended to it; for a string or null, a
    // new object, the member becoming [value, {}].  A new member when none.
    Ref enter(Ref object, const JsonName &name);

    // Adds to `name` the string `value` (JSON null when `value` is null),
    // or with `literal` the number or boolean its text already is.
    void add_value(Ref object, const JsonName &name, const char *value, size_t len,
                   bool literal = false);
    // The same as one member of the list `name`: an array even with one
    // member.
    void add_list_value(Ref object, const JsonName &name, const char *value, size_t len,
                        bool literal);

    // Adds to `name` an empty list (`list`) or an empty object.  With
    // `in_list` it is a new member of the list `name`.  Otherwise an empty
    // object is the object `enter` finds or makes, and an empty list adds
    // nothing to a name that holds an array already.
    void add_empty(Ref object, const JsonName &name, bool list, bool in_list);

    // Appends a new object to the list `name` (an array even with one
    // entry) and returns it; *list is the list.
    Ref add_entry(Ref object, const JsonName &name, Ref *list);

    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;

    // The first element of a list.
    Index first_element(Ref list) const { return values_[list].first; }

    // Bytes the document holds: its records and texts.
    size_t held_bytes() const
    {
        return values_.size() * sizeof(Value) + members_.size() * sizeof(Member) +
               slots_.size() * sizeof(Slot) + text_bytes_;
    }

    // The writer's place (json_writer.cpp): one frame per container open in
    // the text written so far, the member or element it is writing (kNone
    // before the first), the one after it as it was then (kNone: none
    // yet), and whether any of its items was written.  A next item that
    // was not there yet is looked for again from the current one, so items
    // added after a part was written are written too.
    struct Frame {
        Index container;
        Index current;
        Index next;
        bool first;
    };
    Index next_item(const Frame &frame) const
    {
        if (frame.next != kNone)
            return frame.next;
        const Value &c = values_[frame.container];
        if (frame.current == kNone)
            return c.first;
        return c.kind == Kind::Object ? members_[frame.current].next : values_[frame.current].next;
    }
    // What a text form is told of a container it opens: whether it is an
    // object and whether it has no item; for the forms that ask
    // (Form::kShaped), the name of its first object's first member (an
    // object's own, an array's first element's when that is an object;
    // kNone when there is none), by which a form tells a list entry (the
    // key first), and whether an array has several elements.
    struct Opening {
        bool object;
        bool empty;
        Index first_name;
        bool several;
    };
    // The writer's steps (json_writer.cpp), in a text form `Form`: a value
    // (a container's opening pushes a frame), and the next item of the
    // innermost open container, or its end.
    template <class Form>
    void write_value(Index v, Form *form, std::vector<Frame> *open) const;
    template <class Form>
    void write_next_item(Form *form, std::vector<Frame> *open) const;

    // Makes this document empty again, keeping its blocks: the next
    // document of the same size allocates nothing.
    void clear();

    // Makes this new, empty document the part of `old` that is not written
    // yet, as `open` gives it: the containers open in the text keep the
    // items still to write, and a written member stays as a mark that
    // refuses any change (WrittenPart).  `open` and every Ref in `refs`
    // are moved to this document.
    void carry_over(const JsonDocument &old, std::vector<Frame> *open,
                    const std::vector<Ref *> &refs);

private:
    // An object of at most this many members is searched along its chain of
    // members, which were made together and lie close: no random access
    // into a large table.  A larger one has its members in the hash table.
    static constexpr Index kScannedMembers = 32;
    // A literal is written as its text: null, a number, true or false.
    // Written: a member already written (kept so that a change to it is
    // refused, not made twice).
    enum class Kind : uint8_t { Object, Array, String, Literal, Written };

    struct Value {
        Kind kind;
        bool open_in_text = false;  // an object written in part: it stays an object
        Index next = kNone;   // the following element of the array holding it
        Index first = kNone;  // an object's members or an array's elements
        Index last = kNone;
        Index count = 0;      // an object's members
        uint32_t len = 0;     // a string's or a literal's bytes
        union {
            const char *text;  // a string, or a literal's JSON text
            uint64_t names;    // an object: bit (hash % 64) set for each member
        };
    };
    struct Member {
        Index name;    // in names_
        Index object;  // the object it belongs to
        Index value;
        Index next = kNone;  // the object's following member
        uint32_t hash;
    };
    struct Slot {
        Index member = kNone;  // kNone: free
        uint32_t hash = 0;
    };

    Index new_value(Kind kind, std::string_view text = {});
    Index new_object() { return new_value(Kind::Object); }
    void append_element(Index array, Index element);
    Index find_member(Index object, Index name, uint32_t hash) const;
    Index add_member(Index object, Index name, uint32_t hash, Index value);
    Index new_scalar(const char *value, size_t len, bool literal);
    void put(Index object, const JsonName &name, Index value);
    Index put_in_list(Index object, const JsonName &name, Index value);
    void add_to_member(Index member, Index value);
    void index_member(Index member);
    void index_slot(Slot slot);

    // carry_over's steps.  The places to move, and which were moved: the
    // two documents number their records alike, so a place moved must not
    // be taken for one of the old document again.
    struct Places {
        const std::vector<Ref *> &refs;
        std::vector<char> moved;
    };
    Index copy_value(const JsonDocument &old, Index v, Places *places);
    Index copy_member_of(const JsonDocument &old, Index object, Index m, Places *places);
    static void move_refs(Index from, Index to, Places *places);

    const JsonNames &names_;
    Blocks<Value> values_;
    Blocks<Member> members_;
    std::vector<Slot> slots_;  // open addressing over the members of large objects
    size_t indexed_ = 0;       // members in slots_
    // The document's strings and names: blocks double from 1 KiB to 64 KiB,
    // so a small response takes little; a text of 4 KiB or more has its own.
    TextArena texts_{1024, 64 * 1024, 4096};
    size_t text_bytes_ = 0;
    std::string_view keep(std::string_view s);
};

}  // namespace libcliprn

#endif
