#pragma once

#include <cstddef>

// The one allocation path of the analysis library. Every array and plain block
// of a run is allocated here, so that a test can make any single allocation
// fail and check the stage's MEMORY_ERROR report.
namespace mirvan::utils {

// A zero-filled block of count elements of element_size bytes, or null when
// the size overflows or memory is short. A count of 0 gives null.
void* allocate_zeroed(std::size_t count, std::size_t element_size) noexcept;

// Resizes a block from allocate_zeroed to count elements. On failure the old
// block is left as it was and null is returned. A count of 0 gives null and
// leaves the block as it was (free it with release).
void* reallocate(void* block, std::size_t count, std::size_t element_size) noexcept;

void release(void* block) noexcept;

// Allocations of this thread through this path that failed (memory short, a
// size that overflows, or refused by the seam below), counted since the
// thread started. A run compares it before and after its steps, so that no
// failure is mistaken for a short list.
std::size_t failed_allocations() noexcept;

// Test seam: while an object lives, the nth allocation (1 = the next one) made
// through this path by the same thread fails; 0 only counts the allocations.
// Other threads are not affected.
class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure(std::size_t nth) noexcept;
    ~ScopedAllocationFailure();
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

    // Allocations requested by this thread since construction.
    std::size_t allocations() const noexcept;
    // True once the nth allocation has been refused.
    bool triggered() const noexcept;

private:
    bool m_previousArmed;
    std::size_t m_previousNth;
    std::size_t m_previousCount;
};

} // namespace mirvan::utils
