/*
 * path_split.h - splitting a path into tokens.  Private to the library.
 *
 * Map:
 *   - TokenList: the tokens of one path, the engine's token list.
 *   - stored_count, token_at: reading a token list within its storage.
 *   - for_each_path_token: the one splitting rule; split_path: the rule
 *     into a token list, with the limit and its message.
 *   - release_tokens: the stored tokens of a list released (the body of
 *     free_token_stack, and the listing's for its own copies).
 *
 * A path splits at "/"; empty pieces and the words "show", "configure" and
 * "__readonly__" are skipped; a list keeps at most CLI_MAX_TOKENS tokens,
 * and reaching that prints "Too many tokens in this path: PATH!".  The
 * path cache (path_cache.h) and the JSON view split with the same rule.
 */
#ifndef LIBCLIPRN_PATH_SPLIT_H
#define LIBCLIPRN_PATH_SPLIT_H

#include "cli_common.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace libcliprn {

// The tokens of one path, in order, as the engine keeps them.  The
// original interface's token_stack has the same fields; its record
// functions convert at the boundary (abi/records.h).
struct TokenList {
    int start;                     // first token displayed
    int end;                       // last token displayed; -1 when none
    int count;                     // tokens stored, at most CLI_MAX_TOKENS
    char *tokens[CLI_MAX_TOKENS];  // null from `count` on
};

inline int stored_count(const TokenList *ts)
{
    return std::clamp(ts->count, 0, CLI_MAX_TOKENS);
}

// The token at index i, or null for an index outside the stored tokens.
inline const char *token_at(const TokenList *ts, int i)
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

// Releases the stored tokens of `ts` (free_token_stack, and the listing's
// own copies).
void release_tokens(TokenList *ts);

// The limit message: "Too many tokens in this path: PATH!".
void report_too_many_tokens(const char *path);

// Splits `path` at "/" into ts, skipping empty pieces and the words that are
// never displayed, and stops at CLI_MAX_TOKENS tokens with the limit message.
// `keep(piece)` gives the text stored for each token kept.  Returns whether
// the limit was reached.
template <class Keep>
inline bool split_path(const char *path, TokenList *ts, Keep keep)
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

}  // namespace libcliprn

#endif
