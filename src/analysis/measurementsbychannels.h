#pragma once

#include "analysis/measurements.h"

#include <array>

namespace mirvan {

// The twelve lead records of a run (lead 0 also holds the all-lead block) and
// the axis values, which the axis step writes and are 0 at the start.
struct MeasurementsByChannels
{
    static constexpr unsigned LEAD_COUNT = 12;

    MeasurementsByChannels() = default;
    MeasurementsByChannels(const MeasurementsByChannels&) = delete;
    MeasurementsByChannels& operator=(const MeasurementsByChannels&) = delete;

    std::array<Measurements, LEAD_COUNT> measurements;
    // Mean aR + mean aS + mean aQ (S and Q stored signed) of leads I, II and aVF.
    double qrs_sum_I = 0;
    double qrs_sum_II = 0;
    double qrs_sum_aVF = 0;
    // Axis angles in degrees.
    double angle_P = 0;
    double angle_QRS = 0;
    double angle_T = 0;
};

} // namespace mirvan
