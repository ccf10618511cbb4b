// Counts every heap allocation of the process, so a benchmark can show it made none.
// Include from exactly one file of a benchmark program: it replaces the global new and delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// GCC pairs the inlined replacement delete with the library's new and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace bqbench {
inline std::atomic<long long> g_allocs{0};
inline long long Allocations() {
    return g_allocs.load(std::memory_order_relaxed);
}
}  // namespace bqbench

void* operator new(std::size_t n) {
    bqbench::g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
