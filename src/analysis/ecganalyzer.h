#pragma once

#include "analysis/configuration.h"
#include "analysis/ecganalyzeresult.h"
#include "analysis/ecgdata.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/measurer.h"
#include "analysis/programstate.h"

namespace mirvan {

// The interpretation: rhythm, conduction, pause and QT rules over the
// measurements, giving the diagnosis codes, the heart rate and the axis class.
class ECGAnalyzer
{
public:
    ECGAnalyzer(const Configuration& configuration, Log& log, ProgramState& state, Measurer& measurer) noexcept;

    void analyze(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result);
    // Changes the measurements (for example frees the QTc values), not the result.
    void measurements_postprocessing(const ECGData& data, MeasurementsByChannels& measurements,
                                     ECGAnalyzeResult& result);

private:
    const Configuration& m_configuration;
    Log& m_log;
    ProgramState& m_state;
    Measurer& m_measurer;
};

} // namespace mirvan
