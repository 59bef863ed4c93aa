/*
 * call.h - the running call's slots, as a door fills them.  Private to
 * the library.
 *
 * Every unit reads the running call's settings (settings()) and records
 * its failures (g_call_failures) in thread-local slots.  A door puts the
 * settings and failures of the call it runs there with a CallScope, and
 * gets the previous ones back when the call ends, so that a call made
 * from inside a host function of another (a printer's inside a driver's,
 * or the other way round) runs with its own settings and leaves the
 * outer call's as they were.  With `own_output`, the call's held outputs
 * form a chain of their own: a message of the inner call then writes out
 * only what the inner call holds, to the inner call's output.
 */
#ifndef LIBCLIPRN_CALL_H
#define LIBCLIPRN_CALL_H

#include "core/failures.h"
#include "core/settings.h"
#include "output/output.h"

namespace libcliprn {

// How deep the original ABI's exported functions nest in the running
// call (one called from inside a host function of another shares that
// call's slots); a CallScope starts it at 0 for the call it runs.
[[gnu::tls_model("initial-exec")]] inline thread_local int g_abi_depth;

class CallScope {
public:
    CallScope(const Settings &settings, const CallFailures &failures, bool own_output)
        : outer_settings_(g_settings), outer_failures_(g_call_failures),
          outer_chain_(own_output ? HeldOutput::detach_chain() : nullptr),
          outer_abi_depth_(g_abi_depth), own_output_(own_output)
    {
        g_settings = settings;
        g_call_failures = failures;
        g_abi_depth = 0;
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
    ~CallScope()
    {
        if (own_output_)
            HeldOutput::attach_chain(outer_chain_);
        g_abi_depth = outer_abi_depth_;
        g_call_failures = outer_failures_;
        g_settings = outer_settings_;
    }

    // What failed in this call so far.
    static const CallFailures &failures() { return g_call_failures; }

private:
    Settings outer_settings_;
    CallFailures outer_failures_;
    HeldOutput *outer_chain_;
    int outer_abi_depth_;
    bool own_output_;
};

}  // namespace libcliprn

#endif
