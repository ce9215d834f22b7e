/*
 * Marks the end, the peak and, in calibration mode, the onset of the T wave for each complex of
 * one lead. The end comes from window scores on the unfiltered signal and is then adjusted on the
 * filtered one; the onset search starts from that end, and the peak is placed between the two. N
 * and J must already be in the record, and outside calibration mode T0 as well, since it is only
 * read there.
 */
#include "analysis/measurer.h"
#include "analysis/nint.h"
#include "analysis/wavesearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mirvan {

using wave_search::backward_score;
using wave_search::forward_score;
using wave_search::mark_at;
using wave_search::score_ratio;
using wave_search::set_mark;
using wave_search::step;
using wave_search::within;

namespace {

constexpr int kScoreWidth = 20;
constexpr int kMaxEndScans = 15;
// A filtered range over the window at most this: no T wave.
constexpr long long kFlatRange = 44;

// A row applies when the lead index matches and both scores lie in its inclusive bands; shift is
// in samples, and the first matching row wins. Lead 5 with bmax 600 and bmin -250 ends 35 samples
// earlier.
struct EndCorrection
{
    unsigned char lead;
    long long bmaxFrom, bmaxTo, bminFrom, bminTo;
    int shift;
};
constexpr EndCorrection kEndCorrections[] = {
    { 1, 280, 310, -580, -550, -8 },  { 1, 380, 410, -350, -320, -40 },   { 5, 590, 620, -260, -230, -35 },
    { 10, 320, 350, -530, -500, -50 }, { 10, 600, 630, -1260, -1230, -40 },
};

// Largest minus smallest of x over from <= at < to; 0 for an empty stretch.
long long range_before(const LeadSamples& x, long long from, long long to)
{
    bool any = false;
    long long high = 0, low = 0;
    for (long long at = std::max(from, 0LL); at < to && at < x.count(); ++at) {
        if (!any) {
            high = low = x(at);
            any = true;
        }
        high = std::max<long long>(high, x(at));
        low = std::min<long long>(low, x(at));
    }
    return high - low;
}

// The extremes of the end score over h ... end: the largest positive score
// at w and the smallest negative one at v (0 when there is none).
struct EndScan
{
    long long bmax = 0, bmin = 0;
    long long w = 0, v = 0;
};

// A positive score means the samples before x lie above it on balance (a fall into x), a negative
// one a rise. Strict comparisons keep the earliest of equal scores.
EndScan scan_end(const LeadSamples& s, long long h, long long end)
{
    EndScan r;
    for (long long x = h; x <= end; ++x) {
        if (!s.inside(x))
            continue;
        const long long b = backward_score(s, x, kScoreWidth);
        if (b > 0 && b > r.bmax) {
            r.bmax = b;
            r.w = x;
        }
        if (b < 0 && b < r.bmin) {
            r.bmin = b;
            r.v = x;
        }
    }
    return r;
}

// The T-wave end of complex i; 'start' (N + 150) when the search cannot run.
long long find_end(unsigned char lead, const LeadSamples& s, const LeadSamples& f, long long len, long long J,
                   long long D, long long start)
{
    // The window starts a tenth of D after J, which keeps the scan off the end of the QRS. With D
    // = 600 it runs from J + 60 to J + 210 on the first scan and to J + 294 on the fifteenth.
    const long long h = J + nint(0.1 * static_cast<double>(D));
    double g = 0.35;
    long long end = 0;
    EndScan sc;
    for (int scan = 1;; ++scan) {
        end = J + nint(g * static_cast<double>(D));
        if (end >= len)
            return start;
        sc = scan_end(s, h, end);
        // An extreme close to the window's end may still be growing, so the window widens by 0.01
        // D until both lie clear of it or the scans run out.
        if (scan >= kMaxEndScans || (end - sc.w > 36 && end - sc.v > 40))
            break;
        g += 0.01;
    }
    long long v = sc.v;
    const double q = score_ratio(static_cast<double>(sc.bmax), static_cast<double>(sc.bmin));
    // In the band both slopes count and the later one decides; outside it the larger score does.
    // Scores 600 and -300 give 2, so a w after v yields w + 7; 600 and -100 give 6, so w + 3.
    const bool inBand = q > 0.4495 && q < 5.698;
    if (inBand && v < sc.w)
        v = sc.w + 7;
    if (!inBand && std::llabs(sc.bmin) < std::llabs(sc.bmax))
        v = sc.w + 3;
    long long T1 = v;
    if (T1 > 2 && T1 <= len - 3) {
        // While the filtered signal still moves by more than 3 per sample, the end walks forward
        // to the first quieter step, but not past the window's end.
        if (step(f, T1, T1 + 1) > 3) {
            for (long long j = 1; T1 + j <= end && f.inside(T1 + j + 1); ++j) {
                if (step(f, T1 + j, T1 + j + 1) <= 3) {
                    T1 += j;
                    break;
                }
            }
        } else if (within(step(f, T1 - 1, T1), 0, 1)) {
            // A run reaching back to h leaves at most one sample before
            // the end, which the flatness test below always rejects, so the
            // count need not go further.
            long long j = 0;
            while (T1 - j > h && within(step(f, T1 - j, T1 - j - 1), 0, 1))
                ++j;
            // Together with the 6 added below, this puts the end one sample after the start of the
            // flat run: with j = 4, T1 - 9 + 6 = T1 - 3.
            T1 -= j + 5;
        }
    }
    T1 += 6;
    // The 0 returned here also keeps find_T from placing a peak, unlike start, which still serves
    // as a provisional end.
    if (range_before(f, h, T1) <= kFlatRange)
        return 0;
    for (const EndCorrection& c : kEndCorrections) {
        if (c.lead == lead && within(sc.bmax, c.bmaxFrom, c.bmaxTo) && within(sc.bmin, c.bminFrom, c.bminTo)) {
            T1 += c.shift;
            break;
        }
    }
    return T1;
}

// The T-wave onset of a complex (calibration mode), before the final
// lowering by one.
long long find_onset(const LeadSamples& f, long long J, long long T1, long long D)
{
    const long long m = T1 - nint(0.15 * static_cast<double>(D));
    const long long e = J + nint(0.09 * static_cast<double>(D));
    // The caller lowers the onset by one, so 1 becomes 0, a missing mark. The same happens below
    // when no position was scored and a is still 0.
    if (m < e)
        return 1;
    long long smax = 0, smin = 0, a = 0, b = 0;
    for (long long x = m; x >= e; --x) {
        if (!f.inside(x))
            continue;
        const long long v = forward_score(f, x, kScoreWidth);
        // The scan runs backwards, so of equal scores the later position stays. The test for 0
        // lets the first score seed the extreme whatever its sign.
        if (v > smax || smax == 0) {
            smax = v;
            a = x;
        }
        if (v < smin || smin == 0) {
            smin = v;
            b = x;
        }
    }
    // With comparable extremes the earlier position decides: a = 500 and b = 460 give 460, a = 450
    // and b = 460 give 449.
    const double r = score_ratio(static_cast<double>(smax), static_cast<double>(smin));
    if (r > 0.2252 && r < 1.221)
        return a >= b ? b : a - 1;
    return std::llabs(smax) >= std::llabs(smin) || a == 0 ? a + 1 : a - 1;
}

} // namespace

void Measurer::find_T(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || lead >= ECGData::MAX_LEADS)
        return;
    Measurements& record = measurements.measurements[lead];
    const LeadSamples s(data.signal[lead], data.samples_number);
    const LeadSamples f(data.filtered_signal[lead], data.samples_number);
    const long long len = data.samples_number;
    const bool calibration = m_configuration.calibration_mode != 0;
    const int count = record.PQRST_number;
    for (int i = 0; i < count; ++i) {
        const long long N = mark_at(record.N, i, count);
        const long long J = mark_at(record.J, i, count);
        const wave_search::DiastolicInterval interval = wave_search::diastolic_interval(record, i);
        const long long start = N + 150;
        long long T1 = interval.complete ? find_end(lead, s, f, len, J, interval.D, start) : start;
        long long T0 = mark_at(record.T0, i, count);
        if (calibration) {
            if (interval.complete)
                T0 = find_onset(f, J, T1, interval.D);
            // An absent onset stays absent.
            if (T0 != 0)
                T0 -= 1;
            set_mark(record.T0, i, T0);
        }
        if (T0 != 0 && T1 != 0 && T1 > T0)
            set_mark(record.T, i, wave_search::place_peak(s, T0, T1));
        // Cleared only after the peak is placed: start bounds the peak search when no end could be
        // sought, but is not stored as a T end.
        if (T1 == start)
            T1 = 0;
        set_mark(record.T1, i, T1);
    }
}

} // namespace mirvan
