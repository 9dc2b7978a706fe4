#pragma once

// Counts the heap allocations a thread makes while it counts: the program's
// operator new is replaced. Include in exactly one source file of a program.

#include <cstdlib>
#include <new>

namespace benchalloc {
inline thread_local bool t_counting = false;
inline thread_local long t_allocations = 0;
}  // namespace benchalloc

void* operator new(std::size_t size)
{
    if (benchalloc::t_counting)
        ++benchalloc::t_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
