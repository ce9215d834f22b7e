/*
 * Replaces the C allocation functions in a glibc build with versions that forward to glibc and,
 * while a count runs, add or subtract block sizes in one process-wide total. The totals and the
 * on/off flag are shared by all AllocationCounter objects, so start() on one resets the figures of
 * another. Under a sanitizer or without glibc no replacement is compiled: available() returns
 * false and both figures stay at zero.
 */
#include "allocationcounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)                            \
    || __has_feature(thread_sanitizer)
#define ECG_BENCH_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ECG_BENCH_OWN_ALLOCATOR 1
#endif

namespace {

std::atomic<bool> counting { false };
std::atomic<long long> heldBytes { 0 };
std::atomic<long long> peakBytes { 0 };

} // namespace

#if !defined(ECG_BENCH_OWN_ALLOCATOR) && defined(__GLIBC__)

#include <malloc.h>

// glibc's own entry points, under which the ones below count.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

// Raises the peak without a lock: a failed exchange reloads the current peak, and the loop ends
// once that is no lower than this call's total. With 100 bytes held and a peak of 120, adding 50
// stores 150.
void change(long long bytes)
{
    const long long now = heldBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) { }
}

long long sizeOf(void* block)
{
    return block ? static_cast<long long>(malloc_usable_size(block)) : 0;
}

void* added(void* block)
{
    if (block && counting.load(std::memory_order_relaxed))
        change(sizeOf(block));
    return block;
}

} // namespace

#define ECG_BENCH_EXPORT extern "C" __attribute__((visibility("default")))

ECG_BENCH_EXPORT void* malloc(size_t size)
{
    return added(__libc_malloc(size));
}

ECG_BENCH_EXPORT void free(void* block)
{
    // The size must be read before the block is released. Blocks allocated before the count
    // started are subtracted too, so the held total can fall below zero while the peak cannot.
    if (block && counting.load(std::memory_order_relaxed))
        change(-sizeOf(block));
    __libc_free(block);
}

ECG_BENCH_EXPORT void* calloc(size_t count, size_t size)
{
    return added(__libc_calloc(count, size));
}

ECG_BENCH_EXPORT void* realloc(void* block, size_t size)
{
    const bool counted = counting.load(std::memory_order_relaxed);
    // Taken before the call, because the old block may be gone afterwards; growing from 24 to 40
    // usable bytes then adds 16.
    const long long before = counted ? sizeOf(block) : 0;
    void* const moved = __libc_realloc(block, size);
    // A failed realloc keeps the block; realloc(block, 0) frees it.
    if (counted && (moved || (block && size == 0)))
        change(sizeOf(moved) - before);
    return moved;
}

ECG_BENCH_EXPORT void* reallocarray(void* block, size_t count, size_t size)
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    // Counted inside realloc, so adding it here would count the block twice.
    return realloc(block, bytes);
}

ECG_BENCH_EXPORT void* memalign(size_t alignment, size_t size)
{
    return added(__libc_memalign(alignment, size));
}

ECG_BENCH_EXPORT void* aligned_alloc(size_t alignment, size_t size)
{
    return added(__libc_memalign(alignment, size));
}

ECG_BENCH_EXPORT int posix_memalign(void** out, size_t alignment, size_t size)
{
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16, so
    // 24 is refused.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* const block = __libc_memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = added(block);
    return 0;
}

ECG_BENCH_EXPORT void* valloc(size_t size)
{
    return added(__libc_valloc(size));
}

ECG_BENCH_EXPORT void* pvalloc(size_t size)
{
    return added(__libc_pvalloc(size));
}

bool bench::AllocationCounter::available()
{
    return true;
}

#else

bool bench::AllocationCounter::available()
{
    return false;
}

#endif

void bench::AllocationCounter::start()
{
    // Counting is off while the totals are zeroed, so calls that test the flag in between leave
    // them alone.
    counting.store(false);
    heldBytes.store(0);
    peakBytes.store(0);
    counting.store(true);
}

void bench::AllocationCounter::stop()
{
    counting.store(false);
}

qint64 bench::AllocationCounter::peak() const
{
    return peakBytes.load();
}

qint64 bench::AllocationCounter::held() const
{
    return heldBytes.load();
}
