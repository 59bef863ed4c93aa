/*
 * path_cache.h - the drivers' path cache.  Private to the library.
 *
 * Map:
 *   - path_hash: the hash both path caches (this one and the JSON view's)
 *     place a path by.
 *   - CachedTokens: a cached path's tokens, with the lengths of the first
 *     few and whether the path is plain text.
 *   - CachedPath: one cached path: the host's text, a copy split in place,
 *     its tokens.
 *   - PathCache: the paths a driver has split, by content, found first
 *     by the host's pointer; its lookup is inline, as every attribute
 *     runs it.
 */
#ifndef LIBCLIPRN_PATH_CACHE_H
#define LIBCLIPRN_PATH_CACHE_H

#include "cli_print.h"
#include "path_split.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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

    token_stack ts;
    uint8_t lengths[kKnownLengths];  // of tokens 0 to 5; 0 from ts.count on
    bool plain;          // the path is printable ASCII (is_plain_text), and so its tokens
    bool reached_limit;  // splitting it printed the limit message

    // The length of token i when it is stored here, else -1.
    int known_length(int i) const
    {
        return static_cast<unsigned>(i) < kKnownLengths && lengths[i] != kUnknownLength
                   ? lengths[i]
                   : -1;
    }
};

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
    bool split(const char *path, size_t len);

    const CachedTokens &tokens() const { return split_; }
    bool reached_limit() const { return split_.reached_limit; }

private:
    // Makes the text block hold the two copies of a path of `len` bytes.
    bool resize(size_t len);

    char *text_ = nullptr;  // 2 * len_ + 2 bytes, when not null
    size_t len_ = 0;
    bool valid_ = false;
    CachedTokens split_;
};

// The paths a driver has split, by content.  A show response repeats the
// same few paths in every entry, so most attributes find theirs here and
// are not split again: a length, a hash of a few bytes and one comparison.
// The copy used by the previous attribute is never replaced by the next
// one, so the listing's prev_ts can borrow its tokens until then.  Copies
// are made as paths first appear: a small response makes few.
class PathCache {
public:
    PathCache() = default;
    PathCache(const PathCache &) = delete;
    PathCache &operator=(const PathCache &) = delete;
    ~PathCache();

    // The tokens of `host_path`, as path_to_tokens would split it, but
    // pointing into a copy that this object owns.  They stay as they are
    // until the next call but one: the copy the previous call returned is
    // never the one the next call takes.
    const CachedTokens &lookup(const char *host_path)
    {
        const char *path = host_path ? host_path : "";
        // A host that keeps each path in a text of its own hands the same
        // pointer for the same path: the copy last found for the pointer
        // is compared first, which spares the length and the hash.  The
        // comparison makes it right for a host that reuses its buffers.
        Hint &hint = hints_[hint_slot(path)];
        if (hint.path == path && hint.copy->holds(path))
            return found(hint.copy, path);
        size_t len = std::strlen(path);
        bool found = false;
        CachedPath *copy = copy_for(path, len, &found);
        if (found) {
            hint = Hint{path, copy};
            return this->found(copy, path);
        }
        if (!copy || !copy->split(path, len)) {
            // Every token of this list is missing, so a reader that still
            // holds the previous uncopied list reads no token from it either.
            split_without_copies(path, &uncopied_);
            last_ = nullptr;
            return uncopied_;
        }
        hint = Hint{path, copy};
        last_ = copy;
        return copy->tokens();
    }

private:
    static constexpr size_t kCopies = 64;
    static constexpr size_t kHints = 256;  // few collisions among a response's paths

    // A path pointer the host handed and the copy that held its text then.
    struct Hint {
        const char *path;
        CachedPath *copy;
    };

    static size_t hint_slot(const char *path)
    {
        auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(path));
        return static_cast<size_t>((address * 0x9e3779b97f4a7c15ULL) >> 56);  // 8 bits: kHints
    }

    // A copy that holds the path: its tokens, after the limit message when
    // splitting it reached the limit.
    const CachedTokens &found(CachedPath *copy, const char *path)
    {
        if (copy->reached_limit())
            report_too_many_tokens(path);
        last_ = copy;
        return copy->tokens();
    }
    static constexpr size_t kProbes = 4;  // places a path may take

    static size_t hash(const char *path, size_t len)
    {
        return static_cast<size_t>(path_hash(path, len) >> 58);  // 6 bits: kCopies
    }

    // The copy that holds `path` (*found set), or else the one to take it:
    // a free place among those the path may take, or one of them in turn,
    // never the previous attribute's.  Null when out of memory.
    CachedPath *copy_for(const char *path, size_t len, bool *found)
    {
        size_t first = hash(path, len);
        CachedPath **free_place = nullptr;
        for (size_t k = 0; k < kProbes; k++) {
            CachedPath **place = &copies_[(first + k) % kCopies];
            if (!*place) {
                if (!free_place)
                    free_place = place;
            } else if ((*place)->holds(path, len)) {
                *found = true;
                return *place;
            }
        }
        if (free_place) {
            *free_place = new (std::nothrow) CachedPath;
            return *free_place;
        }
        turn_ = (turn_ + 1) % kProbes;
        CachedPath *victim = copies_[(first + turn_) % kCopies];
        if (victim == last_)
            victim = copies_[(first + (turn_ + 1) % kProbes) % kCopies];
        return victim;
    }

    // Splitting when no copy of the path could be had: every token is missing.
    static void split_without_copies(const char *path, CachedTokens *split);

    CachedPath *copies_[kCopies] = {};
    Hint hints_[kHints] = {};
    CachedTokens uncopied_{};  // the tokens of a path that could not be copied
    const CachedPath *last_ = nullptr;
    size_t turn_ = 0;
};

}  // namespace libcliprn

#endif
