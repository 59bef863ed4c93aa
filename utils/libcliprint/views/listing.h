/*
 * listing.h - the indented listing: key nesting, the displayed tokens,
 * composing and writing lines, and the listing driver.  Private to the
 * library.
 */
#ifndef LIBCLIPRN_LISTING_H
#define LIBCLIPRN_LISTING_H

#include "cli_print.h"
#include "intake/host.h"

namespace libcliprn {

// get_display_tokens: updates the nesting in `ps` (may be null) from `ie`
// and chooses ie's displayed tokens; `ps` keeps its own copy of them.
void choose_display_tokens(attr_entry *ie, prn_state *ps);

// free_prn_state: releases the open levels' keys and prev_ts's tokens.
void release_listing_state(prn_state *ps);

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
