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
        m_preparer.reallocate_memory_for_found_points(index, data, measurements);
        if (m_state.is_not_default_state())
            return;
        bool unused = false;
        refine_qrs_and_extract_morphology(index, false, unused, data, measurements);
        create_full_PQRST_annotation(index, data, measurements);
    }
}

} // namespace mirvan
