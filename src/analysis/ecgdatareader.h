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

    // Largest number of samples per lead that a call may pass.
    static constexpr int MAX_SAMPLES = 8000000;

    // A check of waveform-database files that nothing calls: 1 when the
    // header (and data) file of the named record open for reading, else 0.
    int check_ecg_file_exist(const char* name);

private:
    void first_initialisation(ECGData& data);
    void read_data(int sampling_rate, int gain, unsigned char leads_number, int samples_number,
                   const int* const* leads, ECGData& data);
    bool allocate_lead(utils::dynamic_array<int>& lead, std::size_t count, const char* name);
    void check_frequency(ECGData& data);
    void check_channel_existence(ECGData& data);
    void second_initialisation(ECGData& data);

    Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
};

} // namespace mirvan
