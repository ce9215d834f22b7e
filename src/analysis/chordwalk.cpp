#include "analysis/chordwalk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace mirvan {

namespace {

// Every term of a distance's numerator stays an exact integer in a double
// while samples, indexes and the chord's width stay within these bounds.
constexpr long long kLargestSample = 1LL << 20;
constexpr long long kLargestIndex = (1LL << 23) - 4096;
constexpr long long kWidestChord = 1024;

// The blocks are built when the steps that walks take past their first
// kLongWalk samples, summed over the walks, exceed twice the samples: walks
// that straighten what they pass cover each sample once, walks that slide
// back over a long slope cover it again and again. Once built, a walk takes
// blocks from its kPlainReach-th sample on (the first ones are cheaper one by
// one).
constexpr long long kLongWalk = 64;
constexpr long long kLongStepsPerSample = 2;
constexpr long long kPlainReach = 8;

} // namespace

ChordWalk::ChordWalk(const utils::dynamic_array<int>& x, long long n) noexcept
    : m_x(x)
    , m_n(n)
{ }

double ChordWalk::distance(
    const utils::dynamic_array<int>& x, long long a, long long b, long long k) noexcept
{
    auto at = [&x](long long index) {
        return index >= 0 && static_cast<unsigned long long>(index) < x.size()
            ? static_cast<double>(x.data()[static_cast<std::size_t>(index)])
            : 0.0;
    };
    const double xa = at(a);
    const double xb = at(b);
    const double da = static_cast<double>(b - a);
    const double numerator = std::fabs(da * at(k) + static_cast<double>(k) * (xa - xb)
        + static_cast<double>(a) * xb - static_cast<double>(b) * xa);
    return numerator / std::sqrt(da * da + (xb - xa) * (xb - xa));
}

long long ChordWalk::sample(long long k) const noexcept
{
    return k >= 0 && static_cast<unsigned long long>(k) < m_x.size()
        ? m_x.data()[static_cast<std::size_t>(k)]
        : 0;
}

bool ChordWalk::build() noexcept
{
    if (m_n < 2 * FIRST_BLOCK || m_n > kLargestIndex || m_x.size() < static_cast<std::size_t>(m_n))
        return false;
    m_samples = m_x.data();
    for (long long k = 0; k < m_n; ++k)
        if (std::llabs(m_samples[k]) > kLargestSample)
            return false;
    // Two hulls of two-byte offsets per sample and level.
    const long long levelBytes = 4 * m_n;
    long long size = FIRST_BLOCK;
    for (int l = 0; l < LEVELS && 2 * size <= m_n && (l + 1) * levelBytes <= MEMORY_BOUND;
         ++l, size *= FIRST_BLOCK) {
        if (!build(m_level[l], size))
            break;
        m_levels = l + 1;
    }
    return m_levels > 0;
}

bool ChordWalk::build(Level& level, long long size) noexcept
{
    level.size = size;
    level.blocks = m_n / size;
    const auto entries = static_cast<std::size_t>(level.blocks * size);
    level.upper.reset(new (std::nothrow) unsigned short[entries]);
    level.lower.reset(new (std::nothrow) unsigned short[entries]);
    level.upperCount.reset(
        new (std::nothrow) unsigned short[static_cast<std::size_t>(level.blocks)]);
    level.lowerCount.reset(
        new (std::nothrow) unsigned short[static_cast<std::size_t>(level.blocks)]);
    level.stray.reset(new (std::nothrow) long long[static_cast<std::size_t>(level.blocks)]);
    if (!level.upper || !level.lower || !level.upperCount || !level.lowerCount || !level.stray)
        return false;
    for (long long b = 0; b < level.blocks; ++b) {
        const long long start = b * size;
        unsigned short* upper = level.upper.get() + start;
        unsigned short* lower = level.lower.get() + start;
        long long u = 0;
        long long l = 0;
        const int* x = m_samples + start;
        // Offsets i < j < k of the block: whether j lies on or below the line
        // through i and k (the upper hull drops it), or on or above it.
        auto turn = [x](long long i, long long j, long long k) {
            return (j - i) * (static_cast<long long>(x[k]) - x[i])
                - (static_cast<long long>(x[j]) - x[i]) * (k - i);
        };
        for (long long k = 0; k < size; ++k) {
            while (u >= 2 && turn(upper[u - 2], upper[u - 1], k) >= 0)
                --u;
            upper[u++] = static_cast<unsigned short>(k);
            while (l >= 2 && turn(lower[l - 2], lower[l - 1], k) <= 0)
                --l;
            lower[l++] = static_cast<unsigned short>(k);
        }
        const long long w = size - 1;
        const long long rise = static_cast<long long>(x[w]) - x[0];
        long long stray = 0;
        for (long long k = 0; k < size; ++k)
            stray = std::max(stray, std::llabs(w * (static_cast<long long>(x[k]) - x[0]) - rise * k));
        level.stray[static_cast<std::size_t>(b)] = stray;
        level.upperCount[static_cast<std::size_t>(b)] = static_cast<unsigned short>(u);
        level.lowerCount[static_cast<std::size_t>(b)] = static_cast<unsigned short>(l);
    }
    return true;
}

// Whether every sample of the block lies nearer than the limit to the chord
// whose distance numerator is |da * x[k] + c1 * k + c0|.
bool ChordWalk::block_passes(const Level& level, long long block, long long da, long long c1, long long c0,
                             double denominator, double limit) const noexcept
{
    // With da > 0 the numerator's linear part is largest on the upper hull
    // and smallest on the lower one; along each hull it rises, then falls
    // (or falls, then rises), so the turning vertex is found by bisection.
    const long long start = block * level.size;
    const int* x = m_samples + start;
    auto rise = [&](long long from, long long to) {
        return da * (static_cast<long long>(x[to]) - x[from]) + c1 * (to - from);
    };
    auto numerator = [&](long long i) { return da * x[i] + c1 * (start + i) + c0; };
    const auto b = static_cast<std::size_t>(block);

    // First the cheap bound: the numerator is linear along the block's
    // end-to-end line, so no sample's exceeds the larger of the two ends'
    // by more than da times the block's stray from that line (over w).
    const long long w = level.size - 1;
    const long long ends = std::max(std::llabs(numerator(0)), std::llabs(numerator(w)));
    if (static_cast<double>(ends + da * level.stray[b] / w) / denominator < limit)
        return true;

    // The plain walk divides each sample's exact numerator by the same
    // denominator; division is monotonic, so no sample of the block reaches
    // the limit when the largest numerator does not.
    const unsigned short* upper = level.upper.get() + start;
    long long lo = 0;
    long long hi = level.upperCount[b] - 1;
    while (lo < hi) {
        const long long mid = (lo + hi) / 2;
        if (rise(upper[mid], upper[mid + 1]) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (!(static_cast<double>(numerator(upper[lo])) / denominator < limit))
        return false;

    const unsigned short* lower = level.lower.get() + start;
    lo = 0;
    hi = level.lowerCount[b] - 1;
    while (lo < hi) {
        const long long mid = (lo + hi) / 2;
        if (rise(lower[mid], lower[mid + 1]) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<double>(-numerator(lower[lo])) / denominator < limit;
}

// Whether the chord through samples p and q has the width and limit of the
// previous walk's, lies on its line and starts between its start and its
// stop. Its distances are then the previous walk's exact numerators over the
// same denominator, sample for sample, and so is its stop.
bool ChordWalk::on_previous_line(long long p, long long q, double limit) const noexcept
{
    if (m_stopped < 0 || limit != m_previousLimit || q - p != m_previousQ - m_previousP || p < m_previousP
        || p > m_stopped)
        return false;
    const long long da = m_previousQ - m_previousP;
    const long long xa = sample(m_previousP);
    const long long xb = sample(m_previousQ);
    // The bounds under which every numerator is an exact integer.
    if (da < 1 || da > kWidestChord || m_previousP < 0 || q > kLargestIndex || m_n > kLargestIndex
        || std::llabs(xa) > kLargestSample || std::llabs(xb) > kLargestSample)
        return false;
    auto on_line = [&](long long k) { return da * (sample(k) - xa) == (xb - xa) * (k - m_previousP); };
    return on_line(p) && on_line(q);
}

long long ChordWalk::stop(long long p, long long q, double limit) noexcept
{
    if (!on_previous_line(p, q, limit)) {
        m_stopped = walk(p, q, limit);
        m_previousP = p;
        m_previousQ = q;
        m_previousLimit = limit;
    }
    return m_stopped;
}

long long ChordWalk::walk(long long p, long long q, double limit) noexcept
{
    const long long xa = sample(p);
    const long long xb = sample(q);
    const long long da = q - p;
    auto exact = [&] {
        return m_levels > 0 && da >= 1 && da <= kWidestChord && p >= 0 && q <= kLargestIndex
            && std::llabs(xa) <= kLargestSample && std::llabs(xb) <= kLargestSample;
    };
    const double dad = static_cast<double>(da);
    const double xad = static_cast<double>(xa);
    const double xbd = static_cast<double>(xb);
    const double denominator = std::sqrt(dad * dad + (xbd - xad) * (xbd - xad));
    const long long c1 = xa - xb;
    const long long c0 = p * xb - q * xa;

    long long k = p;
    bool fast = false;
    for (;;) {
        if (fast) {
            // The largest block that starts here, lies before the last sample
            // and holds no sample at or beyond the limit. Block sizes are
            // 4^(l + 1): level l starts at k when k has 2l + 2 trailing zero
            // bits.
            int top = k == 0 ? m_levels - 1 : __builtin_ctzll(static_cast<unsigned long long>(k)) / 2 - 1;
            if (top > m_levels - 1)
                top = m_levels - 1;
            bool passed = false;
            for (int l = top; l >= 0 && !passed; --l) {
                const Level& level = m_level[l];
                if (k + level.size <= m_n - 1 && block_passes(level, k / level.size, da, c1, c0, denominator, limit)) {
                    k += level.size;
                    passed = true;
                }
            }
            if (passed)
                continue;
        }
        // The plain distance, its denominator computed once.
        const double numerator = std::fabs(dad * static_cast<double>(sample(k)) + static_cast<double>(k) * (xad - xbd)
                                           + static_cast<double>(p) * xbd - static_cast<double>(q) * xad);
        if (!(numerator / denominator < limit) || k + 1 >= m_n)
            return k;
        ++k;
        if (fast)
            continue;
        if (k - p == kPlainReach)
            fast = exact();
        if (k - p == kLongWalk && !m_tried && m_longSteps > kLongStepsPerSample * m_n) {
            m_tried = true;
            fast = build() && exact();
        }
        if (k - p > kLongWalk)
            ++m_longSteps;
    }
}

} // namespace mirvan
