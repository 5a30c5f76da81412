// Replaces the global operator new so that a benchmark can tell how many heap allocations one
// iteration makes, and of how many bytes. Every form forwards to malloc; the counts are all that
// is added.
#include "micro/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both totals start by constant initialisation, so they already work when operator new runs during
// another file's static initialisation. Relaxed order is enough, because they are plain sums that
// publish no other data.
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> bytes{0};

void* allocate(std::size_t size)
{
    // Counted before the attempt and with the size asked for: a request that then throws is in the
    // totals, and a request for 0 bytes adds one allocation and no bytes.
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for a failure here, so 1 byte is asked for
    // instead.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc is given a multiple of the alignment: 40 bytes at alignment 32 become (40 +
    // 31) / 32 * 32 = 64, while the counter has added 40. Size 0 rounds to 0 and is replaced by
    // one alignment unit.
    std::size_t rounded = (size + align - 1) / align * align;
    if (void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return block;
    throw std::bad_alloc();
}

} // namespace

namespace kestrova::bench {

std::uint64_t allocationCount() { return allocations.load(std::memory_order_relaxed); }
std::uint64_t allocatedBytes() { return bytes.load(std::memory_order_relaxed); }

} // namespace kestrova::bench

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the process, so the failure becomes the
    // null that nothrow callers test for.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
