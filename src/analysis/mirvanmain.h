#pragma once

#include "analysis/mirvanresult.h"

#include <string>
#include <utility>

namespace mirvan {

// Analyses a twelve-lead ECG: reads and checks the leads, detects the beats,
// delineates and measures every lead, computes the axes and applies the
// interpretation rules. One synchronous call on the calling thread; nothing
// is shared between calls or threads.
//
// leads holds leads_number pointers (library lead order: 0 I, 1 II, 2 III,
// 3 aVR, 4 aVL, 5 aVF, 6-11 V1-V6), each to samples_number samples taken at
// sampling_rate Hz with gain input units per millivolt.
//
// Returns the state code (0 = success, 6 memory, 7 no leads, 8 implausible
// data) and its text. The result is filled only when the code is 0 and is
// left exactly as it was otherwise. Nothing is thrown.
std::pair<int, std::string> measure_and_analyze(MirvanResult& result, int sampling_rate, int gain,
                                                unsigned char leads_number, int samples_number,
                                                const int* const* leads) noexcept;

// The library version, 1.4.1 as 66561 (major << 16 | minor << 8 | patch).
int version() noexcept;

} // namespace mirvan
