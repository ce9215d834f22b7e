#pragma once

#include "analysis/configuration.h"
#include "analysis/ecgdata.h"
#include "analysis/log.h"
#include "analysis/programstate.h"

namespace mirvan {

// The first stage of a run: takes the caller's leads, chooses the working
// rate, puts one second of padding in front of every lead, allocates the
// signal and detection lists and decides which leads carry a signal.
class ECGDataReader
{
public:
    ECGDataReader(Configuration& configuration, ProgramState& state, Log& log) noexcept;

    // The arguments of measure_and_analyze; leads holds leads_number pointers
    // to samples_number samples each. Failures go to the run state.
    void read(int sampling_rate, int gain, unsigned char leads_number, int samples_number,
              const int* const* leads, ECGData& data);

private:
    Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
};

} // namespace mirvan
