/*
 * Finds the start, end and peak of the P wave ahead of each complex that has a positive N mark.
 * For one complex, a PWaveSearch object measures its windows as shares of the interval D before N,
 * sets P0 from the extremes of a forward score, then P1 from those of a backward score, and
 * finally tests the pair. The order matters, because the end search compares its candidates with
 * P0. Accepted positions go into the record, from which the peak step reads them back; a rejected
 * wave has its three marks set to 0.
 */
#include "analysis/measurer.h"
#include "analysis/nint.h"
#include "analysis/wavesearch.h"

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

// Onset score width and offset score width (samples).
constexpr int kOnsetWidth = 20;
constexpr int kOffsetWidth = 23;
// Every loop that changes a window and scans again stops after this many
// changes; the widening reaches its own limit (a fraction of 0.8) after 468.
constexpr int kMaxWindowChanges = 1000;

// Fixed onset corrections: score ranges (both ends included) and the move.
struct OnsetCorrection
{
    unsigned char lead;
    long long smaxFrom, smaxTo, sminFrom, sminTo;
    int shift;
};
constexpr OnsetCorrection kOnsetCorrections[] = {
    { 2, 450, 480, -320, -290, 35 }, { 2, 720, 750, -820, -790, 5 }, { 3, 410, 440, -500, -470, -13 },
    { 0, 260, 290, -360, -330, 50 }, { 7, 500, 530, -595, -565, 20 },
};
constexpr unsigned char kLeadIII = 2;
constexpr unsigned char kLeadV6 = 11;

// The extremes of the onset score over a window scanned from its end l
// down to its start h. A value replaces the kept one when strictly beyond
// it or when the kept one is 0, so ties keep the later position.
struct OnsetScan
{
    long long smax = 0, smin = 0;
    long long M = 0, Q = 0;
    // The window this state covers: l down to lowest.
    long long l = 0, lowest = 0;
    bool started = false;

    void add(const LeadSamples& x, long long at)
    {
        if (!x.inside(at))
            return;
        const long long v = forward_score(x, at, kOnsetWidth);
        // The test for 0 lets the first score in whatever its sign, so smax can end up negative or
        // smin positive; change_window looks for that case.
        if (v > smax || smax == 0) {
            smax = v;
            M = at;
        }
        if (v < smin || smin == 0) {
            smin = v;
            Q = at;
        }
    }

    // Scans l down to h; a window that only grew at its start continues
    // the previous scan, which gives the same extremes as a new one.
    void scan(const LeadSamples& x, long long newL, long long h)
    {
        long long from = newL;
        // A moved end, or a start that came closer to l, drops samples that may hold the kept
        // extremes, so the window is scanned anew.
        if (!started || newL != l || h > lowest) {
            *this = OnsetScan();
            started = true;
            l = newL;
            lowest = newL + 1;
        } else {
            from = lowest - 1;
        }
        for (long long at = from; at >= h; --at)
            add(x, at);
        if (h < lowest)
            lowest = h;
    }
};

// The extremes of the offset score over x = l ... last (ascending); ties keep
// the earlier position. The positions are 0 when nothing was scanned.
struct OffsetScan
{
    long long bmax = 0, bmin = 0;
    long long u = 0, w = 0;
};

OffsetScan scan_offset(const LeadSamples& f, long long l, long long last)
{
    OffsetScan r;
    for (long long x = l; x <= last; ++x) {
        if (!f.inside(x))
            continue;
        const long long v = backward_score(f, x, kOffsetWidth);
        if (v > r.bmax || r.bmax == 0) {
            r.bmax = v;
            r.u = x;
        }
        if (v < r.bmin || r.bmin == 0) {
            r.bmin = v;
            r.w = x;
        }
    }
    return r;
}

// The search of one complex: onset, end and validation.
class PWaveSearch
{
public:
    PWaveSearch(unsigned char lead, int i, const ECGData& data, const Configuration& configuration,
                Measurements& record)
        : m_lead(lead)
        , m_i(i)
        , m_data(data)
        , m_record(record)
        , s(data.signal[lead], data.samples_number)
        , f(data.filtered_signal[lead], data.samples_number)
        , m_calibration(configuration.calibration_mode != 0)
        , m_at250(data.input_frequency == 250.0)
        , N(mark_at(record.N, i, record.PQRST_number))
    { }

    // Returns false when the wave is rejected.
    bool run(long long& p0, long long& p1)
    {
        const wave_search::DiastolicInterval interval = wave_search::diastolic_interval(m_record, m_i);
        D = interval.D;
        // Defaults for an incomplete interval. P0 also keeps its default when onset() finds no
        // usable extremes, and in both cases the pair still has to pass valid().
        P0 = N - 122;
        P1 = N - 13;
        if (interval.complete) {
            onset();
            offset();
        }
        p0 = P0;
        p1 = P1;
        return valid();
    }

private:
    long long fraction(double a) const { return nint(static_cast<double>(D) * a); }

    void onset()
    {
        const LeadSamples& x = m_at250 ? f : s;
        long long h = N - fraction(0.332);
        long long l = N - fraction(0.06);
        // With D = 400 the start would lie 133 samples before N, so without calibration it is cut
        // to N - 125, and the window runs from N - 24 back to there.
        if (!m_at250) {
            if (!m_calibration && N - h > 125)
                h = N - 125;
            else if (m_calibration && N - h > 250)
                h = N - 250;
        }
        double a = 0.332;
        double b = 0.06;
        bool retried = false;
        OnsetScan sc;
        for (;;) {
            sc.scan(x, l, h);
            change_window(x, sc, a, b, h, l);
            // A zero extreme gives no position to work from. P0 then keeps its last value, and the
            // fixed corrections below are skipped.
            if (sc.smax == 0 || sc.smin == 0)
                return;
            place_onset(sc, retried);
            refine_onset(h, l);
            if (m_calibration || retried || m_data.frequency <= 0)
                break;
            // Distance from the onset to N in milliseconds. At a frequency of 500, 20 samples make
            // 40 ms, so the end l moves back to 0.087 D before N; 40 samples make 80 ms, so the
            // window becomes N - 0.15 D up to P0 + 20. The flag allows a single retry.
            const double V = static_cast<double>(N - P0) * 1000 / m_data.frequency;
            if (V <= 50) {
                retried = true;
                l = N - fraction(0.087);
            } else if (V < 100) {
                retried = true;
                h = N - fraction(0.15);
                l = P0 + 20;
            } else {
                break;
            }
        }
        for (const OnsetCorrection& c : kOnsetCorrections) {
            if (c.lead == m_lead && within(sc.smax, c.smaxFrom, c.smaxTo) && within(sc.smin, c.sminFrom, c.sminTo)) {
                P0 += c.shift;
                break;
            }
        }
    }

    // Widens or moves the window while the extremes sit at its edges.
    void change_window(const LeadSamples& x, OnsetScan& sc, double& a, double& b, long long& h, long long& l)
    {
        enum class Next { Widen, RuleD, RuleE, Done };
        for (int changes = 0; changes < kMaxWindowChanges; ++changes) {
            const bool nearM = std::llabs(sc.M - h) <= 10;
            const bool nearQ = std::llabs(sc.Q - h) <= 10;
            // fraction(a) is the intended depth of the start. Past 124 samples, or 249 with
            // calibration, these two tests no longer ask for widening, so a start that onset() has
            // capped stays where it is.
            const bool first = nearM && fraction(a) <= 124;
            const bool second = m_calibration && fraction(a) <= 249 && (nearM || nearQ);
            Next next = Next::Done;
            if (!m_at250) {
                next = first || second ? Next::Widen : Next::Done;
            } else {
                if (first && !m_calibration)
                    next = Next::RuleD;
                else if (first || second)
                    next = Next::Widen;
                else
                    next = std::llabs(sc.M - h) > 15 && std::llabs(sc.Q - h) > 15 ? Next::RuleE : Next::RuleD;
                if (next == Next::RuleD)
                    next = a < 0.75 && b < 0.45 ? Next::Widen : Next::RuleE;
            }
            if (next == Next::Widen) {
                if (!(a < 0.8 && b < 0.5))
                    return;
                a += m_at250 ? 0.01 : 0.001;
                h = N - fraction(a);
                // The end follows once the window spans more than 0.3 D. From 0.332 and 0.06 the
                // third widening gives 0.362 - 0.06 = 0.302, so b becomes 0.07, and the moved l
                // makes scan() start over.
                if (m_at250 && std::fabs(a - b) > 0.3) {
                    b += 0.01;
                    l = N - fraction(b);
                }
                sc.scan(x, l, h);
                continue;
            }
            if (next == Next::RuleE) {
                // The window is accepted when neither extreme sits on l and the two do not share a
                // sign. Otherwise l alone moves back; h stays, although a grows too and counts at
                // the next widening.
                const bool atEnd = std::llabs(sc.M - l) <= 1 || std::llabs(sc.Q - l) <= 1;
                const bool oneSign = (sc.smax > 0 && sc.smin > 0) || (sc.smax < 0 && sc.smin < 0);
                if (!atEnd && !oneSign)
                    return;
                a += 0.01;
                b += 0.01;
                l = N - fraction(b);
                sc.scan(x, l, h);
                continue;
            }
            return;
        }
    }

    // Sets P0 from the two extremes, their ratio r and their distance from N. Later tests
    // overwrite earlier ones, so the last, r above 9.83, outranks the rest.
    void place_onset(const OnsetScan& sc, bool retried)
    {
        const long long M = sc.M;
        const long long Q = sc.Q;
        const double r = score_ratio(static_cast<double>(sc.smax), static_cast<double>(sc.smin));
        const long long amax = std::llabs(sc.smax);
        const long long amin = std::llabs(sc.smin);
        if (r > 0.83 && r < 1.5106 && !(r >= 0.98 && r <= 1.0)) {
            // In this band of r position decides: the earlier extreme wins unless it lies within
            // 40 samples of N, when the other is taken.
            if (M < Q)
                P0 = N - M < 41 ? Q : (r > 0.94 && r < 0.95 ? M + 5 : M);
            else
                P0 = N - Q > 40 ? Q : M;
        } else {
            const long long Q3 = Q + 3;
            // Outside the band the extreme of smaller magnitude leads, as M - 1 or Q + 3, and the
            // other replaces it within 40 samples of N. With N = 1000, M = 930, Q = 900, amax 400
            // and amin 500, P0 becomes 929. For equal magnitudes the earlier extreme leads.
            if (M != 0 && amax < amin) {
                P0 = N - (M - 1) > 40 ? M - 1 : Q3;
            } else {
                P0 = N - Q3 > 40 ? Q3 : M - 1;
                if (amax == amin) {
                    if (M < Q)
                        P0 = N - (M - 1) > 40 ? M - 1 : Q3;
                    else
                        P0 = N - Q3 <= 40 ? M - 1 : Q3;
                }
            }
        }
        if (std::llabs(M - Q) > 50 && !m_calibration && (!m_at250 || !retried))
            P0 = M + 8;
        if (r > 9.83)
            P0 = M - 1;
    }

    // Moves the onset off a steep step or along a flat run. A run is
    // counted only as far as it can still move the onset, which leaves the
    // outcome as a full count would.
    void refine_onset(long long h, long long l)
    {
        const LeadSamples& x = m_at250 ? f : s;
        // A run of steep steps moves P0 back by its length, or by 2 for a single step. At 250 a
        // run of 30, or a target within 40 samples of N, leaves P0 alone; otherwise a run that
        // reaches h does.
        if (step(x, P0, P0 - 1) > 3) {
            long long k = 0;
            if (m_at250) {
                while (k < 30 && step(x, P0 - k, P0 - k - 1) > 3)
                    ++k;
                if (k < 30 && N - (P0 - k) > 40)
                    P0 -= k == 1 ? 2 : k;
            } else {
                while (P0 - k > h && step(x, P0 - k, P0 - k - 1) > 3)
                    ++k;
                if (P0 - k > h)
                    P0 -= k == 1 ? 2 : k;
            }
            return;
        }
        if (m_at250) {
            if (step(x, P0 + 1, P0) >= 2 && P0 < l)
                P0 += 5;
            return;
        }
        // Follows a run of steps of 0 or 1. A run of 12 moves P0 by 17 and one of 31 by 26; a run
        // that reaches l moves nothing, as its end was not seen inside the window.
        if (within(step(x, P0 + 1, P0), 0, 1)) {
            long long j = 0;
            while (P0 + j < l && within(step(x, P0 + j + 1, P0 + j), 0, 1))
                ++j;
            if (P0 + j < l)
                P0 += j > 30 ? j - 5 : j + 5;
        }
    }

    void offset()
    {
        long long l = N - fraction(0.35);
        double c = 0.041;
        bool first = true;
        long long end = 0;
        long long e = 1;
        OffsetScan sc;
        for (int changes = 0; changes <= kMaxWindowChanges; ++changes) {
            // The scan's end creeps toward N until the maximum lies clear of it or the gap is 10
            // samples or less. With D = 400 the gap starts at 16 and can shrink until c = 0.026,
            // where 10.4 rounds to 10.
            end = N - fraction(c);
            sc = scan_offset(f, l, end + 1);
            e = sc.u + 1;
            if (first) {
                // Judged on the first scan alone. If the candidates sit badly against P0 or closer
                // than 7 samples to N, the scan is repeated from a later start with c unchanged.
                const bool accepted = (e - P0 > 15 || sc.w >= P0) && (sc.w - P0 >= 16 || e >= P0) && N - e >= 7
                    && N - sc.w >= 7;
                first = false;
                if (!accepted) {
                    l = N - fraction(0.28);
                    continue;
                }
            }
            if (end - sc.u > 1 || fraction(c) <= 10)
                break;
            c -= 0.001;
        }
        const long long u = sc.u;
        const long long w = sc.w;
        const double q = score_ratio(static_cast<double>(sc.bmax), static_cast<double>(sc.bmin));
        const bool big = q > 3.2;
        const bool lowfirst = std::llabs(sc.bmin) >= std::llabs(sc.bmax);
        // Here u + 2 is the first choice. If bmin is at least as large in magnitude, or there is
        // no u, w wins when it lies more than 20 samples after P0 or u + 2 lies before P0.
        // Otherwise w wins when u + 2 is at most 20 after P0 and w is not before P0.
        if (q <= 0.5 || q >= 2.06) {
            long long t = u + 2;
            if (lowfirst || u == 0) {
                if (w - P0 > 20 || t < P0)
                    t = w;
            } else if (t - P0 <= 20 && w >= P0) {
                t = w;
            }
            P1 = t;
        } else if (w < u && u != 0) {
            if (e - P0 <= 20 && w >= P0)
                e = w;
            P1 = e;
        } else {
            if (w - P0 > 20 || e < P0)
                e = w;
            P1 = e;
        }
        // Ratios between 3.2 and 5 overwrite the choice above. From u + 4 the end moves on past
        // the first small two-sample step; if none comes before the scan's end, u + 4 stands.
        if (big && q < 5) {
            if (lowfirst || u == 0) {
                P1 = w;
            } else {
                P1 = u + 4;
                if (step(f, P1, P1 + 2) > 2) {
                    for (long long j = 1; P1 + j < end && f.inside(P1 + j + 2); ++j) {
                        if (step(f, P1 + j, P1 + j + 2) <= 2) {
                            P1 += j + 4;
                            break;
                        }
                    }
                }
            }
        }
        if (step(f, P1, P1 + 1) > 2) {
            const bool forward = w >= u || u == 0;
            const long long limit = forward ? end : N - 9;
            for (long long j = 1; P1 + j < limit && f.inside(P1 + j + 1); ++j) {
                if (step(f, P1 + j, P1 + j + 1) <= 2) {
                    P1 += forward ? j + 1 : j;
                    break;
                }
            }
        }
        // A P1 of 0 makes valid() reject the wave.
        if (q >= 4 && within(sc.bmin, -97, 97)) {
            P1 = 0;
        } else if (m_lead == kLeadIII && sc.bmax > 859) {
            if (within(sc.bmin, -1080, -1050) && sc.bmax <= 890)
                P1 += 5;
        } else if (m_lead == kLeadV6 && within(sc.bmax, 930, 960) && within(sc.bmin, -1180, -1150)) {
            P1 -= 5;
        }
    }

    bool valid() const
    {
        const long long len = m_data.samples_number;
        if (P0 < 1 || P0 >= len - 1 || P1 <= 0 || P1 >= len - 1)
            return false;
        if (N - P1 <= 6)
            return false;
        long long fmax = f(P0);
        long long fmin = fmax;
        long long pu = P0;
        long long pv = P0;
        // If P1 lies before P0 or less than 5 samples after it, the loop does not run; both
        // extremes stay at P0 and the apart test rejects the wave.
        for (long long x = P0 + 2; x < P1 - 2; ++x) {
            if (f(x) > fmax) {
                fmax = f(x);
                pu = x;
            }
            if (f(x) < fmin) {
                fmin = f(x);
                pv = x;
            }
        }
        const long long A = f(P0);
        const long long Z = f(P1);
        const bool high = wave_search::range_above(static_cast<double>(std::llabs(fmax - fmin)),
                                                   m_data.amplification[m_lead], 0.0375);
        const bool apart = std::llabs(pu - pv) > 5;
        // Turns down a plain fall: maximum within 5 samples of P0, minimum within 5 of P1, and at
        // least one end value within 9 of its extreme. P0 = 100, P1 = 160, pu = 102, pv = 157 and
        // A 4 below fmax are rejected. minShaped does the same for a plain rise.
        const bool maxShaped = std::llabs(pu - P0) > 5 || std::llabs(pv - P1) > 5
            || (std::llabs(A - fmax) > 9 && std::llabs(Z - fmin) > 9);
        const bool minShaped = std::llabs(pv - P0) > 5 || std::llabs(pu - P1) > 5
            || (std::llabs(A - fmin) > 9 && std::llabs(Z - fmax) > 9);
        return high && apart && maxShaped && minShaped;
    }

    const unsigned char m_lead;
    const int m_i;
    const ECGData& m_data;
    Measurements& m_record;
    const LeadSamples s;
    const LeadSamples f;
    const bool m_calibration;
    const bool m_at250;
    const long long N;
    long long D = 0;
    long long P0 = 0;
    long long P1 = 0;
};

} // namespace

// Takes P0 and P1 from the record, so both must be stored before the call. If either is 0 or P1
// does not follow P0, P keeps what it held.
void Measurer::find_P_implementation(unsigned char lead, int complex, const ECGData& data,
                                     MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || complex < 0)
        return;
    Measurements& record = measurements.measurements[lead];
    const std::size_t c = static_cast<std::size_t>(complex);
    if (c >= record.P0.size() || c >= record.P1.size() || c >= record.P.size())
        return;
    const long long p0 = record.P0.data()[c];
    const long long p1 = record.P1.data()[c];
    if (p0 == 0 || p1 == 0 || p1 - p0 < 1)
        return;
    const LeadSamples s(data.signal[lead], data.samples_number);
    record.P.data()[c] = static_cast<int>(wave_search::place_peak(s, p0, p1));
}

void Measurer::find_P(unsigned char lead, bool rebase, ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || lead >= ECGData::MAX_LEADS)
        return;
    // Must come before the loop, since each search takes its sample pointers from data when it is
    // built.
    if (rebase && data.input_frequency != 250.0)
        find_base_line_by_parameters(lead, 7.0, 16.0, 5, data);
    Measurements& record = measurements.measurements[lead];
    for (int i = 0; i < record.PQRST_number; ++i) {
        if (mark_at(record.N, i, record.PQRST_number) <= 0)
            continue;
        PWaveSearch search(lead, i, data, m_configuration, record);
        long long p0 = 0;
        long long p1 = 0;
        if (!search.run(p0, p1)) {
            set_mark(record.P0, i, 0);
            set_mark(record.P, i, 0);
            set_mark(record.P1, i, 0);
            continue;
        }
        set_mark(record.P0, i, p0);
        set_mark(record.P1, i, p1);
        find_P_implementation(lead, i, data, measurements);
    }
}

} // namespace mirvan
