/*
 * listing.h - the indented listing: key nesting, the displayed tokens,
 * composing and writing lines, and the listing driver.  Private to the
 * library.
 */
#ifndef LIBCLIPRN_LISTING_H
#define LIBCLIPRN_LISTING_H

#include "cli_common.h"
#include "intake/host.h"
#include "intake/path_split.h"

namespace libcliprn {

// What the listing keeps between the attributes of a response: the key
// nesting, the indentation and the open line.  The original interface's
// prn_state has the same fields; get_display_tokens and free_prn_state
// convert at the boundary (abi/records.h).
struct ListingState {
    char *keys[CLI_MAX_KEY_LEVELS];   // owned key-prefix tokens of the open
                                      // levels; keys[k] holds path token k
    int key_pos[CLI_MAX_KEY_LEVELS];  // index of the last token of each level
    int levels;         // open key levels, 0 to CLI_MAX_KEY_LEVELS - 1
    TokenList prev_ts;  // owned tokens of the previous attribute (get_display_tokens)
    int in_entry;       // 1 after a key, until the next non-key
    int indent;         // indentation level; -1 after a key with no prefix
    int line_len;       // visible length of the open output line
};

// get_display_tokens: updates the nesting in `ps` (may be null) from an
// attribute entry (its tokens `ts`, value, key flag, and `not_config`:
// false when its token at ts->start is "configure") and chooses the
// displayed tokens (ts->start and ts->end); `ps` keeps its own copy of
// them.
// `path_context` is the value of the path context flag.
void choose_display_tokens(TokenList *ts, const char *value, bool is_key, bool not_config,
                           ListingState *ps, bool path_context);

// free_prn_state: releases the open levels' keys and prev_ts's tokens.
void release_listing_state(ListingState *ps);

// The listing's two mode flags as a door keeps them: the process-wide
// g_auto_layout and g_path_context for the original ABI, a printer's own
// pair for a printer.  A call reads them when it starts and writes back a
// flag its markers left inverted when it ends.
struct ModeFlags {
    int *auto_layout;
    int *path_context;
};

// cli_generic_show_plain, CLI_VIEW_LISTING: prints the response as a
// listing, or hands it to the tables.
void show_plain(const Response &r, ModeFlags flags);

}  // namespace libcliprn

#endif
