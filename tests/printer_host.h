// A printer's host for the tests: the host kit's host functions
// (hostkit/host.h) over a scripted response (testhost::Response), with
// what the printer tests add to them, and a writer that gathers a
// printer's output.
#ifndef CLIPRN_PRINTER_HOST_H
#define CLIPRN_PRINTER_HOST_H

#include <functional>
#include <string>
#include <vector>

#include "cli_printer.h"
#include "host.h"
#include "test_host.h"

namespace printerhost {

using testhost::Item;
using testhost::Response;

// A reading of a scripted response, which `next` cancels at the item
// `cancel_after` (never when negative), and whose `value` runs
// `inside_value` first.  Given as the context of cli_printer_show; the
// response argument is not read.
struct ScriptHost : hostkit::Reading<const Response> {
    ScriptHost() : Reading(no_items()) { stop = {cancels_here, this}; }
    ScriptHost(const ScriptHost &) = delete;
    ScriptHost &operator=(const ScriptHost &) = delete;

    // Reads `rsp` from its start.
    void read(const Response &rsp)
    {
        items = &rsp;
        next = 0;
        end = rsp.size();
    }

    long cancel_after = -1;
    std::function<void()> inside_value;

    static int next_item(void *ctx, void *, int *handle)
    {
        return kit(true).next(reading(ctx), reading(ctx), handle);
    }
    static const char *path(void *ctx, int id, int *is_key)
    {
        return kit(true).path(reading(ctx), id, is_key);
    }
    static const char *value(void *ctx, int id, int handle)
    {
        auto *h = static_cast<ScriptHost *>(ctx);
        if (h->inside_value)
            h->inside_value();
        return kit(true).value(reading(ctx), id, handle);
    }
    static int type(void *ctx, int id, int handle)
    {
        return kit(true).type(reading(ctx), id, handle);
    }

private:
    static const Response &no_items()
    {
        static const Response empty;
        return empty;
    }
    static const cli_host &kit(bool typed)
    {
        return hostkit::Host<const Response>::functions(typed, true);
    }
    static hostkit::Reading<const Response> *reading(void *ctx)
    {
        return static_cast<ScriptHost *>(ctx);
    }
    static bool cancels_here(void *ctx, size_t position)
    {
        long after = static_cast<ScriptHost *>(ctx)->cancel_after;
        return after >= 0 && position == static_cast<size_t>(after);
    }
};

inline constexpr cli_host kHost{ScriptHost::next_item, ScriptHost::path, ScriptHost::value,
                                nullptr};
inline constexpr cli_host kTypedHost{ScriptHost::next_item, ScriptHost::path, ScriptHost::value,
                                     ScriptHost::type};

// A writer that gathers the text, and fails with `fail_with` from its
// `fail_at`-th call on (counted from 1; 0: never).
struct Gathered {
    std::string text;
    int calls = 0;
    int fail_at = 0;
    int fail_with = EPIPE;

    static int write(void *ctx, const char *s, size_t n)
    {
        auto *g = static_cast<Gathered *>(ctx);
        g->calls++;
        if (g->fail_at != 0 && g->calls >= g->fail_at)
            return g->fail_with;
        g->text.append(s, n);
        return 0;
    }
};

struct Printer {
    cli_printer *p = cli_printer_new();
    Gathered out;
    Printer() { cli_printer_set_writer(p, Gathered::write, &out); }
    ~Printer() { cli_printer_free(p); }

    // The response in `view`, and the call's result in *result.
    std::string show(int view, const Response &rsp, int *result = nullptr,
                     const cli_host &host = kHost, ScriptHost *h = nullptr)
    {
        ScriptHost own;
        if (!h)
            h = &own;
        h->read(rsp);
        out.text.clear();
        int r = cli_printer_show(p, view, &host, h, nullptr);
        if (result)
            *result = r;
        return out.text;
    }
};

}  // namespace printerhost

#endif
