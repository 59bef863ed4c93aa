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
 *
 * Misuse is caught (PrinterUse): each exported function holds the printer
 * for its calling thread while it runs, so that a printer used by a
 * second thread meanwhile, or freed from one while the other's call
 * runs, stops the process with a message on stderr rather than racing.
 * A printer freed from inside one of its own calls (from a host function)
 * is freed when the outermost of them ends; until then its setters and
 * calls refuse it.
 */
#include "cli_printer.h"

#include "core/filter_expr.h"
#include "core/settings.h"
#include "intake/host.h"
#include "call/call.h"
#include "views/json_view.h"
#include "views/listing.h"
#include "views/table_driver.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

struct cli_printer {
    cli_printer() { settings.checks_apart = true; }

    libcliprn::Settings settings;
    FILE *stream = nullptr;  // the stream to go back to when the writer is taken away
    int auto_layout = 1;
    int path_context = 0;
    // The copies of the table view's text settings, which `settings` borrows.
    libcliprn::TextSetting table_columns;
    libcliprn::TextSetting table_sort;
    // The filter, which `settings` borrows, and the last setting error.
    libcliprn::FilterSetting filter;

    // The thread whose exported functions are using the printer (its
    // token), null when none; how many of them run, nested; and whether
    // one of them freed it.  Only the holding thread reads or writes
    // `uses` and `freed`.
    std::atomic<const void *> holder{nullptr};
    int uses = 0;
    bool freed = false;
};

using namespace libcliprn;

namespace {

// A byte of each thread's own, whose address tells the threads apart.
[[gnu::tls_model("initial-exec")]] thread_local char t_thread_token;

[[noreturn]] void stop_on_misuse(const char *function, const char *what)
{
    std::fprintf(stderr, "libcliprn: %s: %s\n", function, what);
    std::abort();
}

// The span of one exported function on a printer: the printer is the
// calling thread's until it ends (a call from inside one of its host
// functions nests).  Another thread's use meanwhile stops the process.
// When the outermost use ends, a printer freed during it is deleted.
class PrinterUse {
public:
    PrinterUse(cli_printer *p, const char *function) : p_(p)
    {
        const void *held = nullptr;
        if (!p->holder.compare_exchange_strong(held, &t_thread_token, std::memory_order_acquire) &&
            held != &t_thread_token)
            stop_on_misuse(function, "printer used by another thread while one of its calls runs");
        p->uses++;
    }
    PrinterUse(const PrinterUse &) = delete;
    PrinterUse &operator=(const PrinterUse &) = delete;
    ~PrinterUse()
    {
        if (--p_->uses > 0)
            return;
        bool freed = p_->freed;
        p_->holder.store(nullptr, std::memory_order_release);
        if (freed)
            delete p_;
    }

private:
    cli_printer *p_;
};

bool is_view(int view)
{
    return view == CLI_VIEW_LISTING || view == CLI_VIEW_TABLE || view == CLI_VIEW_JSON ||
           view == CLI_VIEW_XML || view == CLI_VIEW_CSV || view == CLI_VIEW_JSON_LINES;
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
        case CLI_VIEW_XML:
            show_xml(r);
            break;
        case CLI_VIEW_CSV:
            show_csv(r);
            break;
        case CLI_VIEW_JSON_LINES:
            show_json_lines(r);
            break;
        default:
            show_json(r);
            break;
        }
    } catch (...) {
        record_failure(ENOMEM);
    }
}

// A setter's result: 0, or -1 for no printer, a printer freed by a call
// still running, or a refused value.
template <class Change>
int change_printer(cli_printer *p, const char *function, Change change)
{
    if (!p)
        return -1;
    PrinterUse use(p, function);
    return !p->freed && change(p) ? 0 : -1;
}

template <class Change>
int change_settings(cli_printer *p, const char *function, Change change)
{
    return change_printer(p, function, [&](cli_printer *printer) { return change(&printer->settings); });
}

}  // namespace

extern "C" {

cli_printer *cli_printer_new(void)
{
    return new (std::nothrow) cli_printer();
}

// Freed at once, or, from inside one of the printer's calls, when the
// outermost of them ends (PrinterUse).
void cli_printer_free(cli_printer *p)
{
    if (!p)
        return;
    PrinterUse use(p, "cli_printer_free");
    if (p->freed)
        stop_on_misuse("cli_printer_free", "printer freed twice");
    p->freed = true;
}

int cli_printer_set_width(cli_printer *p, int columns)
{
    return change_settings(p, __func__, [&](Settings *s) { return set_screen_width(s, columns); });
}

int cli_printer_set_text(cli_printer *p, int mode)
{
    return change_settings(p, __func__, [&](Settings *s) { return set_text_mode(s, mode); });
}

int cli_printer_set_table(cli_printer *p, int flags)
{
    return change_settings(p, __func__, [&](Settings *s) { return set_table_flags(s, flags); });
}

// ---- The table view's choices ----

int cli_printer_set_columns(cli_printer *p, const char *names)
{
    return change_settings(p, __func__, [&](Settings *s) { return set_table_columns(s, &p->table_columns, names); });
}

int cli_printer_set_sort(cli_printer *p, const char *name, int descending)
{
    return change_settings(
        p, __func__, [&](Settings *s) { return set_table_sort(s, &p->table_sort, name, descending); });
}

int cli_printer_set_filter(cli_printer *p, const char *expr)
{
    return change_settings(p, __func__, [&](Settings *s) { return set_filter(s, &p->filter, expr); });
}

const char *cli_printer_filter_error(cli_printer *p)
{
    if (!p)
        return "";
    PrinterUse use(p, __func__);
    return p->filter.error();
}

int cli_printer_set_key_columns(cli_printer *p, int n)
{
    return change_settings(p, __func__, [&](Settings *s) { return set_key_columns(s, n); });
}

int cli_printer_set_listing(cli_printer *p, int flags)
{
    return change_settings(p, __func__, [&](Settings *s) { return set_listing_flags(s, flags); });
}

int cli_printer_set_output(cli_printer *p, FILE *stream)
{
    return change_printer(p, __func__, [&](cli_printer *printer) {
        printer->stream = stream;
        set_output_stream(&printer->settings, stream);
        return true;
    });
}

int cli_printer_set_writer(cli_printer *p, int (*write)(void *ctx, const char *text, size_t len),
                           void *ctx)
{
    return change_printer(p, __func__, [&](cli_printer *printer) {
        if (write)
            set_writer(&printer->settings, Writer{write, ctx});
        else
            set_output_stream(&printer->settings, printer->stream);
        return true;
    });
}

int cli_printer_set_messages(cli_printer *p, FILE *stream)
{
    return change_settings(p, __func__, [&](Settings *s) {
        set_message_stream(s, stream);
        return true;
    });
}

int cli_printer_show(cli_printer *p, int view, const struct cli_host *host, void *ctx, void *rsp)
{
    if (!p || !is_whole_host(host) || !is_view(view))
        return EINVAL;
    PrinterUse use(p, __func__);
    if (p->freed)
        return EINVAL;
    // The texts the call starts with stay while it runs, whatever its host
    // sets meanwhile.
    TextSetting::Borrowed columns(&p->table_columns);
    TextSetting::Borrowed sort(&p->table_sort);
    FilterSetting::Borrowed filter(&p->filter);
    CallScope scope(p->settings, CallFailures{}, true);
    show_view(p, view, Response{host, ctx, rsp});
    return CallScope::failures().first_errno;
}

}  // extern "C"
