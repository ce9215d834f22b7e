// The P waves of all leads together: one onset and end per all-lead complex
// for every lead, and the decision whether the record has P waves at all.

#include "analysis/measurer.h"

#include "analysis/qrsbounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mirvan {

namespace {

// An onset or end farther than this from the mean of the leads is an outlier.
constexpr double kOutlierDistance = 20.0;
// A P wave whose filtered range (in mV) is at most this is flat.
constexpr double kFlatRange = 0.0375;
constexpr double kFlatRange250 = 0.03;
// Extremes at most this many samples apart make no wave.
constexpr int kMinExtremeDistance = 5;
// An onset farther than this before the all-lead QRS onset is no P wave.
constexpr int kMaxOnsetToQrs = 175;
// A lead without P waves has at least this many complexes without one, and
// no more than kFewWithP complexes with one.
constexpr int kManyWithoutP = 6;
constexpr int kFewWithP = 4;
// Leads I, II and III decide whether the record has P waves.
constexpr unsigned kDecidingLeads = 3;

int& entry(utils::dynamic_array<int>& marks, int index) noexcept
{
    return marks[static_cast<std::size_t>(index)];
}

} // namespace

void filter_high_peaks(int (&values)[12])
{
    int count = 0;
    double sum = 0;
    for (const int value : values) {
        count += value != 0 ? 1 : 0;
        sum += value;
    }
    if (count == 0)
        return;
    const double mean = sum / count;
    for (int& value : values)
        if (std::fabs(mean - value) > kOutlierDistance)
            value = 0;
}

void Measurer::write_P_to_global_intervals(const ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements& allLeads = measurements.measurements[0];
    if (data.leads_number == 0)
        return;
    const double flatRange = data.input_frequency == 250.0 ? kFlatRange250 : kFlatRange;
    // The lead's own complex for all-lead complex c, -1 for none.
    auto complex_of = [&](unsigned lead, int c) {
        return measurements.measurements[lead].global_order[static_cast<std::size_t>(c)];
    };

    for (int c = 0; c < allLeads.KolQRS; ++c) {
        // Gather.
        int minP0 = 0;
        int maxP1 = 0;
        int onsets[12] = {};
        int ends[12] = {};
        for (unsigned i = 0; i < ECGData::MAX_LEADS; ++i) {
            if (!data.global_channels.test(i) || complex_of(i, c) == -1)
                continue;
            Measurements& lead = measurements.measurements[i];
            const int k = complex_of(i, c);
            onsets[i] = entry(lead.P0, k);
            ends[i] = entry(lead.P1, k);
            if (onsets[i] != 0 && (minP0 == 0 || onsets[i] < minP0))
                minP0 = onsets[i];
            if (ends[i] != 0 && (maxP1 == 0 || ends[i] > maxP1))
                maxP1 = ends[i];
        }

        // The earliest surviving onset and the latest surviving end.
        filter_high_peaks(onsets);
        filter_high_peaks(ends);
        int a = minP0;
        int b = maxP1;
        bool onsetFound = false;
        bool endFound = false;
        for (unsigned i = 0; i < ECGData::MAX_LEADS; ++i) {
            if (onsets[i] != 0 && (!onsetFound || onsets[i] < a)) {
                a = onsets[i];
                onsetFound = true;
            }
            if (ends[i] != 0 && (!endFound || ends[i] > b)) {
                b = ends[i];
                endFound = true;
            }
        }

        // Write and check.
        const int qrsOnset = entry(allLeads.nQRS, c);
        for (unsigned j = 0; j < ECGData::MAX_LEADS; ++j) {
            if (!data.global_channels.test(j) || complex_of(j, c) == -1)
                continue;
            Measurements& lead = measurements.measurements[j];
            const int k = complex_of(j, c);
            entry(lead.P0, k) = a;
            entry(lead.P1, k) = b;

            const LeadSamples f(data.filtered_signal[j], data.samples_number);
            long long highest = f(a);
            long long lowest = highest;
            long long highAt = a;
            long long lowAt = a;
            for (long long x = a; x < b; ++x) {
                if (f(x) > highest) {
                    highest = f(x);
                    highAt = x;
                }
                if (f(x) < lowest) {
                    lowest = f(x);
                    lowAt = x;
                }
            }
            const double range = static_cast<double>(highest - lowest) / data.amplification[j];
            if (range <= flatRange || std::llabs(highAt - lowAt) <= kMinExtremeDistance
                || static_cast<long long>(qrsOnset) - a > kMaxOnsetToQrs) {
                entry(lead.P0, k) = entry(lead.P, k) = entry(lead.P1, k) = 0;
                continue;
            }
            if (k > 0 && a < entry(lead.T1, k - 1)) {
                // The onset lies in the previous T wave: no lead has this P.
                for (unsigned i = 0; i < ECGData::MAX_LEADS; ++i) {
                    if (!data.global_channels.test(i) || complex_of(i, c) == -1)
                        continue;
                    Measurements& other = measurements.measurements[i];
                    const int own = complex_of(i, c);
                    entry(other.P0, own) = entry(other.P, own) = entry(other.P1, own) = 0;
                }
                break;
            }
            const int peak = entry(lead.P, k);
            if (peak == 0 || peak < a || peak > b)
                find_P_implementation(static_cast<unsigned char>(j), k, data, measurements);
        }
    }
}

bool Measurer::check_P_exist(const ECGData& data, const MeasurementsByChannels& measurements)
{
    int mostWith = 0;
    int mostWithout = 0;
    for (unsigned lead = 0; lead < kDecidingLeads; ++lead) {
        if (!data.channel_present.test(lead))
            continue;
        const Measurements& record = measurements.measurements[lead];
        int with = 0;
        int without = 0;
        for (int i = 0; i < record.PQRST_number; ++i) {
            const auto c = static_cast<std::size_t>(i);
            if (record.P0[c] != 0 && record.P[c] != 0 && record.P1[c] != 0)
                ++with;
            else
                ++without;
        }
        mostWith = std::max(mostWith, with);
        mostWithout = std::max(mostWithout, without);
    }
    return mostWithout < kManyWithoutP || mostWith > kFewWithP;
}

void Measurer::remove_P(ECGData& data, MeasurementsByChannels& measurements)
{
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        if (!data.channel_present.test(lead))
            continue;
        Measurements& record = measurements.measurements[lead];
        for (int i = 0; i < record.PQRST_number; ++i)
            entry(record.P0, i) = entry(record.P, i) = entry(record.P1, i) = entry(record.P2, i) = 0;
    }
}

void Measurer::process_P(ECGData& data, MeasurementsByChannels& measurements)
{
    if (check_P_exist(data, measurements))
        return;
    m_log.debug("Measurer::process_P: !!!!Удаление зубцов P !!!!\n");
    remove_P(data, measurements);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const auto index = static_cast<unsigned char>(lead);
        bool flag = false;
        if (!second_refinement(index, flag, data, measurements))
            return;
        measure(index, flag, data, measurements);
        if (m_state.is_not_default_state())
            return;
    }
}

} // namespace mirvan
