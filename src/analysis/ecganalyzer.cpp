#include "analysis/ecganalyzer.h"

namespace mirvan {

ECGAnalyzer::ECGAnalyzer(const Configuration& configuration, Log& log, ProgramState& state,
                         Measurer& measurer) noexcept
    : m_configuration(configuration)
    , m_log(log)
    , m_state(state)
    , m_measurer(measurer)
{ }

void ECGAnalyzer::analyze(const ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/,
                          ECGAnalyzeResult& /*result*/)
{
    // Interpretation stage: not built yet.
}

void ECGAnalyzer::measurements_postprocessing(const ECGData& /*data*/, MeasurementsByChannels& /*measurements*/,
                                              ECGAnalyzeResult& /*result*/)
{
    // Interpretation post-processing: not built yet.
}

} // namespace mirvan
