#pragma once

#include "analysis/configuration.h"
#include "analysis/dynamic_array.h"
#include "analysis/ecgdata.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/programstate.h"

#include <cstdint>

namespace mirvan {

// The FIR smoothing of every lead before the QRS detection, the filtering of
// the detected beats, and single-sample IIR filters that the pipeline does
// not use. The IIR filters keep their state in the object, zero at
// construction.
class Filter
{
public:
    Filter(const Configuration& configuration, ProgramState& state, Log& log) noexcept;

    // The pipeline's filter over all leads: B0 from signal into
    // filtered_signal, for 250 Hz input with amplification 100 a second pass
    // through B3, then the output copied back into signal. Only for a 500 Hz
    // working rate outside calibration mode, or for 250 Hz input.
    void finite_impulse_response_500hz(ECGData& data);

    // One pass over a lead into its filtered_signal: B0 from signal, B1, B2
    // and B3 from signal_copy.
    void finite_impulse_response_500hz_roughness_0(unsigned char lead, ECGData& data);
    void finite_impulse_response_500hz_roughness_1(unsigned char lead, ECGData& data);
    void finite_impulse_response_500hz_roughness_2(unsigned char lead, ECGData& data);
    void finite_impulse_response_500hz_roughness_3(unsigned char lead, ECGData& data);

    // Single-sample IIR filters: one input sample in, one output out.
    int highpass_butterworth_2hz_order2_int(int input);
    int lowpass_butterworth_2hz_order2_int(int input);
    int highpass_butterworth_1hz_order1_int(int input);
    int highpass_chebyshev_1hz_order1_int(int input);
    int bandpass_chebyshev_49_51hz_order1_int(int input);
    int notch_50hz_butterworth_order1_int(int input);
    float highpass_butterworth_2hz_order2_float(float input);

    // Beat filtering: the unfiltered variant in calibration mode, else the filtered one.
    void filter_N(ECGData& data, const MeasurementsByChannels& measurements);
    // Removes beats whose peak width is unusual, that follow the previous
    // beat closely or lie at the end, restarting after every removal; keeps
    // the removed positions. Works on filtered_signal.
    void filter_N_on_filtered_ECG(ECGData& data, const MeasurementsByChannels& measurements);
    // One pass of similar rules over signal (a second one when a width is
    // far above the smallest); keeps no removed positions.
    void filter_N_on_unfiltered_ECG(ECGData& data, const MeasurementsByChannels& measurements);

private:
    // Recent inputs x[0..2] and outputs y[0..2] of one IIR filter.
    struct IntState {
        std::int32_t x[3] = {};
        std::int32_t y[3] = {};
        void shift(std::int32_t input) noexcept;
    };
    struct FloatState {
        float x[3] = {};
        float y[3] = {};
    };

    static void fir_pass(const double* table, int entries, const utils::dynamic_array<int>& source,
                         utils::dynamic_array<int>& output, int samples_number);

    const Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
    IntState m_highpass2;
    IntState m_lowpass2;
    IntState m_highpass1;
    IntState m_chebyshev1;
    IntState m_bandpass;
    IntState m_notch;
    FloatState m_highpassFloat;
};

} // namespace mirvan
