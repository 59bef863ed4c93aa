// An allocation hook for a test executable of its own: alloc_hook.cpp
// defines malloc, calloc, realloc and free, which the executable exports
// in place of the C library's, so they see every allocation of the process
// (the library's, libstdc++'s operator new, the C library's own) and pass
// it on to glibc's allocator.  While armed, the hook counts allocations
// and can fail exactly one of them; at all times it counts the blocks
// that are live, so a test can compare the count before and after a call.
//
// It cannot run under ASan or valgrind, which bring their own malloc.
// Single-threaded: the counters are plain variables.
#ifndef CLIPRN_ALLOC_HOOK_H
#define CLIPRN_ALLOC_HOOK_H

namespace allochook {

// Starts counting from 0; the `fail_at`-th allocation from now on (1 for
// the next) returns null, and only that one.  0 fails none.
void arm(long fail_at = 0);
// Stops counting and failing; the counts stay readable.
void disarm();

// Allocations counted since arm (a realloc counts as one).
long allocations();
// Whether the allocation to fail was reached and failed.
bool failed();
// Blocks of the process allocated and not yet freed, counted or not.
long live_blocks();

// Allocations made while one of these is in scope are neither counted nor
// failed: the test host's, which are not the library's to survive.
class Uncounted {
public:
    Uncounted();
    ~Uncounted();
    Uncounted(const Uncounted &) = delete;
    Uncounted &operator=(const Uncounted &) = delete;
};

}  // namespace allochook

#endif
