// host.h - the host functions (a struct cli_host, cli_printer.h) that
// serve a response to a printer, item after item.
//
// A Reading is both the context and the response handed to
// cli_printer_show.  Its items are any store with the accessors of
// Response (response.h): size(), id(i), is_key(i), path(i), value(i) and
// type(i); cliprn serves its JSON documents' compact stores through the
// same functions (and a response file, read as it is served, through
// functions of its own on the same protocol).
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

// Asked by the live host functions before each item is served, and at
// the end: whether the call should end now (the client has gone...),
// which `next` reports as CLI_ATTR_CANCEL.  `position` is the item's (the
// end's at the end).
struct StopQuestion {
    bool (*ask)(void *context, size_t position) = nullptr;
    void *context = nullptr;
};

// Asked by the live host functions when the items run out: whether more
// were made, for a host that makes its response a piece at a time as it
// is read.  The reading then goes on from the first item of the store,
// to its end.
struct Refill {
    bool (*more)(void *context) = nullptr;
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
    Refill refill;
    int ends = 0;  // how many times CLI_ATTR_END was returned
};

template <class Items>
class Host {
public:
    // With a type function (typed) or without (every value a string, as
    // the listing and the tables read them); live: asking the reading's
    // StopQuestion and Refill, or not (the leanest, for a store served
    // whole).
    static const cli_host &functions(bool typed, bool live)
    {
        static constexpr cli_host kHosts[2][2] = {
            {{next, path, value, nullptr}, {live_next, path, value, nullptr}},
            {{next, path, value, type}, {live_next, path, value, type}},
        };
        return kHosts[typed ? 1 : 0][live ? 1 : 0];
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
    static int live_next(void *ctx, void *rsp, int *handle)
    {
        Reading<Items> &r = reading(rsp);
        while (r.next >= r.end && r.refill.more != nullptr && r.refill.more(r.refill.context)) {
            r.next = 0;
            r.end = r.items->size();
        }
        if (r.stop.ask != nullptr && r.stop.ask(r.stop.context, r.next))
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
