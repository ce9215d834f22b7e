#pragma once

#include <cstddef>

// Test seam over the global operator new of this test program: while an
// object lives, the nth allocation (1 = the next one) of the current thread
// throws std::bad_alloc; 0 only counts.
class ScopedNewFailure
{
public:
    explicit ScopedNewFailure(std::size_t nth);
    ~ScopedNewFailure();
    ScopedNewFailure(const ScopedNewFailure&) = delete;
    ScopedNewFailure& operator=(const ScopedNewFailure&) = delete;

    std::size_t allocations() const;
    bool triggered() const;
};
