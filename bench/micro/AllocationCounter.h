#pragma once

#include <cstdint>

namespace kestrova::bench {

// Heap allocations made through operator new since the process started, on all threads.
std::uint64_t allocationCount();

} // namespace kestrova::bench
