/*
 * Replaces the global operator new and delete, in plain, array and nothrow forms, with wrappers
 * over malloc and free. While the shared flag is set, each allocation adds one to a shared total.
 * `AllocationCount`'s constructor zeroes the total and sets the flag, its destructor clears the
 * flag, and `count` reads the total. Every counter shares this one flag and total, so a second
 * counter zeroes the first's total, and destroying either stops counting for both.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<size_t> allocations{0};

void* allocate(size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // A request for 0 bytes asks malloc for 1, so each new still returns a distinct, usable
    // pointer.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        // The nothrow form turns the `bad_alloc` from allocate into a null result.
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace testing_runtime {

AllocationCount::AllocationCount() {
    allocations = 0;
    counting = true;
}
AllocationCount::~AllocationCount() { counting = false; }
size_t AllocationCount::count() const { return allocations.load(); }

}  // namespace testing_runtime
