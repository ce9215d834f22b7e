#pragma once

#include "analysis/dynamic_array.h"
#include "analysis/measurements.h"
#include "analysis/qrsbounds.h"

// Shared pieces of the P- and T-wave searches: the windowed difference
// scores, their ratio and the diastolic interval next to a complex.
//
// A score window that reaches past an end of the lead's signal leaves the
// terms outside out; a position outside the signal has no score at all, and
// the scans skip it.
namespace mirvan::wave_search {

// Sum of x(at + k) - x(at) over k = 0 ... width - 1: the samples from at on,
// each minus the sample at at. at must lie inside the signal.
long long forward_score(const LeadSamples& x, long long at, int width) noexcept;
// Sum of x(at - k) - x(at) over k = 0 ... width - 1: the samples up to at.
long long backward_score(const LeadSamples& x, long long at, int width) noexcept;

// |a / b| without a division by zero: infinity when only b is 0 and not a
// number when both are (every comparison with it is false).
double score_ratio(double a, double b) noexcept;

// Whether from <= value <= to.
bool within(long long value, long long from, long long to) noexcept;

// |x(a) - x(b)| when both lie inside; -1 otherwise, so a test "step above
// t" fails and a test "step at most t" fails too.
long long step(const LeadSamples& x, long long a, long long b) noexcept;

// The peak of a wave over from <= x < to: of the highest and the lowest
// sample (the first of each, from the first sample inside the signal) the
// one nearer the middle, the highest on a tie; the middle itself when that
// lies within three samples of either end.
long long place_peak(const LeadSamples& s, long long from, long long to) noexcept;

// Whether the range of a stretch, divided by the lead's amplification, lies
// above level (an amplification of 0 leaves any non-zero range above it).
bool range_above(double range, double amplification, double level) noexcept;

// Mark c of a lead, 0 for an index outside the lead's complexes or array.
int mark_at(const utils::dynamic_array<int>& marks, long long c, int complexes) noexcept;
// Writes mark c when the array holds it.
void set_mark(utils::dynamic_array<int>& marks, long long c, long long position) noexcept;

// The diastolic interval of complex i and whether the searches may use it:
// they run when complex k (i - 1 when the previous complex has both J and N,
// else i) has J(k) and N(k + 1). D is N(i + 1) - J(i) when both are present,
// otherwise N(i) - J(i - 1).
struct DiastolicInterval
{
    bool complete = false;
    long long D = 0;
};
DiastolicInterval diastolic_interval(const Measurements& record, int i) noexcept;

} // namespace mirvan::wave_search
