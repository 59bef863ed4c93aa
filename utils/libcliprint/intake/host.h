/*
 * host.h - the host a call reads its response through.  Private to the
 * library.
 *
 * A printer's host is a struct cli_host with the host's context
 * (PrinterHost); an original host is the three functions it exports by
 * name (ExportedHost: cmd_rsp_attr_getnext, cmd_path_get,
 * cmd_attr_2str).  A door hands a view a Response naming either; the view
 * reads it through with_host (intake/filter_host.h), which runs its loop
 * on the host's own class, so that both interfaces cost what the original
 * one did.  The original
 * host's functions are weak references: a process that serves its
 * responses through printers only need not define them, and the original
 * drivers check that they are there before reading (has_symbols).
 */
#ifndef LIBCLIPRN_HOST_H
#define LIBCLIPRN_HOST_H

#include "cli_common.h"

extern "C" {
// As cli_host.h declares them, weak.
[[gnu::weak]] int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux);
[[gnu::weak]] char *cmd_path_get(int zero, int id, int *is_key);
[[gnu::weak]] char *cmd_attr_2str(int id, int handle);
}

namespace libcliprn {

// The response a door hands to a view: a printer's host and context, or
// (a null host) the original host's exported functions.
struct Response {
    const cli_host *host;  // null: the original host's three functions
    void *ctx;
    void *rsp;
};

// The original host: its three exported functions.
class ExportedHost {
public:
    explicit ExportedHost(void *rsp) : rsp_(rsp) {}

    // Whether the three functions are in the process.
    static bool has_symbols() { return cmd_rsp_attr_getnext && cmd_path_get && cmd_attr_2str; }

    // To the original drivers the cancel marker is an id like any other,
    // as it always was.
    static constexpr bool can_cancel() { return false; }

    int next(int *handle) const
    {
        int aux = 0;  // the library never reads it
        *handle = 0;
        return cmd_rsp_attr_getnext(rsp_, handle, &aux);
    }
    char *path(int id, int *is_key) const { return cmd_path_get(0, id, is_key); }
    char *value(int id, int handle) const { return cmd_attr_2str(id, handle); }
    int type(int, int) const { return CLI_VALUE_STRING; }
    const Response response() const { return Response{nullptr, nullptr, rsp_}; }

private:
    void *rsp_;
};

// A printer's host: its functions and context.  The texts are the host's;
// the library never writes through them, but its records hold them as
// `char *`.
class PrinterHost {
public:
    explicit PrinterHost(const Response &r) : r_(r) {}

    static constexpr bool can_cancel() { return true; }

    int next(int *handle) const
    {
        *handle = 0;
        return r_.host->next(r_.ctx, r_.rsp, handle);
    }
    char *path(int id, int *is_key) const
    {
        return const_cast<char *>(r_.host->path(r_.ctx, id, is_key));
    }
    char *value(int id, int handle) const
    {
        return const_cast<char *>(r_.host->value(r_.ctx, id, handle));
    }
    // The value's JSON type: a string unless the host says otherwise.
    int type(int id, int handle) const
    {
        return r_.host->type ? r_.host->type(r_.ctx, id, handle) : CLI_VALUE_STRING;
    }
    const Response response() const { return r_; }

private:
    Response r_;
};

// Either host, chosen at each call: for a view whose own work per
// attribute dwarfs the host's calls (the JSON view), one loop for both
// interfaces keeps that work in one piece of code, where two copies of it
// would be inlined less.
class EitherHost {
public:
    explicit EitherHost(const Response &r) : r_(r) {}

    bool can_cancel() const { return r_.host != nullptr; }

    int next(int *handle) const
    {
        return r_.host ? PrinterHost(r_).next(handle) : ExportedHost(r_.rsp).next(handle);
    }
    char *path(int id, int *is_key) const
    {
        return r_.host ? PrinterHost(r_).path(id, is_key) : ExportedHost(r_.rsp).path(id, is_key);
    }
    char *value(int id, int handle) const
    {
        return r_.host ? PrinterHost(r_).value(id, handle) : ExportedHost(r_.rsp).value(id, handle);
    }
    int type(int id, int handle) const
    {
        return r_.host ? PrinterHost(r_).type(id, handle) : CLI_VALUE_STRING;
    }
    const Response response() const { return r_; }

private:
    Response r_;
};

}  // namespace libcliprn

#endif
