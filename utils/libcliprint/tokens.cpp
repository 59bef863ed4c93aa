/*
 * tokens.cpp - splitting paths into tokens (see tokens.h).
 *
 *   - split_path: the one splitting rule, whatever a token's text is.
 *   - the owned token lists of path_to_tokens and free_token_stack, and
 *     print_token_stack's line.
 *   - PathCopy, PathTokens: the drivers' path cache; the lookup itself is
 *     inline in tokens.h, as every attribute runs it.
 */
#include "tokens.h"

#include "output.h"

#include <cstdio>

namespace libcliprn {
namespace {

// Splits `path` at "/" into ts, skipping empty pieces and the words that are
// never displayed, and stops at CLI_MAX_TOKENS tokens with the limit message.
// `keep(piece)` gives the text stored for each token kept.  Returns whether
// the limit was reached.
template <class Keep>
bool split_path(const char *path, token_stack *ts, Keep keep)
{
    ts->start = 0;
    ts->count = 0;
    for_each_path_token(path, [&](std::string_view piece) {
        ts->tokens[ts->count++] = keep(piece);
        return ts->count < CLI_MAX_TOKENS;
    });
    if (ts->count == CLI_MAX_TOKENS)
        report_too_many_tokens(path);
    ts->end = ts->count - 1;
    // The unused slots are null; clearing only those spares a fill of the
    // whole record per attribute.
    for (int i = ts->count; i < CLI_MAX_TOKENS; i++)
        ts->tokens[i] = nullptr;
    return ts->count == CLI_MAX_TOKENS;
}

}  // namespace

void report_too_many_tokens(const char *path)
{
    write_held_output();
    write_text("Too many tokens in this path: ");
    write_host_text(path);
    write_text("!\n");
}

void split_into_owned_tokens(const char *path, token_stack *ts)
{
    split_path(path, ts, [](std::string_view piece) { return copy_text(piece); });
}

void release_tokens(token_stack *ts)
{
    int count = stored_count(ts);
    for (int i = 0; i < count; i++)
        release_text(&ts->tokens[i]);
}

void write_token_stack(const token_stack *ts)
{
    std::fprintf(output_stream(), "tokens: (%d-%d)", ts->start, ts->end);
    int last = std::min(ts->end, stored_count(ts) - 1);
    for (int i = std::max(ts->start, 0); i <= last; i++) {
        if (ts->tokens[i]) {
            write_text(" ");
            write_host_text(ts->tokens[i]);
        }
    }
    write_text("\n");
}

bool PathCopy::split(const char *path, size_t len)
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
        if (stored < SplitPath::kKnownLengths)
            split_.lengths[stored] = piece.size() < SplitPath::kUnknownLength
                                         ? static_cast<uint8_t>(piece.size())
                                         : SplitPath::kUnknownLength;
        stored++;
        return token;
    });
    split_.plain = is_plain_text(path, len);
    valid_ = true;
    return true;
}

bool PathCopy::resize(size_t len)
{
    if (text_ && len == len_)
        return true;
    if (len > (SIZE_MAX - 2) / 2)
        return false;
    char *text = static_cast<char *>(std::realloc(text_, 2 * len + 2));
    if (!text)
        return false;  // the old block stays, of the old length
    text_ = text;
    len_ = len;
    return true;
}

PathTokens::~PathTokens()
{
    for (PathCopy *copy : copies_)
        delete copy;
}

void PathTokens::split_without_copies(const char *path, SplitPath *split)
{
    split->reached_limit = split_path(path, &split->ts, [](std::string_view) { return nullptr; });
    for (uint8_t &length : split->lengths)
        length = 0;
    split->plain = true;  // no token to show
}

}  // namespace libcliprn
