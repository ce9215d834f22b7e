/*
 * Replaces the global allocation operators with malloc and free, and lets a chosen allocation
 * fail. A ScopedNewFailure arms thread-local counters that allocate() checks, so other threads are
 * unaffected. The counters are shared by all such objects of a thread, so only one should live at
 * a time.
 */
#include "failingnew.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_armed = false;
thread_local std::size_t t_nth = 0;
thread_local std::size_t t_count = 0;

void* allocate(std::size_t size)
{
    if (t_armed) {
        ++t_count;
        // Equality makes just one allocation fail: with 3, the first two succeed, the third throws
        // and the fourth succeeds again.
        if (t_nth != 0 && t_count == t_nth)
            throw std::bad_alloc();
    }
    // malloc may return null for size 0, which would look like a failure here.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

// Replaced together, so that every block is a malloc block (also under the
// address sanitizer, which checks that allocation and release match).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        // An armed failure reaches callers of the nothrow form as a null pointer.
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

ScopedNewFailure::ScopedNewFailure(std::size_t nth)
{
    t_armed = true;
    t_nth = nth;
    t_count = 0;
}

ScopedNewFailure::~ScopedNewFailure()
{
    t_armed = false;
    t_nth = 0;
}

std::size_t ScopedNewFailure::allocations() const
{
    return t_count;
}

bool ScopedNewFailure::triggered() const
{
    // The count goes on after the failure, so this stays true for later allocations.
    return t_nth != 0 && t_count >= t_nth;
}
