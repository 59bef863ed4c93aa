// json_tree.h - the JSON reader's private parts shared by its two units:
// the document as read (json_input.cpp) and its layout as a response
// (json_layout.cpp).
//
// An entry's key may be read after its other members, and a leaf after a
// list, so the reader keeps the document as a small tree first: 12 bytes a
// leaf (its entry, its path inside the entry, its value, which goes to the
// response's value buffer at once) and 16 an entry.  Entries are numbered
// in the order they open, which is the order a listing prints them in.
#ifndef CLIPRN_JSON_TREE_H
#define CLIPRN_JSON_TREE_H

#include "cli_print.h"
#include "json_input.h"

#include <climits>
#include <cstdint>
#include <string_view>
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
        response_->paths_.clear();
        response_->values_.clear();
        response_->items_.clear();
        response_->values_.push_back('\0');  // the empty text of a marker
        for (size_t i = 0; i < kSharedCount; ++i) {
            shared_at_[i] = static_cast<uint32_t>(response_->values_.size());
            response_->values_.append(kShared[i]);
            response_->values_.push_back('\0');
        }
    }

    // Stores a value's text; false when the values would pass 4 GiB.
    bool store_value(std::string_view value, uint32_t *at)
    {
        if (find_shared(value, at))
            return true;
        std::string &values = response_->values_;
        if (value.size() >= UINT32_MAX - values.size())
            return false;
        *at = static_cast<uint32_t>(values.size());
        values.append(value);
        values.push_back('\0');
        return true;
    }

    // The id of a path for add(); each path is kept once.
    uint32_t path_id(std::string_view path) { return response_->paths_.id(path); }

    // Appends one attribute.  The reader has bounded the count of items
    // (ids must fit an int), and there are fewer paths than items, so an
    // id never reaches kKeyFlag.
    void add(bool is_key, uint32_t path_id, uint32_t value_at)
    {
        response_->items_.push_back({path_id | (is_key ? JsonResponse::kKeyFlag : 0), value_at});
    }

    void add_toggle_context() { response_->items_.push_back({JsonResponse::kToggleContext, 0}); }

    // Whether the first attribute, after the opening toggle, is a brief or
    // summary keyword: the listing driver then hands the response to the
    // table driver, which knows no markers.
    bool opens_with_table_keyword() const
    {
        const std::vector<JsonResponse::Item> &items = response_->items_;
        if (items.size() < 3)
            return false;
        std::string_view token = last_shown_token(
            response_->paths_.text(items[1].path & ~JsonResponse::kKeyFlag));
        return (token == "brief" || token == "summary") && value(items[1].value) == kKeyword;
    }

    // Takes away the toggles around the items.
    void remove_toggles()
    {
        std::vector<JsonResponse::Item> &items = response_->items_;
        items.pop_back();
        items.erase(items.begin());
    }

    const char *value(uint32_t at) const { return &response_->values_[at]; }

private:
    // Values that many attributes share are kept once.
    static constexpr size_t kSharedCount = 4;
    static constexpr std::string_view kShared[kSharedCount] = {CLI_KEYWORD_VALUE, CLI_UNKNOWN_VALUE,
                                                               "true", "false"};

    bool find_shared(std::string_view value, uint32_t *at) const
    {
        for (size_t i = 0; i < kSharedCount; ++i) {
            if (value == kShared[i]) {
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
// entry ("rel") starts with "/" and is kept once in `rels`.
struct DocumentTree {
    struct Entry {
        uint32_t parent;         // the entry holding its list
        uint32_t list;           // the list's path inside the parent
        uint32_t key_leaf;       // the leaf that is its key; kNone: its position
        uint32_t key_value = 0;  // its key's text in the response's values
    };
    struct Leaf {
        uint32_t entry;  // the entry it belongs to
        uint32_t rel;    // its path inside that entry
        uint32_t value;  // its text in the response's values
    };
    std::vector<Entry> entries;
    std::vector<Leaf> leaves;
    TextTable rels;
};

// Lays the tree out as the response `builder` makes.
void lay_out(const DocumentTree &tree, JsonLayout layout, JsonResponseBuilder *builder);

}  // namespace cliprn

#endif
