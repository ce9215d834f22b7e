/*
 * Passes zeroed allocation and resizing through one overflow check, one test seam and one failure
 * counter before the C heap is reached. The state is thread-local, so neither the seam nor the
 * counter needs a lock. A ScopedAllocationFailure arms the seam, and its destructor puts the
 * former settings back.
 */
#include "analysis/allocation.h"

#include <cstdint>
#include <cstdlib>

namespace mirvan::utils {

namespace {

thread_local bool t_armed = false;
thread_local std::size_t t_failNth = 0;
thread_local std::size_t t_count = 0;
thread_local std::size_t t_failures = 0;

void* counted(void* block) noexcept
{
    if (block == nullptr)
        ++t_failures;
    return block;
}

bool refuseThisAllocation() noexcept
{
    if (!t_armed)
        return false;
    ++t_count;
    return t_failNth != 0 && t_count == t_failNth;
}

bool byteCount(std::size_t count, std::size_t element_size, std::size_t& bytes) noexcept
{
    if (count == 0 || element_size == 0)
        return false;
    // Dividing the limit avoids the very overflow that multiplying first would cause.
    if (count > SIZE_MAX / element_size)
        return false;
    bytes = count * element_size;
    return true;
}

} // namespace

void* allocate_zeroed(std::size_t count, std::size_t element_size) noexcept
{
    std::size_t bytes = 0;
    // An empty request is answered before the seam, so it neither counts as an allocation nor as a
    // failure.
    if (count == 0 || element_size == 0)
        return nullptr;
    // An overflowing size fails first and does not advance the seam's count.
    if (!byteCount(count, element_size, bytes) || refuseThisAllocation())
        return counted(nullptr);
    return counted(std::calloc(count, element_size));
}

void* reallocate(void* block, std::size_t count, std::size_t element_size) noexcept
{
    std::size_t bytes = 0;
    if (count == 0 || element_size == 0)
        return nullptr;
    if (!byteCount(count, element_size, bytes) || refuseThisAllocation())
        return counted(nullptr);
    return counted(std::realloc(block, bytes));
}

void release(void* block) noexcept
{
    std::free(block);
}

std::size_t failed_allocations() noexcept
{
    return t_failures;
}

ScopedAllocationFailure::ScopedAllocationFailure(std::size_t nth) noexcept
    : m_previousArmed(t_armed)
    , m_previousNth(t_failNth)
    , m_previousCount(t_count)
{
    // Scopes nest: the inner one counts from 0, and its requests never reach the outer count,
    // which resumes where it stood.
    t_armed = true;
    t_failNth = nth;
    t_count = 0;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    t_armed = m_previousArmed;
    t_failNth = m_previousNth;
    t_count = m_previousCount;
}

std::size_t ScopedAllocationFailure::allocations() const noexcept
{
    return t_count;
}

bool ScopedAllocationFailure::triggered() const noexcept
{
    return t_failNth != 0 && t_count >= t_failNth;
}

} // namespace mirvan::utils
