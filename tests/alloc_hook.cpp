// The allocation hook of alloc_hook.h.  glibc allows a program to replace
// malloc, calloc, realloc and free; these forward to glibc's own allocator
// through the __libc_ names it exports, so every other allocation function
// of the C library keeps working on the same heap.
#include "alloc_hook.h"

#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace allochook {
namespace {

bool g_armed = false;
int g_uncounted = 0;
long g_count = 0;
long g_fail_at = 0;
bool g_failed = false;

// Blocks allocated and not yet freed, by anyone, armed or not.
long g_live = 0;

bool counting() { return g_armed && g_uncounted == 0; }

// Counts one allocation; false when it is the one to fail.
bool may_allocate()
{
    if (!counting())
        return true;
    if (++g_count == g_fail_at) {
        g_failed = true;
        return false;
    }
    return true;
}

void *counted(void *block)
{
    if (block)
        g_live++;
    return block;
}

}  // namespace

void arm(long fail_at)
{
    g_count = 0;
    g_fail_at = fail_at;
    g_failed = false;
    g_armed = true;
}

void disarm() { g_armed = false; }
long allocations() { return g_count; }
bool failed() { return g_failed; }
long live_blocks() { return g_live; }

Uncounted::Uncounted() { g_uncounted++; }
Uncounted::~Uncounted() { g_uncounted--; }

}  // namespace allochook

using namespace allochook;

extern "C" void *malloc(size_t size)
{
    return may_allocate() ? counted(__libc_malloc(size)) : nullptr;
}

extern "C" void *calloc(size_t count, size_t size)
{
    return may_allocate() ? counted(__libc_calloc(count, size)) : nullptr;
}

extern "C" void *realloc(void *block, size_t size)
{
    if (!may_allocate())
        return nullptr;  // the block stays as it was
    void *moved = __libc_realloc(block, size);
    if (!block)
        return counted(moved);
    if (!moved && size == 0)
        g_live--;  // freed, as glibc does for a size of 0
    return moved;
}

extern "C" void free(void *block)
{
    if (block)
        g_live--;
    __libc_free(block);
}
