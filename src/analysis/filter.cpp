#include "analysis/filter.h"

#include "analysis/filtercoefficients.h"
#include "analysis/nint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// --- Beat filtering ---

namespace {

// Reads of one lead's working signal within its first samples_number
// samples; nothing outside the lead is read.
struct LeadView
{
    const int* samples = nullptr;
    long long count = 0;

    int at(long long k) const noexcept { return k >= 0 && k < count ? samples[k] : 0; }
};

LeadView lead_view(const ECGData& data, unsigned lead, bool filtered)
{
    LeadView view;
    if (lead >= ECGData::MAX_LEADS || data.samples_number <= 0)
        return view;
    const utils::dynamic_array<int>& signal = filtered ? data.filtered_signal[lead] : data.signal[lead];
    view.samples = signal.data();
    view.count = std::min<long long>(static_cast<long long>(signal.size()), data.samples_number);
    return view;
}

// Mean of the (at most) 1000 samples around position t, rounded half away
// from zero. Near the start the window begins after the padding, near the end
// it ends at the last sample; a recording part shorter than 1000 samples is
// the window itself.
int window_mean(const ECGData& data, const LeadView& view, long long t)
{
    const long long offset = data.front_ecg_offset;
    const long long end = data.samples_number;
    const long long length = std::min<long long>(1000, end - offset);
    if (length < 1)
        return 0;
    long long from = 0;
    if (t - 500 <= offset)
        from = offset;
    else if (t + 500 < end)
        from = t - 500;
    else
        from = end - length;
    long long sum = 0;
    for (long long k = from; k < from + length; ++k)
        sum += view.at(k);
    return nint(static_cast<double>(sum) / static_cast<double>(length));
}

// One scan away from the peak b in steps of +1 or -1: ends where the level
// first leaves the peak level by 0.5, or stays flat for four steps at least
// 6 samples from the peak at a level more than 0.06 away from it; after 100
// samples it ends at b +- 101, at the edge of the lead on its first or last
// sample.
long long scan_from_peak(const LeadView& view, long long b, int direction, double amplification)
{
    const double peak = view.at(b) / amplification;
    double previous = peak;
    int flat_steps = 0;
    for (long long j = b + direction;; j += direction) {
        if (j < 0)
            return 0;
        if (j >= view.count)
            return view.count - 1;
        const double v = view.at(j) / amplification;
        const bool flat = v == previous || std::fabs(previous - v) < 0.02;
        const long long distance = (j - b) * direction;
        if (flat && distance >= 6) {
            ++flat_steps;
            if (flat_steps >= 4 && std::fabs(peak - v) > 0.06)
                return j;
        } else {
            flat_steps = 0;
        }
        if (std::fabs(peak - v) >= 0.5)
            return j;
        if (distance == 100)
            return b + 101 * direction;
        previous = v;
    }
}

// The peak region [n, e] of the beat at position t on lead `lead`; the window
// mean that decides its polarity comes from `mean_lead`.
void measure_point(const ECGData& data, bool filtered, long long t, unsigned lead, unsigned mean_lead, int& n, int& e)
{
    const LeadView view = lead_view(data, lead, filtered);
    const int m = window_mean(data, lead_view(data, mean_lead, filtered), t);
    const bool negative = view.at(t) < static_cast<long long>(m) - 10;
    const long long last = std::max<long long>(view.count - 1, 0);
    long long b = std::clamp<long long>(t - 25, 0, last);
    for (long long u = std::max<long long>(t - 25, 0); u <= std::min(t + 24, last); ++u) {
        if (negative ? view.at(u) <= view.at(b) : view.at(u) >= view.at(b))
            b = u;
    }
    const double amplification = lead < ECGData::MAX_LEADS ? data.amplification[lead] : 1.0;
    e = static_cast<int>(scan_from_peak(view, b, 1, amplification));
    n = static_cast<int>(scan_from_peak(view, b, -1, amplification));
}

struct WidthStatistics
{
    double D = 0;    // mean width
    int minD = 1000; // smallest width
    int J = 0;       // largest jump between neighbouring widths
    double X = 0;    // mean of disp_h
};

WidthStatistics width_statistics(int count, const utils::dynamic_array<int>& d, utils::dynamic_array<double>& disp,
                                 utils::dynamic_array<double>& disp_h)
{
    WidthStatistics s;
    if (count <= 0)
        return s;
    long long sum = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        sum += d[k];
        s.minD = std::min(s.minD, d[k]);
        if (i > 0)
            s.J = std::max(s.J, std::abs(d[k - 1] - d[k]));
    }
    s.D = static_cast<double>(sum) / count;
    double deviations = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        disp[k] = s.D - d[k];
        deviations += std::fabs(disp[k]);
    }
    const double A = deviations / count;
    double unusual = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        disp_h[k] = std::fabs(A - disp[k]);
        unusual += disp_h[k];
    }
    s.X = unusual / count;
    return s;
}

// Moves the non-zero positions of the first `count` slots (with their
// widths) to the front in order and clears the places behind them; returns
// how many are left.
int compact_points(ECGData& data, utils::dynamic_array<int>& d, int count)
{
    std::size_t kept = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        if (data.fiducial_points_time[k] != 0) {
            data.fiducial_points_time[kept] = data.fiducial_points_time[k];
            d[kept] = d[k];
            ++kept;
        }
    }
    for (std::size_t k = kept; k < static_cast<std::size_t>(count); ++k) {
        data.fiducial_points_time[k] = 0;
        d[k] = 0;
    }
    return static_cast<int>(kept);
}

} // namespace

void Filter::filter_N(ECGData& data, const MeasurementsByChannels& measurements)
{
    if (m_configuration.calibration_mode == 1)
        filter_N_on_unfiltered_ECG(data, measurements);
    else
        filter_N_on_filtered_ECG(data, measurements);
}

void Filter::filter_N_on_filtered_ECG(ECGData& data, const MeasurementsByChannels& /*measurements*/)
{
    const int N = data.fiducial_points_number;
    if (N <= 0) {
        data.removed_points_number = 0;
        return;
    }
    const std::size_t size = static_cast<std::size_t>(N) + 1;
    utils::dynamic_array<int> n = utils::create_array<int>(size);
    utils::dynamic_array<int> e = utils::create_array<int>(size);
    utils::dynamic_array<int> d = utils::create_array<int>(size);
    const char* missing = !n.usable() ? "'n'" : !e.usable() ? "'e'" : !d.usable() ? "'d'" : nullptr;
    if (missing != nullptr) {
        m_state.report(StateCode::MEMORY_ERROR, "Filter::filter_N_on_filtered_ECG: failed to allocate memory for %s",
                       missing);
        return;
    }

    const unsigned mean_lead = data.fiducial_points_channel[0];
    for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
        measure_point(data, true, data.fiducial_points_time[i], data.fiducial_points_channel[i], mean_lead, n[i], e[i]);
        d[i] = e[i] - n[i];
    }

    utils::dynamic_array<double> disp = utils::create_array<double>(size);
    utils::dynamic_array<double> disp_h = utils::create_array<double>(size);
    utils::dynamic_array<int> positions = utils::create_array<int>(size);
    const char* failed = !disp.usable() ? "'disp"
        : !disp_h.usable()              ? "'disp_h'"
        : !positions.usable()           ? "'fiducial_points_time'"
                                        : nullptr;
    if (failed != nullptr) {
        m_state.report(StateCode::MEMORY_ERROR, "Filter::filter_N_on_filtered_ECG: failed to allocate memory for %s",
                       failed);
        return;
    }

    WidthStatistics s = width_statistics(N, d, disp, disp_h);
    for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i)
        positions[i] = data.fiducial_points_time[i];
    const bool verbose = m_configuration.verbose != 0 && m_configuration.log_level != 0;
    if (verbose) {
        std::printf("s_disp_h = %f\n", s.X);
        for (int i = 0; i < N; ++i)
            std::printf("d[%d] = %d\n", i, d[static_cast<std::size_t>(i)]);
    }

    const long long S = data.samples_number;
    int live = N;
    int removed = 0;
    int i = 0;
    // The nearest earlier point still present among 1 .. i - 1 (0 if none).
    int previous_present = 0;
    while (i < N) {
        const std::size_t k = static_cast<std::size_t>(i);
        bool remove = false;
        if (i == 0) {
            remove = disp_h[0] > s.X && std::abs(s.J) >= 5 && std::fabs(s.D - d[0]) >= 5.0 && d[0] - s.minD >= 6
                && disp_h[0] > 2.0 && d[0] != 0;
        } else if (d[k] != 0) {
            const std::size_t p = static_cast<std::size_t>(previous_present);
            const long long t = data.fiducial_points_time[k];
            const long long tp = data.fiducial_points_time[p];
            const bool width = std::fabs(disp_h[k] - s.X) > 1.0 && std::fabs(s.D - d[k]) >= 2.5
                && std::abs(s.J) >= 5.0 && disp_h[k] > 2.0 && std::abs(d[p] - d[k]) > 4;
            const bool candidate = (width && t - tp <= 319) || std::llabs(S - t) <= 49
                || std::llabs(data.fiducial_points_time[k - 1] - t) <= 79;
            remove = candidate && !(s.D > 28.0 && s.D < 33.0 && d[k] >= 26 && d[k] <= 39);
        }
        if (!remove) {
            if (i > 0 && data.fiducial_points_time[k] != 0)
                previous_present = i;
            ++i;
            continue;
        }
        d[k] = 0;
        data.removed_points_time[static_cast<std::size_t>(removed)] = data.fiducial_points_time[k];
        ++removed;
        data.fiducial_points_time[k] = 0;
        // Only the mean width follows a removal, over the first live - 1
        // widths and in whole samples.
        long long sum = 0;
        long long c = live - 1;
        for (std::size_t q = 0; q + 1 < static_cast<std::size_t>(live); ++q) {
            if (d[q] != 0)
                sum += d[q];
            else
                --c;
        }
        s.D = c > 0 ? static_cast<double>(sum / c) : 0.0;
        --live;
        i = 0;
        previous_present = 0;
    }
    data.removed_points_number = removed;

    if (verbose) {
        for (int q = 0; q < N; ++q)
            std::printf("filter_N_on_filtered_ECG: ecg_data.fiducial_points_time[%d] = %d\n", q,
                        data.fiducial_points_time[static_cast<std::size_t>(q)]);
        std::printf("\n");
    }
    data.fiducial_points_number = compact_points(data, d, N);
    if (verbose) {
        for (int q = 0; q < data.fiducial_points_number; ++q)
            std::printf("filter_N_on_filtered_ECG: ecg_data.fiducial_points_time[%d] = %d\n", q,
                        data.fiducial_points_time[static_cast<std::size_t>(q)]);
    }
}

void Filter::filter_N_on_unfiltered_ECG(ECGData& data, const MeasurementsByChannels& /*measurements*/)
{
    int N = data.fiducial_points_number;
    if (N <= 0)
        return;
    const std::size_t size = static_cast<std::size_t>(N) + 1;
    utils::dynamic_array<int> n = utils::create_array<int>(size);
    utils::dynamic_array<int> e = utils::create_array<int>(size);
    utils::dynamic_array<int> d = utils::create_array<int>(size);
    const char* failed = !n.usable() ? "'n'" : !e.usable() ? "'e'" : !d.usable() ? "'d'" : nullptr;
    if (failed != nullptr) {
        m_log.error("Filter::filter_N_on_unfiltered_ECG failed to allocate memory for %s", failed);
        return;
    }

    const unsigned mean_lead = data.fiducial_points_channel[0];
    for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
        measure_point(data, false, data.fiducial_points_time[i], data.fiducial_points_channel[i], mean_lead, n[i],
                      e[i]);
        d[i] = e[i] - n[i];
    }

    const long long S = data.samples_number;
    for (int pass = 0; pass < 2; ++pass) {
        utils::dynamic_array<double> disp = utils::create_array<double>(size);
        utils::dynamic_array<double> disp_h = utils::create_array<double>(size);
        utils::dynamic_array<int> positions = utils::create_array<int>(size);
        if (!disp.usable() || !disp_h.usable()) {
            m_log.error("Filter::filter_N_on_unfiltered_ECG%s", !disp.usable() ? ": failed to allocate memory for 'disp'"
                                                                              : " failed to allocate memory for 'disp_h'");
            return;
        }
        if (!positions.usable()) {
            m_log.error("Filter::filter_N_on_unfiltered_ECG: failed to allocate memory for 'fiducial_points_time'");
            return;
        }

        const WidthStatistics s = width_statistics(N, d, disp, disp_h);
        for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i)
            positions[i] = data.fiducial_points_time[i];
        bool wide = false;
        for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
            if (d[i] - s.minD >= 101)
                wide = true;
            bool remove = false;
            if (i == 0) {
                remove = disp_h[0] > s.X && std::abs(s.J) >= 5.0 && std::fabs(s.D - d[0]) >= 5.0 && d[0] - s.minD >= 6
                    && disp_h[0] > 2.0;
            } else {
                const long long t = data.fiducial_points_time[i];
                const bool unusual = disp_h[i] > s.X && std::abs(s.J) >= 5.0 && d[i] - s.minD >= 5 && disp_h[i] > 2.0
                    && std::abs(d[i - 1] - d[i]) >= 5
                    && std::llabs(static_cast<long long>(positions[i]) - positions[i - 1]) <= 380;
                remove = unusual || std::llabs(S - t) <= 49;
            }
            if (remove) {
                d[i] = 0;
                data.fiducial_points_time[i] = 0;
            }
        }

        if (m_configuration.verbose != 0) {
            for (int q = 0; q < N; ++q)
                m_log.debug("Filter::filter_N_on_unfiltered_ECG: ecg_data.fiducial_points_time[%d] = %d\n", q,
                            data.fiducial_points_time[static_cast<std::size_t>(q)]);
            if (m_configuration.log_level != 0)
                std::printf("\n");
        }
        N = compact_points(data, d, N);
        data.fiducial_points_number = N;
        if (m_configuration.verbose != 0) {
            for (int q = 0; q < N; ++q)
                m_log.debug("Filter::filter_N_on_unfiltered_ECG: ecg_data.fiducial_points_time[%d] = %d\n", q,
                            data.fiducial_points_time[static_cast<std::size_t>(q)]);
        }
        if (!wide || N <= 0)
            return;
    }
}

} // namespace mirvan
