#pragma once

#include "analysis/configuration.h"
#include "analysis/ecgdata.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/programstate.h"

namespace mirvan {

// Checks and prepares the signal record and sizes the record arrays.
class ECGDataPreparer
{
public:
    ECGDataPreparer(Configuration& configuration, ProgramState& state, Log& log) noexcept;

    // May set DATA_ERROR.
    void check_max_min_values(ECGData& data);
    // Sets calibration_mode.
    void check_for_calibration_info(ECGData& data);
    void calculate_signal_padding_from_virtual_baseline(ECGData& data);
    void calculate_max_min_average_values(ECGData& data);
    void reallocate_annotation_structs(ECGData& data);
    void replace_filtered_data_with_unfiltered(ECGData& data);
    void allocate_structs_for_global_measurements(MeasurementsByChannels& measurements);
    void free_structs_for_global_measurements(MeasurementsByChannels& measurements);
    // Rebuilds the mark table allocation of a lead; may set MEMORY_ERROR.
    void reallocate_memory_for_found_points(unsigned char lead, const ECGData& data,
                                            MeasurementsByChannels& measurements);

private:
    Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
};

} // namespace mirvan
