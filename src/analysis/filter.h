#pragma once

#include "analysis/configuration.h"
#include "analysis/ecgdata.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/programstate.h"

namespace mirvan {

// The FIR smoothing of every lead before the QRS detection and the filtering
// of the detected beats.
class Filter
{
public:
    Filter(const Configuration& configuration, ProgramState& state, Log& log) noexcept;

    // The pipeline's filter over all leads.
    void finite_impulse_response_500hz(ECGData& data);
    // Beat filtering: the unfiltered variant in calibration mode, else the filtered one.
    void filter_N(ECGData& data, const MeasurementsByChannels& measurements);

private:
    const Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
};

} // namespace mirvan
