#include "analysis/filter.h"

namespace mirvan {

Filter::Filter(const Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

void Filter::finite_impulse_response_500hz(ECGData& /*data*/)
{
    // FIR filter stage: not built yet.
}

void Filter::filter_N(ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/)
{
    // Beat filtering stage: not built yet.
}

} // namespace mirvan
