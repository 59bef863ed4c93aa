/*
 * filter_host.h - the host a view reads through when the call has a
 * filter: the call's own host, read ahead one outermost list entry at a
 * time, with the entries the filter drops left out.  Private to the
 * library.
 *
 * Map:
 *   - FilterPath: a path's tokens, list and name as the filter reads them.
 *   - FilterReader: the state of the reading: the entry held, the one
 *     attribute read past it, the decisions.  Its host() is a printer's
 *     host (a struct cli_host) over it, which a view hands on to another
 *     (the listing to the tables).
 *   - FilteredHost: a FilterReader as a view's host class, the view's loop
 *     made for it, so that reading through the filter costs no call
 *     through a function pointer per text.
 *   - with_host, with_either_host: run a view's loop on the call's host,
 *     or on a FilterReader's over it when the call has a filter.
 *
 * Entries are those of the JSON view: an attribute with the key flag (and
 * a value other than "keyword") opens an entry of the list its path names
 * (a last token that repeats the one before it names no list of its own:
 * /vlans/vlan/vlan opens an entry of the list vlans/vlan); the attributes
 * that follow belong to the innermost open entry whose path is a proper
 * prefix of theirs (token by token), and any other attribute closes the
 * open entries it is not inside.  The view words ("brief" and "summary"
 * keywords) and the markers close nothing.
 *
 * An attribute outside every entry goes to the view at once.  A key that
 * opens an outermost entry starts a hold: the attributes and markers are
 * copied until the entry closes (the attribute that closes it, read but
 * not yet copied, is taken up next), then the entry and its nested ones
 * are decided (decide_held) and the kept ones are served.  With an
 * expression that more values cannot undo (Filter::only_grows), an entry
 * that holds all its names and for which it holds is kept there and then
 * (kept_early): what is held is served and the rest of the entry goes to
 * the view as it is read (streaming_, next_streamed: each attribute's
 * path looked up and, when it was inside the entry last time, passed on
 * with no more work).  A view asks
 * path, value and type of the attribute `next` last returned only, as it
 * does of every host.  Memory is bounded by the largest outermost entry.
 * Out of memory, an entry that cannot be held goes on to the view
 * unfiltered, as it is read (stream_rest), rather than be lost.
 *
 * Which entries the expression decides: an entry that holds all of its
 * names (among its own attributes, outside its nested entries), and that
 * no entry around it decided, is kept when the expression holds for it,
 * with everything inside it, and dropped with everything inside it
 * otherwise.  An entry that does not hold them all but encloses entries
 * that do is kept when one of those is (with its own attributes and its
 * nested entries that enclose none of those); when an outermost entry
 * encloses no entry that holds all the names, the expression is decided on
 * it, its missing names compared as missing.  A toggle marker always
 * reaches the view (the listing's modes stay as they would be); a newline
 * marker goes with its entry.
 */
#ifndef LIBCLIPRN_FILTER_HOST_H
#define LIBCLIPRN_FILTER_HOST_H

#include "cli_common.h"
#include "core/arena.h"
#include "core/filter_expr.h"
#include "core/settings.h"
#include "intake/host.h"
#include "intake/path_cache.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace libcliprn {

// One path as the filter keeps it in its PathCache: its tokens joined by
// "/", the length of the part that names the list a key of this path
// opens an entry of, and what its last token is to the filter.
class FilterPath {
public:
    bool holds(const char *path, size_t len) const
    {
        return used_ && host_.size() == len && std::memcmp(host_.data(), path, len) == 0;
    }
    bool holds(const char *path) const { return used_ && std::strcmp(host_.c_str(), path) == 0; }
    void found(const char *) const {}
    bool take(const char *path, size_t len, const Filter *filter);

    std::string_view text() const { return host_; }
    std::string_view tokens() const { return tokens_; }
    std::string_view list() const { return std::string_view(tokens_).substr(0, list_len_); }
    int name() const { return name_; }
    bool is_view_word() const { return view_word_; }

    // What the reader last found of this path, kept here so that the next
    // attribute of the same path is spared the work: the open entry it was
    // inside (by the reader's serial of its innermost path, and that
    // entry's length), and the copy of its text held for the view (by the
    // reader's epoch of those copies).  A path taken anew forgets both.
    mutable uint64_t inside_serial = 0;
    mutable size_t inside_len = 0;
    mutable bool inside_as_key = false;
    mutable const char *held_text = nullptr;
    mutable uint64_t held_epoch = 0;

private:
    bool used_ = false;
    std::string host_;    // the path as the host gave it
    std::string tokens_;  // its tokens, joined by "/"
    size_t list_len_ = 0;
    int name_ = -1;  // the index of the last token among the filter's names
    bool view_word_ = false;
};

class FilterReader {
public:
    // Reads `inner` for `filter`; with `types`, asks each attribute's
    // type (the JSON view's), which a held one could not ask later.
    FilterReader(const Response &inner, const Filter *filter, bool types)
        : inner_(inner), filter_(filter), types_(types)
    {
    }

    FilterReader(const FilterReader &) = delete;
    FilterReader &operator=(const FilterReader &) = delete;

    // The reader as a printer's host: its functions with the reader as
    // their context.
    Response host() { return Response{&kFunctions, this, nullptr}; }
    // Whether `r` is a reader's already (the listing hands its response to
    // the tables).
    static bool reads(const Response &r) { return r.host == &kFunctions; }

private:
    friend class FilteredHost;
    static const cli_host kFunctions;

    // The next id the view gets: a held item being served, the next
    // attribute of a kept entry (next_streamed), or what follows.  Inline
    // in the view's loop (FilteredHost), as every attribute runs it.
    int next(int *handle)
    {
        if (served_ < held_.size()) {
            current_ = held_[served_++];
            *handle = current_.handle;
            return current_.id;
        }
        if (streaming_ && !has_pending_)
            return next_streamed(handle);
        return next_kept(handle);
    }

    // One id of the response as the filter reads it: a marker, the end,
    // a cancel, or an attribute with its texts (the host's, or copies).
    struct Item {
        int id = CLI_ATTR_END;
        int handle = 0;
        int is_key = 0;
        char *path = nullptr;
        char *value = nullptr;
        int type = CLI_VALUE_STRING;
        int entry = -1;  // while held: the innermost open entry (a key's own)
    };
    // One entry of the hold: its place in the tree, the filter's names it
    // holds, its values' chain, and the decision.
    struct Entry {
        int parent;
        uint64_t names = 0;
        int first_fact = -1;
        int last_fact = -1;
        bool has_all = false;   // it holds every name of the filter
        bool encloses = false;  // it or an entry inside it has_all
        bool chosen = false;    // has_all: the expression holds; else one inside it is chosen
        bool decided = false;  // an entry around it has_all
        bool kept = false;
    };
    // An open entry: its list's path is the first `len` bytes of the
    // innermost open entry's (the open entries' paths nest).
    struct OpenEntry {
        size_t len;
        int entry;  // in the hold; -1 while streaming_
    };

    bool read_item(Item *item);
    // Whether `item` is an attribute: not the end, a marker or (to a host
    // that can cancel) the cancel.
    bool is_attribute(const Item &item) const;
    // The path of `item` split, or null when out of memory (recorded).
    const FilterPath *path_of(const Item &item)
    {
        try {
            return paths_.lookup(item.path ? item.path : "", filter_);
        } catch (const std::bad_alloc &) {
            return lost_path();
        }
    }
    const FilterPath *lost_path();
    // An attribute that opens an entry: a key (not the keyword), or a
    // list member that is an empty object, which opens an entry without a
    // key as the JSON view takes it.  A type is read only for a view that
    // asks the types; to another view a response has no such entries.
    static bool opens_keyless_entry(const Item &item)
    {
        return item.type == (CLI_VALUE_ARRAY | CLI_VALUE_EMPTY_OBJECT);
    }
    static bool opens_entry(const Item &item)
    {
        if (!item.is_key)
            return opens_keyless_entry(item);
        return !(item.value && std::strcmp(item.value, CLI_KEYWORD_VALUE) == 0);
    }
    int next_streamed(int *handle);
    int next_kept(int *handle);
    bool encloses(const OpenEntry &e, std::string_view tokens) const;
    char *copy(const char *text, size_t len);
    char *held_path_text(const FilterPath *path);
    bool hold(Item item, const FilterPath *path);
    bool try_hold(const Item &item, const FilterPath *path, bool *outermost_fact);
    bool stream_rest(const Item &item);
    bool hold_entry(Item first, const FilterPath *path);
    // Closes the open entries that the attribute `item` of path `p` is
    // not inside; whether that closed them all.  An attribute that is not
    // a key, of a path found inside the innermost open entry last time,
    // is inside it again: the common case, decided here inline.
    bool leaves_open_entries(const Item &item, const FilterPath *p)
    {
        if (p && !item.is_key && !opens_keyless_entry(item) && !open_.empty() &&
            p->inside_serial == innermost_serial_ &&
            p->inside_len == open_.back().len && !p->inside_as_key)
            return false;
        return closes_open_entries(item, p);
    }
    bool closes_open_entries(const Item &item, const FilterPath *p);
    void open_entry(std::string_view list, int entry);
    bool kept_early();
    void decide_held();
    void keep_toggles_only();
    static bool is_toggle(const Item &item)
    {
        return item.id == CLI_ATTR_TOGGLE_CONTEXT || item.id == CLI_ATTR_TOGGLE_LAYOUT;
    }
    void release_held();

    EitherHost inner_;
    const Filter *filter_;
    bool types_;
    Item current_;  // what next returned last
    Item pending_;  // read past the hold, taken up next
    const FilterPath *pending_path_ = nullptr;  // its path, when already looked up
    bool has_pending_ = false;
    bool pass_pending_ = false;  // pending_ goes to the view as it is
    PathCache<FilterPath> paths_;
    TextArena arena_{4096, size_t{1} << 20, 64 * 1024};
    std::vector<Item> held_;  // the hold's items, then the kept ones being served
    size_t served_ = 0;
    std::vector<Entry> entries_;
    std::vector<FilterFact> facts_;
    std::vector<OpenEntry> open_;
    std::string innermost_;  // the innermost open entry's list path
    uint64_t innermost_serial_ = 1;  // changes with innermost_
    // The texts of the held items' paths, one copy a path (FilterPath's
    // held_text), kept over holds while they take little room.
    static constexpr size_t kPathTextBudget = 256 * 1024;
    TextArena path_texts_{4096, 64 * 1024, 16 * 1024};
    size_t path_text_bytes_ = 0;
    uint64_t path_epoch_ = 1;
    bool streaming_ = false;  // in an outermost entry kept before its end
};

// A FilterReader as a view's host class: the view's loop made for it
// calls the reader's next directly and reads the current item's texts
// inline, where a printer's host over the reader (FilterReader::host)
// would cost a call through a function pointer for each of them.  Its
// response is that printer's host, for a view that hands the response on
// (the listing to the tables).
class FilteredHost {
public:
    explicit FilteredHost(FilterReader *reader) : reader_(reader) {}

    static constexpr bool can_cancel() { return true; }

    int next(int *handle) const
    {
        *handle = 0;
        return reader_->next(handle);
    }
    char *path(int, int *is_key) const
    {
        *is_key = reader_->current_.is_key;
        return reader_->current_.path;
    }
    char *value(int, int) const { return reader_->current_.value; }
    int type(int, int) const { return reader_->current_.type; }
    // Whether the reader asks the host for the values' types.
    bool has_types() const { return reader_->types_; }
    const Response response() const { return reader_->host(); }

private:
    FilterReader *reader_;
};

// Runs `read(host)` with the host of `r`: each view's loop is made for
// each kind of host, so the original host's calls stay direct calls.  With
// a filter, the loop runs on a FilterReader over `r` (or on the reader `r`
// is already): with kOwnLoop, on a FilteredHost, the view's loop made for
// it once more; else on the reader's printer's host (host()), so that a
// view whose loop is not made a third time reads with no filter exactly
// as it did (a third copy changes how the compiler inlines the other
// two).  `types`: the view asks the values' types (the JSON view).
template <class Host, bool kOwnLoop, class Read>
void with_filter(const Response &r, bool types, Read read)
{
    const Filter *filter = settings().filter;
    if constexpr (kOwnLoop) {
        if (FilterReader::reads(r)) {
            read(FilteredHost(static_cast<FilterReader *>(r.ctx)));
            return;
        }
    }
    if (filter && !FilterReader::reads(r)) {
        FilterReader reader(r, filter, types);
        if constexpr (kOwnLoop)
            read(FilteredHost(&reader));
        else
            read(Host(reader.host()));
    } else {
        read(Host(r));
    }
}

// `types`: the view asks a printer's host for the values' types (the
// listing, for its lists of scalars), which the filter must then ask the
// host for, as it holds them.  kOwnLoop: as with_filter's (the listing
// and the tables).
template <bool kOwnLoop = false, class Read>
void with_host(const Response &r, Read read, bool types = false)
{
    if (settings().filter || r.host)
        with_filter<PrinterHost, kOwnLoop>(r, types && r.host && r.host->type, read);
    else
        read(ExportedHost(r.rsp));
}

// The same with one loop for both kinds of host (EitherHost); the JSON
// view's loop is not made for the filter's host class, as a third copy
// would cost its no-filter loop an inlined step.
template <class Read>
void with_either_host(const Response &r, Read read)
{
    with_filter<EitherHost, false>(r, true, read);
}

}  // namespace libcliprn

#endif
