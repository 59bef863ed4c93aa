/*
 * cli_print.cpp - libcliprn's C boundary: the exported functions of
 * cli_print.h, the two mode flags and the output settings' setters.
 *
 * Each function checks its arguments and calls into the unit that does
 * the work; none lets an exception (only bad_alloc can arise) reach the
 * host.  The units, in the order of the data (who calls whom in
 * brackets):
 *
 *   intake.h               reading a response from the host: next id,
 *                          path, value, key flag (path cache)
 *   path_split.{h,cpp}     splitting a path into tokens (output)
 *   path_cache.{h,cpp}     the drivers' path cache (path_split)
 *   settings.{h,cpp}       every output setting, in one record
 *   text_measure.{h,cpp}   measures, cuts and safe text (settings, utf8.h)
 *   output.{h,cpp}         where output goes, the held output, the limit
 *                          messages, the check line (settings,
 *                          text_measure)
 *   listing.{h,cpp}        key nesting, display tokens, lines, the listing
 *                          driver (intake, output, table_driver)
 *   table_model.{h,cpp}    columns, cells, widths (text_measure)
 *   table_layout.{h,cpp}   segments and their printing (table_model,
 *                          output)
 *   table_driver.{h,cpp}   the table driver (intake, table_model,
 *                          table_layout, arena.h)
 *   json_document.{h,cpp}  the JSON document (arena.h, json_writer)
 *   json_writer.{h,cpp}    writing the document (output, utf8.h)
 *   json_view.{h,cpp}      the JSON view and its driver (intake,
 *                          json_document)
 *   helpers: texts.h (owned texts, the hex form of a byte), word_test.h
 *   (the word-at-a-time test), utf8.h (the UTF-8 decoder), arena.h (the
 *   text arena), indent.h (the indentation).
 *
 * Contracts and limits, for the whole library:
 *   - Every text the library keeps is its own malloc'd copy; host strings
 *     are used only while their attribute is processed.  Everything a
 *     driver call allocates is released before it returns.
 *   - No token outside tokens[0..count-1] is ever read, no record is
 *     written past its capacity, whatever the host returns.
 *   - Host texts are written as data, never as a format.
 *   - When memory runs out, a copy is missing (null) and is shown as the
 *     placeholder "-"; the call records ENOMEM and goes on.  A write error
 *     ends the call (output.h).  cli_print_last_error gives the first
 *     failure of the calling thread's last driver call.
 *   - Threads: the settings and a call's failures are per thread; the two
 *     mode flags are read once per listing call and written back at its
 *     end with atomic accesses.  No other state is shared between calls.
 *   - Capacities: 30 tokens a path, 29 open key levels, 50 columns and 100
 *     rows a table (the table driver keeps any number with
 *     CLI_TABLE_WHOLE), 10 stored segments of at most 20 columns.  A composed
 *     listing line holds at most 999 characters.
 */
#include "cli_print.h"

#include "views/json_view.h"
#include "views/listing.h"
#include "output/output.h"
#include "intake/path_split.h"
#include "core/settings.h"
#include "views/table_driver.h"
#include "views/table_layout.h"
#include "views/table_model.h"

#include <cerrno>

int g_auto_layout = 1;
int g_path_context = 0;

using namespace libcliprn;

namespace {

// Runs `body` so that no exception (only bad_alloc can arise) reaches the
// host: the call then ends early, as a shell must not be terminated, and
// records ENOMEM.
template <class Body>
void without_exceptions(Body body) noexcept
{
    try {
        body();
    } catch (...) {
        record_failure(ENOMEM);
    }
}

// Runs an exported function that writes: a write error stops its writing
// and no later call's.
template <class Body>
void as_writing_call(Body body) noexcept
{
    WritingCall call;
    without_exceptions(body);
}

// Runs a driver: its failures are those cli_print_last_error reports.
template <class Body>
void as_driver_call(Body body) noexcept
{
    start_call_failures();
    as_writing_call(body);
}

// Calls `body(record)` for a record that is given; a null record is
// ignored, as every exported function of one record does.
template <class Record, class Body>
void on_record(Record *record, Body body)
{
    if (record)
        body(record);
}

}  // namespace

extern "C" {

void path_to_tokens(const char *path, token_stack *ts)
{
    if (ts)
        as_writing_call([&] { split_into_owned_tokens(path, ts); });
}

void free_token_stack(token_stack *ts)
{
    on_record(ts, release_tokens);
}

void print_token_stack(token_stack *ts)
{
    as_writing_call([&] { on_record(ts, write_token_stack); });
}

void get_display_tokens(attr_entry *ie, prn_state *ps)
{
    WritingCall call;  // the checks write, outside the lambda: they name this function
    CLI_CHECK(ie, "ie");
    CLI_CHECK(ps, "ps");
    if (!ie)
        return;
    without_exceptions([&] { choose_display_tokens(ie, ps); });
}

void free_prn_state(prn_state *ps)
{
    on_record(ps, release_listing_state);
}

void cli_generic_show_plain(void *rsp)
{
    as_driver_call([&] { show_plain(rsp); });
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
    on_record(t, release_table);
}

void split_table(disp_table *t)
{
    on_record(t, split_into_segments);
}

void print_table(disp_table *t)
{
    as_writing_call([&] { on_record(t, print_segments); });
}

void cli_generic_show_table(void *rsp)
{
    as_driver_call([&] { show_table(rsp); });
}

void cli_generic_show_json(void *rsp)
{
    as_driver_call([&] { show_json(rsp); });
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

int cli_print_set_table(int flags)
{
    return set_table_flags(flags) ? 0 : -1;
}

int cli_print_last_error(void)
{
    return first_call_failure();
}

const char *cli_print_version(void)
{
    return CLIPRN_LIBRARY_VERSION;
}

}  // extern "C"
