/*
 * json_document.cpp - the JSON document: values, members and names (see
 * json_document.h).
 *
 * Costs: every step is O(1) on average, so the time grows linearly with
 * the response.  Each distinct name is kept once, numbered when a path is
 * split and written (quoted and escaped) once: members and the open
 * entries' paths compare names by number.  A member is found by name
 * along its object's own members while the object has at most 32 (behind
 * a 64-bit set of their hash bits, which answers most lookups of a new
 * name at once; a name met before is tried first as the last member, the
 * one a run of paths goes down through), and through one hash table
 * shared by all larger objects (key: object and name), so an object of
 * 100k names costs no more per name than one of ten.  Arrays and member
 * lists are linked through the nodes: appending never moves or rescans
 * anything.
 */
#include "views/json_document.h"

#include "views/json_text.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

namespace libcliprn {

// A copy of `s` that lives as long as the document.
std::string_view JsonDocument::keep(std::string_view s)
{
    if (s.empty())
        return std::string_view("", 0);  // never a null pointer for memcpy
    char *copy = texts_.allocate(s.size());
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, s.data(), s.size());
    text_bytes_ += s.size();
    return std::string_view(copy, s.size());
}

namespace {

// The hash of `name` in `object`: the name's own hash mixed with the
// object's index, every bit depending on both.
uint32_t member_hash(uint32_t object, uint32_t name_hash)
{
    uint32_t h = name_hash ^ (object * 0x9e3779b9u);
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

JsonDocument::JsonDocument(const JsonNames *names) : names_(*names)
{
    new_object();  // the root, kRoot
}

void JsonDocument::clear()
{
    values_.clear();
    members_.clear();
    slots_.clear();  // made again by the next large object
    indexed_ = 0;
    texts_.reset();
    text_bytes_ = 0;
    new_object();  // the root, kRoot
}

// Inlined, as are find_member and add_member: each runs once or twice an
// attribute, and a call costs about as much as its body.
[[gnu::always_inline]] inline JsonDocument::Index JsonDocument::new_value(Kind kind,
                                                                          std::string_view text)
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

[[gnu::always_inline]] inline JsonDocument::Index JsonDocument::find_member(Index object,
                                                                            Index name,
                                                                            uint32_t hash) const
{
    const Value &o = values_[object];
    if (o.count <= kScannedMembers) {
        // Most names looked up are new to the object: its set of hash bits
        // tells most of them without a scan.
        if ((o.names & name_bit(hash)) == 0)
            return kNone;
        // A name looked up again is most often the object's last: the one
        // a run of attributes goes down through (a/x, a/y, ...).
        if (members_[o.last].name == name)
            return o.last;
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

[[gnu::always_inline]] inline JsonDocument::Index JsonDocument::add_member(Index object,
                                                                           Index name,
                                                                           uint32_t hash,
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
[[gnu::always_inline]] inline void JsonDocument::put(Index object, const JsonName &name,
                                                     Index value)
{
    uint32_t hash = member_hash(object, name.hash);
    Index m = find_member(object, name.id, hash);
    if (m == kNone)
        add_member(object, name.id, hash, value);
    else
        add_to_member(m, value);
}

// Gives the list `name` in `object` one more member: the first of a new
// array, or one more element of the array it holds (or becomes).  Returns
// the member that holds the list.
// Inlined: one call a list entry, as before lists of values existed.
[[gnu::always_inline]] inline JsonDocument::Index JsonDocument::put_in_list(
    Index object, const JsonName &name, Index value)
{
    uint32_t hash = member_hash(object, name.hash);
    Index m = find_member(object, name.id, hash);
    if (m != kNone) {
        add_to_member(m, value);
        return m;
    }
    Index array = new_value(Kind::Array);
    append_element(array, value);
    return add_member(object, name.id, hash, array);
}

// Gives the member `m` one more value: the array it holds grows, or it
// becomes an array of the value it held and `value`.
void JsonDocument::add_to_member(Index m, Index value)
{
    Index held = members_[m].value;
    if (values_[held].kind == Kind::Written || values_[held].open_in_text)
        throw WrittenPart();  // it would change text already written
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
    uint32_t hash = member_hash(object, name.hash);
    Index m = find_member(object, name.id, hash);
    if (m == kNone) {
        Index child = new_object();
        add_member(object, name.id, hash, child);
        return child;
    }
    Index held = members_[m].value;
    if (values_[held].kind == Kind::Written)
        throw WrittenPart();
    if (values_[held].kind == Kind::Object)
        return held;
    if (values_[held].kind == Kind::Array) {
        Index last = values_[held].last;
        if (last != kNone && values_[last].kind == Kind::Object)
            return last;
    }
    Index child = new_object();
    add_to_member(m, child);
    return child;
}

// Inlined: one call a value, as before lists of values existed.
[[gnu::always_inline]] inline JsonDocument::Index JsonDocument::new_scalar(const char *value,
                                                                           size_t len,
                                                                           bool literal)
{
    static constexpr std::string_view kNull = "null";  // a literal like the others
    return !value    ? new_value(Kind::Literal, kNull)
           : literal ? new_value(Kind::Literal, keep(std::string_view(value, len)))
                     : new_value(Kind::String, keep(std::string_view(value, len)));
}

void JsonDocument::add_value(Ref object, const JsonName &name, const char *value, size_t len,
                             bool literal)
{
    put(object, name, new_scalar(value, len, literal));
}

void JsonDocument::add_list_value(Ref object, const JsonName &name, const char *value,
                                  size_t len, bool literal)
{
    put_in_list(object, name, new_scalar(value, len, literal));
}

void JsonDocument::add_empty(Ref object, const JsonName &name, bool list, bool in_list)
{
    if (in_list) {
        put_in_list(object, name, new_value(list ? Kind::Array : Kind::Object));
        return;
    }
    if (!list) {
        enter(object, name);  // an object found, or a new one
        return;
    }
    Index m = find_member(object, name.id, member_hash(object, name.hash));
    if (m != kNone && values_[members_[m].value].kind == Kind::Array)
        return;  // a list already: an empty one adds nothing
    put(object, name, new_value(Kind::Array));
}

JsonDocument::Ref JsonDocument::add_entry(Ref object, const JsonName &name, Ref *list)
{
    Index entry = new_object();
    *list = members_[put_in_list(object, name, entry)].value;
    return entry;
}

void JsonDocument::move_refs(Index from, Index to, Places *places)
{
    for (size_t i = 0; i < places->refs.size(); i++) {
        if (!places->moved[i] && *places->refs[i] == from) {
            *places->refs[i] = to;
            places->moved[i] = 1;
        }
    }
}

// A copy of `old`'s value `v` and everything in it.  Its depth is bounded
// by the document's (kMaxPathNames).
JsonDocument::Index JsonDocument::copy_value(const JsonDocument &old, Index v, Places *places)
{
    const Value &from = old.values_[v];
    Index copy;
    switch (from.kind) {
    case Kind::String:
    case Kind::Literal:
        copy = new_value(from.kind, keep(std::string_view(from.text, from.len)));
        break;
    case Kind::Object:
        copy = new_object();
        for (Index m = from.first; m != kNone; m = old.members_[m].next)
            copy_member_of(old, copy, m, places);
        break;
    case Kind::Array:
        copy = new_value(Kind::Array);
        for (Index e = from.first; e != kNone; e = old.values_[e].next) {
            Index element = copy_value(old, e, places);
            append_element(copy, element);
        }
        break;
    default:
        copy = new_value(from.kind);
        break;
    }
    move_refs(v, copy, places);
    return copy;
}

// Copies `old`'s member `m` into `object`; returns the new member.
JsonDocument::Index JsonDocument::copy_member_of(const JsonDocument &old, Index object, Index m,
                                                 Places *places)
{
    const Member &member = old.members_[m];
    Index value = copy_value(old, member.value, places);
    return add_member(object, member.name, member_hash(object, names_[member.name].hash), value);
}

void JsonDocument::carry_over(const JsonDocument &old, std::vector<Frame> *open,
                              const std::vector<Ref *> &refs)
{
    // Frame i's container holds frame i+1's as its current item; the last
    // frame's items up to its current one are all written.
    Places places{refs, std::vector<char>(refs.size(), 0)};
    Index container = kRoot;  // this document's container of frame i
    for (size_t i = 0; i < open->size(); i++) {
        Frame &frame = (*open)[i];
        const Value &from = old.values_[frame.container];
        bool object = from.kind == Kind::Object;
        values_[container].open_in_text = object;
        move_refs(frame.container, container, &places);
        Index child_old = i + 1 < open->size() ? (*open)[i + 1].container : kNone;
        Index child = kNone;
        Index current = kNone;  // this document's current item of frame i
        Index next = old.next_item(frame);
        if (object) {
            // A written member stays as a mark; the one holding the next
            // frame's container, as that container.
            for (Index m = from.first; m != next; m = old.members_[m].next) {
                const Member &member = old.members_[m];
                Index value;
                if (member.value == child_old)
                    value = child = new_value(old.values_[child_old].kind);
                else
                    value = new_value(Kind::Written);
                current = add_member(container, member.name,
                                     member_hash(container, names_[member.name].hash), value);
            }
            for (Index m = next; m != kNone; m = old.members_[m].next)
                copy_member_of(old, container, m, &places);
        } else {
            // Written elements can no longer be reached: only the one
            // holding the next frame's container stays.
            if (child_old != kNone) {
                current = child = new_value(old.values_[child_old].kind);
                append_element(container, child);
            }
            for (Index e = next; e != kNone; e = old.values_[e].next) {
                Index copy = copy_value(old, e, &places);
                append_element(container, copy);
            }
        }
        frame.container = container;
        frame.current = current;
        frame.next = kNone;  // looked for from `current` when needed
        container = child;
    }
}

namespace {

// A name's text, kept for the whole call.
const char *keep_name_text(TextArena *texts, std::string_view s)
{
    char *copy = texts->allocate(s.size() + 1);
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, s.data(), s.size());
    copy[s.size()] = '\0';
    return copy;
}

}  // namespace

uint32_t JsonNames::name_id(std::string_view text, uint32_t hash)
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
uint32_t JsonNames::add_name(std::string_view text, uint32_t hash)
{
    std::string written = written_name(text);
    if (names_.size() >= kNone || written.size() > UINT32_MAX)
        throw std::length_error("JSON document too large");
    if (2 * (names_.size() + 1) > name_slots_.size()) {
        std::vector<uint32_t> slots(std::max<size_t>(kFirstNameSlots, 2 * name_slots_.size()),
                                 kNone);
        names_.reserve(slots.size() / 2);  // grows with the table: few, large blocks
        slots.swap(name_slots_);
        for (uint32_t id : slots)
            if (id != kNone)
                put_name_slot(id);
    }
    Name name;
    name.text = keep_name_text(&texts_, text);
    name.len = static_cast<uint32_t>(text.size());
    name.written = keep_name_text(&texts_, written);
    name.written_len = static_cast<uint32_t>(written.size());
    name.hash = hash;
    names_.push_back(name);
    uint32_t id = static_cast<uint32_t>(names_.size() - 1);
    put_name_slot(id);
    return id;
}

void JsonNames::put_name_slot(uint32_t id)
{
    size_t mask = name_slots_.size() - 1;
    size_t at = names_[id].hash & mask;
    while (name_slots_[at] != kNone)
        at = (at + 1) & mask;
    name_slots_[at] = id;
}

}  // namespace libcliprn
