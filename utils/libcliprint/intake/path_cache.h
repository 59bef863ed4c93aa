/*
 * path_cache.h - the path cache.  Private to the library.
 *
 * Map:
 *   - path_hash: the hash both path caches (this one and the JSON view's)
 *     place a path by.
 *   - CachedTokens: a cached path's tokens, with the lengths of the first
 *     few and whether the path is plain text.
 *   - CachedPath: one cached path: the host's text, a copy split in place,
 *     its tokens.
 *   - PathCache: the paths a driver has split, by content, found first
 *     as the path that followed the previous one last time; its lookup is
 *     inline, as every attribute runs it.
 */
#ifndef LIBCLIPRN_PATH_CACHE_H
#define LIBCLIPRN_PATH_CACHE_H

#include "intake/path_split.h"
#include "core/texts.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace libcliprn {

// A hash of a path for the drivers' path caches (its high bits are the
// best mixed): the length and up to 8 bytes from the end and from the
// middle, as the paths of one response differ mostly in their last pieces.
inline uint64_t path_hash(const char *path, size_t len)
{
    uint64_t tail = 0;
    uint64_t middle = 0;
    if (len >= 8) {
        std::memcpy(&tail, path + len - 8, 8);
        std::memcpy(&middle, path + (len - 8) / 2, 8);
    } else {
        std::memcpy(&tail, path, len);
    }
    uint64_t h = (tail * 0x9e3779b97f4a7c15ULL) ^ (middle * 0xc2b2ae3d27d4eb4fULL) ^ len;
    return h * 0x9e3779b97f4a7c15ULL;
}

// A path's tokens as a driver's path cache keeps them, with the lengths of
// the first few tokens and whether the path is plain text, so that a
// listing line is composed and measured without reading them again.  The
// lengths are few and small so that a cached path takes no more memory
// than its token list did alone.
struct CachedTokens {
    static constexpr int kKnownLengths = 6;      // paths are rarely deeper
    static constexpr uint8_t kUnknownLength = 255;  // longer, or not stored

    TokenList ts;
    // This split's own number, never given to another in the thread, so
    // that a view can tell an attribute's path by it without comparing
    // texts (the table driver's columns); 0 for a path without a copy.
    uint64_t serial;
    uint8_t lengths[kKnownLengths];  // of tokens 0 to 5; 0 from ts.count on
    bool plain;          // the path is printable ASCII (is_plain_text), and so its tokens
    bool reached_limit;  // splitting it printed the limit message
    // The line's head when the listing shows one token, the one it shows
    // without the path context (the last, or the one before a repeated
    // last): that token and " is " in one text, so that a line is composed
    // from it and the value alone.  A key's line takes the token and its
    // space, an item's all of it.  Null for a path without a copy, or
    // without a token at ts.end.
    const char *shown_head;
    int shown_token;        // the index of that token: ts.end, less 1 when it repeats
    size_t shown_length;    // the token's length

    // No copy of the path could be had: its tokens are counted, all missing.
    bool lost() const { return ts.count > 0 && !ts.tokens[0]; }

    // The length of token i when it is stored here, else -1.
    int known_length(int i) const
    {
        return static_cast<unsigned>(i) < kKnownLengths && lengths[i] != kUnknownLength
                   ? lengths[i]
                   : -1;
    }
};

// The last CachedTokens::serial given in this thread.
[[gnu::tls_model("initial-exec")]] inline thread_local uint64_t g_last_split_serial;

// One path as a driver keeps it: the host's text, then a copy of it whose
// slashes became terminators, and the token list pointing into that copy.
class CachedPath {
public:
    CachedPath() = default;
    CachedPath(const CachedPath &) = delete;
    CachedPath &operator=(const CachedPath &) = delete;
    ~CachedPath() { std::free(text_); }

    bool holds(const char *path, size_t len) const
    {
        return valid_ && len == len_ && std::memcmp(text_, path, len) == 0;
    }
    // The same, for a path whose length is not known yet.
    bool holds(const char *path) const { return valid_ && std::strcmp(text_, path) == 0; }

    // Splits `path` of `len` bytes into this copy; false when out of memory.
    bool take(const char *path, size_t len);
    // Found again: the limit message again when splitting it reached the limit.
    void found(const char *path) const
    {
        if (split_.reached_limit)
            report_too_many_tokens(path);
    }

    const CachedTokens &tokens() const { return split_; }

private:
    // Makes the text block hold the two copies of a path of `len` bytes
    // and its shown head.
    bool resize(size_t len);
    void keep_shown_head(char *head);

    // The host's text, the split copy and the shown head: 3 * len_ + 6
    // bytes, when not null.
    char *text_ = nullptr;
    size_t len_ = 0;
    bool valid_ = false;
    CachedTokens split_;
};

// The paths of a response, by content, each split once into an Entry.  A
// show response repeats the same few paths in every entry, so most
// attributes find theirs here and are not split again: a length, a hash
// of a few bytes and one comparison.  The entry the previous lookup
// returned is never replaced by the next, so a caller may borrow its
// tokens until then.  Every place is filled at most once.  With
// `kPooled`, the entries come from one pool made at the first path,
// rather than one allocation each: the JSON view's entries hold strings of
// their own, and one block a call keeps the heap from growing between
// calls.  The drivers' entries come one at a time, so that a small
// response makes few.
//
// An Entry gives holds(path, len), holds(path) (a path whose length is
// not known yet), take(path, len, context...) (splits a path into it;
// false when out of memory) and found(path) (called when a lookup finds
// it again).
template <class Entry, bool kPooled = false>
class PathCache {
public:
    PathCache() { std::memset(successor_, kNoPlace, sizeof successor_); }
    PathCache(const PathCache &) = delete;
    PathCache &operator=(const PathCache &) = delete;
    ~PathCache()
    {
        if (kPooled) {
            delete[] pool_;
            return;
        }
        for (Entry *entry : entries_)
            delete entry;
    }

    // The entry of `path` (not null), or null when out of memory.  It
    // stays as it is until the next call but one.
    template <class... Context>
    Entry *lookup(const char *path, Context &&...context)
    {
        // A response repeats its paths in the same order entry after
        // entry: the path that followed the previous one last time is
        // compared first, which spares the length and the hash whatever
        // pointer the host hands (a host that formats every path into one
        // buffer hands the same one for all).
        if (last_place_ != kNoPlace) {
            uint8_t next = successor_[last_place_];
            if (next != kNoPlace && entries_[next]->holds(path))
                return found(next, path);
        }
        size_t len = std::strlen(path);
        bool held = false;
        size_t place = 0;
        Entry *entry = entry_for(path, len, &held, &place);
        if (last_place_ != kNoPlace && entry)
            successor_[last_place_] = static_cast<uint8_t>(place);
        if (held)
            return found(place, path);
        last_ = nullptr;
        last_place_ = kNoPlace;
        if (!entry || !entry->take(path, len, std::forward<Context>(context)...))
            return nullptr;
        last_ = entry;
        last_place_ = static_cast<uint8_t>(place);
        return entry;
    }

private:
    static constexpr size_t kEntries = 64;
    static constexpr size_t kProbes = 4;  // places a path may take
    static constexpr uint8_t kNoPlace = UINT8_MAX;
    static_assert(kEntries < kNoPlace, "a place fits a byte");

    static size_t place_of(const char *path, size_t len)
    {
        return static_cast<size_t>(path_hash(path, len) >> 58);  // 6 bits: kEntries
    }

    Entry *found(size_t place, const char *path)
    {
        Entry *entry = entries_[place];
        entry->found(path);
        last_ = entry;
        last_place_ = static_cast<uint8_t>(place);
        return entry;
    }

    // The entry that holds `path` (*held set), or else the one to take it:
    // a free place among those the path may take, or one of them in turn,
    // never the previous lookup's.  *place is where it is.  Null when out
    // of memory.
    Entry *entry_for(const char *path, size_t len, bool *held, size_t *place_found)
    {
        size_t first = place_of(path, len);
        size_t free_place = kEntries;
        for (size_t k = 0; k < kProbes; k++) {
            size_t place = (first + k) % kEntries;
            if (!entries_[place]) {
                if (free_place == kEntries)
                    free_place = place;
            } else if (entries_[place]->holds(path, len)) {
                *held = true;
                *place_found = place;
                return entries_[place];
            }
        }
        if (free_place != kEntries) {
            entries_[free_place] = new_entry();
            *place_found = free_place;
            return entries_[free_place];
        }
        turn_ = (turn_ + 1) % kProbes;
        size_t victim = (first + turn_) % kEntries;
        if (entries_[victim] == last_)
            victim = (first + (turn_ + 1) % kProbes) % kEntries;
        *place_found = victim;
        return entries_[victim];
    }

    // A new entry, or null when out of memory.
    Entry *new_entry()
    {
        Entry *entry = nullptr;
        if (!kPooled) {
            entry = new (std::nothrow) Entry;
        } else {
            if (!pool_)
                pool_ = new (std::nothrow) Entry[kEntries];
            if (pool_)
                entry = &pool_[used_++];
        }
        if (!entry)
            record_failure(ENOMEM);
        return entry;
    }

    Entry *entries_[kEntries] = {};
    Entry *pool_ = nullptr;  // with kPooled, the entries
    size_t used_ = 0;        // entries of the pool in use
    // The place of the path that followed the one at each place, last time.
    uint8_t successor_[kEntries];
    const Entry *last_ = nullptr;  // the previous lookup's, and its place
    uint8_t last_place_ = kNoPlace;
    size_t turn_ = 0;
};

// The drivers' path cache: the tokens of each path as path_to_tokens
// would split it, pointing into a copy the cache owns, and the limit
// message again for a path that reached the limit.
class DriverPathCache {
public:
    // The tokens of `host_path` (null reads as ""); they stay as they are
    // until the next call but one.
    const CachedTokens &lookup(const char *host_path)
    {
        const char *path = host_path ? host_path : "";
        if (const CachedPath *cached = cache_.lookup(path))
            return cached->tokens();
        // Every token of this list is missing, so a reader that still
        // holds the previous uncopied list reads no token from it either.
        split_without_copies(path, &uncopied_);
        return uncopied_;
    }

private:
    // Splitting when no copy of the path could be had: every token is missing.
    static void split_without_copies(const char *path, CachedTokens *split);

    PathCache<CachedPath> cache_;
    CachedTokens uncopied_{};  // the tokens of a path that could not be copied
};

}  // namespace libcliprn

#endif
