/*
 * Finds heartbeats in one lead by smoothing the signal, passing it through a matched filter and
 * judging the peaks of the squared output. For each time step gqrs calls qf, which draws on smnn;
 * local maxima go into a ring of peaks, where peaktype and find_missing help decide which become
 * beats in ECGData. The Detector holds all state between steps: the rings, adaptive thresholds and
 * RR statistics. Times must be visited in rising order without gaps, because both the smoothing
 * and the filter build on their previous values. Detector time 0 is the sample at the front
 * offset.
 */
#include "analysis/gqrs.h"

#include "analysis/nint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mirvan::gqrs {

namespace {

// Masking replaces the remainder only when the ring sizes are powers of two.
constexpr unsigned RING_MASK = RING_SIZE - 1;
constexpr unsigned SLOT_MASK = PEAK_SLOTS - 1;
// A visit of the peak ring ends at the newest peak; the bound only keeps a
// detector with absurd settings from walking the ring for ever.
constexpr int VISIT_LIMIT = 4 * PEAK_SLOTS;

// Ring index of a detector time; negative times wrap to the top.
inline std::size_t ring(long long t) noexcept
{
    return static_cast<std::size_t>(static_cast<unsigned long long>(t) & RING_MASK);
}

// The detector's values are 32-bit: sums are formed in 64 bits and wrapped,
// so an overflow is defined and gives what 32-bit arithmetic gives.
inline int wrap32(long long value) noexcept
{
    // For example 2147483648 becomes -2147483648. Used for signal sums; times and thresholds go
    // through saturate, where a change of sign would upset comparisons.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

inline int saturate(long long value) noexcept
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// value / 2^bits rounded toward minus infinity (an arithmetic right shift),
// whatever the compiler does with a negative operand of >>.
inline int shift_down(int value, int bits) noexcept
{
    // Flipping the bits makes a negative operand non-negative before the shift: -5 by one bit goes
    // to 4, then 2, then back to -3.
    return value >= 0 ? value >> bits : ~(~value >> bits);
}

// Lead sample at detector time k; 0 outside the lead.
inline int direct_sample(const Detector& d, long long k) noexcept
{
    const long long index = k + d.front_offset;
    return index >= 0 && index < d.readable ? d.samples[index] : 0;
}

// Lead sample at detector time k with the index held inside the lead, so that
// past the end the last sample repeats.
inline int clamped_sample(const Detector& d, long long k) noexcept
{
    if (d.readable <= 0)
        return 0;
    const long long index = std::clamp<long long>(k + d.front_offset, 0, d.readable - 1);
    return d.samples[index];
}

// Valid only for the latest RING_SIZE filtered times; older values have been overwritten.
inline int filtered_at(const Detector& d, long long t) noexcept
{
    return d.filtered.data()[ring(t)];
}

// The mask makes every slot number land inside the ring.
inline Peak& peak(Detector& d, int slot) noexcept
{
    return d.peaks.data()[static_cast<unsigned>(slot) & SLOT_MASK];
}

// Appends a beat unless the list is full.
void append_beat(ECGData& data, int time, unsigned char lead) noexcept
{
    // The four lists are filled in parallel, so the shortest one sets the limit.
    const std::size_t capacity = std::min({ data.fiducial_points_time.size(), data.fiducial_points_anntyp.size(),
                                            data.fiducial_points_subtyp.size(),
                                            data.fiducial_points_channel.size() });
    if (data.fiducial_points_number < 0 || static_cast<std::size_t>(data.fiducial_points_number) >= capacity)
        return;
    const std::size_t k = static_cast<std::size_t>(data.fiducial_points_number);
    // Back from detector time to a position in the stored lead, which includes the front padding.
    data.fiducial_points_time[k] = saturate(static_cast<long long>(time) + data.front_ecg_offset);
    data.fiducial_points_anntyp[k] = 1;
    data.fiducial_points_channel[k] = lead;
    data.fiducial_points_subtyp[k] = 0;
    ++data.fiducial_points_number;
}

} // namespace

int next(int slot) noexcept
{
    return static_cast<int>((static_cast<unsigned>(slot) + 1u) & SLOT_MASK);
}

// Adding the mask equals subtracting one modulo the ring size, so slot 0 leads to the last slot
// without going negative.
int previous(int slot) noexcept
{
    return static_cast<int>((static_cast<unsigned>(slot) + SLOT_MASK) & SLOT_MASK);
}

int position_check(int slot) noexcept
{
    return static_cast<int>(static_cast<unsigned>(slot) & SLOT_MASK);
}

// Converts microvolts to sample units with the lead's gain cut to a whole number: 130 microvolts
// at gain 200 give 26. A lead out of range or a gain below one unit uses 200.
int muvadu_my(int microvolts, unsigned char lead, const ECGData& data) noexcept
{
    long long g = 0;
    if (lead < data.leads_number && lead < ECGData::MAX_LEADS)
        g = truncate(data.amplification[lead]);
    if (g == 0)
        g = 200;
    return nint(static_cast<double>(g * microvolts) * 0.001);
}

// Allocates the rings and sets all timing and threshold values from the sampling rate and the
// lead's gain. Returns false, before the settings are made, when a ring cannot be allocated.
bool gqrs_init(Detector& d, const ECGData& data, unsigned char lead, double threshold, int start) noexcept
{
    d.smoothed = utils::create_array<int>(RING_SIZE);
    d.filtered = utils::create_array<int>(RING_SIZE);
    d.peaks = utils::create_array<Peak>(PEAK_SLOTS);
    if (!d.smoothed.usable() || !d.filtered.usable() || !d.peaks.usable())
        return false;

    // At 500 Hz: average RR 400 samples, deviation 100, minimum 140, maximum 1199, step 10, filter
    // step 8, decision delay 165 and filter norm 64 * 8 * 8 = 4096. The filter step is at least 1
    // because the norm is used as a divisor.
    const double fs = data.frequency;
    d.rr_average = truncate(0.8 * fs);
    d.rr_deviation = truncate(0.2 * fs);
    d.rr_minimum = truncate(0.28 * fs);
    d.rr_maximum = truncate(2.39999999999 * fs);
    d.rr_step = d.rr_average < 40 ? 1 : d.rr_average / 40;
    d.filter_step = std::max(truncate(0.07 * fs * 0.25), 1);
    d.decision_delay = truncate(0.33 * fs);
    d.filter_norm = saturate(64LL * d.filter_step * d.filter_step);

    const int u = muvadu_my(130, lead, data);
    // The thresholds apply to squared output, hence u * u. With u = 26 and threshold 1 the peak
    // threshold is 112, the beat threshold 224, and their floors are 28 and 37.
    d.peak_threshold = truncate(threshold * u * u / 6.0);
    d.beat_threshold = saturate(2LL * d.peak_threshold);
    d.peak_threshold_floor = shift_down(d.peak_threshold, 2);
    d.beat_threshold_floor = saturate(4LL * shift_down(d.peak_threshold, 2) / 3);

    d.accumulator = 0;
    d.last_beat_time = 0;
    d.last_peak_time = start;
    d.last_accepted_time = start;
    d.last_accepted_slot = 0;
    d.newest_slot = 0;
    d.smoothing_time = 0;
    // Up to this time smnn forms full sums, which gives its running update a correct value to
    // start from.
    d.direct_limit = saturate(static_cast<long long>(start) + d.filter_step);
    d.start = start;
    d.span = data.samples_number - data.front_ecg_offset;
    d.state = State::RUNNING;

    d.lead = lead;
    d.front_offset = data.front_ecg_offset;
    d.samples_number = data.samples_number;
    d.samples = nullptr;
    d.readable = 0;
    if (lead < ECGData::MAX_LEADS && data.samples_number > 0) {
        const utils::dynamic_array<int>& signal = data.signal[lead];
        d.samples = signal.data();
        // Bounded by both the array and the declared sample count, so the sample readers never
        // pass either.
        d.readable = static_cast<int>(std::min<std::size_t>(signal.size(), static_cast<std::size_t>(data.samples_number)));
    }
    // create_array gives zero-filled rings.
    return true;
}

// Forgets the peaks and the last beat but keeps the thresholds and RR statistics reached so far,
// along with the smoothing state.
void rewind_gqrs(Detector& d) noexcept
{
    d.peaks.clear_values();
    d.newest_slot = 0;
    d.last_beat_time = 0;
}

// Smooths up to time s and returns that value. Each value is a weighted sum over u - h to u + h
// with weight 1 at both ends and 2 between, 4h in total. Times already smoothed are read from the
// ring, so s must not lie more than a ring length back.
int smnn(Detector& d, int s) noexcept
{
    const int h = d.filter_step;
    int* smoothed = d.smoothed.data();
    while (d.smoothing_time < s) {
        const long long u = ++d.smoothing_time;
        long long value = 0;
        if (u <= d.direct_limit) {
            long long sum = 0;
            for (long long i = -(h - 1); i <= h - 1; ++i)
                sum += direct_sample(d, u + i);
            value = 2 * sum + direct_sample(d, u + h) + direct_sample(d, u - h);
        } else {
            const long long low = u - h - 1 + d.front_offset;
            const long long high = u + h + d.front_offset;
            long long step = 0;
            if (low >= 0 && high < d.readable) {
                const int* x = d.samples;
                // The difference between two neighbouring windows: moving on by one sample changes
                // only two samples at each end, so the cost does not grow with h. The other branch
                // does the same near the edges of the lead.
                step = static_cast<long long>(x[high]) + x[high - 1] - x[low + 1] - x[low];
            } else {
                step = static_cast<long long>(clamped_sample(d, u + h)) + clamped_sample(d, u + h - 1)
                    - clamped_sample(d, u - h) - clamped_sample(d, u - h - 1);
            }
            value = smoothed[ring(u - 1)] + step;
        }
        smoothed[ring(u)] = wrap32(value);
    }
    return smoothed[ring(s)];
}

// Computes one output of the matched filter at time t. It must run once per time in order, because
// the accumulator sums the contributions of all steps.
void qf(Detector& d, int t) noexcept
{
    const long long d1 = d.filter_step;
    const long long d2 = 2 * d1;
    const long long d3 = 3 * d1;
    const long long d4 = 4 * d1;
    // The filter looks 4h ahead and 4h back, so the smoothing runs ahead of t and the ring must
    // hold at least 8h + 1 values.
    smnn(d, saturate(t + d4));
    const int* S = d.smoothed.data();
    const long long e = static_cast<long long>(S[ring(t + d4)]) - S[ring(t - d4)];
    const long long a = static_cast<long long>(S[ring(t + d1)]) - S[ring(t - d1)];
    // With a, b, c, e the differences over h, 2h, 3h and 4h on each side, the three lines give 10a
    // - 4b - 2c + e. On a steady slope this is 20 - 16 - 12 + 8 = 0, so slow drift cancels out.
    long long v = 2 * a - (static_cast<long long>(S[ring(t + d2)]) - S[ring(t - d2)]);
    v = 2 * v + a - (static_cast<long long>(S[ring(t + d3)]) - S[ring(t - d3)]);
    v = 2 * v + e;
    d.accumulator = wrap32(static_cast<long long>(d.accumulator) + v);
    // Squaring makes upward and downward complexes count alike: an accumulator of 40960 with norm
    // 4096 gives 10, stored as 100.
    const long long q = d.accumulator / d.filter_norm;
    d.filtered.data()[ring(t)] = wrap32(q * q);
}

// Returns 1 for a primary peak and 2 for one overshadowed by a larger primary peak less than
// rr_minimum away. The answer is kept in the peak. The recursion ends because it only moves to
// strictly larger amplitudes.
int peaktype(Detector& d, int slot) noexcept
{
    Peak& p = peak(d, slot);
    if (p.type != 0)
        return p.type;
    const int amplitude = p.amplitude;
    const long long earliest = std::max(static_cast<long long>(p.time) - d.rr_minimum, 0LL);
    const long long latest = static_cast<long long>(p.time) + d.rr_minimum;
    // Times strictly fall backward and rise forward, so each walk stays
    // within one turn of the ring.
    for (int q = previous(slot); peak(d, q).time > earliest && peak(d, q).time < peak(d, next(q)).time
         && peak(d, q).amplitude != 0;
         q = previous(q)) {
        // Being larger is not enough: with peaks of 100, 300 and 500 at 1000, 1100 and 1200 and a
        // minimum of 140, the 500 makes the 300 secondary, so the 100 stays primary.
        if (peak(d, q).amplitude > amplitude && peaktype(d, q) == 1)
            return p.type = 2;
    }
    for (int q = next(slot); peak(d, q).time < latest && peak(d, q).time > peak(d, previous(q)).time
         && peak(d, q).amplitude != 0;
         q = next(q)) {
        if (peak(d, q).amplitude > amplitude && peaktype(d, q) == 1)
            return p.type = 2;
    }
    return p.type = 1;
}

// Searches between the last accepted peak r and the peak p for the primary peak whose distance
// from r is closest to the average RR. Slot 0 stands for "none", both as an argument and as the
// result.
int find_missing(Detector& d, int r, int p) noexcept
{
    if (r == 0 || p == 0)
        return 0;
    const long long from = peak(d, r).time;
    const int until = peak(d, p).time;
    long long best = until - from;
    int candidate = 0;
    int q = next(r);
    for (int visits = 0; visits < PEAK_SLOTS && peak(d, q).time < until; ++visits, q = next(q)) {
        if (peaktype(d, q) == 1) {
            // With r at 1000, p at 1800 and an average of 400, a peak at 1390 differs by 10, beats
            // the starting value of 800 and is chosen.
            const long long difference = std::llabs(peak(d, q).time - from - d.rr_average);
            if (difference < best) {
                best = difference;
                candidate = q;
            }
        }
    }
    return candidate;
}

void addpeak(Detector& d, int time, int amplitude) noexcept
{
    const int slot = next(d.newest_slot);
    Peak& p = peak(d, slot);
    p.time = time;
    p.amplitude = amplitude;
    p.type = 0;
    d.newest_slot = slot;
    // A zero amplitude marks the end of the list, so the walks in peaktype do not run from the
    // newest peak into the oldest ones.
    peak(d, next(slot)).amplitude = 0;
}

// Runs the detector over the times first to last, both included. Peaks are stored as they appear
// but judged later, and only when another peak arrives, so some may still wait when the loop ends.
void gqrs(Detector& d, ECGData& data, int first, int last) noexcept
{
    const long long d4 = 4LL * d.filter_step;
    for (long long t = first; t <= last; ++t) {
        qf(d, static_cast<int>(t));
        const int f0 = filtered_at(d, t);
        const int f1 = filtered_at(d, t - 1);
        const int f2 = filtered_at(d, t - 2);
        // The maximum lies at t - 1, known one step late. A strict rise before it and no rise
        // after it let a flat top count once, at its first sample.
        if (f1 > d.peak_threshold && f2 < f1 && f1 >= f0 && t > d4) {
            addpeak(d, static_cast<int>(t - 1), f1);
            d.last_peak_time = static_cast<int>(t - 1);
            // The slot after the newest is the oldest, so peaks are judged in order of time. The
            // delay of 0.33 s exceeds rr_minimum of 0.28 s, so later neighbours that could
            // overshadow a peak are already stored.
            int p = next(d.newest_slot);
            for (int visits = 0; visits < VISIT_LIMIT && peak(d, p).time < t - d.decision_delay;
                 ++visits, p = next(p)) {
                if (!(peak(d, p).time >= static_cast<long long>(d.last_beat_time) + d.rr_minimum
                      && peaktype(d, p) == 1))
                    continue;
                if (peak(d, p).amplitude > d.beat_threshold) {
                    long long rr = static_cast<long long>(peak(d, p).time) - d.last_beat_time;
                    // With an average of 400 and a deviation of 100 both limits are 600, so a gap
                    // of 800 starts a search for a skipped beat.
                    if (rr > d.rr_average + 2LL * d.rr_deviation && rr > 2LL * (d.rr_average - d.rr_deviation)) {
                        const int missed = find_missing(d, d.last_accepted_slot, p);
                        if (missed != 0) {
                            // Going back to the missed peak also makes the walk continue from
                            // there, so the peak that revealed the gap is judged again with a
                            // shorter RR.
                            p = missed;
                            rr = static_cast<long long>(peak(d, p).time) - d.last_beat_time;
                        }
                    }
                    long long e = std::llabs(rr - d.rr_average);
                    // Moves the deviation an eighth of the way to the new error: from 100 with an
                    // error of 20 to 90. The average moves by at most rr_step, so an RR of 450
                    // turns 400 into 410.
                    d.rr_deviation = saturate(d.rr_deviation + shift_down(wrap32(e - d.rr_deviation), 3));
                    e = std::min<long long>(e, d.rr_step);
                    d.rr_average = saturate(d.rr_average >= rr ? d.rr_average - e : d.rr_average + e);
                    const int amplitude = peak(d, p).amplitude;
                    // The beat threshold follows the amplitudes one unit at a time. The lowering
                    // case arises only for a peak brought in by find_missing, since the others
                    // have just exceeded the threshold.
                    if (amplitude > 4LL * d.beat_threshold)
                        d.beat_threshold = saturate(d.beat_threshold + 1LL);
                    else if (amplitude < d.beat_threshold)
                        d.beat_threshold = saturate(d.beat_threshold - 1LL);
                    if (d.beat_threshold > 20LL * d.peak_threshold)
                        d.beat_threshold = saturate(20LL * d.peak_threshold);
                    d.last_accepted_time = peak(d, p).time;
                    // Outside RUNNING the thresholds and RR statistics still adapt, but no beat is
                    // written and last_beat_time stays.
                    if (d.state == State::RUNNING) {
                        d.last_beat_time = peak(d, p).time;
                        append_beat(data, peak(d, p).time, d.lead);
                    }
                    d.last_accepted_slot = p;
                } else if (t - d.last_accepted_time > d.rr_maximum && d.beat_threshold > d.beat_threshold_floor) {
                    // After a long time without an accepted peak, each rejected primary peak
                    // lowers the threshold by a sixteenth: 224 becomes 210.
                    d.beat_threshold -= shift_down(d.beat_threshold, 4);
                }
            }
        } else if (t - d.last_peak_time > d.rr_maximum && d.peak_threshold > d.peak_threshold_floor) {
            // With no peak found for longer than rr_maximum the peak threshold drops at every
            // further step, 112 to 105 first, until it reaches its floor.
            d.peak_threshold -= shift_down(d.peak_threshold, 4);
        }
    }
}

// Detects the beats of one lead and appends them to the lists in data. Returns false only when the
// detector cannot be set up; true says nothing about how many beats were found.
bool mgqrs(const char* /*record*/, bool, unsigned char lead, ECGData& data, bool, double threshold, int start) noexcept
{
    Detector d;
    if (!gqrs_init(d, data, lead, threshold, start))
        return false;
    const long long n = d.span;
    const long long fs = truncate(data.frequency);
    const long long d4 = 4LL * d.filter_step;

    // The detection pass runs one second past the end of the signal.
    d.state = State::RUNNING;
    gqrs(d, data, saturate(start - d4), saturate(n + fs));

    // Peaks still waiting for their decision when the signal ended.
    if (d.state != State::LEARNING) {
        int p = next(d.newest_slot);
        for (int visits = 0; visits < PEAK_SLOTS && peak(d, p).time < peak(d, next(p)).time; ++visits, p = next(p)) {
            // Peaks from the extra second past the end are refused here. The beat threshold no
            // longer applies: distance from the last beat and being primary decide.
            if (peak(d, p).time >= static_cast<long long>(d.last_beat_time) + d.rr_minimum && peak(d, p).time < n
                && peaktype(d, p) == 1) {
                append_beat(data, peak(d, p).time, lead);
                d.last_beat_time = peak(d, p).time;
            }
        }
    }
    return true;
}

int gnint(double value) noexcept
{
    return nint(value);
}

int nintg(double value) noexcept
{
    return nint(value);
}

int time(int t) noexcept
{
    return t;
}

double normall(unsigned char lead, const ECGData& data) noexcept
{
    return lead < ECGData::MAX_LEADS ? static_cast<double>(data.max_values[lead]) : 0.0;
}

// Scales a lead whose norm exceeds 3000 so that the norm maps to 3000: 1500 with norm 6000 gives
// 750. Smaller norms leave the sample unchanged, and an index outside the lead gives 0.
int normalize_signal(unsigned char lead, int index, double norm, const ECGData& data) noexcept
{
    if (lead >= ECGData::MAX_LEADS || index < 0 || index > data.samples_number)
        return 0;
    const utils::dynamic_array<int>& signal = data.signal[lead];
    const int value = static_cast<std::size_t>(index) < signal.size() ? signal.data()[index] : 0;
    return norm > 3000.0 ? truncate(value * (3000.0 / norm)) : value;
}

// The result points into the given path, so it lives only as long as that text. A path ending in a
// slash gives an empty name.
const char* prog_name(const char* path) noexcept
{
    if (path == nullptr)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace mirvan::gqrs
