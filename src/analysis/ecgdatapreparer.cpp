#include "analysis/ecgdatapreparer.h"

namespace mirvan {

ECGDataPreparer::ECGDataPreparer(Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

// Signal preparation stage: not built yet. Every operation leaves the run
// state as it is.

void ECGDataPreparer::check_max_min_values(ECGData& /*data*/) { }

void ECGDataPreparer::check_for_calibration_info(ECGData& /*data*/) { }

void ECGDataPreparer::calculate_signal_padding_from_virtual_baseline(ECGData& /*data*/) { }

void ECGDataPreparer::calculate_max_min_average_values(ECGData& /*data*/) { }

void ECGDataPreparer::reallocate_annotation_structs(ECGData& /*data*/) { }

void ECGDataPreparer::replace_filtered_data_with_unfiltered(ECGData& /*data*/) { }

void ECGDataPreparer::allocate_structs_for_global_measurements(MeasurementsByChannels& /*measurements*/) { }

void ECGDataPreparer::free_structs_for_global_measurements(MeasurementsByChannels& /*measurements*/) { }

void ECGDataPreparer::reallocate_memory_for_found_points(unsigned char /*lead*/, const ECGData& /*data*/,
                                                         MeasurementsByChannels& /*measurements*/)
{ }

} // namespace mirvan
