/*
 * Builds the inputs of the delineation by hand. synthetic_lead() adds up Gaussian waves around
 * given peaks, fill_record() copies such a lead into twelve channels with matching levels, rates
 * and beat list, and empty_block() sizes the signals of a single block. The peaks used for the
 * lead can serve as the beat times of the record, as both are sample indexes.
 */
#include "delineatorfixtures.h"

#include <algorithm>
#include <cmath>

namespace delineatortest {

std::vector<int> synthetic_lead(int samples, double fs, const SyntheticBeats& beats)
{
    std::vector<double> x(static_cast<std::size_t>(samples), 0.0);
    auto add = [&](double centre, double width_ms, double height) {
        const double w = width_ms * fs / 1000.0;
        // The wave is cut at five widths either side, where it has fallen below a
        // hundred-thousandth of its height, and at the ends of the lead. A width of 9 ms at 500
        // samples per second is 4.5 samples, so a peak at 250 covers 227 ... 272.
        const long long from = std::max(0LL, static_cast<long long>(centre - 5 * w));
        const long long to = std::min(static_cast<long long>(samples) - 1, static_cast<long long>(centre + 5 * w));
        for (long long k = from; k <= to; ++k) {
            const double d = (static_cast<double>(k) - centre) / w;
            // Added rather than assigned, because neighbouring waves overlap.
            x[static_cast<std::size_t>(k)] += height * std::exp(-0.5 * d * d);
        }
    };
    for (int r : beats.peaks) {
        const double c = r;
        if (beats.p != 0)
            add(c - 0.16 * fs, 20, beats.p);
        // The small waves before and after R take their heights from it with the opposite sign:
        // for R 1000 they are -100 and -200. A negative qrs therefore inverts the whole group.
        add(c - 0.02 * fs, 6, -0.1 * beats.qrs);
        add(c, 9, beats.qrs);
        add(c + 0.025 * fs, 7, -0.2 * beats.qrs);
        if (beats.t != 0)
            add(c + 0.3 * fs, 45, beats.t);
    }
    std::vector<int> out(x.size());
    for (std::size_t k = 0; k < x.size(); ++k)
        out[k] = static_cast<int>(std::lround(x[k]));
    return out;
}

void fill_record(mirvan::ECGData& data, const std::vector<int>& lead, double input_frequency, double gain,
                 const std::vector<int>& beat_times)
{
    const int n = static_cast<int>(lead.size());
    data.samples_number = n;
    data.input_frequency = input_frequency;
    // The working rate is 1000 only for input at exactly 1000, otherwise 500. koef is the input
    // rate over the working rate, so input at 250 gives 0.5. The samples are copied as they are,
    // not converted, and beat_times must index those same samples.
    data.frequency = input_frequency == 1000 ? 1000 : 500;
    data.koef = input_frequency / data.frequency;
    data.front_ecg_offset = static_cast<int>(data.frequency);
    data.leads_number = 12;
    int hi = *std::max_element(lead.begin(), lead.end());
    int lo = *std::min_element(lead.begin(), lead.end());
    double sum = 0;
    for (int v : lead)
        sum += v;
    for (unsigned l = 0; l < 12; ++l) {
        // One element more than the samples, while samples_number keeps the true count.
        data.signal[l] = mirvan::utils::create_array<int>(static_cast<std::size_t>(n) + 1);
        for (int k = 0; k < n; ++k)
            data.signal[l][static_cast<std::size_t>(k)] = lead[static_cast<std::size_t>(k)];
        data.amplification[l] = gain;
        data.virtual_baseline[l] = 0;
        data.max_values[l] = hi;
        data.min_values[l] = lo;
        data.average_values[l] = n > 0 ? sum / n : 0;
        data.channel_present.set(l);
    }
    const std::size_t beats = beat_times.size();
    data.fiducial_points_time = mirvan::utils::create_array<int>(beats + 1);
    data.fiducial_points_anntyp = mirvan::utils::create_array<int>(beats + 1);
    data.fiducial_points_channel = mirvan::utils::create_array<std::uint8_t>(beats + 1);
    data.fiducial_points_num = mirvan::utils::create_array<int>(beats + 1);
    for (std::size_t k = 0; k < beats; ++k) {
        data.fiducial_points_time[k] = beat_times[k];
        data.fiducial_points_anntyp[k] = 1;
    }
    data.fiducial_points_number = static_cast<int>(beats);
}

void empty_block(mirvan::DelineationBlock& block, int size, double frequency)
{
    // One element more than size makes the index size itself valid, for signals that are counted
    // from 1.
    const std::size_t n = static_cast<std::size_t>(size) + 1;
    block.ecg_raw = mirvan::utils::create_array<double>(n);
    block.ecg_raw_der = mirvan::utils::create_array<double>(n);
    block.ecg_bp = mirvan::utils::create_array<double>(n);
    block.ecg_bp_der = mirvan::utils::create_array<double>(n);
    block.ecg_lp = mirvan::utils::create_array<double>(n);
    block.ecg_lp_der = mirvan::utils::create_array<double>(n);
    block.size = size;
    block.block_end = size;
    block.frequency = static_cast<int>(frequency);
    block.input_frequency = frequency;
    block.T = 1000.0 / frequency;
}

} // namespace delineatortest
