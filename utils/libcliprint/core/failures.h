/*
 * failures.h - what failed in the running call.  Private to the library.
 *
 * Map: CallFailures and the running call's instance, g_call_failures;
 * record_failure, record_write_failure, cancel_call, output_failed,
 * first_call_failure; WritingCall, the span of one exported function
 * whose write error stops only its own writing.
 *
 * A door (the original ABI, a printer) puts the failures of the call it
 * runs here, and takes them back when the call ends (call/call.h).
 */
#ifndef LIBCLIPRN_FAILURES_H
#define LIBCLIPRN_FAILURES_H

namespace libcliprn {

// What failed in the calling thread's current or last driver call.
struct CallFailures {
    int first_errno = 0;        // the errno of the first failure; 0: none
    bool write_failed = false;  // a write failed: the call stops
};

// Per thread, as the settings (and for the same reason initial-exec):
// concurrent calls keep their own.  The running call's.
[[gnu::tls_model("initial-exec")]] inline thread_local CallFailures g_call_failures;

// Records a failure of the running call, such as ENOMEM for a copy that
// could not be made; the first failure of the call wins.  Processing goes
// on: only a write error stops a call.
void record_failure(int errnum);

// A write error happened in this call: write nothing more, stop reading.
inline bool output_failed()
{
    return g_call_failures.write_failed;
}

inline int first_call_failure()
{
    return g_call_failures.first_errno;
}

// A write that failed with `errnum` (EIO when the stream set none).
void record_write_failure(int errnum);

// The host cancelled the call (CLI_ATTR_CANCEL): nothing more is written
// or read, and the call reports ECANCELED whatever failed before, since
// the host asked for the end it got.
void cancel_call();

// The span of one exported function that writes: a write error stops the
// writing of that function's call only; a later call writes again (its
// errno stays for cli_print_last_error).  Made around each such function;
// one the host calls from inside a driver call leaves the driver's state
// as it found it.
class WritingCall {
public:
    WritingCall() : stopped_before_(g_call_failures.write_failed) {}
    WritingCall(const WritingCall &) = delete;
    WritingCall &operator=(const WritingCall &) = delete;
    ~WritingCall() { g_call_failures.write_failed = stopped_before_; }

private:
    bool stopped_before_;
};

}  // namespace libcliprn

#endif
