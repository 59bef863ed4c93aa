/*
 * cli_print.cpp - libcliprn's C boundary: the exported functions of
 * cli_print.h, the two mode flags and the output settings' setters.
 *
 * Each function checks its arguments and calls into the unit that does
 * the work; none lets an exception (only bad_alloc can arise) reach the
 * host.  The units, one per subsystem:
 *
 *   texts.h             the texts the library owns
 *   display.{h,cpp}     the output settings; measuring and escaping texts
 *                       in the text mode
 *   output.{h,cpp}      where output goes, the held output, the check line
 *   tokens.{h,cpp}      path tokens, the drivers' path cache, reading one
 *                       attribute
 *   listing.{h,cpp}     key nesting, display tokens, the listing's lines
 *                       and its driver
 *   table.{h,cpp}       the table model, segments and printing, the table
 *                       driver
 *   json.{h,cpp}        the JSON view: its document, writer and driver
 *
 * Contracts and limits, for the whole library:
 *   - Every text the library keeps is its own malloc'd copy; host strings
 *     are used only while their attribute is processed.  Everything a
 *     driver call allocates is released before it returns.
 *   - No token outside tokens[0..count-1] is ever read, no record is
 *     written past its capacity, whatever the host returns.
 *   - Host texts are written as data, never as a format.
 *   - When memory runs out, a copy is missing (null) and is shown as the
 *     placeholder "-".
 *   - Capacities: 30 tokens a path, 29 open key levels, 50 columns and 100
 *     rows a table, 10 stored segments of at most 20 columns.  A composed
 *     listing line holds at most 999 characters.
 */
#include "cli_print.h"

#include "json_view.h"
#include "listing.h"
#include "output.h"
#include "path_split.h"
#include "settings.h"
#include "table_driver.h"
#include "table_layout.h"
#include "table_model.h"

int g_auto_layout = 1;
int g_path_context = 0;

using namespace libcliprn;

extern "C" {

void path_to_tokens(const char *path, token_stack *ts)
{
    if (ts)
        split_into_owned_tokens(path, ts);
}

void free_token_stack(token_stack *ts)
{
    if (ts)
        release_tokens(ts);
}

void print_token_stack(token_stack *ts)
{
    if (ts)
        write_token_stack(ts);
}

void get_display_tokens(attr_entry *ie, prn_state *ps)
{
    CLI_CHECK(ie, "ie");
    CLI_CHECK(ps, "ps");
    if (!ie)
        return;
    try {
        choose_display_tokens(ie, ps);
    } catch (...) {
    }
}

void free_prn_state(prn_state *ps)
{
    if (ps)
        release_listing_state(ps);
}

void cli_generic_show_plain(void *rsp)
{
    try {
        show_plain(rsp);
    } catch (...) {
    }
}

void add_new_table_col(disp_table *t, attr_entry *ie, int row)
{
    if (t && ie)
        add_column(t, ie, row);
}

void update_table_col(disp_table *t, attr_entry *ie, int col, int row)
{
    if (t && ie)
        update_cell(t, ie, col, row);
}

void free_disp_table(disp_table *t)
{
    if (t)
        release_table(t);
}

void split_table(disp_table *t)
{
    if (t)
        split_into_segments(t);
}

void print_table(disp_table *t)
{
    if (t)
        print_segments(t);
}

void cli_generic_show_table(void *rsp)
{
    try {
        show_table(rsp);
    } catch (...) {
    }
}

void cli_generic_show_json(void *rsp)
{
    try {
        show_json(rsp);
    } catch (...) {
    }
}

void cli_print_set_output(FILE *stream)
{
    set_output_stream(stream);
}

int cli_print_set_width(int columns)
{
    return set_screen_width(columns) ? 0 : -1;
}

int cli_print_set_text(int flags)
{
    return set_text_mode(flags) ? 0 : -1;
}

const char *cli_print_version(void)
{
    return CLIPRN_LIBRARY_VERSION;
}

}  // extern "C"
