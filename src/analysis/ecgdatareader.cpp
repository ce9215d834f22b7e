#include "analysis/ecgdatareader.h"

namespace mirvan {

ECGDataReader::ECGDataReader(Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

void ECGDataReader::read(int /*sampling_rate*/, int /*gain*/, unsigned char /*leads_number*/,
                         int /*samples_number*/, const int* const* /*leads*/, ECGData& /*data*/)
{
    // Input reading stage: not built yet.
}

} // namespace mirvan
