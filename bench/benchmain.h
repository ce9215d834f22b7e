#pragma once

#include <functional>

namespace bench {

// Runs `step` when every benchmark has run, before the application object
// ends (the latest registered first): for process-wide set-ups that hold
// threads or Qt objects, which must not outlive it.
void atEnd(std::function<void()> step);

// The program's one `T`, made at the first call and kept for every later
// benchmark (repetitions included); it ends with atEnd().
template <typename T>
T& untilEnd()
{
    static T* instance = nullptr;
    if (instance == nullptr) {
        instance = new T();
        atEnd([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}

} // namespace bench
