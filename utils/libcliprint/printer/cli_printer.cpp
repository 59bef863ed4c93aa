/*
 * cli_printer.cpp - the printer object of cli_printer.h: a door to the
 * same engine as cli_print.h, with the host's functions and context, the
 * settings, the output and the two mode flags each printer's own.
 *
 * A call puts the printer's settings and a fresh failure record in the
 * thread's running-call slots (call/call.h) and gives back what was
 * there when it ends, so a printer never reads or changes the original
 * ABI's per-thread settings, cli_print_last_error or the process-wide
 * mode flags, and a call made from inside one of its host's functions
 * leaves the outer call as it was.  No exception reaches the host.
 */
#include "cli_printer.h"

#include "core/settings.h"
#include "intake/host.h"
#include "call/call.h"
#include "views/json_view.h"
#include "views/listing.h"
#include "views/table_driver.h"

#include <cerrno>
#include <new>

struct cli_printer {
    libcliprn::Settings settings;
    FILE *stream = nullptr;  // the stream to go back to when the writer is taken away
    int auto_layout = 1;
    int path_context = 0;
    // The copies of the table view's text settings, which `settings` borrows.
    libcliprn::TextSetting table_columns;
    libcliprn::TextSetting table_sort;
};

using namespace libcliprn;

namespace {

bool is_view(int view)
{
    return view == CLI_VIEW_LISTING || view == CLI_VIEW_TABLE || view == CLI_VIEW_JSON;
}

bool is_whole_host(const cli_host *host)
{
    return host && host->next && host->path && host->value;
}

// Runs one view of the response; out of memory (only bad_alloc can
// arise) the call ends early and reports ENOMEM.
void show_view(cli_printer *p, int view, const Response &r) noexcept
{
    try {
        switch (view) {
        case CLI_VIEW_LISTING:
            show_plain(r, ModeFlags{&p->auto_layout, &p->path_context});
            break;
        case CLI_VIEW_TABLE:
            show_table(r);
            break;
        default:
            show_json(r);
            break;
        }
    } catch (...) {
        record_failure(ENOMEM);
    }
}

// A setter's result: 0, or -1 for no printer or a refused value.
template <class Change>
int change_settings(cli_printer *p, Change change)
{
    return p && change(&p->settings) ? 0 : -1;
}

}  // namespace

extern "C" {

cli_printer *cli_printer_new(void)
{
    return new (std::nothrow) cli_printer();
}

void cli_printer_free(cli_printer *p)
{
    delete p;
}

int cli_printer_set_width(cli_printer *p, int columns)
{
    return change_settings(p, [&](Settings *s) { return set_screen_width(s, columns); });
}

int cli_printer_set_text(cli_printer *p, int mode)
{
    return change_settings(p, [&](Settings *s) { return set_text_mode(s, mode); });
}

int cli_printer_set_table(cli_printer *p, int flags)
{
    return change_settings(p, [&](Settings *s) { return set_table_flags(s, flags); });
}

// ---- The table view's choices ----

int cli_printer_set_columns(cli_printer *p, const char *names)
{
    return change_settings(p, [&](Settings *s) { return set_table_columns(s, &p->table_columns, names); });
}

int cli_printer_set_sort(cli_printer *p, const char *name, int descending)
{
    return change_settings(
        p, [&](Settings *s) { return set_table_sort(s, &p->table_sort, name, descending); });
}

int cli_printer_set_key_columns(cli_printer *p, int n)
{
    return change_settings(p, [&](Settings *s) { return set_key_columns(s, n); });
}

int cli_printer_set_listing(cli_printer *p, int flags)
{
    return change_settings(p, [&](Settings *s) { return set_listing_flags(s, flags); });
}

int cli_printer_set_output(cli_printer *p, FILE *stream)
{
    if (!p)
        return -1;
    p->stream = stream;
    set_output_stream(&p->settings, stream);
    return 0;
}

int cli_printer_set_writer(cli_printer *p, int (*write)(void *ctx, const char *text, size_t len),
                           void *ctx)
{
    if (!p)
        return -1;
    if (write)
        set_writer(&p->settings, Writer{write, ctx});
    else
        set_output_stream(&p->settings, p->stream);
    return 0;
}

int cli_printer_set_messages(cli_printer *p, FILE *stream)
{
    return change_settings(p, [&](Settings *s) {
        set_message_stream(s, stream);
        return true;
    });
}

int cli_printer_show(cli_printer *p, int view, const struct cli_host *host, void *ctx, void *rsp)
{
    if (!p || !is_whole_host(host) || !is_view(view))
        return EINVAL;
    CallScope scope(p->settings, CallFailures{}, true);
    show_view(p, view, Response{host, ctx, rsp});
    return CallScope::failures().first_errno;
}

}  // extern "C"
