/*
 * call.h - the running call's slots, as a door fills them: the doors'
 * own bookkeeping, below both doors and above the engine, which reads the
 * slots (core/settings.h, core/failures.h) without knowing the doors.
 * Private to the library.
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
 *
 * The scopes of a thread form a chain, innermost first, so that the
 * original ABI can reach a call of its own that runs further out, behind
 * a printer's call (a driver whose host function shows a printer whose
 * host function calls a driver): the slots of a call that is not the
 * innermost are those its inner scope saved.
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

// The door whose call a scope runs.
enum class Door { printer, abi };

class CallScope {
public:
    CallScope(const Settings &settings, const CallFailures &failures, bool own_output,
              Door door = Door::printer)
        : outer_settings_(g_settings), outer_failures_(g_call_failures),
          outer_chain_(own_output ? HeldOutput::detach_chain() : nullptr),
          outer_abi_depth_(g_abi_depth), own_output_(own_output), door_(door),
          outer_scope_(innermost_)
    {
        g_settings = settings;
        g_call_failures = failures;
        g_abi_depth = 0;
        innermost_ = this;
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
    ~CallScope()
    {
        innermost_ = outer_scope_;
        if (own_output_)
            HeldOutput::attach_chain(outer_chain_);
        g_abi_depth = outer_abi_depth_;
        g_call_failures = outer_failures_;
        g_settings = outer_settings_;
    }

    // What failed in this call so far.
    static const CallFailures &failures() { return g_call_failures; }

    // Calls change(settings) on the running settings of every call of
    // `door` in the thread's chain, the innermost's (g_settings) included.
    template <class Change>
    static void for_each_call_of(Door door, Change change)
    {
        Settings *running = &g_settings;
        for (CallScope *s = innermost_; s; s = s->outer_scope_) {
            if (s->door_ == door)
                change(running);
            running = &s->outer_settings_;  // the next scope's, saved here
        }
    }

    // The failures of the nearest call of `door` further out than the
    // innermost one, or null when there is none.
    static CallFailures *enclosing_failures(Door door)
    {
        if (!innermost_)
            return nullptr;
        CallFailures *running = &innermost_->outer_failures_;
        for (CallScope *s = innermost_->outer_scope_; s; s = s->outer_scope_) {
            if (s->door_ == door)
                return running;
            running = &s->outer_failures_;  // the next scope's, saved here
        }
        return nullptr;
    }

private:
    [[gnu::tls_model("initial-exec")]] static inline thread_local CallScope *innermost_ = nullptr;
    Settings outer_settings_;
    CallFailures outer_failures_;
    HeldOutput *outer_chain_;
    int outer_abi_depth_;
    bool own_output_;
    Door door_;
    CallScope *outer_scope_;
};

}  // namespace libcliprn

#endif
