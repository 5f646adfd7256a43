#pragma once
// A replaced global operator new that counts the allocations of the threads that ask it to.
// Include it in exactly one file of a test program: it defines the replacement.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace test_support {

// Set on a thread to count what it allocates from then on.
inline thread_local bool counting_allocations = false;
inline std::atomic<int64_t> counted_allocations{0};

}  // namespace test_support

// GCC cannot see that these replace the global pair together, so it takes free() of operator
// new's memory for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (test_support::counting_allocations)
        test_support::counted_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
