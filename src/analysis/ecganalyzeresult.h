#pragma once

#include <cstdint>

namespace mirvan {

// The interpretation's outcome within a run.
struct ECGAnalyzeResult
{
    // Beats per minute.
    double heart_rate = 0;
    // Electrical-axis class 0-5, the values of MirvanResult::AnalyzeResult::EAH_state.
    int eah_state = 0;
    // Bit n set: diagnosis code n was found.
    std::uint32_t diagnoses = 0;
};

} // namespace mirvan
