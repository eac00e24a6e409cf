// A test program that includes this header (in one source file only) counts
// every allocation made while g_counting is set: the global operator new and
// its array and nothrow forms are replaced by counting ones.
#pragma once

#include <cstdlib>
#include <new>

inline bool g_counting = false;
inline long g_allocations = 0;

// Kept out of line, so that the compiler does not pair a malloc it sees with
// a free it sees and take them for a mismatched new and delete.
[[gnu::noinline]] inline void* counted_allocation(std::size_t n) {
    if (g_counting) ++g_allocations;
    return std::malloc(n ? n : 1);
}

[[gnu::noinline]] inline void counted_release(void* p) { std::free(p); }

void* operator new(std::size_t n) {
    void* p = counted_allocation(n);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) {
    void* p = counted_allocation(n);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_allocation(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_allocation(n); }
void operator delete(void* p) noexcept { counted_release(p); }
void operator delete[](void* p) noexcept { counted_release(p); }
void operator delete(void* p, std::size_t) noexcept { counted_release(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_release(p); }
