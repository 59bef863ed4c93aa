/*
 * records.h - the original interface's token and listing records read
 * into the engine's own types and written back.  Private to the library:
 * the boundary (abi/) is the only place the engine meets the records.
 *
 * A token_stack and a TokenList, a prn_state and a ListingState, hold the
 * same fields: a record function copies the host's record into the
 * engine's type, runs the engine on it and copies it back, every field as
 * the engine left it, so that the record owns what the engine owns.
 */
#ifndef LIBCLIPRN_RECORDS_H
#define LIBCLIPRN_RECORDS_H

#include "cli_print.h"
#include "intake/path_split.h"
#include "views/listing.h"

#include <algorithm>

namespace libcliprn {

inline TokenList token_list_of(const token_stack &ts)
{
    TokenList list;
    list.start = ts.start;
    list.end = ts.end;
    list.count = ts.count;
    std::copy(ts.tokens, ts.tokens + CLI_MAX_TOKENS, list.tokens);
    return list;
}

inline void store_token_list(const TokenList &list, token_stack *ts)
{
    ts->start = list.start;
    ts->end = list.end;
    ts->count = list.count;
    std::copy(list.tokens, list.tokens + CLI_MAX_TOKENS, ts->tokens);
}

inline ListingState listing_state_of(const prn_state &ps)
{
    ListingState state;
    std::copy(ps.keys, ps.keys + CLI_MAX_KEY_LEVELS, state.keys);
    std::copy(ps.key_pos, ps.key_pos + CLI_MAX_KEY_LEVELS, state.key_pos);
    state.levels = ps.levels;
    state.prev_ts = token_list_of(ps.prev_ts);
    state.in_entry = ps.in_entry;
    state.indent = ps.indent;
    state.line_len = ps.line_len;
    return state;
}

inline void store_listing_state(const ListingState &state, prn_state *ps)
{
    std::copy(state.keys, state.keys + CLI_MAX_KEY_LEVELS, ps->keys);
    std::copy(state.key_pos, state.key_pos + CLI_MAX_KEY_LEVELS, ps->key_pos);
    ps->levels = state.levels;
    store_token_list(state.prev_ts, &ps->prev_ts);
    ps->in_entry = state.in_entry;
    ps->indent = state.indent;
    ps->line_len = state.line_len;
}

}  // namespace libcliprn

#endif
