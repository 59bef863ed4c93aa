// A printer's host for the tests: it serves a scripted response
// (testhost::Response) through a struct cli_host, and gathers a printer's
// output through a writer.
#ifndef CLIPRN_PRINTER_HOST_H
#define CLIPRN_PRINTER_HOST_H

#include <functional>
#include <string>
#include <vector>

#include "cli_printer.h"
#include "test_host.h"

namespace printerhost {

using testhost::Item;
using testhost::Response;

// A printer's host over a scripted response: the items in order, each
// attribute's id its position + 1 (or the id it was given), a type per
// item, and the item after which `next` cancels (none when negative).
struct ScriptHost {
    const std::vector<Item> *items = nullptr;
    std::vector<int> types;
    size_t pos = 0;
    long cancel_after = -1;
    int reads_after_end = 0;
    std::function<void()> inside_value;  // runs inside the host's value function

    int id_of(size_t i) const
    {
        const Item &it = (*items)[i];
        return it.is_marker || it.id != 0 ? it.id : static_cast<int>(i) + 1;
    }
    const Item &item(int id) const
    {
        for (size_t i = 0; i < items->size(); i++)
            if (id_of(i) == id)
                return (*items)[i];
        return items->front();
    }

    static int next(void *ctx, void *, int *handle)
    {
        auto *h = static_cast<ScriptHost *>(ctx);
        if (h->cancel_after >= 0 && h->pos == static_cast<size_t>(h->cancel_after))
            return CLI_ATTR_CANCEL;
        if (h->pos >= h->items->size()) {
            h->reads_after_end++;
            return CLI_ATTR_END;
        }
        *handle = static_cast<int>(h->pos);
        return h->id_of(h->pos++);
    }
    static const char *path(void *ctx, int id, int *is_key)
    {
        const Item &it = static_cast<ScriptHost *>(ctx)->item(id);
        *is_key = it.is_key;
        return it.null_path ? nullptr : it.path.c_str();
    }
    static const char *value(void *ctx, int id, int)
    {
        auto *h = static_cast<ScriptHost *>(ctx);
        if (h->inside_value)
            h->inside_value();
        const Item &it = h->item(id);
        return it.null_value ? nullptr : it.value.c_str();
    }
    static int type(void *ctx, int, int handle)
    {
        auto *h = static_cast<ScriptHost *>(ctx);
        size_t i = static_cast<size_t>(handle);
        return i < h->types.size() ? h->types[i] : CLI_VALUE_STRING;
    }
};

inline constexpr cli_host kHost{ScriptHost::next, ScriptHost::path, ScriptHost::value, nullptr};
inline constexpr cli_host kTypedHost{ScriptHost::next, ScriptHost::path, ScriptHost::value,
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
        h->items = &rsp.items();
        h->pos = 0;
        out.text.clear();
        int r = cli_printer_show(p, view, &host, h, nullptr);
        if (result)
            *result = r;
        return out.text;
    }
};

}  // namespace printerhost

#endif
