#include "analysis/measurer.h"

#include "analysis/axisangle.h"
#include "analysis/nint.h"

#include <algorithm>
#include <cmath>

namespace mirvan {

Measurer::Measurer(Configuration& configuration, ProgramState& state, Log& log,
                   ECGDataPreparer& preparer) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
    , m_preparer(preparer)
{ }

// The stages below are not built yet: each leaves the records and the run
// state as they are.

// --- QRS detection ---

void Measurer::find_qrs(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

// --- Base-line search ---

namespace {

constexpr double kPi = 3.14159265359;

double slope_angle(double slope)
{
    return std::atan(slope) * 180.0 / kPi;
}

// A sample of a lead; 0 past the end of its array.
double sample_at(const utils::dynamic_array<int>& lead, long long index)
{
    return index >= 0 && static_cast<unsigned long long>(index) < lead.size()
        ? lead.data()[static_cast<std::size_t>(index)]
        : 0.0;
}

// Perpendicular distance of sample k from the line through samples a and b,
// in the plane of sample index against amplitude.
double distance_from_chord(const utils::dynamic_array<int>& x, long long a, long long b, long long k)
{
    const double xa = sample_at(x, a);
    const double xb = sample_at(x, b);
    const double da = static_cast<double>(b - a);
    const double numerator = std::fabs(da * sample_at(x, k) + static_cast<double>(k) * (xa - xb)
                                       + static_cast<double>(a) * xb - static_cast<double>(b) * xa);
    return numerator / std::sqrt(da * da + (xb - xa) * (xb - xa));
}

void straighten(utils::dynamic_array<int>& x, utils::dynamic_array<int>& base_line, long long k, int value)
{
    const std::size_t index = static_cast<std::size_t>(k);
    if (index < x.size())
        x.data()[index] = value;
    if (index < base_line.size())
        base_line.data()[index] = value;
}

} // namespace

void Measurer::find_base_line(ECGData& data, MeasurementsByChannels& measurements)
{
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const auto index = static_cast<unsigned char>(lead);
        if (data.input_frequency == 250.0) {
            if (data.koef == 1.0) {
                find_base_line_by_parameters(index, 3.14, 10, 5, data);
                find_base_line_by_parameters(index, 0.5, 10, 5, data);
            } else {
                find_base_line_by_parameters(index, 0.5, 5, 5, data);
            }
        } else {
            find_base_line_by_fixed_min_interval(index, data, measurements);
            if (data.koef == 1.0) {
                find_base_line_by_parameters(index, 3.14, 10, 5, data);
                find_base_line_by_parameters(index, 0.5, 10, 5, data);
            }
        }
    }
}

void Measurer::find_base_line_by_fixed_min_interval(unsigned char lead, ECGData& data,
                                                    MeasurementsByChannels& /*measurements*/)
{
    if (lead >= ECGData::MAX_LEADS || data.samples_number < 3)
        return;
    utils::dynamic_array<int>& x = data.filtered_signal[lead];
    utils::dynamic_array<int>& base_line = data.base_line[lead];
    const long long n = data.samples_number;
    long long a = 0;
    long long b = 2;
    long long j = 1;
    long long i = 2;
    for (;;) {
        // The chord stays fixed while the run grows, so each sample is tested
        // once, when it joins the run.
        long long next = j;
        for (;;) {
            bool near = true;
            while (next <= i - 1) {
                if (distance_from_chord(x, a, b, next) > 5.0) {
                    near = false;
                    break;
                }
                ++next;
            }
            if (!near || i + 1 >= n)
                break;
            ++i;
        }
        if (i - j + 1 > 6) {
            const long long w = (static_cast<long long>(sample_at(x, i - 1)) - static_cast<long long>(sample_at(x, j - 1)))
                / (i - j);
            if (std::fabs(slope_angle(static_cast<double>(w))) < 10.0) {
                const double start = sample_at(x, j - 1);
                for (long long k = j; k <= i - 2; ++k)
                    straighten(x, base_line, k,
                               nint(static_cast<double>(k) * w + start - static_cast<double>(j - 1) * w));
            }
        }
        if (i + 2 >= n)
            return;
        a = i - 1;
        b = i + 2;
        j = i;
        i = i + 2;
    }
}

void Measurer::find_base_line_by_parameters(unsigned char lead, double distance_limit, double angle_limit, int step,
                                            ECGData& data)
{
    if (lead >= ECGData::MAX_LEADS || step < 1 || data.samples_number < 2)
        return;
    utils::dynamic_array<int>& x = data.filtered_signal[lead];
    utils::dynamic_array<int>& base_line = data.base_line[lead];
    const long long n = data.samples_number;
    long long p = 0;
    long long q = step;
    for (;;) {
        long long last = p;
        while (distance_from_chord(x, p, q, last) < distance_limit && last + 1 < n)
            ++last;
        bool slide = last < q;
        double slope = 0.0;
        if (!slide) {
            slope = (sample_at(x, last) - sample_at(x, p)) / static_cast<double>(last - p);
            slide = std::fabs(slope_angle(slope)) >= angle_limit;
        }
        if (slide) {
            p = p + 1;
            q = p + step;
        } else {
            const double offset = sample_at(x, p) - static_cast<double>(p) * slope;
            for (long long k = p + 1; k <= last - 1; ++k)
                straighten(x, base_line, k, nint(static_cast<double>(k) * slope + offset));
            p = last;
            q = std::min(last + step, n - 1);
        }
        if (last + 1 >= n)
            return;
    }
}

// --- Fiducial points (wave delineation) ---

void Measurer::find_all_fiducial_points(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

// --- Alignment and all-lead measurements ---

void Measurer::order_measurements_for_global_measurements(ECGData& /*data*/,
                                                          MeasurementsByChannels& /*measurements*/)
{ }

void Measurer::calculate_global_measurements(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::copy_N_J_points_to_all_PQRST(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::repair_data(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::check_big_difference_between_N_and_J(ECGData& /*data*/,
                                                    MeasurementsByChannels& /*measurements*/)
{ }

// --- Mark table ---

void Measurer::correct_P0_P_T_position(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::create_full_PQRST_annotation(unsigned char /*lead*/, ECGData& /*data*/,
                                            MeasurementsByChannels& /*measurements*/)
{ }

// --- P waves over all leads ---

void Measurer::write_P_to_global_intervals(const ECGData& /*data*/, MeasurementsByChannels& /*measurements*/)
{ }

void Measurer::process_P(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

// --- Per-complex measurements ---

void Measurer::measure(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::measure(unsigned char /*lead*/, bool& /*flag*/, ECGData& /*data*/,
                       MeasurementsByChannels& /*measurements*/)
{ }

void Measurer::calculate_measurements(unsigned char /*lead*/, bool /*flag*/, ECGData& /*data*/,
                                      MeasurementsByChannels& /*measurements*/)
{ }

// --- Lead polarity flip ---

void Measurer::flip_channel(unsigned char /*lead*/, ECGData& /*data*/, MeasurementsByChannels& /*measurements*/)
{ }

// --- Axes ---

void Measurer::calculate_axes_angles(const ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

double Measurer::calculate_angle_based_on_aVF(double aVF, double lead_I) noexcept
{
    return axis_angle(lead_I, aVF);
}

} // namespace mirvan
