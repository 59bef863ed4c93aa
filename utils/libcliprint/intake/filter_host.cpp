/*
 * filter_host.cpp - reading a response through a filter (see
 * filter_host.h).
 *
 * Map:
 *   - FilterPath::take: a path's tokens and list as the filter reads them.
 *   - FilterReader::next: the kept items of the hold, then the next
 *     attribute outside every entry, or the next hold.
 *   - FilterReader::hold_entry, hold: one outermost entry copied, item by
 *     item, with the open entries and each entry's values of the
 *     filter's names.
 *   - FilterReader::decide_held: which entries of the hold are kept.
 */
#include "intake/filter_host.h"

#include "core/failures.h"
#include "intake/intake.h"
#include "intake/path_split.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace libcliprn {

bool FilterPath::take(const char *path, size_t len, const Filter *filter)
{
    used_ = false;  // until complete
    inside_serial = 0;
    held_epoch = 0;
    host_.assign(path, len);
    tokens_.clear();
    std::string_view last, before_last;
    for_each_path_token(host_.c_str(), [&](std::string_view piece) {
        if (!tokens_.empty())
            tokens_ += '/';
        tokens_.append(piece);
        before_last = last;
        last = piece;
        return true;
    });
    // A last token that repeats the one before it names no list of its own.
    list_len_ = tokens_.size();
    if (!before_last.empty() && last == before_last)
        list_len_ -= last.size() + 1;
    name_ = filter->name_index(last);
    view_word_ = libcliprn::is_view_word(last);
    used_ = true;
    return true;
}

// ---- Reading ----

const cli_host FilterReader::kFunctions = {
    [](void *ctx, void *, int *handle) { return static_cast<FilterReader *>(ctx)->next(handle); },
    [](void *ctx, int, int *is_key) -> const char * {
        const Item &item = static_cast<FilterReader *>(ctx)->current_;
        *is_key = item.is_key;
        return item.path;
    },
    [](void *ctx, int, int) -> const char * { return static_cast<FilterReader *>(ctx)->current_.value; },
    [](void *ctx, int, int) { return static_cast<FilterReader *>(ctx)->current_.type; },
};

// The next item of an outermost entry kept before its end, read into
// current_ and passed on as it is; the first one outside the entry is
// taken up as the next_kept loop takes up any other (with its path, so
// that it is not looked up twice).  The common attribute of a kept entry
// costs the host's calls, its path's lookup and one comparison of serials.
int FilterReader::next_streamed(int *handle)
{
    if (served_ > 0)
        release_held();
    Item &item = current_;
    if (!read_item(&item)) {
        streaming_ = item.id != CLI_ATTR_END && item.id != CLI_ATTR_CANCEL;
        *handle = item.handle;
        return item.id;
    }
    const FilterPath *path = path_of(item);
    if (!leaves_open_entries(item, path)) {
        *handle = item.handle;
        return item.id;
    }
    streaming_ = false;
    pending_ = item;
    pending_path_ = path;
    has_pending_ = true;
    return next_kept(handle);
}

// The next item the view gets once the hold is served: an item outside
// every entry as it is read, or the first kept item of the next hold.
int FilterReader::next_kept(int *handle)
{
    if (served_ > 0)
        release_held();
    for (;;) {
        Item item;
        const FilterPath *path = nullptr;
        bool attribute;
        if (has_pending_) {
            item = pending_;
            path = pending_path_;
            pending_path_ = nullptr;
            attribute = is_attribute(item);
        } else {
            attribute = read_item(&item);
        }
        has_pending_ = false;
        if (pass_pending_) {  // a key that could not be held
            pass_pending_ = false;
            current_ = item;
            *handle = item.handle;
            return item.id;
        }
        // The rest of an outermost entry kept before its end goes to the
        // view as it is read, until the entry ends.
        if (streaming_ && attribute) {
            path = path_of(item);
            streaming_ = !leaves_open_entries(item, path);
            path = streaming_ ? nullptr : path;
        }
        if (streaming_ || !attribute) {
            streaming_ = streaming_ && item.id != CLI_ATTR_END && item.id != CLI_ATTR_CANCEL;
            current_ = item;
            *handle = item.handle;
            return item.id;
        }
        if (attribute && opens_entry(item) && !path)
            path = path_of(item);
        if (!path || !opens_entry(item)) {
            current_ = item;
            *handle = item.handle;
            return item.id;
        }
        if (!hold_entry(item, path)) {  // the host cancelled the call
            release_held();
            current_ = Item{};
            current_.id = CLI_ATTR_CANCEL;
            return CLI_ATTR_CANCEL;
        }
        if (!held_.empty())
            return next(handle);
        release_held();  // nothing of it kept
    }
}

inline bool FilterReader::is_attribute(const Item &item) const
{
    return item.id != CLI_ATTR_END && !is_marker(item.id) &&
           !(item.id == CLI_ATTR_CANCEL && inner_.can_cancel());
}

// Reads the next id into *item, with its texts when it is an attribute;
// whether it is one.
bool FilterReader::read_item(Item *item)
{
    item->id = inner_.next(&item->handle);
    item->is_key = 0;
    item->path = nullptr;
    item->value = nullptr;
    item->type = CLI_VALUE_STRING;
    item->entry = -1;
    if (!is_attribute(*item))
        return false;
    // To the original host the cancel marker is an attribute id; the view
    // reads this one through a printer's host, which would cancel.
    if (item->id == CLI_ATTR_CANCEL)
        item->id = 0;
    item->path = inner_.path(item->id, &item->is_key);
    item->value = inner_.value(item->id, item->handle);
    if (types_)
        item->type = inner_.type(item->id, item->handle);
    return true;
}

// path_of's answer out of memory: none, the failure recorded.
const FilterPath *FilterReader::lost_path()
{
    record_failure(ENOMEM);
    return nullptr;
}

void FilterReader::release_held()
{
    if (path_text_bytes_ > kPathTextBudget) {  // no held item points there now
        path_texts_.reset();
        path_text_bytes_ = 0;
        path_epoch_++;
    }
    held_.clear();
    entries_.clear();
    facts_.clear();
    served_ = 0;
    arena_.reset();
}

// ---- Holding one outermost entry ----

// Whether the open entry `e` is around an attribute of path `tokens`:
// its list's path is a proper prefix of theirs, token by token.
bool FilterReader::encloses(const OpenEntry &e, std::string_view tokens) const
{
    return tokens.size() > e.len && tokens[e.len] == '/' &&
           tokens.compare(0, e.len, innermost_, 0, e.len) == 0;
}

// Holds the entry that `first` opens and everything inside it, up to the
// item that closes it (kept in pending_), then decides it.  False when the
// host cancels the call meanwhile.
bool FilterReader::hold_entry(Item first, const FilterPath *path)
{
    open_.clear();
    bool fact = false;
    if (!try_hold(first, path, &fact)) {  // the entry goes to the view as it is read
        pending_ = first;
        has_pending_ = true;
        pass_pending_ = true;
        return true;
    }
    if (fact && kept_early())
        return true;
    for (;;) {
        Item item;
        read_item(&item);
        if (item.id == CLI_ATTR_CANCEL && inner_.can_cancel())
            return false;
        if (item.id == CLI_ATTR_END) {
            pending_ = item;
            has_pending_ = true;
            break;
        }
        bool fact = false;
        if (is_marker(item.id)) {
            if (!try_hold(item, nullptr, &fact))
                return stream_rest(item);
            continue;
        }
        const FilterPath *p = path_of(item);
        if (leaves_open_entries(item, p)) {  // outside the entry: taken up next
            pending_ = item;
            has_pending_ = true;
            break;
        }
        if (!try_hold(item, p, &fact))
            return stream_rest(item);
        if (fact && kept_early())
            return true;
    }
    decide_held();
    return true;
}

// Holds `item` (hold); false when memory ran out meanwhile (recorded), the
// item not held.
bool FilterReader::try_hold(const Item &item, const FilterPath *path, bool *outermost_fact)
{
    try {
        *outermost_fact = hold(item, path);
        return true;
    } catch (const std::bad_alloc &) {
        record_failure(ENOMEM);
        return false;
    }
}

// Out of memory inside a hold: what is held is served, and `item` and the
// rest of the entry go to the view as they are read, unfiltered, rather
// than be lost.
bool FilterReader::stream_rest(const Item &item)
{
    pending_ = item;
    has_pending_ = true;
    streaming_ = !open_.empty();
    if (streaming_)
        open_.resize(1);
    return true;
}

// leaves_open_entries past its common case.  A view word closes none, nor
// does an attribute whose path could not be read (out of memory).
bool FilterReader::closes_open_entries(const Item &item, const FilterPath *p)
{
    bool view_word = p && p->is_view_word() && item.value &&
                     std::strcmp(item.value, CLI_KEYWORD_VALUE) == 0;
    if (!p || view_word)
        return false;
    bool as_key = opens_entry(item);
    if (!open_.empty() && p->inside_serial == innermost_serial_ &&
        p->inside_len == open_.back().len && p->inside_as_key == as_key)
        return false;  // inside the entry it was inside last time
    std::string_view tokens = as_key ? p->list() : p->tokens();
    while (!open_.empty() && !encloses(open_.back(), tokens))
        open_.pop_back();
    if (open_.empty())
        return true;
    p->inside_serial = innermost_serial_;
    p->inside_len = open_.back().len;
    p->inside_as_key = as_key;
    return false;
}

// Opens an entry of the list of path `list` inside the innermost open one.
void FilterReader::open_entry(std::string_view list, int entry)
{
    if (innermost_ != list) {  // a sibling's is the same
        innermost_.assign(list.data(), list.size());
        innermost_serial_++;
    }
    open_.push_back(OpenEntry{list.size(), entry});
}

// With an expression that only more values can make hold (no negation),
// an outermost entry that holds all its names and for which it already
// holds is kept whatever follows: what is held is served, and the rest of
// the entry goes to the view as it is read (streaming_).
bool FilterReader::kept_early()
{
    const Entry &e = entries_[0];
    if (!filter_->only_grows() || (e.names & filter_->all_names()) != filter_->all_names() ||
        !filter_->holds(facts_, e.first_fact))
        return false;
    streaming_ = true;
    open_.resize(1);  // only its end matters now
    return true;
}


// The copy of `path`'s text that held items of that path share; null when
// out of memory (the arena records it).
char *FilterReader::held_path_text(const FilterPath *path)
{
    if (path->held_epoch == path_epoch_)
        return const_cast<char *>(path->held_text);
    std::string_view text = path->text();
    char *copy = path_texts_.copy(text);
    if (copy) {
        path->held_text = copy;
        path->held_epoch = path_epoch_;
        path_text_bytes_ += text.size() + 1;
    }
    return copy;
}

// A copy of `len` bytes at `text` in the hold's arena; null when out of
// memory (the arena records it).
char *FilterReader::copy(const char *text, size_t len)
{
    return arena_.copy(std::string_view(text, len));
}

// Copies one item into the hold, in the innermost open entry (a key that
// opens one, in its own), with its value as a fact of that entry when its
// last token is one of the filter's names; whether that entry is the
// outermost.  An item whose path is null (out of memory) joins the
// innermost entry and opens none.
bool FilterReader::hold(Item item, const FilterPath *path)
{
    int entry = open_.empty() ? -1 : open_.back().entry;
    size_t value_len = 0;
    if (!is_marker(item.id)) {
        item.path = path ? held_path_text(path)
                         : copy(item.path ? item.path : "", item.path ? std::strlen(item.path) : 0);
        if (!item.path)
            throw std::bad_alloc();  // a path lost would print as another
        if (item.value) {
            value_len = std::strlen(item.value);
            item.value = copy(item.value, value_len);
        }
    }
    if (path && opens_entry(item)) {
        Entry e;
        e.parent = entry;
        entries_.push_back(e);
        entry = static_cast<int>(entries_.size() - 1);
        open_entry(path->list(), entry);
    }
    item.entry = entry;
    bool outermost_fact = false;
    // A keyless entry's opening member holds no value of the entry.
    if (path && path->name() >= 0 && item.value && !opens_keyless_entry(item) &&
        !is_unknown_value(item.value, value_len)) {
        outermost_fact = entry == 0;
        Entry &e = entries_[static_cast<size_t>(entry)];
        int f = static_cast<int>(facts_.size());
        facts_.push_back(FilterFact{path->name(), item.value, value_len, -1});
        if (e.last_fact >= 0)
            facts_[static_cast<size_t>(e.last_fact)].next = f;
        else
            e.first_fact = f;
        e.last_fact = f;
        e.names |= uint64_t{1} << path->name();
    }
    held_.push_back(item);
    return outermost_fact;
}

// Decides every entry of the hold (filter_host.h gives the rule), then
// keeps only the items to serve.  An entry comes after the one around
// it, so one pass from the last settles what each encloses, and one from
// the first what is kept.
void FilterReader::decide_held()
{
    const uint64_t all = filter_->all_names();
    if (entries_.size() == 1) {  // no nested entry: the common case
        Entry &e = entries_[0];
        e.kept = filter_->holds(facts_, e.first_fact);
        if (!e.kept)
            keep_toggles_only();
        return;
    }
    for (Entry &e : entries_) {
        e.has_all = (e.names & all) == all;
        e.encloses = e.has_all;
        e.chosen = e.has_all && filter_->holds(facts_, e.first_fact);
    }
    for (size_t i = entries_.size(); i-- > 1;) {
        const Entry &e = entries_[i];
        Entry &around = entries_[static_cast<size_t>(e.parent)];
        if (e.encloses) {
            around.encloses = true;
            if (!around.has_all && e.chosen)
                around.chosen = true;
        }
    }
    Entry &outermost = entries_[0];
    outermost.kept = outermost.encloses ? outermost.chosen
                                        : filter_->holds(facts_, outermost.first_fact);
    for (size_t i = 1; i < entries_.size(); i++) {
        Entry &e = entries_[i];
        const Entry &around = entries_[static_cast<size_t>(e.parent)];
        e.decided = around.decided || around.has_all;
        e.kept = around.kept && (e.decided || !e.encloses || e.chosen);
    }
    size_t kept = 0;
    for (const Item &item : held_) {
        if (is_toggle(item) || entries_[static_cast<size_t>(item.entry)].kept)
            held_[kept++] = item;
    }
    held_.resize(kept);
}

// Drops every held item but the toggle markers.
void FilterReader::keep_toggles_only()
{
    size_t kept = 0;
    for (const Item &item : held_)
        if (is_toggle(item))
            held_[kept++] = item;
    held_.resize(kept);
}

}  // namespace libcliprn
