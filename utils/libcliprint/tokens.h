/*
 * tokens.h - attribute intake: path tokens, the drivers' path cache and
 * reading one attribute from the host.  Private to the library.
 *
 *   - token_at, stored_count: reading a token list within its storage.
 *   - split_into_owned_tokens and friends: the bodies of path_to_tokens,
 *     free_token_stack and print_token_stack.
 *   - PathTokens: the paths a driver has split, by content (found first
 *     by the host's pointer), so that a path met again is not split or
 *     measured again; SplitPath, a path's tokens with their lengths.
 *   - read_host_attribute: the steps both drivers take for every
 *     attribute, the tokens borrowed from the cache; read_attribute, the
 *     same into an attr_entry.
 *
 * A path splits at "/"; empty pieces and the words "show", "configure" and
 * "__readonly__" are skipped; a list keeps at most CLI_MAX_TOKENS tokens,
 * and reaching that prints "Too many tokens in this path: PATH!".
 */
#ifndef LIBCLIPRN_TOKENS_H
#define LIBCLIPRN_TOKENS_H

#include "cli_host.h"
#include "cli_print.h"
#include "texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace libcliprn {

inline int stored_count(const token_stack *ts)
{
    return std::clamp(ts->count, 0, CLI_MAX_TOKENS);
}

// The token at index i, or null for an index outside the stored tokens.
inline const char *token_at(const token_stack *ts, int i)
{
    return i >= 0 && i < stored_count(ts) ? ts->tokens[i] : nullptr;
}

// A path piece that is never displayed.
inline bool is_skipped_word(std::string_view piece)
{
    switch (piece.size()) {
    case 4:
        return piece == "show";
    case 9:
        return piece == "configure";
    case 12:
        return piece == "__readonly__";
    default:
        return false;
    }
}

// The one splitting rule: calls `token(piece)` for every piece of `path`
// between "/" that is neither empty nor a skipped word, in order, while it
// returns true.  A null path has no piece.  Pieces are short: a plain scan
// beats a search call per piece.
template <class Token>
void for_each_path_token(const char *path, Token token)
{
    const char *p = path ? path : "";
    while (*p != '\0') {
        if (*p == '/') {
            p++;
            continue;
        }
        const char *piece_start = p;
        while (*p != '\0' && *p != '/')
            p++;
        std::string_view piece(piece_start, static_cast<size_t>(p - piece_start));
        if (!is_skipped_word(piece) && !token(piece))
            return;
    }
}

// path_to_tokens: the tokens of `path`, each an owned copy.
void split_into_owned_tokens(const char *path, token_stack *ts);
// free_token_stack: releases the stored tokens.
void release_tokens(token_stack *ts);
// print_token_stack: "tokens: (START-END)", the displayed tokens, a newline.
void write_token_stack(const token_stack *ts);

void report_too_many_tokens(const char *path);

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
struct SplitPath {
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
class PathCopy {
public:
    PathCopy() = default;
    PathCopy(const PathCopy &) = delete;
    PathCopy &operator=(const PathCopy &) = delete;
    ~PathCopy() { std::free(text_); }

    bool holds(const char *path, size_t len) const
    {
        return valid_ && len == len_ && std::memcmp(text_, path, len) == 0;
    }
    // The same, for a path whose length is not known yet.
    bool holds(const char *path) const { return valid_ && std::strcmp(text_, path) == 0; }

    // Splits `path` of `len` bytes into this copy; false when out of memory.
    bool split(const char *path, size_t len);

    const SplitPath &tokens() const { return split_; }
    bool reached_limit() const { return split_.reached_limit; }

private:
    // Makes the text block hold the two copies of a path of `len` bytes.
    bool resize(size_t len);

    char *text_ = nullptr;  // 2 * len_ + 2 bytes, when not null
    size_t len_ = 0;
    bool valid_ = false;
    SplitPath split_;
};

// The paths a driver has split, by content.  A show response repeats the
// same few paths in every entry, so most attributes find theirs here and
// are not split again: a length, a hash of a few bytes and one comparison.
// The copy used by the previous attribute is never replaced by the next
// one, so the listing's prev_ts can borrow its tokens until then.  Copies
// are made as paths first appear: a small response makes few.
class PathTokens {
public:
    PathTokens() = default;
    PathTokens(const PathTokens &) = delete;
    PathTokens &operator=(const PathTokens &) = delete;
    ~PathTokens();

    // The tokens of `host_path`, as path_to_tokens would split it, but
    // pointing into a copy that this object owns.  They stay as they are
    // until the next call but one: the copy the previous call returned is
    // never the one the next call takes.
    const SplitPath &lookup(const char *host_path)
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
        PathCopy *copy = copy_for(path, len, &found);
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
        PathCopy *copy;
    };

    static size_t hint_slot(const char *path)
    {
        auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(path));
        return static_cast<size_t>((address * 0x9e3779b97f4a7c15ULL) >> 56);  // 8 bits: kHints
    }

    // A copy that holds the path: its tokens, after the limit message when
    // splitting it reached the limit.
    const SplitPath &found(PathCopy *copy, const char *path)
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
    PathCopy *copy_for(const char *path, size_t len, bool *found)
    {
        size_t first = hash(path, len);
        PathCopy **free_place = nullptr;
        for (size_t k = 0; k < kProbes; k++) {
            PathCopy **place = &copies_[(first + k) % kCopies];
            if (!*place) {
                if (!free_place)
                    free_place = place;
            } else if ((*place)->holds(path, len)) {
                *found = true;
                return *place;
            }
        }
        if (free_place) {
            *free_place = new (std::nothrow) PathCopy;
            return *free_place;
        }
        turn_ = (turn_ + 1) % kProbes;
        PathCopy *victim = copies_[(first + turn_) % kCopies];
        if (victim == last_)
            victim = copies_[(first + (turn_ + 1) % kProbes) % kCopies];
        return victim;
    }

    // Splitting when no copy of the path could be had: every token is missing.
    static void split_without_copies(const char *path, SplitPath *split);

    PathCopy *copies_[kCopies] = {};
    Hint hints_[kHints] = {};
    SplitPath uncopied_{};  // the tokens of a path that could not be copied
    const PathCopy *last_ = nullptr;
    size_t turn_ = 0;
};

// A last token that, with the value "keyword", chooses the table view.
inline bool is_view_word(std::string_view last)
{
    return last == "brief" || last == "summary";
}

// The next id of `rsp` (an attribute, a marker or CLI_ATTR_END) and the
// handle the host stored with it; the library never reads `aux`.
inline int next_id(void *rsp, int *handle)
{
    int aux = 0;
    *handle = 0;
    return cmd_rsp_attr_getnext(rsp, handle, &aux);
}

// Whether the token at `end` of `ts` chooses a table view (with the
// value "keyword").
inline bool is_table_keyword(const token_stack *ts, int end)
{
    const char *last = token_at(ts, end);
    return last && is_view_word(last);
}

inline bool is_table_keyword(const attr_entry *ie)
{
    return is_table_keyword(&ie->ts, ie->ts.end);
}

// A value of `len` bytes that holds the unknown-value text anywhere.
// Shorter values cannot, which spares most values the search.
inline bool is_unknown_value(const char *value, size_t len)
{
    return len >= sizeof CLI_UNKNOWN_VALUE - 1 && std::strstr(value, CLI_UNKNOWN_VALUE);
}

// attr_entry's texts are `char *`; these give the empty path and the
// placeholder value a writable home without casting away const.
inline char g_empty_path[] = "";
inline char g_placeholder_value[] = CLI_PLACEHOLDER;

// One attribute as a driver reads it: the host's path and value (the value
// "-" when missing or unknown) with the value's length, and the path's
// tokens, borrowed from the driver's path cache.
struct HostAttribute {
    char *path;
    char *value;
    size_t value_len;
    int is_key;  // as the host gave it
    const SplitPath *split;
};

// Steps shared by both drivers: ask the host for the path and the value of
// attribute `id`, mark unknown values, tokenize the path.  Inline: it runs
// for every attribute.
inline HostAttribute read_host_attribute(int id, int handle, PathTokens *paths)
{
    int is_key = 0;
    char *path = cmd_path_get(0, id, &is_key);
    char *value = cmd_attr_2str(id, handle);
    HostAttribute a;
    a.path = path ? path : g_empty_path;
    a.value_len = value ? std::strlen(value) : 0;
    if (value && !is_unknown_value(value, a.value_len)) {
        a.value = value;
    } else {
        a.value = g_placeholder_value;
        a.value_len = sizeof g_placeholder_value - 1;
    }
    a.is_key = is_key;
    a.split = &paths->lookup(a.path);
    return a;
}

// read_host_attribute into an entry whose token list is a copy of the
// cached one.  Every field of the entry is set.  Returns the length of
// ie->value.
inline size_t read_attribute(int id, int handle, attr_entry *ie, PathTokens *paths)
{
    HostAttribute a = read_host_attribute(id, handle, paths);
    ie->path = a.path;
    ie->value = a.value;
    ie->is_key = a.is_key;
    ie->ts = a.split->ts;
    ie->not_config = same_text(token_at(&ie->ts, ie->ts.start), "configure") ? 0 : 1;
    return a.value_len;
}

}  // namespace libcliprn

#endif
