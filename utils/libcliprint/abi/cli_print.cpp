/*
 * cli_print.cpp - libcliprn's C boundary: the exported functions of
 * cli_print.h, the two mode flags and the output settings' setters.
 *
 * Each function checks its arguments and runs the engine with the
 * thread's settings, the process-wide mode flags and a host made of the
 * three functions the host exports (intake/host.h); none lets an
 * exception (only bad_alloc can arise) reach the host.  The units and who
 * calls whom: docs/design.md.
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
#include "intake/host.h"
#include "call/call.h"
#include "output/output.h"
#include "intake/path_split.h"
#include "core/filter_expr.h"
#include "core/settings.h"
#include "core/texts.h"
#include "abi/records.h"
#include "abi/table_records.h"
#include "views/table_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

int g_auto_layout = 1;
int g_path_context = 0;

using namespace libcliprn;

namespace {

// The original ABI's per-thread state: the settings its setters change
// and the failures of the thread's last driver call.  Initial-exec, as
// the thread-locals every call reads (core/settings.h says why).
[[gnu::tls_model("initial-exec")]] thread_local Settings g_thread_settings;
[[gnu::tls_model("initial-exec")]] thread_local CallFailures g_thread_failures;
// The copies of the thread's table view settings, which g_thread_settings
// borrows.
thread_local TextSetting g_thread_table_columns;
thread_local TextSetting g_thread_table_sort;
// The thread's filter, which g_thread_settings borrows.
thread_local FilterSetting g_thread_filter;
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

// Runs an exported function with the thread's settings.  Outermost, its
// failures start as `start` and end as the thread's; nested inside
// another exported function (called from a host function), it runs in
// that call's slots, as the header promises: a driver's failures include
// those of the calls its host made meanwhile, a setter takes effect at
// once (g_abi_depth, call/call.h).  A write error stops the writing of this function
// only.  A call made behind a printer's that an exported function's host
// showed is still one its host made: its first failure also goes to that
// exported function's record.
template <class Body>
void as_abi_call(bool driver, Body body) noexcept
{
    if (g_abi_depth > 0) {
        WritingCall call;
        g_abi_depth++;
        without_exceptions(body);
        g_abi_depth--;
        return;
    }
    CallFailures start;
    if (!driver)
        start.first_errno = g_thread_failures.first_errno;
    // The texts a driver starts with stay while it runs, whatever its host
    // sets meanwhile (the record functions read neither).  A printer's
    // call may be running: its held outputs are not this call's to write.
    TextSetting::Borrowed columns(driver ? &g_thread_table_columns : nullptr);
    TextSetting::Borrowed sort(driver ? &g_thread_table_sort : nullptr);
    FilterSetting::Borrowed filter(driver ? &g_thread_filter : nullptr);
    CallScope scope(g_thread_settings, start, true, Door::abi);
    g_abi_depth++;
    without_exceptions(body);
    g_abi_depth--;
    int first = CallScope::failures().first_errno;
    g_thread_failures.first_errno = first;
    CallFailures *enclosing = CallScope::enclosing_failures(Door::abi);
    if (enclosing && enclosing->first_errno == 0 && start.first_errno == 0)
        enclosing->first_errno = first;
}

// A record function that writes or measures: its failures add to those of
// the thread's last driver call.
template <class Body>
void as_writing_call(Body body) noexcept
{
    as_abi_call(false, body);
}

// A driver: its failures are those cli_print_last_error reports.  Without
// the host's three functions in the process there is nothing to read.
template <class Body>
void as_driver_call(Body body) noexcept
{
    as_abi_call(true, [&] {
        if (ExportedHost::has_symbols())
            body();
        else
            record_failure(ENOSYS);
    });
}

// The running calls of this door follow a setter called from inside one
// of their host functions, as they always did, also from behind a
// printer's call; a printer's settings stay its own.  The filter is the
// exception: a call keeps the one it started with (borrowed for its span),
// so that the entries it holds are decided by one expression.
template <class Change>
bool change_thread_settings(Change change)
{
    bool ok = change(&g_thread_settings);
    if (ok)
        CallScope::for_each_call_of(Door::abi, [](Settings *s) {
            const Filter *started_with = s->filter;
            *s = g_thread_settings;
            s->filter = started_with;
        });
    return ok;
}

constexpr ModeFlags kProcessModes{&g_auto_layout, &g_path_context};

// The body of get_display_tokens on the engine's copies of the records:
// ie's token list (of which only start and end change) and the listing
// state, when given.
void display_tokens_of_record(attr_entry *ie, prn_state *ps)
{
    TokenList tokens = token_list_of(ie->ts);
    bool path_context = __atomic_load_n(&g_path_context, __ATOMIC_RELAXED) != 0;
    bool is_key = ie->is_key != 0;
    bool not_config = ie->not_config != 0;
    if (ps) {
        ListingState state = listing_state_of(*ps);
        choose_display_tokens(&tokens, ie->value, is_key, not_config, &state, path_context);
        store_listing_state(state, ps);
    } else {
        choose_display_tokens(&tokens, ie->value, is_key, not_config, nullptr, path_context);
    }
    ie->ts.start = tokens.start;
    ie->ts.end = tokens.end;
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
    if (!ts)
        return;
    as_writing_call([&] {
        TokenList list;
        split_path(path, &list, [](std::string_view piece) { return copy_text(piece); });
        store_token_list(list, ts);
    });
}

void free_token_stack(token_stack *ts)
{
    on_record(ts, [](token_stack *record) {
        TokenList list = token_list_of(*record);
        release_tokens(&list);
        store_token_list(list, record);
    });
}

// "tokens: (START-END)", " TOKEN" for each displayed token that is there,
// and a newline: the host's start and end as they are, the tokens only
// those stored between them.
void print_token_stack(token_stack *ts)
{
    if (!ts)
        return;
    as_writing_call([&] {
        TokenList list = token_list_of(*ts);
        char head[40];  // room for two ints
        int len = std::snprintf(head, sizeof head, "tokens: (%d-%d)", list.start, list.end);
        HeldOutput out;  // written when the line is whole
        out.add(head, static_cast<size_t>(len));
        int last = std::min(list.end, stored_count(&list) - 1);
        for (int i = std::max(list.start, 0); i <= last; i++) {
            if (list.tokens[i]) {
                out.add_char(' ');
                out.add_host_text(list.tokens[i], std::strlen(list.tokens[i]));
            }
        }
        out.add_char('\n');
    });
}

void get_display_tokens(attr_entry *ie, prn_state *ps)
{
    as_writing_call([&] {
        // The check line names the function it was made in.
        if (!ie)
            report_failed_check("ie", "get_display_tokens", __LINE__);
        if (!ps)
            report_failed_check("ps", "get_display_tokens", __LINE__);
        if (ie)
            display_tokens_of_record(ie, ps);
    });
}

void free_prn_state(prn_state *ps)
{
    on_record(ps, [](prn_state *record) {
        ListingState state = listing_state_of(*record);
        release_listing_state(&state);
        store_listing_state(state, record);
    });
}

void cli_generic_show_plain(void *rsp)
{
    as_driver_call([&] { show_plain(Response{nullptr, nullptr, rsp}, kProcessModes); });
}

void add_new_table_col(disp_table *t, attr_entry *ie, int row)
{
    if (t && ie)
        as_writing_call([&] { add_column(t, ie, row); });
}

void update_table_col(disp_table *t, attr_entry *ie, int col, int row)
{
    if (t && ie)
        as_writing_call([&] { update_cell(t, ie, col, row); });
}

void free_disp_table(disp_table *t)
{
    on_record(t, release_table);
}

void split_table(disp_table *t)
{
    as_writing_call([&] { on_record(t, split_into_segments); });
}

void print_table(disp_table *t)
{
    as_writing_call([&] { on_record(t, print_segments); });
}

void cli_generic_show_table(void *rsp)
{
    as_driver_call([&] { show_table(Response{nullptr, nullptr, rsp}); });
}

void cli_generic_show_json(void *rsp)
{
    as_driver_call([&] { show_json(Response{nullptr, nullptr, rsp}); });
}

void cli_print_set_output(FILE *stream)
{
    change_thread_settings([&](Settings *s) {
        set_output_stream(s, stream);
        return true;
    });
}

int cli_print_set_width(int columns)
{
    return change_thread_settings([&](Settings *s) { return set_screen_width(s, columns); }) ? 0 : -1;
}

int cli_print_set_text(int flags)
{
    return change_thread_settings([&](Settings *s) { return set_text_mode(s, flags); }) ? 0 : -1;
}

int cli_print_set_table(int flags)
{
    return change_thread_settings([&](Settings *s) { return set_table_flags(s, flags); }) ? 0 : -1;
}

int cli_print_set_columns(const char *names)
{
    return change_thread_settings([&](Settings *s) {
               return set_table_columns(s, &g_thread_table_columns, names);
           })
               ? 0
               : -1;
}

int cli_print_set_sort(const char *name, int descending)
{
    return change_thread_settings([&](Settings *s) {
               return set_table_sort(s, &g_thread_table_sort, name, descending);
           })
               ? 0
               : -1;
}

int cli_print_set_filter(const char *expr)
{
    return change_thread_settings([&](Settings *s) { return set_filter(s, &g_thread_filter, expr); })
               ? 0
               : -1;
}

const char *cli_print_filter_error(void)
{
    return g_thread_filter.error();
}

int cli_print_set_key_columns(int n)
{
    return change_thread_settings([&](Settings *s) { return set_key_columns(s, n); }) ? 0 : -1;
}

void cli_print_set_messages(FILE *stream)
{
    change_thread_settings([&](Settings *s) {
        set_message_stream(s, stream);
        return true;
    });
}

int cli_print_set_listing(int flags)
{
    return change_thread_settings([&](Settings *s) { return set_listing_flags(s, flags); }) ? 0
                                                                                             : -1;
}

int cli_print_last_error(void)
{
    return g_abi_depth > 0 ? first_call_failure() : g_thread_failures.first_errno;
}

const char *cli_print_version(void)
{
    return CLIPRN_LIBRARY_VERSION;
}

}  // extern "C"
