/*
 * failures.cpp - the running call's failures (see failures.h).
 */
#include "core/failures.h"

#include <cerrno>

namespace libcliprn {

void record_failure(int errnum)
{
    if (g_call_failures.first_errno == 0)
        g_call_failures.first_errno = errnum;
}

void record_write_failure(int errnum)
{
    // Zero in first_errno means no failure, so passing it on would lose the error.
    record_failure(errnum != 0 ? errnum : EIO);
    g_call_failures.write_failed = true;
}

void cancel_call()
{
    // Assigned directly, because record_failure would keep an earlier errno such as ENOMEM.
    g_call_failures.first_errno = ECANCELED;
    g_call_failures.write_failed = true;
}

}  // namespace libcliprn
