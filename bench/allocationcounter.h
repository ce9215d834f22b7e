#pragma once

#include <QtGlobal>

namespace bench {

// Counts the bytes the whole process holds in blocks of the C allocator
// (malloc and its kin, which operator new and Qt's containers use) while a
// count runs: the most it held at once above what it held when the count
// started, and what it holds above that now. The benchmark program replaces
// the allocator's entry points to count; a sanitizer build keeps its own
// allocator and has no count. One count at a time.
class AllocationCounter
{
public:
    // False where the allocator cannot be counted (sanitizer builds).
    static bool available();

    // Starts a count from the bytes held now.
    void start();
    // Ends it; peak() and held() keep their values.
    void stop();

    qint64 peak() const;
    qint64 held() const;
};

} // namespace bench
