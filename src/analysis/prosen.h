#pragma once

#include "analysis/principal.h"

namespace mirvan {

// Per-beat scalars exchanged between the per-beat stage and the QRS searches.
struct QrsSlopes
{
    // The complex has no R wave.
    bool qs_flag = false;
    // Larger magnitude of the two derivative peaks beside the QRS mark.
    double der_amp = 0;
    // Steepest slope of the R wave.
    double der_peak = 0;
    // Positions of the steepest upstroke and downstroke.
    int up = 0;
    int down = 0;
    bool q_search = true;
    bool s_search = true;
};

// Shape of the complex around the mark of beat i (ordinary, R and R', QS);
// sets the bounds of an R-R' complex itself.
void onar(const DelineationBlock& block, BeatMarks& beats, int i, QrsSlopes& slopes);
// QRS onset and Q wave.
void onaq(const DelineationBlock& block, BeatMarks& beats, int i, QrsSlopes& slopes);
// QRS end and S wave.
void onas(const DelineationBlock& block, BeatMarks& beats, int i, QrsSlopes& slopes);

// P wave of beat i (onset, peak, end) or none.
void onap1(const DelineationBlock& block, BeatMarks& beats, int i, double der_peak);
// Earlier form of the P search (nothing calls it): extremes, crossings and
// walks on `search`, base level and amplitude tests on `level`, noise on
// `noise`; fixed thresholds, end walk from the later extreme.
void onap(const DelineationBlock& block, const DelineatorSignal& search, const DelineatorSignal& level,
          const DelineatorSignal& noise, BeatMarks& beats, int i, double der_peak);

// Positions of a T wave.
struct TPositions
{
    int on = 0, peak = 0, peak2 = 0, end = 0;
};

// The search window of the T wave of beat i and the constants of its
// beat-interval class (S in ms, G in ms). The earlier form ends the window at
// S and takes it from inifinestres after the first beat; searched is false
// when that fails.
struct TWindow
{
    int ws = 0;
    int we = 0;
    double S = 0;
    double G = 0;
    bool searched = true;
};
TWindow onat3_window(const DelineationBlock& block, const BeatMarks& beats, int i, double rr_mean, bool early = false);
// The closing rules of onat3 (a missing onset from the peaks, one peak kept,
// the middle of a wave without peaks, the peak moved to the raw extreme).
void onat3_tidy_up(const DelineationBlock& block, TPositions& t);

// T wave of beat i (onset, peaks, end and shape code) or none.
void onat3(const DelineationBlock& block, BeatMarks& beats, int i, double rr_mean);
// Earlier form of the T search (nothing calls it): the window from
// inifinestres, a late repeat at every rate, no restore and no tidy-up but the
// final 100 ms rule. raw and base_level are plain arrays.
void onat2(const DelineationBlock& block, const double* raw, std::size_t raw_size, const double* base_level,
           BeatMarks& beats, int i, double rr_mean);

} // namespace mirvan
