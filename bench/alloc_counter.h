#pragma once
// Counts heap allocations of the whole benchmark program (the global
// operator new is replaced in alloc_counter.cpp).

#include <cstdint>

namespace alloc_counter {
uint64_t Count();
}
