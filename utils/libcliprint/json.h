// json.h - the JSON view: the document a response makes and its writer.
//
// The document is built whole, then written: a later attribute may add to an
// object made long before.  It is kept lean: nodes in two flat vectors, texts
// copied once into blocks, one hash table for the members of every object.
// Private to the library.
#ifndef LIBCLIPRN_JSON_H
#define LIBCLIPRN_JSON_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace libcliprn {

class StagedOutput;

// cli_generic_show_json: prints the response as one JSON document.
void show_json(void *rsp);

// Texts the document keeps: copied into large blocks that are released
// together, so a text costs no allocation of its own (a long one, one).
class TextBlocks {
public:
    TextBlocks() = default;
    TextBlocks(const TextBlocks &) = delete;
    TextBlocks &operator=(const TextBlocks &) = delete;
    ~TextBlocks();

    // A copy of `s` that lives as long as this object.
    std::string_view keep(std::string_view s);

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    static constexpr size_t kOwnBlockFrom = kBlockSize / 16;  // longer texts get a block each

    char *new_block(size_t size);

    std::vector<char *> blocks_;
    char *free_ = nullptr;  // the free room of the current block
    size_t room_ = 0;
};

// A JSON document of objects, arrays, strings and nulls, rooted in an
// object.  Members keep the order in which their names first appear; a name
// given again in the same object makes its member an array of everything
// given under it.  Nothing given is ever dropped.
class JsonDocument {
public:
    using Ref = uint32_t;  // an object of the document
    static constexpr Ref kRoot = 0;

    JsonDocument();

    // The object reached by going down through `name` in `object`: the
    // object the member holds; for an array, its last element when that is
    // an object, else a new object appended to it; for a string or null, a
    // new object, the member becoming [value, {}].  A new member when none.
    Ref enter(Ref object, std::string_view name);

    // Gives `name` the string `value` (JSON null when `value` is null).
    void give(Ref object, std::string_view name, const char *value, size_t len);

    // Appends a new object to the list `name` (an array even with one
    // entry) and returns it.
    Ref add_entry(Ref object, std::string_view name);

    // Writes the document, two spaces of indentation a level, and a newline.
    void write(StagedOutput *out) const;

private:
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;
    enum class Kind : uint8_t { Object, Array, String, Null };

    struct Value {
        Kind kind;
        Index next = kNone;   // the following element of the array holding it
        Index first = kNone;  // an object's members or an array's elements
        Index last = kNone;
        std::string_view text;  // a string's bytes
    };
    struct Member {
        std::string_view name;
        Index object;  // the object it belongs to
        Index value;
        Index next = kNone;  // the object's following member
        uint32_t hash;
    };

    Index new_value(Kind kind, std::string_view text = {});
    Index new_object() { return new_value(Kind::Object); }
    void append_element(Index array, Index element);
    Index find_member(Index object, std::string_view name, uint32_t hash) const;
    Index add_member(Index object, std::string_view name, uint32_t hash, Index value);
    void put(Index object, std::string_view name, Index value);
    void index_member(Index member);
    void grow_index();

    std::vector<Value> values_;
    std::vector<Member> members_;
    std::vector<Index> slots_;  // open addressing over members_; kNone is free
    TextBlocks texts_;
};

}  // namespace libcliprn

#endif
