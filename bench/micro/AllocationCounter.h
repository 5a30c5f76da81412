#pragma once

#include <cstdint>

namespace kestrova::bench {

// Heap allocations made through operator new since the process started, on all threads.
std::uint64_t allocationCount();
// Bytes asked for by those allocations, in total (what is freed is not subtracted).
std::uint64_t allocatedBytes();

} // namespace kestrova::bench
