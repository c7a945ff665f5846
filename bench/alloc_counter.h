#pragma once
// Counts heap allocations of the whole benchmark program and follows the
// bytes it holds (the global operator new is replaced in alloc_counter.cpp).

#include <cstdint>

namespace alloc_counter {
uint64_t Count();
// Bytes allocated through operator new and not yet freed.
uint64_t LiveBytes();
// The most LiveBytes has been since the last ResetPeak.
uint64_t PeakBytes();
void ResetPeak();
}  // namespace alloc_counter
