// P-wave bound corrections on the unfiltered signal: members of Measurer.
//
// Every scan stays inside the lead: a scan that would need a sample outside
// it stops there and leaves the mark it was moving as it was, and no mark is
// moved outside the lead. A mark at 0 is absent and never read as a position.
#include "analysis/measurer.h"

#include "analysis/qrsbounds.h"

#include <climits>
#include <cstdlib>

namespace mirvan {

namespace {

// Slope thresholds of correct_P_bounds (units of the five-point slope) and
// its scan limits (samples).
constexpr long long kFlat = 5;
constexpr long long kReach = 20;
constexpr long long kPastStep = 5;

// correct_P0_bounds (samples and units).
constexpr int kFlatRunCount = 19;
constexpr int kFlatRunMove = 10;
constexpr int kFirstStepScan = 9;
constexpr int kFirstStepMax = 4;
constexpr int kSecondStepScan = 29;
constexpr int kSecondStepMax = 11;
constexpr int kSettleRounds = 30;
constexpr int kSlopeRiseMax = 9;
constexpr long long kSlopeDrop = 7;

// The lead's samples with positions checked against its length.
class Trace
{
public:
    explicit Trace(const LeadSamples& s) noexcept
        : m_s(s)
    { }

    bool inside(long long x) const noexcept { return m_s.inside(x); }
    // Both ends of [from, to] inside.
    bool span(long long from, long long to) const noexcept { return inside(from) && inside(to); }
    long long operator()(long long x) const noexcept { return m_s(x); }

    // |2 s(x+2) + s(x+1) - s(x-1) - 2 s(x-2)|, or -1 when x is too near an end.
    long long slope(long long x) const noexcept
    {
        if (!span(x - 2, x + 2))
            return -1;
        return std::llabs(2 * m_s(x + 2) + m_s(x + 1) - m_s(x - 1) - 2 * m_s(x - 2));
    }

private:
    const LeadSamples& m_s;
};

// P onset and end of correct_P_bounds; false leaves the mark.
bool corrected_onset(const Trace& s, long long p0, long long& moved)
{
    const long long y = s.slope(p0);
    const long long z = s.slope(p0 + 1);
    if (y < 0 || z < 0)
        return false;
    if (y < z && z < kFlat) {
        // A flat onset: forward to the first slope of kFlat.
        for (long long x = p0 + 1; x - p0 <= kReach; ++x) {
            const long long d = s.slope(x);
            if (d < 0)
                return false;
            if (d >= kFlat) {
                moved = x;
                return true;
            }
        }
    } else if (z > kFlat) {
        // A steep onset: back to the first slope of at most kFlat.
        for (long long x = p0 - 1; p0 - x <= kReach; --x) {
            const long long d = s.slope(x);
            if (d < 0)
                return false;
            if (d <= kFlat) {
                moved = x - kPastStep;
                return s.inside(moved) && moved > 0;
            }
        }
    }
    return false;
}

bool corrected_end(const Trace& s, long long p1, long long& moved)
{
    const long long y = s.slope(p1);
    const long long z = s.slope(p1 + 1);
    if (y < 0 || z < 0)
        return false;
    if (y > z && y > kFlat) {
        if (z <= kFlat)
            return false;
        for (long long x = p1 + 1; x - p1 <= kReach; ++x) {
            const long long d = s.slope(x);
            if (d < 0)
                return false;
            if (d <= kFlat) {
                moved = x + kPastStep;
                return s.inside(moved);
            }
        }
    } else if (y < kFlat) {
        for (long long x = p1 - 1; p1 - x <= kReach; --x) {
            const long long d = s.slope(x);
            if (d < 0)
                return false;
            if (d >= kFlat) {
                moved = x;
                return x > 0;
            }
        }
    }
    return false;
}

// Comparison of a sample with a level: below for a positive wave, above for
// a negative one.
struct Beyond
{
    bool positive;
    bool operator()(long long sample, long long level) const noexcept
    {
        return positive ? sample < level : sample > level;
    }
};

// Walks x forward (step 1) or backward (step -1) while one of the three
// samples ahead lies beyond the level of the sample at x. False when the walk
// would leave the lead; x is then unchanged.
bool walk(const Trace& s, long long& x, int step, Beyond beyond)
{
    long long p = x;
    long long v = s(p);
    for (;;) {
        if (!s.inside(p + 3 * step))
            return false;
        if (!beyond(s(p + step), v) && !beyond(s(p + 2 * step), v) && !beyond(s(p + 3 * step), v))
            break;
        p += step;
        v = s(p);
    }
    x = p;
    return true;
}

// Number of samples next to x (before it for step -1, after it for step 1)
// equal to it, counted up to kFlatRunCount; -1 when the count reaches an end.
int equal_run(const Trace& s, long long x, int step)
{
    int i = 0;
    while (i < kFlatRunCount) {
        const long long p = x + step * (i + 1);
        if (!s.inside(p))
            return -1;
        if (s(p) != s(x))
            break;
        ++i;
    }
    return i;
}

// Moves x by the length of an equal run of 1 to kFlatRunMove samples.
void follow_equal_run(const Trace& s, long long& x, int step)
{
    const int i = equal_run(s, x, step);
    if (i >= 1 && i <= kFlatRunMove)
        x += step * i;
}

// First k of 1 .. scan with s(x + k) at or below (or at or above, for
// beyond = above) s(x); moves x to x + k - 1 when 2 <= k <= limit.
void step_to(const Trace& s, long long& x, int scan, int limit, bool at_or_below)
{
    for (int k = 1; k <= scan; ++k) {
        if (!s.inside(x + k))
            return;
        const bool hit = at_or_below ? s(x + k) <= s(x) : s(x + k) >= s(x);
        if (hit) {
            if (k >= 2 && k <= limit)
                x += k - 1;
            return;
        }
    }
}

// Up to kSettleRounds single steps forward while one of the next three
// samples lies beyond the current one.
void settle(const Trace& s, long long& x, Beyond beyond)
{
    for (int round = 0; round < kSettleRounds; ++round) {
        if (!s.inside(x + 3))
            return;
        if (beyond(s(x + 1), s(x)) || beyond(s(x + 2), s(x)) || beyond(s(x + 3), s(x)))
            ++x;
    }
}

// Steps of a P wave of one polarity (positive: above its onset).
void correct_P_wave(const Trace& s, long long& p0, long long& p1, bool positive)
{
    const Beyond beyond { positive };
    walk(s, p0, 1, beyond);
    walk(s, p0, -1, beyond);
    follow_equal_run(s, p0, -1);
    if (p1 == 0)
        return;
    if (!positive) {
        // Climb to the top of the rise after the end.
        long long p = p1;
        while (s.inside(p + 1) && s(p + 1) > s(p))
            ++p;
        if (s.inside(p + 1))
            p1 = p;
    }
    step_to(s, p1, kFirstStepScan, kFirstStepMax, positive);
    step_to(s, p1, kSecondStepScan, kSecondStepMax, !positive);
    if (!positive) {
        long long p = p1;
        while (s.inside(p - 1) && s(p - 1) > s(p))
            --p;
        if (s.inside(p - 1))
            p1 = p;
    }
    settle(s, p1, beyond);
}

// End of a monophasic T wave of one polarity.
void correct_T_end(const Trace& s, long long& t1, bool positive)
{
    const Beyond beyond { positive };
    walk(s, t1, 1, beyond);
    walk(s, t1, -1, beyond);
    follow_equal_run(s, t1, 1);
    settle(s, t1, beyond);
}

// P1 down to a local minimum of the slope magnitudes m, then past a short
// rise and its fall when the rise is large.
void correct_P_end_by_slope(const utils::dynamic_array<int>& m, long long& p1)
{
    const long long n = static_cast<long long>(m.size());
    auto at = [&m](long long x) { return static_cast<long long>(m[static_cast<std::size_t>(x)]); };
    if (p1 < 0 || p1 >= n)
        return;
    long long p = p1;
    while (p + 1 < n && at(p + 1) < at(p))
        ++p;
    if (p + 1 >= n)
        return;
    long long r = 0;
    while (p + r + 1 < n && at(p + r) < at(p + r + 1))
        ++r;
    if (p + r + 1 >= n) {
        p1 = p;
        return;
    }
    if (r <= kSlopeRiseMax && std::llabs(at(p) - at(p + r + 1)) > kSlopeDrop) {
        for (long long k = r; k <= kSlopeRiseMax; ++k) {
            if (p + k + 1 >= n)
                break;
            if (at(p + k + 1) >= at(p + k)) {
                p += k + 1;
                break;
            }
        }
    }
    p1 = p;
}

int& mark_at(utils::dynamic_array<int>& marks, int i)
{
    return marks[static_cast<std::size_t>(i)];
}

} // namespace

void Measurer::correct_P_bounds(unsigned char lead, const ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || lead >= ECGData::MAX_LEADS)
        return;
    Measurements& record = measurements.measurements[lead];
    const LeadSamples samples(data.signal[lead], data.samples_number);
    const Trace s(samples);
    for (int i = 0; i < record.PQRST_number; ++i) {
        int& p0 = mark_at(record.P0, i);
        int& p1 = mark_at(record.P1, i);
        if (p0 == 0 || p1 == 0 || mark_at(record.N, i) == 0)
            continue;
        long long moved = 0;
        if (corrected_onset(s, p0, moved))
            p0 = static_cast<int>(moved);
        if (corrected_end(s, p1, moved))
            p1 = static_cast<int>(moved);
    }
}

void Measurer::correct_P0_bounds(unsigned char lead, const ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || lead >= ECGData::MAX_LEADS)
        return;
    Measurements& record = measurements.measurements[lead];
    const LeadSamples samples(data.signal[lead], data.samples_number);
    const Trace s(samples);
    const long long len = samples.count();

    // Slope magnitudes for the last step; an array that cannot be created
    // (its creation reports itself) leaves that step out.
    utils::dynamic_array<int> m;
    if (len > 0) {
        m = utils::create_array<int>(static_cast<std::size_t>(len));
        if (m.usable() && len > 4) {
            for (long long x = 2; x <= len - 3; ++x) {
                const long long v = std::llabs(s(x + 2) + s(x + 1) - s(x - 1) - s(x - 2));
                m[static_cast<std::size_t>(x)] = v > INT_MAX ? INT_MAX : static_cast<int>(v);
            }
        }
    }

    for (int i = 0; i < record.PQRST_number; ++i) {
        int& p0mark = mark_at(record.P0, i);
        if (p0mark == 0 || !s.inside(p0mark))
            continue;
        int& p1mark = mark_at(record.P1, i);
        const int p = mark_at(record.P, i);
        long long p0 = p0mark;
        long long p1 = s.inside(p1mark) ? p1mark : 0;

        if (p != 0 && s.inside(p)) {
            if (s(p0) < s(p))
                correct_P_wave(s, p0, p1, true);
            if (s(p) < s(p0))
                correct_P_wave(s, p0, p1, false);
        }

        // A monophasic T.
        int& t1mark = mark_at(record.T1, i);
        const int t = mark_at(record.T, i);
        if (mark_at(record.T0, i) != 0 && t1mark != 0 && mark_at(record.Th, i) == 0 && t != 0 && s.inside(t)
            && s.inside(t1mark)) {
            long long t1 = t1mark;
            if (s(t1) < s(t))
                correct_T_end(s, t1, true);
            if (s(t) < s(t1))
                correct_T_end(s, t1, false);
            t1mark = static_cast<int>(t1);
        }

        if (p1 != 0 && m.usable())
            correct_P_end_by_slope(m, p1);

        p0mark = static_cast<int>(p0);
        if (p1 != 0)
            p1mark = static_cast<int>(p1);
    }
}

} // namespace mirvan
