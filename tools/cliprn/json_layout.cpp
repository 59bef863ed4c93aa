// json_layout.cpp - lays a document read by json_input.cpp out as a
// response: for the listing and the JSON view, or for the table driver.
//
//   NumberMap       numbers by number, for tables of millions of columns
//   identify_rank   how well a member's name says it identifies an entry
//   KeyChoice       the key of each list: one member for all its entries
//   EntryNouns      what an operator calls an entry, for the listing
//   EntryPaths      the paths of the entries, once their keys are known
//   LeavesByEntry   each entry's leaves in document order
//   lay_out_listing the tree as one listing: entry by entry
//   ColumnNames     a table's columns named by their shortest unique run
//   TableLayout     the tree as tables: list by list
//
// Every text the layout makes goes to the response's buffer; a full
// buffer (4 GiB) throws TextsFull, which lay_out turns into false.  All
// of it is linear in the tree: no path is copied per leaf, and a column
// is named from its neighbours once the columns of its table are sorted.
#include "json_tree.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace cliprn {
namespace {

struct TextsFull {};

// Appends a text the layout made; its offset.
uint32_t append_text(TextBuffer &texts, std::string_view text)
{
    uint32_t at = 0;
    if (!texts.append(text, &at))
        throw TextsFull{};
    return at;
}

uint32_t intern_text(TextIndex &index, TextBuffer &texts, std::string_view text)
{
    uint32_t at = 0;
    if (!index.intern(texts, text, &at))
        throw TextsFull{};
    return at;
}

// Numbers by number: open addressing, 11 to 21 bytes a pair (a table may
// have millions of columns).
class NumberMap {
public:
    // The value of `key`, added as `value` when it is new; *added says so.
    uint32_t find_or_add(uint32_t key, uint32_t value, bool *added)
    {
        if (4 * (count_ + 1) > 3 * slots_.size())
            rehash(slots_.empty() ? 64 : 2 * slots_.size());
        Slot *slot = find(key);
        *added = slot->key == kFree;
        if (*added) {
            *slot = {key, value};
            ++count_;
        }
        return slot->value;
    }
    uint32_t at(uint32_t key) { return find(key)->value; }

private:
    static constexpr uint32_t kFree = UINT32_MAX;
    struct Slot {
        uint32_t key;
        uint32_t value;
    };

    Slot *find(uint32_t key)
    {
        size_t mask = slots_.size() - 1;
        size_t i = (key * 0x9e3779b97f4a7c15ULL) >> 20 & mask;
        while (slots_[i].key != kFree && slots_[i].key != key)
            i = (i + 1) & mask;
        return &slots_[i];
    }

    void rehash(size_t slots)
    {
        PodVector<Slot> old = std::move(slots_);
        slots_.assign(slots, {kFree, 0});
        for (const Slot &slot : old) {
            if (slot.key != kFree)
                *find(slot.key) = slot;
        }
    }

    PodVector<Slot> slots_;
    size_t count_ = 0;
};

// ---- The keys of the entries ------------------------------------------------

// Items of groups, each group's in order: group g's are at
// items[starts[g], starts[g + 1]).
struct Grouped {
    std::vector<uint32_t> starts;
    std::vector<uint32_t> items;
};

// Groups `count` items, item i of group group_of(i) (kNone: of none).
template <class GroupOf>
Grouped group(size_t groups, size_t count, GroupOf group_of)
{
    Grouped grouped;
    grouped.starts.assign(groups + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        if (group_of(i) != kNone)
            ++grouped.starts[group_of(i) + 1];
    }
    for (size_t g = 1; g <= groups; ++g)
        grouped.starts[g] += grouped.starts[g - 1];
    grouped.items.resize(grouped.starts[groups]);
    std::vector<uint32_t> next(grouped.starts.begin(), grouped.starts.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        if (group_of(i) != kNone)
            grouped.items[next[group_of(i)]++] = static_cast<uint32_t>(i);
    }
    return grouped;
}

// ---- The member that identifies an entry -----------------------------------

std::string_view last_name(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// A name in lower case (ASCII), and its last word: words are split at
// "_", "-", ".", ":" and spaces.
struct NameWords {
    explicit NameWords(std::string_view name) : whole(name)
    {
        for (char &c : whole)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        size_t start = whole.find_last_of("_-.: ");
        last = std::string_view(whole).substr(start == std::string::npos ? 0 : start + 1);
    }
    bool ends_with(std::string_view tail) const
    {
        return whole.size() >= tail.size() &&
               whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
    }
    bool last_is_one_of(std::initializer_list<std::string_view> words) const
    {
        return std::find(words.begin(), words.end(), last) != words.end();
    }
    std::string whole;
    std::string_view last;
};

// How well a member's name says that its values identify an entry, the
// least first: a code ("code", "alpha_2"), a name ("name" itself before
// "ifname", "kname", "official_name"), an address or place ("address",
// "local", "dst", "target", "path"), an id or index ("id", "uuid",
// "ifindex"); then any other member whose values are all strings; then
// the rest (numbers and booleans: sizes, counts and flags).
int identify_rank(std::string_view name, bool all_strings)
{
    NameWords words(name);
    if (words.whole == "code" || words.last == "code" ||
        words.whole.compare(0, 5, "alpha") == 0)
        return 0;
    if (words.whole == "name")
        return 1;
    if (words.ends_with("name"))
        return 2;
    if (words.last_is_one_of({"address", "addr", "local", "dst", "destination", "target",
                              "path", "mountpoint", "prefix", "ip"}))
        return 3;
    if (words.last_is_one_of({"id", "uuid", "index", "key"}) || words.ends_with("uuid") ||
        words.ends_with("index"))
        return 4;
    return all_strings ? 5 : 6;
}

// Chooses the keys of the entries of each list: every entry of one list
// path (a nested list's across all its parents) makes one table, which
// has one key.
class KeyChoice {
public:
    KeyChoice(DocumentTree *tree, const TextBuffer &texts) : tree_(*tree), texts_(texts)
    {
        const PodVector<DocumentTree::Member> &members = tree_.members;
        members_ = group(tree_.entries.size(), members.size(),
                         [&](size_t i) { return members[i].entry; });
        std::vector<uint32_t> list_of = number_lists();
        entries_ = group(lists_, tree_.entries.size(), [&](size_t e) { return list_of[e]; });
    }

    void choose()
    {
        for (uint32_t list = 0; list < lists_; ++list) {
            const uint32_t *begin = entries_.items.data() + entries_.starts[list];
            const uint32_t *end = entries_.items.data() + entries_.starts[list + 1];
            uint32_t rel = key_rel(begin, end);
            if (rel == kNone)
                continue;
            for (const uint32_t *e = begin; e != end; ++e) {
                if (tree_.entries[*e].key_leaf == kNone)  // not keyed by --key
                    tree_.entries[*e].key_leaf = member_leaf(*e, rel);
            }
        }
    }

private:
    // The list of each entry (kNone for the root): its parent's list and
    // its own path in the parent.
    std::vector<uint32_t> number_lists()
    {
        std::vector<uint32_t> list_of(tree_.entries.size(), kNone);
        std::unordered_map<uint64_t, uint32_t> lists;
        for (uint32_t e = 1; e < tree_.entries.size(); ++e) {
            const DocumentTree::Entry &entry = tree_.entries[e];
            uint64_t parent_list = entry.parent == 0 ? kNone : list_of[entry.parent];
            auto found = lists.emplace(parent_list << 32 | entry.list, lists_);
            if (found.second)
                ++lists_;
            list_of[e] = found.first->second;
        }
        return list_of;
    }

    // The key member of a list's entries, as its rel: of the members every
    // entry has whose values differ from entry to entry of each array, one
    // named like the list (the JSON view writes an entry's key so), else
    // the one whose name says it identifies the entry best (identify_rank);
    // else the first member (in the first entry's order) that every entry
    // has; else none.
    uint32_t key_rel(const uint32_t *begin, const uint32_t *end)
    {
        size_t count = static_cast<size_t>(end - begin);
        std::unordered_map<uint32_t, std::pair<size_t, uint32_t>> having;  // rel -> (entries, last)
        std::unordered_set<uint32_t> non_strings;  // rels some entry holds a non-string in
        for (const uint32_t *e = begin; e != end; ++e) {
            for_each_member(*e, [&](uint32_t leaf) {
                const DocumentTree::Leaf &member = tree_.leaves[leaf];
                auto &seen = having[member.rel];
                if (seen.first == 0 || seen.second != *e)
                    seen = {seen.first + 1, *e};
                if (texts_.tag(member.value) != '\0')
                    non_strings.insert(member.rel);
            });
        }
        uint32_t every = kNone;
        uint32_t chosen = kNone;
        int chosen_rank = INT_MAX;
        std::string_view list = last_name(texts_.view(tree_.entries[*begin].list));
        for_each_member(*begin, [&](uint32_t leaf) {
            uint32_t rel = tree_.leaves[leaf].rel;
            if (having[rel].first != count)
                return;
            if (every == kNone)
                every = rel;
            std::string_view name = texts_.view(rel).substr(1);
            int rank = name == list ? -1 : identify_rank(name, non_strings.count(rel) == 0);
            if (rank < chosen_rank && values_differ(begin, end, rel)) {
                chosen = rel;
                chosen_rank = rank;
            }
        });
        return chosen != kNone ? chosen : every;
    }

    // Whether the values of that member differ between the entries of
    // each array (a nested list's rows also show their parent's key).
    bool values_differ(const uint32_t *begin, const uint32_t *end, uint32_t rel)
    {
        struct SiblingValue {
            uint32_t parent;
            std::string_view value;
            bool operator==(const SiblingValue &other) const
            {
                return parent == other.parent && value == other.value;
            }
        };
        struct Hash {
            size_t operator()(const SiblingValue &v) const
            {
                return std::hash<std::string_view>()(v.value) ^ (size_t{v.parent} * 0x9e3779b97f4a7c15ULL);
            }
        };
        std::unordered_set<SiblingValue, Hash> values;
        for (const uint32_t *e = begin; e != end; ++e) {
            SiblingValue value{tree_.entries[*e].parent,
                               texts_.view(tree_.leaves[member_leaf(*e, rel)].value)};
            if (!values.insert(value).second)
                return false;
        }
        return true;
    }

    // The entry's first member of that rel.
    uint32_t member_leaf(uint32_t entry, uint32_t rel) const
    {
        for (uint32_t i = members_.starts[entry]; i < members_.starts[entry + 1]; ++i) {
            uint32_t leaf = tree_.members[members_.items[i]].leaf;
            if (tree_.leaves[leaf].rel == rel)
                return leaf;
        }
        return kNone;
    }

    template <class F>
    void for_each_member(uint32_t entry, F f) const
    {
        for (uint32_t i = members_.starts[entry]; i < members_.starts[entry + 1]; ++i)
            f(tree_.members[members_.items[i]].leaf);
    }

    DocumentTree &tree_;
    const TextBuffer &texts_;
    Grouped members_;  // each entry's members
    uint32_t lists_ = 0;
    Grouped entries_;  // each list's entries
};

// ---- The paths of the entries -----------------------------------------------

// The name of an entry's list.
std::string_view list_name(const DocumentTree &tree, const TextBuffer &texts, uint32_t entry)
{
    return last_name(texts.view(tree.entries[entry].list));
}

// The name of an entry's key: its key member's, or its list's when it is
// keyed by its position.
std::string_view key_name(const DocumentTree &tree, const TextBuffer &texts, uint32_t entry)
{
    uint32_t leaf = tree.entries[entry].key_leaf;
    if (leaf == kNone)
        return list_name(tree, texts, entry);
    return texts.view(tree.leaves[leaf].rel).substr(1);
}

// What an operator calls an entry of a list, for the listing's headings:
// the list's name made singular ("blockdevices": "blockdevice",
// "addresses": "address"); a list named "children" holds entries of the
// same kind as its parent.  A root array the user did not name is named
// by what its key member is in the JSON of Linux tools ("ifname":
// "interface", "dst": "route"); otherwise "entry".
class EntryNouns {
public:
    EntryNouns(const DocumentTree &tree, const TextBuffer &texts, bool root_named)
        : tree_(tree), texts_(texts), root_named_(root_named)
    {
    }

    // The noun of `entry`; `parent_noun` is its parent's (empty for the root).
    std::string of(uint32_t entry, std::string_view parent_noun) const
    {
        const DocumentTree::Entry &e = tree_.entries[entry];
        std::string_view list = list_name(tree_, texts_, entry);
        if (e.parent == 0 && tree_.root_is_array && !root_named_)
            return root_noun(entry, list);
        if (list == "children" && !parent_noun.empty())
            return std::string(parent_noun);
        return singular(list);
    }

private:
    std::string root_noun(uint32_t entry, std::string_view list) const
    {
        uint32_t leaf = tree_.entries[entry].key_leaf;
        std::string_view key = leaf == kNone ? "" : texts_.view(tree_.leaves[leaf].rel).substr(1);
        if (key == "ifname" || key == "ifindex")
            return "interface";
        if (key == "dst")
            return "route";
        return std::string(list);
    }

    static std::string singular(std::string_view name)
    {
        auto ends = [&](std::string_view tail) {
            return name.size() > tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        std::string noun(name);
        if (ends("ies"))
            noun.replace(noun.size() - 3, 3, "y");
        else if (ends("sses") || ends("xes") || ends("ches") || ends("shes"))
            noun.resize(noun.size() - 2);
        else if (ends("s") && !ends("ss") && !ends("us") && !ends("is"))
            noun.pop_back();
        return noun;
    }

    const DocumentTree &tree_;
    const TextBuffer &texts_;
    bool root_named_;
};

// Where each entry's key and members are, as paths of the response, now
// that every key is known: the key of an entry of the list LIST is
// LIST/KEY (LIST for a position), its members go under LIST/KEY, or under
// LIST when the key is named like the list or is the position (the
// drivers read LIST/LIST as the list LIST).  Each path is a text of the
// response, kept once, so equal paths have equal offsets.
//
// With `nouns` (the listing's headings) the list's last name is instead
// the entry's noun, and the key is named like it: the key LIST/NOUN,
// the members under LIST, so that the heading reads "interface eth0"
// (the JSON view and the tables keep the members' names).
class EntryPaths {
public:
    EntryPaths(const DocumentTree &tree, TextBuffer &texts, const EntryNouns *nouns = nullptr)
        : places_(tree.entries.size())
    {
        places_[0] = {kNone, intern_text(index_, texts, kRootPrefix)};  // the root: no key
        std::vector<std::string> noun_of(nouns != nullptr ? tree.entries.size() : 0);
        std::string list;
        for (uint32_t e = 1; e < places_.size(); ++e) {
            const DocumentTree::Entry &entry = tree.entries[e];
            list.assign(texts.view(places_[entry.parent].base));
            if (nouns != nullptr) {
                noun_of[e] = nouns->of(e, noun_of[entry.parent]);
                std::string_view rel = texts.view(entry.list);
                list.append(rel.substr(0, rel.rfind('/') + 1));
                list.append(noun_of[e]);
                uint32_t list_at = intern_text(index_, texts, list);
                places_[e] = {entry.key_leaf == kNone
                                  ? list_at
                                  : intern_text(index_, texts, list + "/" + noun_of[e]),
                              list_at};
                continue;
            }
            list.append(texts.view(entry.list));
            if (entry.key_leaf == kNone) {
                uint32_t list_at = intern_text(index_, texts, list);
                places_[e] = {list_at, list_at};
                continue;
            }
            std::string key_path = list + "/";
            key_path.append(key_name(tree, texts, e));
            uint32_t key_at = intern_text(index_, texts, key_path);
            bool named_like_list = key_name(tree, texts, e) == last_name(list);
            places_[e] = {key_at, named_like_list ? intern_text(index_, texts, list) : key_at};
        }
    }

    uint32_t key(uint32_t entry) const { return places_[entry].key; }
    uint32_t base(uint32_t entry) const { return places_[entry].base; }

private:
    struct Place {
        uint32_t key;   // kNone for the root
        uint32_t base;  // where its members go
    };
    TextIndex index_;
    std::vector<Place> places_;
};

// The leaves of every entry, in document order: the runs of the tree
// gathered by entry.
class LeavesByEntry {
public:
    explicit LeavesByEntry(const DocumentTree &tree)
        : tree_(tree), starts_(tree.entries.size() + 1, 0), order_(tree.runs.size())
    {
        for (const DocumentTree::Run &run : tree.runs)
            ++starts_[run.entry + 1];
        for (size_t e = 1; e < starts_.size(); ++e)
            starts_[e] += starts_[e - 1];
        std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
        for (uint32_t r = 0; r < tree.runs.size(); ++r)
            order_[next[tree.runs[r].entry]++] = r;
    }

    // Calls f(leaf index) for each leaf of `entry`, in document order.
    template <class F>
    void for_each(uint32_t entry, F f) const
    {
        for (uint32_t i = starts_[entry]; i < starts_[entry + 1]; ++i) {
            uint32_t run = order_[i];
            uint32_t end = run + 1 < tree_.runs.size() ? tree_.runs[run + 1].first_leaf
                                                       : static_cast<uint32_t>(tree_.leaves.size());
            for (uint32_t leaf = tree_.runs[run].first_leaf; leaf < end; ++leaf)
                f(leaf);
        }
    }

    uint32_t first(uint32_t entry) const { return tree_.runs[order_[starts_[entry]]].first_leaf; }
    bool empty(uint32_t entry) const { return starts_[entry] == starts_[entry + 1]; }

private:
    const DocumentTree &tree_;
    std::vector<uint32_t> starts_;  // entry e's runs are order_[starts_[e], starts_[e + 1])
    std::vector<uint32_t> order_;
};

// ---- The listing: entry by entry ----------------------------------------------

// Whether the root's first leaf is a brief or summary keyword, which has
// the listing driver hand the response to the table driver: its keys then
// keep their members' names, which head the columns.
bool opens_with_table_keyword(const DocumentTree &tree, const TextBuffer &texts)
{
    if (tree.runs.empty() || tree.runs[0].entry != 0)
        return false;
    const DocumentTree::Leaf &first = tree.leaves[0];
    std::string_view token = last_shown_token(texts.view(first.rel));
    return (token == "brief" || token == "summary") && texts.view(first.value) == kKeyword;
}

// Every entry in the order it opened (a parent before its lists' entries),
// each its key, then its leaves; the path-context toggle before and after,
// so each item names the containers that set it apart, and the flag is
// left as it was for the next response.  Not for a response that the
// listing driver hands to the table driver.
void lay_out_listing(const DocumentTree &tree, const JsonReading &reading,
                     JsonResponseBuilder *builder)
{
    if (tree.leaves.empty() && tree.entries.size() <= 1)
        return;  // an empty root: an empty response
    bool headings = reading.entry_headings && !opens_with_table_keyword(tree, builder->texts());
    EntryNouns nouns(tree, builder->texts(), reading.list_name != kDefaultListName);
    EntryPaths paths(tree, builder->texts(), headings ? &nouns : nullptr);
    LeavesByEntry leaves(tree);
    builder->add_toggle_context();
    for (uint32_t e = 0; e < tree.entries.size(); ++e) {
        const DocumentTree::Entry &entry = tree.entries[e];
        if (e != 0)
            builder->add_key(paths.key(e), entry.key_value);
        uint32_t base = paths.base(e);
        leaves.for_each(e, [&](uint32_t leaf) {
            if (leaf != entry.key_leaf)
                builder->add(base, tree.leaves[leaf].rel, tree.leaves[leaf].value);
        });
    }
    builder->add_toggle_context();
    if (builder->opens_with_table_keyword())
        builder->remove_toggles();
}

// ---- The document again: for the JSON view -------------------------------------

// Every entry in the order it opened, as a member of its list that is an
// empty object, then its leaves, its key among them, under the list's
// path: the JSON view opens an entry for such a member as for a key, and
// the leaves fill it, so the document's shape comes back.  No key: a key's
// entry would hold a member named like its list.
void lay_out_document(const DocumentTree &tree, JsonResponseBuilder *builder)
{
    TextBuffer &texts = builder->texts();
    TextIndex index;
    std::vector<uint32_t> base(tree.entries.size());
    base[0] = intern_text(index, texts, kRootPrefix);
    uint32_t opened = 0;
    if (!builder->store_value(CLI_PLACEHOLDER, hostkit::list_member(ValueType::EmptyObject),
                              &opened))
        throw TextsFull();
    LeavesByEntry leaves(tree);
    std::string list;
    for (uint32_t e = 0; e < tree.entries.size(); ++e) {
        const DocumentTree::Entry &entry = tree.entries[e];
        if (e != 0) {
            list.assign(texts.view(base[entry.parent]));
            list.append(texts.view(entry.list));
            base[e] = intern_text(index, texts, list);
            builder->add(base[entry.parent], entry.list, opened);
        }
        leaves.for_each(e, [&](uint32_t leaf) {
            builder->add(base[e], tree.leaves[leaf].rel, tree.leaves[leaf].value);
        });
    }
}

// ---- Tables: list by list -----------------------------------------------------

// The names of a path ("/a/b" or "a") from the last one: empty pieces are
// not names.
class NamesFromEnd {
public:
    explicit NamesFromEnd(std::string_view path) : rest_(path) {}

    bool next(std::string_view *name)
    {
        while (!rest_.empty()) {
            size_t slash = rest_.rfind('/');
            size_t start = slash == std::string_view::npos ? 0 : slash + 1;
            *name = rest_.substr(start);
            rest_ = rest_.substr(0, start == 0 ? 0 : slash);
            if (!name->empty())
                return true;
        }
        return false;
    }

private:
    std::string_view rest_;
};

// Compares two paths by their names from the last one (a path that runs
// out first comes first); *common is how many last names they share.
int compare_from_end(std::string_view a, std::string_view b, size_t *common)
{
    NamesFromEnd from_a(a), from_b(b);
    *common = 0;
    for (;;) {
        std::string_view name_a, name_b;
        bool more_a = from_a.next(&name_a);
        bool more_b = from_b.next(&name_b);
        if (!more_a || !more_b)
            return more_a ? 1 : more_b ? -1 : 0;
        int order = name_a.compare(name_b);
        if (order != 0)
            return order;
        ++*common;
    }
}

size_t count_names(std::string_view path)
{
    NamesFromEnd names(path);
    std::string_view name;
    size_t count = 0;
    while (names.next(&name))
        ++count;
    return count;
}

// Names the columns of one table: each by the shortest run of its last
// names, joined with "-", that no other column of the table ends with; by
// all of its names when no run is.  Sorted by their names from the last,
// a column shares the most last names with one of its neighbours, so one
// sort finds every column's run.
class ColumnNames {
public:
    explicit ColumnNames(const TextBuffer &texts) : texts_(texts) {}

    // Adds a column named by the path of the text at `names`; its number.
    size_t add(uint32_t names)
    {
        std::string_view path = texts_.view(names);
        std::string_view last;
        NamesFromEnd(path).next(&last);
        columns_.push_back({names, static_cast<uint32_t>(path.size()), name_hash(last)});
        return columns_.size() - 1;
    }

    // Finds the run of every column; after the last add().
    void finish()
    {
        std::vector<uint32_t> order(columns_.size());
        for (uint32_t c = 0; c < order.size(); ++c)
            order[c] = c;
        size_t unused = 0;
        // By the hash of the last name first, which sorts most columns
        // without reading them: the columns that share a last name stay
        // together, in the order of their names from the last.
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            if (columns_[a].last_hash != columns_[b].last_hash)
                return columns_[a].last_hash < columns_[b].last_hash;
            return compare_from_end(path(a), path(b), &unused) < 0;
        });
        shared_.assign(columns_.size(), 0);
        for (size_t i = 1; i < order.size(); ++i) {
            size_t common = 0;
            compare_from_end(path(order[i - 1]), path(order[i]), &common);
            shared_[order[i - 1]] = std::max(shared_[order[i - 1]], static_cast<uint32_t>(common));
            shared_[order[i]] = std::max(shared_[order[i]], static_cast<uint32_t>(common));
        }
    }

    // The column's name as the rest of a path, "/NAME", a text of the
    // response: the end of its own text when that is it.
    uint32_t rest(size_t column, TextBuffer &texts, TextIndex &index) const
    {
        std::string_view names = path(column);
        size_t count = count_names(names);
        size_t run = shared_[column] + 1 < count ? shared_[column] + 1 : count;
        std::vector<std::string_view> last(run);
        NamesFromEnd from_end(names);
        for (size_t i = run; i > 0 && from_end.next(&last[i - 1]); --i) {
        }
        std::string joined;
        for (std::string_view name : last) {
            joined.push_back(joined.empty() ? '/' : '-');
            joined.append(name);
        }
        if (joined.empty())
            joined = "/";
        if (names.size() >= joined.size() &&
            names.compare(names.size() - joined.size(), joined.size(), joined) == 0)
            return columns_[column].text + static_cast<uint32_t>(names.size() - joined.size());
        return intern_text(index, texts, joined);
    }

    size_t size() const { return columns_.size(); }

private:
    struct Column {
        uint32_t text;       // the text of its path
        uint32_t length;     // its length
        uint32_t last_hash;  // the hash of its last name
    };

    static uint32_t name_hash(std::string_view name)
    {
        uint32_t h = 2166136261u;  // FNV-1a
        for (char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }

    std::string_view path(size_t column) const
    {
        return {texts_.c_str(columns_[column].text), columns_[column].length};
    }

    const TextBuffer &texts_;
    PodVector<Column> columns_;  // grown with realloc: no second copy
    std::vector<uint32_t> shared_;  // the most last names it shares with another
};

// The tables of a document: one a list path (its entries' key path), in
// the order each is first met, a nested list's right after its parent's;
// the root's leaves first, as a table of one row.
class TableLayout {
public:
    TableLayout(const DocumentTree &tree, const JsonReading &reading,
                JsonResponseBuilder *builder)
        : tree_(tree), builder_(builder), texts_(builder->texts()), paths_(tree, texts_),
          leaves_(tree), wanted_(reading.column_names)
    {
        builder_->column_matches().assign(wanted_.size(), ColumnMatch());
        gather_tables();
    }

    void lay_out()
    {
        if (!leaves_.empty(0))
            lay_out_root_table();
        // Depth first, children in the order met: table 0 is the root's.
        std::vector<uint32_t> pending(tables_[0].children.rbegin(), tables_[0].children.rend());
        while (!pending.empty()) {
            uint32_t t = pending.back();
            pending.pop_back();
            lay_out_list_table(tables_[t].entries);
            pending.insert(pending.end(), tables_[t].children.rbegin(), tables_[t].children.rend());
        }
    }

private:
    struct Table {
        std::vector<uint32_t> entries;
        std::vector<uint32_t> children;  // tables of the lists inside its entries
    };

    void gather_tables()
    {
        tables_.emplace_back();  // the root's
        std::vector<uint32_t> table_of_entry(tree_.entries.size(), 0);
        std::unordered_map<uint32_t, uint32_t> table_of_key;  // key path -> table
        for (uint32_t e = 1; e < tree_.entries.size(); ++e) {
            auto found = table_of_key.find(paths_.key(e));
            uint32_t t = 0;
            if (found != table_of_key.end()) {
                t = found->second;
            } else {
                t = static_cast<uint32_t>(tables_.size());
                tables_.emplace_back();
                tables_[table_of_entry[tree_.entries[e].parent]].children.push_back(t);
                table_of_key.emplace(paths_.key(e), t);
            }
            tables_[t].entries.push_back(e);
            table_of_entry[e] = t;
        }
    }

    // The column of each rel of a table, then the rest of the path of
    // each column: rels are texts kept once, so a rel's offset names it.
    struct Columns {
        NumberMap of_rel;
        std::vector<uint32_t> rests;
        uint32_t rest_of(uint32_t rel) { return rests[of_rel.at(rel)]; }
    };

    // Adds the leaf's column when its rel is new to the table.
    static void note_column(uint32_t rel, ColumnNames &names, Columns &columns)
    {
        bool added = false;
        columns.of_rel.find_or_add(rel, static_cast<uint32_t>(names.size()), &added);
        if (added)
            names.add(rel);
    }

    void name_columns(ColumnNames &names, Columns &columns)
    {
        names.finish();
        columns.rests.resize(names.size());
        for (size_t c = 0; c < names.size(); ++c) {
            columns.rests[c] = names.rest(c, texts_, rests_);
            match_column(texts_.view(columns.rests[c]).substr(1));
        }
    }

    // Notes whether the column `name` is one of the names looked for, or
    // ends in "-" and one of them.
    void match_column(std::string_view name)
    {
        constexpr size_t kEndingWithShown = 3;
        for (size_t i = 0; i < wanted_.size(); ++i) {
            ColumnMatch &match = builder_->column_matches()[i];
            const std::string &wanted = wanted_[i];
            if (name.size() == wanted.size() && same_without_case(name, wanted)) {
                match.found = true;
            } else if (!match.found && name.size() > wanted.size() &&
                       name[name.size() - wanted.size() - 1] == '-' &&
                       same_without_case(name.substr(name.size() - wanted.size()), wanted) &&
                       match.ending_with.size() < kEndingWithShown &&
                       std::find(match.ending_with.begin(), match.ending_with.end(), name) ==
                           match.ending_with.end()) {
                match.ending_with.emplace_back(name);
            }
        }
    }

    static bool same_without_case(std::string_view a, std::string_view b)
    {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [&](char x, char y) { return lower(x) == lower(y); });
    }

    // The root's leaves, keyed by the first.
    void lay_out_root_table()
    {
        ColumnNames names(texts_);
        Columns columns;
        leaves_.for_each(0, [&](uint32_t leaf) {
            note_column(tree_.leaves[leaf].rel, names, columns);
        });
        name_columns(names, columns);
        uint32_t first = leaves_.first(0);
        std::string key_path(kRootPrefix);
        key_path.append(texts_.view(columns.rests[0]));
        uint32_t key_at = append_text(texts_, key_path);
        builder_->add_key(key_at, tree_.leaves[first].value);
        leaves_.for_each(0, [&](uint32_t leaf) {
            if (leaf != first)
                builder_->add(key_at, columns.rest_of(tree_.leaves[leaf].rel),
                              tree_.leaves[leaf].value);
        });
    }

    // One row an entry: its key, its parent entry's key (for a nested
    // list), its leaves.
    void lay_out_list_table(const std::vector<uint32_t> &entries)
    {
        uint32_t first = entries.front();
        uint32_t parent = tree_.entries[first].parent;
        ColumnNames names(texts_);
        // A copy: the buffer may move while it takes the text.
        names.add(append_text(texts_, std::string(key_name(tree_, texts_, first))));
        if (parent != 0)
            names.add(append_text(texts_, parent_column_names(parent)));
        builder_->begin_table(parent != 0 ? 2 : 1);
        Columns columns;
        for (uint32_t e : entries) {
            leaves_.for_each(e, [&](uint32_t leaf) {
                if (leaf != tree_.entries[e].key_leaf)
                    note_column(tree_.leaves[leaf].rel, names, columns);
            });
        }
        name_columns(names, columns);
        uint32_t key_at = paths_.key(first);
        for (uint32_t e : entries) {
            const DocumentTree::Entry &entry = tree_.entries[e];
            builder_->add_key(key_at, entry.key_value);
            if (parent != 0)
                builder_->add(key_at, columns.rests[1], tree_.entries[entry.parent].key_value);
            leaves_.for_each(e, [&](uint32_t leaf) {
                if (leaf != entry.key_leaf)
                    builder_->add(key_at, columns.rest_of(tree_.leaves[leaf].rel),
                                  tree_.leaves[leaf].value);
            });
        }
    }

    // The parent column is headed by the parent's key name, preceded by
    // its list's name where that is needed to tell it from another column
    // (an entry keyed by "name" inside one keyed by "name").
    std::string parent_column_names(uint32_t parent) const
    {
        std::string list(list_name(tree_, texts_, parent));
        std::string_view key = key_name(tree_, texts_, parent);
        return key == list ? list : list + "/" + std::string(key);
    }

    const DocumentTree &tree_;
    JsonResponseBuilder *builder_;
    TextBuffer &texts_;
    EntryPaths paths_;
    LeavesByEntry leaves_;
    std::vector<Table> tables_;
    TextIndex rests_;  // the column names made, each kept once
    const std::vector<std::string> &wanted_;  // the column names looked for
};

}  // namespace

bool choose_keys(DocumentTree *tree, JsonResponseBuilder *builder)
{
    KeyChoice(tree, builder->texts()).choose();
    tree->members.release();
    for (uint32_t e = 1; e < tree->entries.size(); ++e) {
        DocumentTree::Entry &entry = tree->entries[e];
        if (entry.key_leaf != kNone) {
            entry.key_value = tree->leaves[entry.key_leaf].value;
        } else if (!builder->store_value(std::to_string(entry.position), ValueType::String,
                                         &entry.key_value)) {
            return false;
        }
    }
    return true;
}

bool lay_out(const DocumentTree &tree, const JsonReading &reading, JsonResponseBuilder *builder)
{
    try {
        if (reading.layout == JsonLayout::Listing)
            lay_out_listing(tree, reading, builder);
        else if (reading.layout == JsonLayout::Document)
            lay_out_document(tree, builder);
        else
            TableLayout(tree, reading, builder).lay_out();
    } catch (const TextsFull &) {
        return false;
    }
    return true;
}

}  // namespace cliprn
