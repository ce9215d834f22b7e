#pragma once

#include "analysis/dynamic_array.h"

#include <memory>

namespace mirvan {

// The walk of the base line's parameter method: from sample p along the chord
// through samples p and q, the first sample k >= p whose distance from the
// chord is at least the limit, or n - 1 when every sample up to there is
// nearer.
//
// Measured sample by sample the walk is quadratic on a long steep slope: the
// chord slides one sample at a time there and every slide walks the whole
// slope again. So after many plain steps the walker builds, once, the upper
// and lower convex hulls of the samples in blocks; the largest distance of a
// block's samples from a chord lies on a hull vertex (a binary search finds
// it), and a block whose largest distance is under the limit is passed in one
// step (blocks of a few sizes, so that a long walk takes the largest ones).
// Distances are exact integers divided by one square root, so the walk stops
// on the same sample as the plain one.
//
// A chord that slides along a straight stretch (a flat line before a step,
// say) lies on the line of the walk before it: its distances are the same
// numbers, so it stops where that walk stopped, found without walking again.
//
// Samples the walk has passed may be rewritten (the method straightens them);
// samples from the current walk's start on must stay as they were when the
// walker was made.
class ChordWalk
{
public:
    ChordWalk(const utils::dynamic_array<int>& x, long long n) noexcept;

    long long stop(long long p, long long q, double limit) noexcept;

    // Perpendicular distance of sample k from the chord through samples a and
    // b, in the plane of sample index against amplitude (samples past the
    // array read 0).
    static double distance(
        const utils::dynamic_array<int>& x, long long a, long long b, long long k) noexcept;

    // Block sizes: 4 samples, then 4 times the level below, up to 16384;
    // levels are built while they fit the memory bound.
    static constexpr int LEVELS = 7;
    static constexpr long long FIRST_BLOCK = 4;
    static constexpr long long MEMORY_BOUND = 64LL << 20;

private:
    struct Level
    {
        long long size = 0; // samples of a block
        long long blocks = 0; // whole blocks
        // Per block b the hull vertices (offsets in the block) from entry
        // b * size on, and their counts.
        std::unique_ptr<unsigned short[]> upper, lower, upperCount, lowerCount;
        // Per block the largest |w (x[k] - x[s]) - (x[e] - x[s]) (k - s)|
        // over its samples k, with s and e its first and last sample and
        // w = e - s: how far, scaled by w, it strays from its end-to-end line.
        std::unique_ptr<long long[]> stray;
    };

    bool on_previous_line(long long p, long long q, double limit) const noexcept;
    long long walk(long long p, long long q, double limit) noexcept;
    bool build() noexcept;
    bool build(Level& level, long long size) noexcept;
    bool block_passes(const Level& level, long long block, long long da, long long c1, long long c0,
        double denominator, double limit) const noexcept;
    long long sample(long long k) const noexcept;

    const utils::dynamic_array<int>& m_x;
    long long m_n;
    long long m_longSteps = 0; // plain steps of walks past their first samples
    // The previous walk: its chord, limit and stop (m_stopped < 0: none).
    long long m_previousP = 0;
    long long m_previousQ = 0;
    double m_previousLimit = 0;
    long long m_stopped = -1;
    bool m_tried = false;
    const int* m_samples = nullptr; // the samples, once the levels are built
    int m_levels = 0; // levels built
    Level m_level[LEVELS];
};

} // namespace mirvan
