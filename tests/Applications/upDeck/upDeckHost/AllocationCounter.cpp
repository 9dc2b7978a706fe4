/*
 * Counts heap allocations per thread while an AllocationScope is alive. Each operator new form
 * here calls NoteAllocation, which bumps a thread-local counter only while the thread has an open
 * scope. Count subtracts the counter's value at construction, so nested scopes each see their own
 * part and the outer one sees all. Normally the file replaces new and delete with malloc,
 * aligned_alloc and free. With KALX_COUNT_NEW_BY_WRAP, linker wrappers count and forward to the
 * real forms instead.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// tl_scopes is a nesting depth, so counting stays on until the outermost scope on this thread
// ends.
thread_local int tl_scopes = 0;
thread_local long tl_allocations = 0;

void NoteAllocation()
{
    if (tl_scopes > 0)
        ++tl_allocations;
}

#ifdef KALX_COUNT_NEW_BY_WRAP
void* Counted(void* p)
{
    NoteAllocation();
    return p;
}
#else
void* Allocate(std::size_t size)
{
    NoteAllocation();
    // A zero size is raised to 1 so malloc still returns a distinct pointer; a null result becomes
    // bad_alloc.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    NoteAllocation();
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc needs a size that is a multiple of the alignment. Size 20 with alignment 16
    // gives (20 + 15) / 16 * 16 = 32, and size 0 gives 0, which is replaced by one alignment unit.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a))
        return p;
    throw std::bad_alloc();
}
#endif

}  // namespace

AllocationScope::AllocationScope() : m_start(tl_allocations) { ++tl_scopes; }
AllocationScope::~AllocationScope() { --tl_scopes; }
long AllocationScope::Count() const { return tl_allocations - m_start; }

#ifdef KALX_COUNT_NEW_BY_WRAP
// clang's ThreadSanitizer runtime brings its own operator new, so the test
// program cannot replace it: the linker routes every call of the program's
// objects through these wrappers instead (--wrap), to the runtime's forms.
extern "C" {
void* __real__Znwm(std::size_t);
void* __real__Znam(std::size_t);
void* __real__ZnwmRKSt9nothrow_t(std::size_t, const std::nothrow_t&) noexcept;
void* __real__ZnamRKSt9nothrow_t(std::size_t, const std::nothrow_t&) noexcept;
void* __real__ZnwmSt11align_val_t(std::size_t, std::align_val_t);
void* __real__ZnamSt11align_val_t(std::size_t, std::align_val_t);

void* __wrap__Znwm(std::size_t size) { return Counted(__real__Znwm(size)); }
void* __wrap__Znam(std::size_t size) { return Counted(__real__Znam(size)); }
void* __wrap__ZnwmRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept
{
    return Counted(__real__ZnwmRKSt9nothrow_t(size, tag));
}
void* __wrap__ZnamRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept
{
    return Counted(__real__ZnamRKSt9nothrow_t(size, tag));
}
void* __wrap__ZnwmSt11align_val_t(std::size_t size, std::align_val_t a)
{
    return Counted(__real__ZnwmSt11align_val_t(size, a));
}
void* __wrap__ZnamSt11align_val_t(std::size_t size, std::align_val_t a)
{
    return Counted(__real__ZnamSt11align_val_t(size, a));
}
}
#else
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse Allocate and turn its bad_alloc into a null result.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
// Each delete form frees with free, matching the malloc and aligned_alloc above, and ignores any
// size or alignment argument.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif
