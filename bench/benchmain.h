#pragma once

#include <functional>

namespace bench {

// Runs `step` when every benchmark has run, before the application object
// ends (the latest registered first): for process-wide set-ups that hold
// threads or Qt objects, which must not outlive it.
void atEnd(std::function<void()> step);

} // namespace bench
