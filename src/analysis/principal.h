#pragma once

#include "analysis/punts.h"

namespace mirvan {

class ECGData;

// The signals of one delineated block, indexed by block sample from 1, with
// the block's rates and limits.
struct DelineationBlock
{
    // Samples of the lead, their derivative, band-passed (1-60 Hz) signal and
    // its derivative (filled by the driver's preprocessing).
    DelineatorSignal ecg_raw, ecg_raw_der, ecg_bp, ecg_bp_der;
    // Low-passed (40 Hz) band-passed signal and its derivative (made by
    // p_significatius for the P and T searches).
    DelineatorSignal ecg_lp, ecg_lp_der;
    // Number of samples of the block arrays (the window limit of buscamaxmin).
    int size = 0;
    // Block end: (first second + length in seconds) * frequency.
    int block_end = 0;
    // Sampling period of the delineated samples in ms.
    double T = 2;
    // Working rate.
    int frequency = 500;
    // The caller's rate (the P search's thresholds and the T search's repeat
    // follow it).
    double input_frequency = 500;

    // A duration of ms milliseconds in samples.
    int ms(double milliseconds) const { return nint(milliseconds / T); }
};

// The per-beat arrays of one block, 8001 entries used from index 1.
struct BeatMarks
{
    static constexpr int CAPACITY = 8001;
    // Beats of one block.
    static constexpr int BLOCK_BEATS = 300;

    utils::dynamic_array<int> qrs_mark;
    utils::dynamic_array<int> p_on, p_peak, p_end, qrs_on, q_peak, qrs_end, t_on, t_peak, t_end, t_peak2;
    // T-wave shape code (0-6).
    utils::dynamic_array<int> t_type;
    utils::dynamic_array<int> r_peak, r2_peak, s_peak, q_cross, s_cross;
    utils::dynamic_array<double> base_level;

    // Allocates every array; false when memory is short.
    bool allocate();
};

// Per-beat delineation of one block: QRS waves and bounds, P and T waves of
// beats 1..n of qrs_mark. rr_mean receives the block's mean beat interval.
// False, with nothing delineated, when the low-passed signals cannot be
// allocated.
bool p_significatius(DelineationBlock& block, int n, BeatMarks& beats, double& rr_mean);

// Iso-electric level of beat i, before its QRS onset.
void cal_base(int i, const DelineatorSignal& ecg_raw, BeatMarks& beats, double T);
// Noise of signal over from..to: the mean peak-to-peak of 5-sample windows.
void busca_soroll(int from, int to, const DelineatorSignal& signal, double& noise, int size);
// Moves position to the largest ('p') or smallest (other kinds) value within
// +-nint(10 / T) samples.
void test_pic(const DelineatorSignal& signal, int& position, double T, char kind);
// Running update of the mean beat interval after beat i (the per-beat stage
// does not call it).
void calcula_rmedio(double& rr_mean, int i, double T, const utils::dynamic_array<int>& qrs_mark);

} // namespace mirvan
