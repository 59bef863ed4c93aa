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
    split_.plain = is_plain_text(path, len);
    split_.serial = ++g_last_split_serial;
    valid_ = true;
    return true;
}

bool CachedPath::resize(size_t len)
{
    if (text_ && len == len_)
        return true;
    char *text = len <= (SIZE_MAX - 2) / 2
                     ? static_cast<char *>(std::realloc(text_, 2 * len + 2))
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
    split->serial = 0;    // told by its text
}

}  // namespace libcliprn
