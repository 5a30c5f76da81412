#pragma once

#include <cstdint>

namespace kestrova::bench {

// File-status calls (stat, lstat, fstat, fstatat, statx, access, faccessat) made by the core's
// and the platform layer's code since the process started. The link wraps those symbols, so
// calls from shared libraries (the C++ library, the benchmark library) are not counted.
std::uint64_t fileStatusCallCount();

} // namespace kestrova::bench
