// json_layout.cpp - lays a document read by json_input.cpp out as a
// response: for the listing and the JSON view, or for the table driver.
//
//   EntryPaths      the paths of the entries, once their keys are known
//   LeavesByEntry   each entry's leaves in document order
//   lay_out_listing the tree as one listing: entry by entry
//   ColumnNames     a table's columns named by their shortest unique run
//   TableLayout     the tree as tables: list by list
#include "json_tree.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace cliprn {
namespace {

// ---- The paths of the entries -----------------------------------------------

std::string_view last_name(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The name of an entry's list.
std::string_view list_name(const DocumentTree &tree, uint32_t entry)
{
    return last_name(tree.rels.text(tree.entries[entry].list));
}

// The name of an entry's key: its key member's, or its list's when it is
// keyed by its position.
std::string_view key_name(const DocumentTree &tree, uint32_t entry)
{
    uint32_t leaf = tree.entries[entry].key_leaf;
    if (leaf == kNone)
        return list_name(tree, entry);
    return std::string_view(tree.rels.text(tree.leaves[leaf].rel)).substr(1);
}

// Where each entry's key and members are, as paths of the response, now
// that every key is known: the key of an entry of the list LIST is
// LIST/KEY (LIST for a position), its members go under LIST/KEY, or under
// LIST when the key is named like the list or is the position (the
// drivers read LIST/LIST as the list LIST).
class EntryPaths {
public:
    explicit EntryPaths(const DocumentTree &tree) : places_(tree.entries.size())
    {
        places_[0] = {kNone, texts_.id(kRootPrefix)};  // the root: no key
        for (uint32_t e = 1; e < places_.size(); ++e) {
            const DocumentTree::Entry &entry = tree.entries[e];
            std::string list = texts_.text(places_[entry.parent].base) + tree.rels.text(entry.list);
            uint32_t list_id = texts_.id(list);
            if (entry.key_leaf == kNone) {
                places_[e] = {list_id, list_id};
                continue;
            }
            std::string_view key = key_name(tree, e);
            uint32_t key_id = texts_.id(list + "/" + std::string(key));
            places_[e] = {key_id, key == last_name(list) ? list_id : key_id};
        }
    }

    const std::string &key(uint32_t entry) const { return texts_.text(places_[entry].key); }
    uint32_t key_id(uint32_t entry) const { return places_[entry].key; }
    uint32_t base_id(uint32_t entry) const { return places_[entry].base; }
    const std::string &text(uint32_t id) const { return texts_.text(id); }

private:
    struct Place {
        uint32_t key;   // kNone for the root
        uint32_t base;  // where its members go
    };
    TextTable texts_;
    std::vector<Place> places_;
};

// The leaves of every entry, in document order.
class LeavesByEntry {
public:
    explicit LeavesByEntry(const DocumentTree &tree) : starts_(tree.entries.size() + 1, 0)
    {
        for (const DocumentTree::Leaf &leaf : tree.leaves)
            ++starts_[leaf.entry + 1];
        for (size_t e = 1; e < starts_.size(); ++e)
            starts_[e] += starts_[e - 1];
        order_.resize(tree.leaves.size());
        std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
        for (uint32_t i = 0; i < tree.leaves.size(); ++i)
            order_[next[tree.leaves[i].entry]++] = i;
    }

    const uint32_t *begin(uint32_t entry) const { return order_.data() + starts_[entry]; }
    const uint32_t *end(uint32_t entry) const { return order_.data() + starts_[entry + 1]; }
    bool empty(uint32_t entry) const { return starts_[entry] == starts_[entry + 1]; }

private:
    std::vector<uint32_t> starts_;  // entry e's leaves are order_[starts_[e], starts_[e + 1])
    std::vector<uint32_t> order_;
};

// ---- The listing: entry by entry ----------------------------------------------

// Every entry in the order it opened (a parent before its lists' entries),
// each its key, then its leaves; the path-context toggle before and after,
// so each item names the containers that set it apart, and the flag is
// left as it was for the next response.  Not for a response that the
// listing driver hands to the table driver.
void lay_out_listing(const DocumentTree &tree, JsonResponseBuilder *builder)
{
    if (tree.leaves.empty() && tree.entries.size() <= 1)
        return;  // an empty root: an empty response
    EntryPaths paths(tree);
    LeavesByEntry leaves(tree);
    std::unordered_map<uint64_t, uint32_t> joined;  // (base, rel) -> the response's path
    auto path_of = [&](uint32_t base, uint32_t rel) {
        uint64_t pair = uint64_t{base} << 32 | rel;
        auto found = joined.find(pair);
        if (found != joined.end())
            return found->second;
        uint32_t id = builder->path_id(paths.text(base) + tree.rels.text(rel));
        joined.emplace(pair, id);
        return id;
    };
    builder->add_toggle_context();
    for (uint32_t e = 0; e < tree.entries.size(); ++e) {
        const DocumentTree::Entry &entry = tree.entries[e];
        if (e != 0)
            builder->add(true, builder->path_id(paths.key(e)), entry.key_value);
        for (const uint32_t *leaf = leaves.begin(e); leaf != leaves.end(e); ++leaf) {
            if (*leaf != entry.key_leaf)
                builder->add(false, path_of(paths.base_id(e), tree.leaves[*leaf].rel),
                             tree.leaves[*leaf].value);
        }
    }
    builder->add_toggle_context();
    if (builder->opens_with_table_keyword())
        builder->remove_toggles();
}

// ---- Tables: list by list -----------------------------------------------------

// Names the columns of one table: each by the shortest run of its last
// names, joined with "-", that no other column of the table ends with; by
// all of its names when no run is.
class ColumnNames {
public:
    // Adds a column named by the path `names` ("/a/b" or "a"); returns its
    // number.
    size_t add(std::string_view names)
    {
        std::vector<std::string> split;
        for (size_t start = 0; start <= names.size();) {
            size_t end = std::min(names.find('/', start), names.size());
            if (end > start)
                split.emplace_back(names.substr(start, end - start));
            start = end + 1;
        }
        for (size_t run = 1; run <= split.size(); ++run)
            ++ends_[last_names(split, run, '/')];
        columns_.push_back(std::move(split));
        return columns_.size() - 1;
    }

    std::string name(size_t column) const
    {
        const std::vector<std::string> &names = columns_[column];
        for (size_t run = 1; run < names.size(); ++run) {
            if (ends_.at(last_names(names, run, '/')) == 1)
                return last_names(names, run, '-');
        }
        return last_names(names, names.size(), '-');
    }

private:
    static std::string last_names(const std::vector<std::string> &names, size_t run, char joint)
    {
        std::string joined;
        for (size_t i = names.size() - run; i < names.size(); ++i) {
            if (i > names.size() - run)
                joined.push_back(joint);
            joined += names[i];
        }
        return joined;
    }

    std::vector<std::vector<std::string>> columns_;
    std::unordered_map<std::string, size_t> ends_;  // how many columns end with a run
};

// The tables of a document: one a list path (its entries' key path), in
// the order each is first met, a nested list's right after its parent's;
// the root's leaves first, as a table of one row.
class TableLayout {
public:
    TableLayout(const DocumentTree &tree, JsonResponseBuilder *builder)
        : tree_(tree), builder_(builder), paths_(tree), leaves_(tree)
    {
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
            auto found = table_of_key.find(paths_.key_id(e));
            uint32_t t = 0;
            if (found != table_of_key.end()) {
                t = found->second;
            } else {
                t = static_cast<uint32_t>(tables_.size());
                tables_.emplace_back();
                tables_[table_of_entry[tree_.entries[e].parent]].children.push_back(t);
                table_of_key.emplace(paths_.key_id(e), t);
            }
            tables_[t].entries.push_back(e);
            table_of_entry[e] = t;
        }
    }

    // The path of a column: the table's key path and the column's name.
    uint32_t column_path(const std::string &key_path, const std::string &name)
    {
        return builder_->path_id(key_path + "/" + name);
    }

    // The root's leaves, keyed by the first.
    void lay_out_root_table()
    {
        ColumnNames names;
        std::unordered_map<uint32_t, size_t> column_of_rel;
        for (const uint32_t *leaf = leaves_.begin(0); leaf != leaves_.end(0); ++leaf) {
            uint32_t rel = tree_.leaves[*leaf].rel;
            if (column_of_rel.count(rel) == 0)
                column_of_rel.emplace(rel, names.add(tree_.rels.text(rel)));
        }
        const DocumentTree::Leaf &key = tree_.leaves[*leaves_.begin(0)];
        std::string key_path = std::string(kRootPrefix) + "/" + names.name(0);
        builder_->add(true, builder_->path_id(key_path), key.value);
        std::unordered_map<uint32_t, uint32_t> path_of_rel =
            column_paths(key_path, names, column_of_rel);
        for (const uint32_t *leaf = leaves_.begin(0) + 1; leaf != leaves_.end(0); ++leaf)
            builder_->add(false, path_of_rel[tree_.leaves[*leaf].rel], tree_.leaves[*leaf].value);
    }

    // The path of each column of `column_of_rel` (a leaf's rel -> its
    // column), once every column of the table is named.
    std::unordered_map<uint32_t, uint32_t>
    column_paths(const std::string &key_path, const ColumnNames &names,
                 const std::unordered_map<uint32_t, size_t> &column_of_rel)
    {
        std::unordered_map<uint32_t, uint32_t> path_of_rel;
        for (const auto &column : column_of_rel)
            path_of_rel.emplace(column.first, column_path(key_path, names.name(column.second)));
        return path_of_rel;
    }

    // One row an entry: its key, its parent entry's key (for a nested
    // list), its leaves.
    void lay_out_list_table(const std::vector<uint32_t> &entries)
    {
        uint32_t first = entries.front();
        uint32_t parent = tree_.entries[first].parent;
        ColumnNames names;
        names.add(key_name(tree_, first));
        if (parent != 0)
            names.add(parent_column_names(parent));
        std::unordered_map<uint32_t, size_t> column_of_rel;
        for (uint32_t e : entries) {
            for (const uint32_t *leaf = leaves_.begin(e); leaf != leaves_.end(e); ++leaf) {
                uint32_t rel = tree_.leaves[*leaf].rel;
                if (*leaf != tree_.entries[e].key_leaf && column_of_rel.count(rel) == 0)
                    column_of_rel.emplace(rel, names.add(tree_.rels.text(rel)));
            }
        }
        const std::string &key_path = paths_.key(first);
        uint32_t key_id = builder_->path_id(key_path);
        uint32_t parent_id = parent != 0 ? column_path(key_path, names.name(1)) : 0;
        std::unordered_map<uint32_t, uint32_t> path_of_rel =
            column_paths(key_path, names, column_of_rel);
        for (uint32_t e : entries) {
            const DocumentTree::Entry &entry = tree_.entries[e];
            builder_->add(true, key_id, entry.key_value);
            if (parent != 0)
                builder_->add(false, parent_id, tree_.entries[entry.parent].key_value);
            for (const uint32_t *leaf = leaves_.begin(e); leaf != leaves_.end(e); ++leaf) {
                if (*leaf != entry.key_leaf)
                    builder_->add(false, path_of_rel[tree_.leaves[*leaf].rel],
                                  tree_.leaves[*leaf].value);
            }
        }
    }

    // The parent column is headed by the parent's key name, preceded by
    // its list's name where that is needed to tell it from another column
    // (an entry keyed by "name" inside one keyed by "name").
    std::string parent_column_names(uint32_t parent) const
    {
        std::string list(list_name(tree_, parent));
        std::string_view key = key_name(tree_, parent);
        return key == list ? list : list + "/" + std::string(key);
    }

    const DocumentTree &tree_;
    JsonResponseBuilder *builder_;
    EntryPaths paths_;
    LeavesByEntry leaves_;
    std::vector<Table> tables_;
};

}  // namespace

void lay_out(const DocumentTree &tree, JsonLayout layout, JsonResponseBuilder *builder)
{
    if (layout == JsonLayout::Listing) {
        lay_out_listing(tree, builder);
        return;
    }
    TableLayout(tree, builder).lay_out();
}

}  // namespace cliprn
