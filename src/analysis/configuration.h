#pragma once

#include "analysis/fixed_text.h"

#include <cstdint>

namespace mirvan {

// The fixed settings of one run. Only calibration_mode changes during a run.
struct Configuration
{
    // "DEBUG::" lines are printed when above 2, "ERROR::" lines when not 0.
    std::uint8_t log_level = 4;
    // Extra debug lines of several stages when not 0.
    std::uint8_t verbose = 0;
    // 1 when the record is a calibration signal (decided by the preparer).
    std::uint8_t calibration_mode = 0;
    utils::fixed_text<256> record_name;
    // Used only by the debug printer.
    std::int32_t result_output = 0;
    utils::fixed_text<256> result_file_name;
    utils::fixed_text<32> dump_file_name { "analyze_result.xml" };
    std::int32_t result_sections = 0;
};

} // namespace mirvan
