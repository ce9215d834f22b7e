/*
 * Stateless helpers for the wave searches: they score slopes in a window, choose a peak, and read
 * or write marks with bounds checks. Marks use 0 for missing, and the interval function relies on
 * this to decide which neighbouring complexes it can measure between.
 */
#include "analysis/wavesearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace mirvan::wave_search {

// On a line rising by 2 per sample, width 20 gives 2 * (0 + ... + 19) = 380 here and -380 from
// backward_score. Near the signal's end fewer terms are summed, so scores shrink there.
long long forward_score(const LeadSamples& x, long long at, int width) noexcept
{
    const long long base = x(at);
    const long long last = std::min(at + width - 1, x.count() - 1);
    long long sum = 0;
    for (long long k = std::max(at, 0LL); k <= last; ++k)
        sum += x(k) - base;
    return sum;
}

long long backward_score(const LeadSamples& x, long long at, int width) noexcept
{
    const long long base = x(at);
    const long long first = std::max(at - width + 1, 0LL);
    long long sum = 0;
    for (long long k = std::min(at, x.count() - 1); k >= first; --k)
        sum += x(k) - base;
    return sum;
}

double score_ratio(double a, double b) noexcept
{
    if (b != 0.0)
        return std::fabs(a / b);
    // Either result fails a band test with an upper limit, so callers fall through to comparing
    // magnitudes.
    return a != 0.0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
}

bool within(long long value, long long from, long long to) noexcept
{
    return value >= from && value <= to;
}

long long step(const LeadSamples& x, long long a, long long b) noexcept
{
    if (!x.inside(a) || !x.inside(b))
        return -1;
    return std::llabs(static_cast<long long>(x(a)) - x(b));
}

long long place_peak(const LeadSamples& s, long long from, long long to) noexcept
{
    long long high = 0, low = 0, highAt = from, lowAt = from;
    bool started = false;
    for (long long x = from; x < to; ++x) {
        if (!s.inside(x))
            continue;
        if (!started) {
            high = low = s(x);
            highAt = lowAt = x;
            started = true;
            continue;
        }
        if (s(x) > high) {
            high = s(x);
            highAt = x;
        }
        if (s(x) < low) {
            low = s(x);
            lowAt = x;
        }
    }
    // For 100 to 200 the middle is 150; a high at 120 and a low at 160 give 160. With no sample
    // inside the signal both candidates stay at from, so the middle is returned.
    const long long middle = from + (to - from) / 2;
    const long long candidate = std::llabs(lowAt - middle) < std::llabs(highAt - middle) ? lowAt : highAt;
    return std::llabs(candidate - from) > 3 && std::llabs(candidate - to) > 3 ? candidate : middle;
}

bool range_above(double range, double amplification, double level) noexcept
{
    if (amplification == 0.0)
        return range != 0.0;
    return range / amplification > level;
}

int mark_at(const utils::dynamic_array<int>& marks, long long c, int complexes) noexcept
{
    // The negative test must come before the unsigned cast, which would turn -1 into a huge index.
    // Callers can therefore ask for i - 1 and i + 1 without checking.
    if (c < 0 || c >= complexes || static_cast<unsigned long long>(c) >= marks.size())
        return 0;
    return marks.data()[c];
}

void set_mark(utils::dynamic_array<int>& marks, long long c, long long position) noexcept
{
    if (c >= 0 && static_cast<unsigned long long>(c) < marks.size())
        marks.data()[c] = static_cast<int>(position);
}

DiastolicInterval diastolic_interval(const Measurements& record, int i) noexcept
{
    const int n = record.PQRST_number;
    const auto J = [&](long long c) { return mark_at(record.J, c, n); };
    const auto N = [&](long long c) { return mark_at(record.N, c, n); };
    DiastolicInterval result;
    const long long k = i > 0 && J(i - 1) > 0 && N(i - 1) > 0 ? i - 1 : i;
    // When complete is true, D is taken between two present marks; otherwise it may include a 0
    // and must not be used. For the last of two complexes with J(0) = 300 and N(1) = 900, k is 0
    // and D is 600.
    result.complete = J(k) > 0 && N(k + 1) > 0;
    if (J(i) > 0 && N(i + 1) > 0)
        result.D = static_cast<long long>(N(i + 1)) - J(i);
    else
        result.D = static_cast<long long>(N(i)) - J(i - 1);
    return result;
}

} // namespace mirvan::wave_search
