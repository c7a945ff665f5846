/*
 * Replaces the global operator new and delete so that every heap allocation of the program passes
 * through Allocate and Free, which count calls and add or subtract held bytes; the alloc_counter
 * functions only read these atomics.
 */
#include "alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gLive{0};
std::atomic<uint64_t> gPeak{0};

void* Allocate(std::size_t size) noexcept {
    // malloc(0) may return null, which would be taken as failure and throw bad_alloc, so size 0
    // asks for one byte.
    void* p = std::malloc(size ? size : 1);
    if (!p) return nullptr;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // The usable size is counted, not the requested one, so Free can subtract exactly the same
    // amount knowing only the pointer.
    const uint64_t n = malloc_usable_size(p);
    const uint64_t live = gLive.fetch_add(n, std::memory_order_relaxed) + n;
    uint64_t peak = gPeak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop ends once peak is at least live,
    // even when another thread raised it first.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

void Free(void* p) noexcept {
    if (!p) return;
    gLive.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

uint64_t alloc_counter::Count() { return gAllocations.load(std::memory_order_relaxed); }
uint64_t alloc_counter::LiveBytes() { return gLive.load(std::memory_order_relaxed); }
uint64_t alloc_counter::PeakBytes() { return gPeak.load(std::memory_order_relaxed); }
// The peak restarts from the bytes held now, not from zero.
void alloc_counter::ResetPeak() { gPeak.store(gLive.load(std::memory_order_relaxed), std::memory_order_relaxed); }

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
// The size argument is ignored because Free measures the block itself.
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
