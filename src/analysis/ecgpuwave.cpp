/*
 * Delineates the waves of one lead in blocks of up to 10000 samples, where neighbouring blocks
 * overlap by two seconds. For a block, ecgpuwave loads the scaled samples, runs the filter chain
 * of procesar, places a QRS mark near the beat annotations, hands the signals to p_significatius
 * and merges the marks it gets back into the result lists. Block positions count from 1, and the
 * filters mostly cover 1 to N - 1. The normalisation factors measured on the first block are
 * reused for later ones, so blocks have to be processed in order.
 */
#include "analysis/ecgpuwave.h"

#include "analysis/delineatoraccess.h"
#include "analysis/ecgdata.h"

#include <cmath>
#include <cstdio>

namespace mirvan {

namespace {

// Entries of the beat-list copies and of the block signals.
constexpr int BEAT_LIST_ENTRIES = 10000;
constexpr int BLOCK_ENTRIES = 10000;

// x[k] with indices at or below 0 taken as 0.
inline double at_or_zero(const DelineatorSignal& x, long long k)
{
    // The filters look back before the first sample; reading zero there starts them from rest.
    return k <= 0 ? 0.0 : at(x, k);
}

bool allocate(DelineatorSignal& x, std::size_t n)
{
    x = utils::create_array<double>(n);
    return x.usable();
}

// On the first block the factor is measured from x and written back through the reference; on
// later blocks the stored factor is applied, which keeps all blocks on one scale.
void normalise(bool first, DelineatorSignal& x, int N, int fs, double b, double& factor)
{
    if (first)
        normaliz_i(x, N, fs, b, factor);
    else
        normaliz_c(x, N, b, factor);
}

} // namespace

// --- filters ---

void der(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs)
{
    // A five-point derivative, first computed two samples late and then shifted back. A ramp
    // rising by 1 per sample gives 0.125 * f * 8 = f, the slope per second.
    const double f = fs;
    at(y, 3) = f * (at(x, 2) - at(x, 1));
    at(y, 4) = 0.25 * f * (2 * at(x, 3) - 2 * at(x, 1));
    if (N >= 6) {
        for (long long n = 5; n <= N - 1; ++n)
            at(y, n) = 0.125 * f * (2 * at(x, n - 1) + at(x, n) - 2 * at(x, n - 3) - at(x, n - 4));
    }
    // Moves the result two places left so that it lines up with x. Going upwards is safe in place,
    // since each value is read before it is overwritten; the two places freed at the end become 0.
    for (long long n = 1; n <= N - 3; ++n)
        at(y, n) = at(y, n + 2);
    if (N - 2 >= 1)
        at(y, N - 2) = 0;
    if (N - 1 >= 1)
        at(y, N - 1) = 0;
}

int fpb(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs, int c)
{
    // Equivalent to two running sums of d samples in a row, written as a recursion. A constant
    // input is amplified by d squared: 500 Hz with c = 60 gives d = 8 and a gain of 64. The loop
    // must run upwards because each output uses the two before it, and y must not be the same
    // signal as x.
    const long long d = nint(static_cast<double>(fs) / c);
    for (long long n = 1; n <= N - 1; ++n)
        at(y, n) = 2 * at_or_zero(y, n - 1) - at_or_zero(y, n - 2) + at(x, n) - 2 * at_or_zero(x, n - d)
            + at_or_zero(x, n - 2 * d);
    return 0;
}

int fpa(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs, int c)
{
    const int d = nint(static_cast<double>(fs) / c);
    fpb(x, y, N, fs, c);
    // The low-pass output of fpb has a gain of d squared for a constant, so x is scaled by the
    // same amount before the subtraction. A constant level then cancels once 2 * d samples have
    // passed.
    const double d2 = static_cast<double>(d) * d;
    for (long long n = 1; n <= N - 1; ++n)
        at(y, n) = d2 * at(x, n) - at(y, n);
    return d - 1;
}

void quad(const DelineatorSignal& x, DelineatorSignal& y, int N)
{
    for (long long n = 1; n <= N - 1; ++n)
        at(y, n) = at(x, n) * at(x, n);
}

void mwint(const DelineatorSignal& x, DelineatorSignal& y, int N)
{
    constexpr long long window = 5500;
    for (long long n = 1; n <= N - 1; ++n) {
        double sum = 0;
        // Near the start fewer samples are summed but the divisor stays the full window, so the
        // output builds up gradually from small values.
        for (long long k = n - window < 1 ? 1 : n - window; k <= n; ++k)
            sum += at(x, k) / window;
        at(y, n) = sum;
    }
}

void mwint_p(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs)
{
    // A window of 305 samples at 1000 Hz. If the rate is so low that it rounds to 0, y is left
    // untouched.
    const long long window = nint(0.305 * fs);
    if (window < 1)
        return;
    for (long long n = 1; n <= N - 1; ++n) {
        double sum = 0;
        // The weight rises from 1 for the oldest sample of the window to the window length for the
        // newest. Dividing by the window twice brings a constant 1 to 306 / 610, about 0.5, at
        // 1000 Hz.
        for (long long k = n - window + 1 < 1 ? 1 : n - window + 1; k <= n; ++k)
            sum += at(x, k) * static_cast<double>(k - (n - window)) / window;
        at(y, n) = sum / window;
    }
}

void normaliz_i(DelineatorSignal& x, int N, int fs, double b, double& factor)
{
    double F = at(x, 1);
    const long long last = static_cast<long long>(N) < 2000LL * fs ? N - 1 : 2LL * fs;
    for (long long k = 2; k <= last; ++k) {
        const double magnitude = std::fabs(at(x, k));
        if (magnitude > F)
            F = magnitude;
    }
    // A block of zeros would otherwise divide by 0; with 1 it simply stays zero.
    if (F == 0)
        F = 1;
    // Handed back so that later blocks can be scaled by normaliz_c with the same divisor.
    factor = F;
    for (long long k = 1; k <= N - 1; ++k) {
        const double v = at(x, k);
        // The result averages a quotient that went through single precision with one kept in
        // double, so its last digits can differ from what normaliz_c gives for the same factor.
        const float single = static_cast<float>(v * b);
        const double a = static_cast<double>(single) / F;
        const double c = (b * v) / F;
        at(x, k) = (a + c) / 2;
    }
}

void normaliz_c(DelineatorSignal& x, int N, double b, double factor)
{
    // With b = 10 and a factor of 4, a sample of 2 becomes 5. The factor must not be 0; the
    // measuring functions replace 0 with 1.
    for (long long k = 1; k <= N - 1; ++k)
        at(x, k) = b * at(x, k) / factor;
}

void normaliz(DelineatorSignal& x, int N, int fs, double b)
{
    double F = 0;
    // The peak is sought in the first two seconds only, so later samples may end up larger than b.
    for (long long k = 1; k <= 2LL * fs && k <= N - 1; ++k) {
        const double magnitude = std::fabs(at(x, k));
        if (magnitude > F)
            F = magnitude;
    }
    if (F == 0)
        F = 1;
    normaliz_c(x, N, b, F);
}

void invertir(DelineatorSignal& x, int n)
{
    // Includes position n itself, unlike the filters, which stop at N - 1.
    for (long long k = 1; k <= n; ++k)
        at(x, k) = -at(x, k);
}

void inicializa_cero(utils::dynamic_array<int>& x)
{
    // Entry 0 is not cleared, and neither is anything past entry 8000.
    for (std::size_t k = 1; k <= 8000 && k < x.size(); ++k)
        x[k] = 0;
}

// --- preprocessing ---

void procesar(int first, NormalisationFactors& factors, int fs_int, DelineatorSignals& s, int N, bool full_chain)
{
    // The flag is reversed: 0 stands for the first block, where the factors are measured.
    const bool compute = first == 0;
    // Each stage is normalised in place before the next one reads it, so the order of these calls
    // affects every later signal and its factor.
    der(s.ecg_raw, s.ecg_raw_der, N, fs_int);
    normalise(compute, s.ecg_raw_der, N, fs_int, 10, factors.f[0]);
    fpa(s.ecg_raw, s.ecg_hp, N, fs_int, 1);
    normalise(compute, s.ecg_hp, N, fs_int, 10, factors.f[1]);
    // The band-pass signal is the high-pass signal sent through the low-pass of fpb, with d = 8 at
    // 500 Hz.
    fpb(s.ecg_hp, s.ecg_bp, N, fs_int, 60);
    normalise(compute, s.ecg_bp, N, fs_int, 10, factors.f[2]);
    der(s.ecg_bp, s.ecg_bp_der, N, fs_int);
    normalise(compute, s.ecg_bp_der, N, fs_int, 10, factors.f[3]);
    // The short chain ends here. The signals that ecgpuwave passes on to the delineator are
    // complete at this point.
    if (!full_chain)
        return;
    quad(s.ecg_bp_der, s.ecg_sq, N);
    normalise(compute, s.ecg_sq, N, fs_int, 10, factors.f[4]);
    mwint(s.ecg_sq, s.ecg_int, N);
    normalise(compute, s.ecg_int, N, fs_int, 10, factors.f[5]);
    der(s.ecg_int, s.ecg_int_der, N, fs_int);
    normalise(compute, s.ecg_int_der, N, fs_int, 10, factors.f[6]);
}

NormalisationFactors procesar_all(NormalisationFactors factors, bool first, int fs_int, DelineatorSignals& signals,
                                  int N)
{
    // The factors come in by value, so the caller has to keep the returned set for its next block.
    // The flag is turned into the reversed form that procesar expects.
    procesar(first ? 0 : 1, factors, fs_int, signals, N, true);
    return factors;
}

// --- input ---

void getannf_file(utils::dynamic_array<int>& time, utils::dynamic_array<int>& type, utils::dynamic_array<int>& lead,
                  utils::dynamic_array<int>& number, ECGData& data)
{
    // A negative count is treated as none. Annotations beyond the length of the destination are
    // dropped; the other three lists must be at least as long as time.
    const std::size_t count = data.fiducial_points_number > 0 ? static_cast<std::size_t>(data.fiducial_points_number) : 0;
    for (std::size_t k = 0; k < count && k < time.size(); ++k) {
        time[k] = data.fiducial_points_time[k];
        type[k] = data.fiducial_points_anntyp[k];
        lead[k] = static_cast<int>(data.fiducial_points_channel[k]);
        number[k] = data.fiducial_points_num[k];
    }
}

double sig_ne(unsigned char lead, int index, int max, int min, ECGData& data, double average)
{
    // An index equal to samples_number is accepted because the signal arrays hold one entry more
    // than that.
    if (lead >= ECGData::MAX_LEADS || index < 0 || index > data.samples_number)
        return 0;
    double value = data.signal[lead][static_cast<std::size_t>(index)];
    // Scaling applies when just one extreme exceeds 3000 in size, or when both do with different
    // sizes. With 3200 and -100 a sample of 150 and a mean of 50 become 100 * 3000 / 50 = 6000;
    // with 2000 and -1500 the sample stays as it is.
    const bool maxLarge = std::abs(max) > 3000;
    const bool minLarge = std::abs(min) > 3000;
    const bool scale = (maxLarge != minLarge) || (maxLarge && minLarge && std::abs(max) != std::abs(min));
    // A lead whose mean is exactly 0 keeps its value: the scale divides by it.
    if (scale && average != 0)
        value = (value - average) * 3000 / average;
    return value;
}

// --- driver ---

namespace {

// Working storage of one call.
struct Workspace
{
    utils::dynamic_array<int> time, type, lead, number;
    DelineatorSignals signals;
    BeatMarks beats;

    // Returns false at the first block that cannot be created. What was created before it is
    // released with the Workspace.
    bool allocate(int N)
    {
        time = utils::create_array<int>(BEAT_LIST_ENTRIES);
        type = utils::create_array<int>(BEAT_LIST_ENTRIES);
        lead = utils::create_array<int>(BEAT_LIST_ENTRIES);
        number = utils::create_array<int>(BEAT_LIST_ENTRIES);
        // One extra entry because samples are stored from position 1 up to position N.
        const std::size_t entries = BLOCK_ENTRIES + 1;
        // For a full block of 10000 this signal gets 10200 entries; up to N = 9801 the common
        // 10001 is enough.
        const std::size_t derivative = static_cast<std::size_t>(N) + 200 > entries ? static_cast<std::size_t>(N) + 200
                                                                                     : entries;
        return time.usable() && type.usable() && lead.usable() && number.usable()
            && mirvan::allocate(signals.ecg_raw, entries) && mirvan::allocate(signals.ecg_raw_der, entries)
            && mirvan::allocate(signals.ecg_hp, entries) && mirvan::allocate(signals.ecg_bp, entries)
            && mirvan::allocate(signals.ecg_bp_der, derivative) && mirvan::allocate(signals.ecg_sq, entries)
            && mirvan::allocate(signals.ecg_int, entries) && mirvan::allocate(signals.ecg_int_der, entries)
            && beats.allocate();
    }
};

// Has a side effect: a lead found flat also loses its channel_present flag in the shared record.
bool skipped(int L, ECGData& data)
{
    // The range test must come first, as L indexes the flags and the per-lead arrays.
    if (L > 11 || L < 0 || !data.channel_present.test(static_cast<unsigned>(L)))
        return true;
    // The sum of both extremes is compared. With the gain 645 a lead is flat below 150; with other
    // gains only when both extremes are 0, as they are whole numbers. Input at 250 Hz is not
    // judged flat here.
    const double g = std::abs(static_cast<double>(data.max_values[L])) + std::abs(static_cast<double>(data.min_values[L]));
    bool flat;
    if (data.amplification[L] == 645.0)
        flat = g / 250 < 0.6;
    else if (data.input_frequency == 250.0)
        flat = false;
    else
        flat = g < 0.6; // in the caller's units, as the reader's presence rule
    if (flat)
        data.channel_present.reset(static_cast<unsigned>(L));
    return flat;
}

} // namespace

// Appends the complexes of one block. Block positions become record positions by adding s, the
// offset at which the block was loaded.
void ecgpuwave_merge(ecgpures& result, const BeatMarks& beats, int beat_count, int s, const ECGData& data)
{
    const double fs = data.frequency;
    const utils::dynamic_array<int>* sources[6] = { &beats.p_on,   &beats.p_peak,  &beats.p_end,
                                                    &beats.qrs_on, &beats.qrs_end, &beats.t_on };
    // Beats count from 1, so the last usable index is CAPACITY - 1.
    const int last_beat = beat_count < BeatMarks::CAPACITY - 1 ? beat_count : BeatMarks::CAPACITY - 1;
    for (int b = 1; b <= last_beat; ++b) {
        // All lists share this index, so entry k of each list belongs to the same complex.
        const int k = result.number;
        // The lists end at their 1000th complex.
        if (k >= ecgpures::CAPACITY)
            return;
        for (std::size_t m = 0; m < 6; ++m) {
            const int v = (*sources[m])[static_cast<std::size_t>(b)];
            // Zero or less means the wave was not found; the other lists are still filled for this
            // complex.
            if (v <= 0)
                continue;
            utils::dynamic_array<int>& list = result.lists[m];
            // Compares with the preceding complex in the same list and drops a mark that Dubl
            // reports as a repeat.
            if (k > 0 && Dubl(v + s, list[static_cast<std::size_t>(k - 1)], fs))
                continue;
            list[static_cast<std::size_t>(k)] = v + s;
        }
        const int t_peak = beats.t_peak[static_cast<std::size_t>(b)];
        // A first T peak equal to the second one is not stored.
        if (t_peak > 0 && t_peak != beats.t_peak2[static_cast<std::size_t>(b)])
            result.lists[ecgpures::T_PEAK][static_cast<std::size_t>(k)] = t_peak + s;
        const int t_end = beats.t_end[static_cast<std::size_t>(b)];
        if (t_end > 0)
            result.lists[ecgpures::T_END][static_cast<std::size_t>(k)] = t_end + s;
        // Advances even when some or all marks were missing or dropped, which keeps the lists
        // aligned.
        result.number = k + 1;
    }
}

// Fills positions 1 to N with record samples s + 1 to s + N and pads with zeros past the end.
// Returns true once the end of the record was reached.
bool ecgpuwave_block(ECGData& data, unsigned char lead, long long s, int N, DelineatorSignal& raw)
{
    bool last = false;
    for (long long j = 1; j <= N; ++j) {
        const long long i = s + j;
        double v = 0;
        if (i < data.samples_number) {
            v = (sig_ne(lead, static_cast<int>(i), data.max_values[lead], data.min_values[lead], data,
                        data.average_values[lead])
                 - data.virtual_baseline[lead])
                / data.amplification[lead];
            // A gain of 0 gives NaN for 0 / 0. It has to be caught before the limits, since
            // comparisons with NaN are false and would let it through; an infinite value is cut to
            // 10 or -10.
            if (std::isnan(v))
                v = 0;
            else if (v > 10)
                v = 10;
            else if (v < -10)
                v = -10;
        } else {
            last = true;
        }
        raw[static_cast<std::size_t>(j)] = v;
    }
    return last;
}

ecgpures ecgpuwave(const char* /*record*/, bool read_beats, int L, bool /*unused*/, ECGData& data, bool full_chain)
{
    ecgpures result;
    for (auto& list : result.lists) {
        list = utils::create_array<int>(ecgpures::CAPACITY);
        if (!list.usable()) {
            // A fresh result is returned so that the caller does not get a partly created set of
            // lists.
            ecgpures failed;
            failed.allocation_failed = true;
            return failed;
        }
    }

    // A record shorter than 10000 samples is handled as one block of its own length.
    const int N = data.samples_number > 9999 ? 10000 : data.samples_number;
    Workspace work;
    if (!work.allocate(N < 0 ? 0 : N)) {
        result.allocation_failed = true;
        return result;
    }
    if (read_beats)
        getannf_file(work.time, work.type, work.lead, work.number, data);
    if (data.samples_number <= 0)
        std::printf("ecgpuwave: WARNING!!!\n");

    // An unusable lead gives lists without complexes and no allocation failure.
    if (skipped(L, data) || N <= 0)
        return result;
    const unsigned char lead = static_cast<unsigned char>(L);

    const double fs = data.frequency;
    const int fs_int = static_cast<int>(data.frequency);
    // The two seconds of overlap: at 500 Hz a full block moves on by 9000, so the second one
    // covers samples 9001 to 19000 after the first covered 1 to 10000. For a short record the step
    // can be negative, but the loop then ends after its first block.
    const int step = N - 2 * fs_int;
    long long s = 0;
    long long r = data.samples_number;
    int cursor = 0;
    NormalisationFactors factors;
    DelineationBlock block;
    block.size = N;
    block.frequency = fs_int;
    block.input_frequency = data.input_frequency;
    // The period of the samples the delineator reads.
    block.T = 1000.0 / data.frequency;

    for (int block_number = 1;; ++block_number) {
        // Block length in seconds. For 15000 samples at 500 Hz the first block gives 20; in the
        // second, s is 9000 and the step exceeds the remaining 6000, so it gives (6000 + 1000) /
        // 500 = 14.
        const int seconds = step >= r ? nint((data.samples_number - s + 2 * fs) / fs) : nint(N / fs);
        DelineatorSignal& raw = work.signals.ecg_raw;
        const bool last = ecgpuwave_block(data, lead, s, N, raw);
        // Marks of the previous block must not remain behind the ones set for this block.
        inicializa_cero(work.beats.qrs_mark);
        procesar(block_number == 1 ? 0 : 1, factors, fs_int, work.signals, N, full_chain);

        int marks = 0;
        if (read_beats) {
            if (block_number > 1 && cursor > 0)
                cursor -= 1;
            if (data.fiducial_points_number < 1)
                break;
            // The QRS extreme is sought from 0.2 s before the annotation to 0.17 s after it. At
            // 500 Hz an annotation at 5000 in the first block gives the range 4900 to 5085.
            const int before = nint(0.2 * fs);
            const int after = nint(0.17 * fs);
            for (long long e = cursor; e < static_cast<long long>(cursor) + data.fiducial_points_number; ++e) {
                const bool inside = e >= 0 && e < BEAT_LIST_ENTRIES;
                const int type = inside ? work.type[static_cast<std::size_t>(e)] : 0;
                if (type != 1)
                    continue;
                const long long t = work.time[static_cast<std::size_t>(e)];
                const Extremes x = maxmin(static_cast<int>(t - s - before), static_cast<int>(t - s + after), raw, N);
                // Marks are stored from index 1, so the search stops once CAPACITY - 1 of them are
                // set.
                if (marks + 1 >= BeatMarks::CAPACITY)
                    break;
                ++marks;
                // The extreme further from zero wins, so a mainly negative complex is marked at
                // its minimum; on a tie the maximum is used.
                work.beats.qrs_mark[static_cast<std::size_t>(marks)] = std::fabs(x.vmin) > std::fabs(x.vmax) ? x.imin
                                                                                                            : x.imax;
            }
            cursor += data.fiducial_points_number;
        }
        // A single beat has no interval to a neighbour. This leaves the loop altogether and keeps
        // what was merged so far; without read_beats it ends the run after the first block's
        // filtering.
        if (marks < 2)
            break;

        // The signals are moved into the block rather than copied. Until they are moved back, the
        // workspace must not be used for filtering.
        block.ecg_raw = std::move(work.signals.ecg_raw);
        block.ecg_raw_der = std::move(work.signals.ecg_raw_der);
        block.ecg_bp = std::move(work.signals.ecg_bp);
        block.ecg_bp_der = std::move(work.signals.ecg_bp_der);
        block.block_end = seconds * fs_int;
        double rr_mean = 0;
        const int n = marks < BeatMarks::BLOCK_BEATS ? marks : BeatMarks::BLOCK_BEATS;
        const bool delineated = p_significatius(block, n, work.beats, rr_mean);
        // Done before the failure test, so the workspace is whole again on either path.
        work.signals.ecg_raw = std::move(block.ecg_raw);
        work.signals.ecg_raw_der = std::move(block.ecg_raw_der);
        work.signals.ecg_bp = std::move(block.ecg_bp);
        work.signals.ecg_bp_der = std::move(block.ecg_bp_der);
        // Complexes merged from earlier blocks stay in the result next to the failure flag.
        if (!delineated) {
            result.allocation_failed = true;
            break;
        }

        if (data.fiducial_points_number > 0)
            ecgpuwave_merge(result, work.beats, data.fiducial_points_number, static_cast<int>(s), data);
        // Must be tested before s moves on. A record that fits into one block always stops here,
        // because position N already lies at the end of the record.
        if (last)
            break;
        s += step;
        r -= step;
    }
    return result;
}

} // namespace mirvan
