/*
 * host.h - the host a call reads its response through.  Private to the
 * library.
 *
 * A printer's host is a struct cli_host with the host's context; an
 * original host is the three functions it exports by name
 * (cmd_rsp_attr_getnext, cmd_path_get, cmd_attr_2str).  Response holds
 * either, with the response's handle, and calls the host in the order
 * both interfaces promise.  The original host's functions are weak
 * references: a process that serves its responses through printers only
 * need not define them, and the original drivers check that they are
 * there before reading (has_symbols).
 */
#ifndef LIBCLIPRN_HOST_H
#define LIBCLIPRN_HOST_H

#include "cli_printer.h"

extern "C" {
// As cli_host.h declares them, weak.
[[gnu::weak]] int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux);
[[gnu::weak]] char *cmd_path_get(int zero, int id, int *is_key);
[[gnu::weak]] char *cmd_attr_2str(int id, int handle);
}

namespace libcliprn {

class Response {
public:
    // A response of an original host, read through its exported functions.
    explicit Response(void *rsp) : rsp_(rsp) {}
    // A response read through a printer's host.
    Response(const cli_host *host, void *ctx, void *rsp) : host_(host), ctx_(ctx), rsp_(rsp) {}

    // Whether the original host's three functions are in the process.
    static bool has_symbols()
    {
        return cmd_rsp_attr_getnext && cmd_path_get && cmd_attr_2str;
    }

    // Only a printer's host can cancel: to an original host's drivers the
    // cancel marker is an id like any other, as it always was.
    bool can_cancel() const { return host_ != nullptr; }

    // The next id, with the handle the host stored with it.
    int next(int *handle) const
    {
        *handle = 0;
        if (!host_) {
            int aux = 0;  // the library never reads it
            return cmd_rsp_attr_getnext(rsp_, handle, &aux);
        }
        return host_->next(ctx_, rsp_, handle);
    }

    // The texts are the host's; the library never writes through them,
    // but its records hold them as `char *`.
    char *path(int id, int *is_key) const
    {
        return host_ ? const_cast<char *>(host_->path(ctx_, id, is_key)) : cmd_path_get(0, id, is_key);
    }
    char *value(int id, int handle) const
    {
        return host_ ? const_cast<char *>(host_->value(ctx_, id, handle)) : cmd_attr_2str(id, handle);
    }
    // The value's JSON type: a string unless a printer's host says otherwise.
    int type(int id, int handle) const
    {
        return host_ && host_->type ? host_->type(ctx_, id, handle) : CLI_VALUE_STRING;
    }

    // The response's handle, as the host gave it to the call.
    void *rsp() const { return rsp_; }

private:
    const cli_host *host_ = nullptr;
    void *ctx_ = nullptr;
    void *rsp_;
};

}  // namespace libcliprn

#endif
