// Counts the heap allocations of a program through operator new: linked
// into usmc_counted, which writes the count into the file named by
// USMC_COUNT_NEW when it ends.
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

long g_allocations = 0;

void* counted(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

struct Report {
    ~Report() {
        const char* to = std::getenv("USMC_COUNT_NEW");
        if (!to) return;
        if (FILE* f = std::fopen(to, "w")) {
            std::fprintf(f, "%ld\n", g_allocations);
            std::fclose(f);
        }
    }
} g_report;

}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
