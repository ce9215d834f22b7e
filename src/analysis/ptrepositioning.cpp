/*
 * Searches the P and then the T wave again in each lead and refines that lead before the next; a
 * failed refinement ends the pass, leaving later leads untouched.
 */
#include "analysis/measurer.h"

namespace mirvan {

void Measurer::correct_P0_P_T_position(ECGData& data, MeasurementsByChannels& measurements)
{
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const auto index = static_cast<unsigned char>(lead);
        find_P(index, true, data, measurements);
        find_T(index, data, measurements);
        if (m_configuration.calibration_mode)
            correct_P0_bounds(index, data, measurements);
        bool unused = false;
        if (!second_refinement(index, unused, data, measurements))
            return;
    }
}

} // namespace mirvan
