// json_tree.h - the JSON reader's private parts shared by its two units:
// the document as read (json_input.cpp) and its layout as a response
// (json_layout.cpp).
//
// An entry's key may be read after its other members, and a leaf after a
// list, so the reader keeps the document as a small tree first: 8 bytes a
// leaf (its path inside its entry and its value, both texts of the
// response at once) and 16 an entry.  Entries are numbered
// in the order they open, which is the order a listing prints them in.
#ifndef CLIPRN_JSON_TREE_H
#define CLIPRN_JSON_TREE_H

#include "cli_common.h"
#include "json_input.h"

#include <climits>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cliprn {

constexpr std::string_view kRootPrefix = "/show";
constexpr std::string_view kKeyword = CLI_KEYWORD_VALUE;
constexpr uint32_t kNone = UINT32_MAX;

// ---- Building the response --------------------------------------------------

// The last token of a path that the drivers show: empty pieces and the
// words they skip do not count.
inline std::string_view last_shown_token(std::string_view path)
{
    while (!path.empty()) {
        size_t slash = path.rfind('/');
        std::string_view token = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
        if (!token.empty() && token != "show" && token != "configure" && token != "__readonly__")
            return token;
        path = path.substr(0, slash == std::string_view::npos ? 0 : slash);
    }
    return path;
}

class JsonResponseBuilder {
public:
    explicit JsonResponseBuilder(JsonResponse *response) : response_(response)
    {
        response_->texts_ = TextBuffer();
        response_->items_.clear();
        response_->notes_.clear();
        response_->column_matches_.clear();
        response_->key_runs_.clear();
        for (size_t i = 0; i < kSharedCount; ++i)
            append(kShared[i].text, &shared_at_[i], JsonResponse::type_tag(kShared[i].type));
    }

    // The buffer that holds every text of the response.
    TextBuffer &texts() { return response_->texts_; }

    // Stores a value's text with its type; false when the texts would pass
    // 4 GiB.  The texts of null, true, false, the keyword and the empty
    // values are kept once.
    bool store_value(std::string_view value, ValueType type, uint32_t *at)
    {
        if (find_shared(value, type, at))
            return true;
        return append(value, at, JsonResponse::type_tag(type));
    }

    // Appends an attribute whose path is `base` followed by `rest` (both
    // texts of the response), or a key, whose path is `base` alone.  The
    // reader has bounded the count of items (ids must fit an int).
    void add(uint32_t base, uint32_t rest, uint32_t value_at)
    {
        response_->items_.push_back({base, rest, value_at});
    }
    void add_key(uint32_t path, uint32_t value_at) { add(path, TextBuffer::kEmpty, value_at); }

    void add_toggle_context()
    {
        add(JsonResponse::kToggleContext, TextBuffer::kEmpty, TextBuffer::kEmpty);
    }

    // Whether the first attribute, after the opening toggle, is a brief or
    // summary keyword: the listing driver then hands the response to the
    // table driver, which knows no markers.
    bool opens_with_table_keyword()
    {
        if (response_->items_.size() < 3)
            return false;
        std::string_view token = last_shown_token(response_->path(1));
        return (token == "brief" || token == "summary") &&
               texts().view(response_->items_[1].value) == kKeyword;
    }

    // The table that starts with the next item repeats its first `n`
    // columns in every segment.
    void begin_table(int n)
    {
        std::vector<KeyColumnsRun> &runs = response_->key_runs_;
        if (runs.empty() || runs.back().key_columns != n)
            runs.push_back({runs.empty() ? 0 : response_->items_.size(), n});
    }

    // Where the tables' column names are matched against the names looked for.
    std::vector<ColumnMatch> &column_matches() { return response_->column_matches_; }

    // A note for the user about the reading (the document is taken).
    void add_note(std::string note) { response_->notes_.push_back(std::move(note)); }

    // Takes away the toggles around the items.
    void remove_toggles()
    {
        PodVector<JsonResponse::Item> &items = response_->items_;
        items.pop_back();
        std::memmove(items.begin(), items.begin() + 1, (items.size() - 1) * sizeof *items.begin());
        items.pop_back();
    }

private:
    bool append(std::string_view text, uint32_t *at, char tag = '\0')
    {
        return texts().append(text, at, tag);
    }

    // Values that many attributes share are kept once; true and false
    // only for booleans, not for strings that read so.
    struct Shared {
        std::string_view text;
        ValueType type;
    };
    static constexpr size_t kSharedCount = 7;
    static constexpr Shared kShared[kSharedCount] = {
        {CLI_KEYWORD_VALUE, ValueType::String},
        {CLI_UNKNOWN_VALUE, ValueType::Null},
        {"true", ValueType::Boolean},
        {"false", ValueType::Boolean},
        {CLI_PLACEHOLDER, ValueType::EmptyList},
        {CLI_PLACEHOLDER, ValueType::EmptyObject},
        {CLI_PLACEHOLDER, list_member(ValueType::EmptyObject)},  // an entry opened
    };

    bool find_shared(std::string_view value, ValueType type, uint32_t *at) const
    {
        for (size_t i = 0; i < kSharedCount; ++i) {
            if (value == kShared[i].text && type == kShared[i].type) {
                *at = shared_at_[i];
                return true;
            }
        }
        return false;
    }

    JsonResponse *response_;
    uint32_t shared_at_[kSharedCount] = {};
};

// ---- The document as read ---------------------------------------------------

// Entry 0 is the root, which has no key and no list.  A path inside an
// entry ("rel") starts with "/"; rels are texts of the response, each kept
// once (`rels`, freed once the document is read).  A leaf belongs to the
// entry of the run it is in: `runs` marks where the entry of the leaves
// changes, a few a list entry, instead of an entry number a leaf.
struct DocumentTree {
    struct Entry {
        uint32_t parent;         // the entry holding its list
        uint32_t list;           // the list's path inside the parent
        uint32_t key_leaf;       // the leaf that is its key; kNone: its position
        uint32_t key_value = 0;  // its key's text in the response's values
        uint32_t position = 0;   // its 1-based position in its array
    };
    // A member of an entry holding a scalar: a string, number, boolean or null.
    struct Member {
        uint32_t entry;
        uint32_t leaf;
    };
    struct Leaf {
        uint32_t rel;    // its path inside its entry
        uint32_t value;  // its text in the response
    };
    struct Run {
        uint32_t first_leaf;  // the leaves from here to the next run's
        uint32_t entry;       // belong to this entry
    };
    PodVector<Entry> entries;
    PodVector<Leaf> leaves;
    PodVector<Run> runs;
    PodVector<Member> members;  // in document order
    TextIndex rels;
    std::vector<bool> key_names_used;  // whether each --key name keyed an entry
    std::vector<bool> key_names_held;  // whether an entry has it as a string, number or boolean
    bool root_is_array = false;
};

// Chooses the key of every entry that no --key member keys, list by list
// (json_input.h has the rule); false when the texts would pass 4 GiB.
bool choose_keys(DocumentTree *tree, JsonResponseBuilder *builder);

// Lays the tree out as the response `builder` makes, as `reading` asks.  Throws
// std::bad_alloc when memory runs out; false when the texts would pass
// 4 GiB.
bool lay_out(const DocumentTree &tree, const JsonReading &reading, JsonResponseBuilder *builder);

}  // namespace cliprn

#endif
