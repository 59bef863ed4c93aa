// host.h - the host functions (a struct cli_host, cli_printer.h) that
// serve a response to a printer, item after item.
//
// A Reading is both the context and the response handed to
// cli_printer_show.  Its items are any store with the accessors of
// Response (response.h): size(), id(i), is_key(i), path(i), value(i) and
// type(i); cliprn serves its compact stores through the same functions.
// The attribute ids are the store's (a position, or a marker id), the
// handle stored with an id is the item's position, and the path, value
// and type handed out are those of the item `next` returned last: under
// the host protocol the printer asks for them before it asks for the next
// item, so the texts need only live until then.
//
// Every function is given the reading, so any number of readings, in any
// number of threads, are served at once.
#ifndef HOSTKIT_HOST_H
#define HOSTKIT_HOST_H

#include "cli_printer.h"

#include <cstddef>

namespace hostkit {

// Asked before each item is served (by the stopping host functions):
// whether the call should end now (the client has gone...), which `next`
// reports as CLI_ATTR_CANCEL.  `position` is the item's.
struct StopQuestion {
    bool (*ask)(void *context, size_t position) = nullptr;
    void *context = nullptr;
};

// The items from `first` to `end` of `items`, being served.
template <class Items>
struct Reading {
    explicit Reading(Items &all) : items(&all), end(all.size()) {}
    Reading(Items &all, size_t first, size_t last) : items(&all), next(first), end(last) {}

    Items *items;
    size_t next = 0;     // the position of the next item
    size_t end;          // served up to here
    size_t current = 0;  // the item `next` returned last
    StopQuestion stop;
    int ends = 0;  // how many times CLI_ATTR_END was returned
};

template <class Items>
class Host {
public:
    // With a type function (typed) or without (every value a string, as
    // the listing and the tables read them), and asking the reading's
    // StopQuestion before each item (stopping) or not.
    static const cli_host &functions(bool typed, bool stopping)
    {
        static constexpr cli_host kHosts[2][2] = {
            {{next, path, value, nullptr}, {stopping_next, path, value, nullptr}},
            {{next, path, value, type}, {stopping_next, path, value, type}},
        };
        return kHosts[typed ? 1 : 0][stopping ? 1 : 0];
    }

private:
    static Reading<Items> &reading(void *context) { return *static_cast<Reading<Items> *>(context); }

    static int next(void *, void *rsp, int *handle)
    {
        Reading<Items> &r = reading(rsp);
        if (r.next >= r.end) {
            r.ends++;
            return CLI_ATTR_END;
        }
        size_t index = r.next++;
        r.current = index;
        *handle = static_cast<int>(index);
        return r.items->id(index);
    }
    static int stopping_next(void *ctx, void *rsp, int *handle)
    {
        Reading<Items> &r = reading(rsp);
        if (r.next < r.end && r.stop.ask != nullptr && r.stop.ask(r.stop.context, r.next))
            return CLI_ATTR_CANCEL;
        return next(ctx, rsp, handle);
    }
    static const char *path(void *ctx, int, int *is_key)
    {
        Reading<Items> &r = reading(ctx);
        *is_key = r.items->is_key(r.current);
        return r.items->path(r.current);
    }
    static const char *value(void *ctx, int, int)
    {
        Reading<Items> &r = reading(ctx);
        return r.items->value(r.current);
    }
    static int type(void *ctx, int, int)
    {
        Reading<Items> &r = reading(ctx);
        return r.items->type(r.current);
    }
};

}  // namespace hostkit

#endif
