#pragma once

#include "analysis/dynamic_array.h"
#include "analysis/ecgdata.h"
#include "analysis/measurementsbychannels.h"

#include <cstddef>

// Shared pieces of the QRS onset (N) and J-point corrections: mark kinds,
// the constant tables, the sample level and five-point slope, and the free
// checks of the distance from N to the first QRS wave.
namespace mirvan {

// Mark kinds 1-30 as the mark table holds them.
namespace mark_kind {
enum : int {
    P0 = 1, P, P1, Ph, P2, N, Q, R0, r, rh, R, R1, Rh, Rhh, Rhhh, R2, S0, s, sh, S, S1, S2, Sh, Shh, J, T0, T,
    T1, Th, T2,
};
} // namespace mark_kind

// A narrow window of the last slope value in which a lead's mark is moved.
struct SlopeWindow
{
    double from;
    double to;
    unsigned char lead;
    int shift;
};

// Constants of the onset correction (counts are samples).
namespace onset {
constexpr int kNearWidth = 29;          // J - N at most this: a narrow complex
constexpr int kMinWidth = 30;           // moves keep J - N above this
constexpr int kWideGuard = 2000;        // amplitude limit of most moves of N
constexpr int kBaseLineGuard = 196;     // amplitude limit of the base-line step
constexpr int kFlatStep = 6;            // a flat run ends at a step above this
constexpr double kLevelStep = 10.0;     // level step of the level walk
constexpr double kSteepSlope = 97.46;   // backward search above this slope
constexpr double kForwardSlope = 106.0; // forward search threshold
constexpr double kRestartSlope = 125.0; // forward search threshold after a restart
constexpr double kMaxSlope = 300.0;     // the forward search stops at this slope
constexpr int kMaxMove = 51;            // largest slope move
constexpr double kAngleRising = 50.39;
constexpr double kAngleFalling = 30.0;
constexpr int kLineSpan = 7;            // samples of the line step's chord
constexpr double kLineNearest = 1.5;    // inner samples must lie this far off the chord
constexpr double kLineFarthest = 7.0;   // and no farther
constexpr double kLineAngleFrom = 70.0;
constexpr double kLineAngleTo = 71.0;
constexpr int kRestartMove = 31;        // base-line move that restarts the slope stage
constexpr int kRestartWidth = 34;       // J - N at most this restarts from J - 35
constexpr int kRestartFromJ = 35;
constexpr int kRestartBeyondJ = 60;     // N beyond J restarts from J - 60
constexpr int kFlatQrsRange = 59;       // unfiltered range at most this drops the QRS
constexpr double kLinearTolerance = 1.0;
constexpr double kGrowTolerance = 3.0;
// Last slope windows, per lead: N moves back.
constexpr SlopeWindow kWindows[] = {
    { 129.54, 129.55, 0, -3 }, { 64.1, 64.11, 2, -3 },  { 81.64, 81.65, 7, -5 },  { 204.74, 204.75, 10, -3 },
    { 115.56, 115.57, 4, -3 }, { 62.78, 62.79, 8, -5 }, { 157.03, 157.04, 6, -3 },
};
} // namespace onset

// Constants of the J-point correction (counts are samples).
namespace jpoint {
constexpr int kNearWidth = 29;
constexpr int kMinWaveDistance = 10;    // straight-line step only from a wave this far from N
constexpr int kGuard = 137;             // amplitude limit of the moves of J
constexpr double kLinearTolerance = 1.0;
constexpr double kGrowTolerance = 0.0;
constexpr double kLevelStep = 10.0;
constexpr double kForwardSlope = 88.0;  // forward walk at or above this slope
constexpr double kBackwardSlope = 122.0;
constexpr double kAngleRising = 54.0;
constexpr double kAngleFalling = 34.0;
constexpr int kMinWidth = 30;
constexpr double kMinJumpMv = 0.2;      // J_correction moves by more than this
// Last slope windows of aVL: J moves.
constexpr SlopeWindow kWindows[] = {
    { 81.16, 81.47, 4, 4 },
    { 74.67, 74.68, 4, -4 },
};
} // namespace jpoint

// Entry c of a mark array, or null when the array holds no such entry.
inline int* mark_entry(utils::dynamic_array<int>& marks, long long c) noexcept
{
    return c >= 0 && static_cast<unsigned long long>(c) < marks.size() ? &marks.data()[c] : nullptr;
}

// A lead's samples, read only inside [0, count): a position outside reads 0.
class LeadSamples
{
public:
    LeadSamples(const utils::dynamic_array<int>& samples, int samples_number) noexcept;

    long long count() const noexcept { return m_count; }
    bool inside(long long index) const noexcept { return index >= 0 && index < m_count; }
    int operator()(long long index) const noexcept { return inside(index) ? m_samples[index] : 0; }
    // Largest minus smallest sample over from ... to, both included; both
    // must lie inside.
    long long range(long long from, long long to) const noexcept;

private:
    const int* m_samples;
    long long m_count;
};

// Sample levels of a lead as per mille of its largest magnitude (0 for a
// lead whose largest and smallest values are both 0).
double level_scale(const ECGData& data, unsigned char lead) noexcept;
// Fills level with s(i) / M * 1000 for every sample; false when the array
// cannot be allocated.
bool build_level(const LeadSamples& samples, double magnitude, utils::dynamic_array<double>& level) noexcept;
// The five-point slope |2 l(x+2) + l(x+1) - l(x-1) - 2 l(x-2)|; x must be
// at least 2 and at most size - 3.
double five_point_slope(const utils::dynamic_array<double>& level, long long x) noexcept;
// Perpendicular distance of (x0, y0) from the line through (x1, y1) and
// (x2, y2); the distance between the points when the line has no length.
double chord_distance(double x1, double y1, double x2, double y2, double x0, double y0) noexcept;
double atan_degrees(double value) noexcept;

// True for the Q, R and S peak kinds that can be the first wave after N.
bool is_wave_peak(int kind) noexcept;
// Position of the first wave after N in a complex's mark-table row: -1 when
// the complex has none (no N in slots 0-24, or N after slot 15), 0 when the
// slot after N holds no wave peak. kind receives the wave's kind (or 0).
long long first_wave_after_N(const Measurements& record, int complex, int* kind = nullptr) noexcept;

// Moves N by shift where the first wave lies more than limit samples after
// it; true when an N moved.
bool is_distance_to_N_too_big(unsigned char lead, MeasurementsByChannels& measurements, int limit, int shift);
// Steepness of the stretch of half-width h around N (mark 0) or J (mark 1)
// plus offset: monotonic from its left end and steeper than the rising or
// falling limit (degrees, time stretched to 8 units per sample).
bool check_angle_between_points(unsigned char lead, int offset, int mark, int complex, int h, double rising,
                                double falling, ECGData& data, MeasurementsByChannels& measurements);
// The boundary marks on either side of the QRS wave in the given slot of a
// complex's row: bounds[0] start, bounds[1] end; unchanged when not found.
void find_bounds(int complex, unsigned char slot, int (&bounds)[2], unsigned char lead,
                 MeasurementsByChannels& measurements);

} // namespace mirvan
