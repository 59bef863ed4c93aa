/*
 * listing.h - the indented listing: key nesting, the displayed tokens,
 * composing and writing lines, and the listing driver.  Private to the
 * library.
 */
#ifndef LIBCLIPRN_LISTING_H
#define LIBCLIPRN_LISTING_H

#include "cli_print.h"

namespace libcliprn {

// get_display_tokens: updates the nesting in `ps` (may be null) from `ie`
// and chooses ie's displayed tokens; `ps` keeps its own copy of them.
void choose_display_tokens(attr_entry *ie, prn_state *ps);

// free_prn_state: releases the open levels' keys and prev_ts's tokens.
void release_listing_state(prn_state *ps);

// cli_generic_show_plain: prints the response as a listing.
void show_plain(void *rsp);

}  // namespace libcliprn

#endif
