#include "analysis/filter.h"

#include "analysis/filtercoefficients.h"
#include "analysis/nint.h"

namespace mirvan {

namespace {

// The accumulators of the IIR filters are 32-bit: formed in 64 bits and
// wrapped, so that an overflow is defined.
std::int32_t wrap32(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

} // namespace

Filter::Filter(const Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

void Filter::fir_pass(const double* table, int entries, const utils::dynamic_array<int>& source,
                      utils::dynamic_array<int>& output, int samples_number)
{
    const int half = entries / 2;
    // A lead no longer than the half-width stays as it is; so does one whose
    // arrays do not hold its samples.
    if (samples_number <= half || source.size() < static_cast<std::size_t>(samples_number)
        || output.size() < static_cast<std::size_t>(samples_number))
        return;
    const int* x = source.data();
    int* y = output.data();
    for (int n = 0; n <= samples_number - half - 1; ++n) {
        double sum = 0.0;
        for (int k = 0; k < entries; ++k) {
            const int index = n + half - k;
            if (index <= 0)
                continue;
            sum += table[k] * x[index];
        }
        y[n] = nint(sum);
    }
    for (int n = samples_number - half; n < samples_number; ++n)
        y[n] = y[half - 1];
}

void Filter::finite_impulse_response_500hz_roughness_0(unsigned char lead, ECGData& data)
{
    if (lead < ECGData::MAX_LEADS)
        fir_pass(filter_coefficients::B0, 50, data.signal[lead], data.filtered_signal[lead], data.samples_number);
}

void Filter::finite_impulse_response_500hz_roughness_1(unsigned char lead, ECGData& data)
{
    if (lead < ECGData::MAX_LEADS)
        fir_pass(filter_coefficients::B1, 50, data.signal_copy[lead], data.filtered_signal[lead],
                 data.samples_number);
}

void Filter::finite_impulse_response_500hz_roughness_2(unsigned char lead, ECGData& data)
{
    if (lead < ECGData::MAX_LEADS)
        fir_pass(filter_coefficients::B2, 250, data.signal_copy[lead], data.filtered_signal[lead],
                 data.samples_number);
}

void Filter::finite_impulse_response_500hz_roughness_3(unsigned char lead, ECGData& data)
{
    if (lead < ECGData::MAX_LEADS)
        fir_pass(filter_coefficients::B3, 50, data.signal_copy[lead], data.filtered_signal[lead],
                 data.samples_number);
}

void Filter::finite_impulse_response_500hz(ECGData& data)
{
    const bool runs = (m_configuration.calibration_mode == 0 && data.frequency == 500.0)
        || data.input_frequency == 250.0;
    if (!runs)
        return;
    const std::size_t count = data.samples_number > 0 ? static_cast<std::size_t>(data.samples_number) : 0;
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const auto index = static_cast<unsigned char>(lead);
        finite_impulse_response_500hz_roughness_0(index, data);
        if (data.input_frequency == 250.0 && data.amplification[lead] == 100.0) {
            for (std::size_t t = 0; t < count; ++t)
                data.signal_copy[lead][t] = data.filtered_signal[lead][t];
            finite_impulse_response_500hz_roughness_3(index, data);
        }
        for (std::size_t t = 0; t < count; ++t)
            data.signal[lead][t] = data.filtered_signal[lead][t];
    }
}

void Filter::IntState::shift(std::int32_t input) noexcept
{
    x[2] = x[1];
    x[1] = x[0];
    x[0] = input;
    y[2] = y[1];
    y[1] = y[0];
}

int Filter::highpass_butterworth_2hz_order2_int(int input)
{
    IntState& s = m_highpass2;
    s.shift(input);
    const std::int32_t a = wrap32(16239LL * s.x[0] - 32478LL * s.x[1] + 16239LL * s.x[2] + 32476LL * s.y[1]
                                  - 16095LL * s.y[2]);
    s.y[0] = a / 16384;
    return s.y[0];
}

int Filter::lowpass_butterworth_2hz_order2_int(int input)
{
    IntState& s = m_lowpass2;
    s.shift(input);
    const std::int32_t a = wrap32(10376LL * s.x[0] + 20753LL * s.x[1] + 10376LL * s.x[2] + 32476LL * s.y[1]
                                  - 16095LL * s.y[2]);
    s.y[0] = a / 16384;
    return a / 268435456;
}

int Filter::highpass_butterworth_1hz_order1_int(int input)
{
    IntState& s = m_highpass1;
    s.shift(input);
    const std::int32_t a = wrap32(32661LL * s.x[0] - 32661LL * s.x[1] + 32562LL * s.y[1]);
    s.y[0] = a / 32768;
    return s.y[0];
}

int Filter::highpass_chebyshev_1hz_order1_int(int input)
{
    IntState& s = m_chebyshev1;
    s.shift(input);
    const std::int32_t a = wrap32(32566LL * s.x[0] - 32566LL * s.x[1] + 32365LL * s.y[1]);
    s.y[0] = a / 32768;
    return s.y[0];
}

int Filter::bandpass_chebyshev_49_51hz_order1_int(int input)
{
    IntState& s = m_bandpass;
    s.shift(input);
    const std::int32_t a = wrap32(18779LL * s.x[0] - 18779LL * s.x[2] + 31164LL * s.y[1] - 16383LL * s.y[2]);
    s.y[0] = a / 16384;
    return a / 4194304;
}

int Filter::notch_50hz_butterworth_order1_int(int input)
{
    IntState& s = m_notch;
    s.shift(input);
    const std::int32_t a = wrap32(16680LL * s.x[0] - 31729LL * s.x[1] + 16680LL * s.x[2] + 30970LL * s.y[1]
                                  - 16179LL * s.y[2]);
    s.y[0] = a / 16384;
    return s.y[0];
}

float Filter::highpass_butterworth_2hz_order2_float(float input)
{
    // The second-order Butterworth high-pass whose first-order terms are the
    // three given constants; the second input term mirrors the first and the
    // second feedback term completes the Butterworth pole pair.
    constexpr float b0 = 0.99116915f;
    constexpr float b1 = -1.9823383f;
    constexpr float a1 = 1.9822289f;
    constexpr float a2 = -0.98241629f;
    FloatState& s = m_highpassFloat;
    s.x[2] = s.x[1];
    s.x[1] = s.x[0];
    s.x[0] = input;
    s.y[2] = s.y[1];
    s.y[1] = s.y[0];
    s.y[0] = b0 * s.x[0] + b1 * s.x[1] + b0 * s.x[2] + a1 * s.y[1] + a2 * s.y[2];
    return s.y[0];
}

void Filter::filter_N(ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/)
{
    // Beat filtering stage: not built yet.
}

} // namespace mirvan
