/*
 * path_cache.cpp - CachedPath's splitting and the drivers' uncopied paths
 * (see path_cache.h).
 */
#include "intake/path_cache.h"

#include "core/word_test.h"

#include <cerrno>

namespace libcliprn {

bool CachedPath::take(const char *path, size_t len)
{
    valid_ = false;
    if (!resize(len))
        return false;
    std::memcpy(text_, path, len + 1);
    char *copy = text_ + len + 1;
    std::memcpy(copy, path, len + 1);
    for (uint8_t &length : split_.lengths)
        length = 0;
    int stored = 0;
    split_.reached_limit = split_path(path, &split_.ts, [&](std::string_view piece) {
        char *token = copy + (piece.data() - path);
        token[piece.size()] = '\0';
        if (stored < CachedTokens::kKnownLengths)
            split_.lengths[stored] = piece.size() < CachedTokens::kUnknownLength
                                         ? static_cast<uint8_t>(piece.size())
                                         : CachedTokens::kUnknownLength;
        stored++;
        return token;
    });
    keep_shown_head(text_ + 2 * len + 2);
    split_.plain = is_plain_text(path, len);
    split_.serial = ++g_last_split_serial;
    valid_ = true;
    return true;
}

// The token the listing shows of this path without the path context, as
// its display rule chooses it (the last, or the one before when the last
// repeats it), followed by " is ", at `head` (room for the path's length
// and 4 bytes).
void CachedPath::keep_shown_head(char *head)
{
    split_.shown_head = nullptr;
    const TokenList &ts = split_.ts;
    int shown = ts.end;
    if (shown < 0 || shown >= ts.count)
        return;
    if (shown >= 1 && std::strcmp(ts.tokens[shown], ts.tokens[shown - 1]) == 0)
        shown--;
    size_t n = std::strlen(ts.tokens[shown]);
    std::memcpy(head, ts.tokens[shown], n);
    std::memcpy(head + n, " is ", 4);
    split_.shown_head = head;
    split_.shown_token = shown;
    split_.shown_length = n;
}

bool CachedPath::resize(size_t len)
{
    if (text_ && len == len_)
        return true;
    char *text = len <= (SIZE_MAX - 6) / 3
                     ? static_cast<char *>(std::realloc(text_, 3 * len + 6))
                     : nullptr;  // no block of that size can exist
    if (!text) {
        record_failure(ENOMEM);
        return false;  // the old block stays, of the old length
    }
    text_ = text;
    len_ = len;
    return true;
}

void DriverPathCache::split_without_copies(const char *path, CachedTokens *split)
{
    split->reached_limit = split_path(path, &split->ts, [](std::string_view) { return nullptr; });
    for (uint8_t &length : split->lengths)
        length = 0;
    split->plain = true;  // no token to show
    split->shown_head = nullptr;
    split->serial = 0;    // told by its text
}

}  // namespace libcliprn
