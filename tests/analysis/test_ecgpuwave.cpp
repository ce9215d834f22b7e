#include "analysis/ecgpuwave.h"
#include "analysis/prosen.h"
#include "delineatorfixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mirvan::DelineationBlock;
using mirvan::DelineatorSignal;
using mirvan::ECGData;
using mirvan::ecgpures;

DelineatorSignal signal_of(const std::vector<double>& values)
{
    DelineatorSignal x = mirvan::utils::create_array<double>(values.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        x[k] = values[k];
    return x;
}

// --- search primitives ---

TEST(DelineatorPrimitives, Cases)
{
    // A constant window: the last position for both extremes.
    const DelineatorSignal flat = signal_of({ 0, 2, 2, 2, 2, 2 });
    mirvan::Extremes e = mirvan::maxmin(1, 4, flat, 6);
    EXPECT_EQ(e.imin, 4);
    EXPECT_EQ(e.imax, 4);
    // An end beyond count stops at count - 1.
    e = mirvan::maxmin(1, 99, flat, 6);
    EXPECT_EQ(e.imax, 5);
    // A start at or beyond count: zero values at the start.
    e = mirvan::maxmin(6, 9, flat, 6);
    EXPECT_EQ(e.imin, 6);
    EXPECT_EQ(e.imax, 6);
    EXPECT_EQ(e.vmin, 0);
    EXPECT_EQ(e.vmax, 0);
    e = mirvan::maxmin(-1, 3, flat, 6);
    EXPECT_EQ(e.imax, -1);
    EXPECT_EQ(e.vmax, 0);

    // Threshold crossing from a positive peak with threshold peak / 5.
    const DelineatorSignal wave = signal_of({ 0, 0, 1, 2, 4, 10, 6, 3, 1, 0 });
    EXPECT_EQ(mirvan::cross(wave, 10.0 / 5, 5, 'i'), 3); // last sample at or below 2
    EXPECT_EQ(mirvan::cross(wave, 10.0 / 5, 5, 'd'), 5); // the peak itself
    EXPECT_EQ(mirvan::cross(wave, 1.0, 5, 'd'), 5);
    EXPECT_EQ(mirvan::cross(wave, 11.0, 5, 'd'), 10); // none: the size
    EXPECT_EQ(mirvan::cross(wave, -1.0, 5, 'i'), 1);  // none: index 1
    const DelineatorSignal trough = signal_of({ 0, 0, -1, -2, -8, -3, -1, 0 });
    EXPECT_EQ(mirvan::cross(trough, -8.0 / 5, 4, 'i'), 2);
    EXPECT_EQ(mirvan::cross(trough, -8.0 / 5, 4, 'd'), 4);
    EXPECT_EQ(mirvan::cross(trough, -2.0, 5, 'd'), 5); // the start already meets it
    EXPECT_EQ(mirvan::cross(trough, -2.0, 6, 'i'), 6); // x[6] = -1 at or above -2

    // busca_pic2 passes nothing on a strict rise.
    const DelineatorSignal rise = signal_of({ 0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3 });
    EXPECT_EQ(mirvan::peak2(1, rise, 'd'), 7);
    EXPECT_EQ(mirvan::peak2(10, rise, 'i'), 7);
    EXPECT_EQ(mirvan::peak2(3, rise, 'i'), 2); // s - 1 <= 2: at once
    const DelineatorSignal endless = signal_of({ 0, 1, 2, 3, 4, 5, 6 });
    EXPECT_EQ(mirvan::peak2(1, endless, 'd'), 6); // stops at the last index

    // busca_pic1: 'i' from 1 gives 0; plateaus are turning points.
    EXPECT_EQ(mirvan::busca_pic1(1, rise, 0, 'i'), 0);
    EXPECT_EQ(mirvan::busca_pic1(1, rise, 0, 'd'), 7);
    const DelineatorSignal plateau = signal_of({ 0, 1, 2, 2, 3, 4 });
    EXPECT_EQ(mirvan::busca_pic1(1, plateau, 0, 'd'), 2);
    EXPECT_EQ(mirvan::busca_pic1(5, plateau, 0, 'i'), 3);
    EXPECT_EQ(mirvan::busca_pic1(1, endless, 0, 'd'), 6);

    // detectar_cero stops at an exact zero and at a touch from above.
    const DelineatorSignal to_zero = signal_of({ 5, 3, 2, 0, -1, -2 });
    EXPECT_EQ(mirvan::zero(to_zero, 1, 'd'), 3);
    const DelineatorSignal touch = signal_of({ 5, 3, 2, 0, 2, 3 });
    EXPECT_EQ(mirvan::zero(touch, 1, 'd'), 3);
    EXPECT_EQ(mirvan::zero(touch, 5, 'i'), 4); // 0 * 2 at k = 4
    EXPECT_EQ(mirvan::zero(touch, 0, 'd'), 1);
    const DelineatorSignal positive = signal_of({ 5, 3, 2, 1, 2, 3, 4 });
    EXPECT_EQ(mirvan::zero(positive, 6, 'i'), 2); // below 3: stops
    EXPECT_EQ(mirvan::zero(positive, 1, 'd'), 6); // none: last index

    // Dubl: closer than 150 ms is one beat met twice; 400 ms apart (150 per
    // minute) are two beats.
    EXPECT_TRUE(mirvan::Dubl(1000, 1074, 500));
    EXPECT_FALSE(mirvan::Dubl(1000, 1075, 500));
    EXPECT_TRUE(mirvan::Dubl(1074, 1000, 500));
    EXPECT_FALSE(mirvan::Dubl(1000, 1200, 500));
    EXPECT_TRUE(mirvan::Dubl(1000, 1149, 1000));
    EXPECT_FALSE(mirvan::Dubl(1000, 1150, 1000));
}

TEST(DelineatorPrimitives, WindowBehindABeat)
{
    int from = 0;
    int to = 0;
    bool fail = true;
    mirvan::inifinestres(300, 5000, 1000, 100, 450, &from, &to, 2, &fail);
    EXPECT_FALSE(fail);
    EXPECT_EQ(from, 1000 + 63);
    EXPECT_EQ(to, 1000 + 180);
    mirvan::inifinestres(400, 5000, 1000, 100, 450, &from, &to, 2, &fail);
    EXPECT_EQ(from, 1050);
    EXPECT_EQ(to, 1225);
    mirvan::inifinestres(400, 1100, 1000, 100, 450, &from, &to, 2, &fail);
    EXPECT_EQ(from, 1050);
    EXPECT_EQ(to, 1100);
    mirvan::inifinestres(400, 1040, 1000, 100, 450, &from, &to, 2, &fail);
    EXPECT_TRUE(fail);
}

TEST(DelineatorFilters, NormalisationMeanOfTwoPrecisionsAndStoredFactor)
{
    DelineatorSignal x = signal_of({ 0, 0.1, -4, 2, 0.3, 99 });
    double factor = 0;
    mirvan::normaliz_i(x, 5, 500, 10, factor);
    EXPECT_EQ(factor, 4);
    const double third = (static_cast<double>(static_cast<float>(0.3 * 10)) / 4 + (10 * 0.3) / 4) / 2;
    EXPECT_EQ(x[4], third);
    EXPECT_EQ(x[2], -10);
    EXPECT_EQ(x[5], 99); // index N is left alone
    DelineatorSignal zeros = signal_of({ 0, 0, 0, 0 });
    mirvan::normaliz_i(zeros, 4, 500, 10, factor);
    EXPECT_EQ(factor, 1);

    // The derivative advances two samples and clears its last two.
    DelineatorSignal ramp = signal_of({ 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    DelineatorSignal y = mirvan::utils::create_array<double>(9);
    mirvan::der(ramp, y, 8, 500);
    EXPECT_EQ(y[1], 500);  // old y[3] = fs * (x2 - x1)
    EXPECT_EQ(y[2], 500);  // old y[4] = fs / 4 * (2 x3 - 2 x1)
    EXPECT_EQ(y[3], 500);  // 0.125 fs (2 + 1 + ... ) over a unit ramp
    EXPECT_EQ(y[6], 0);
    EXPECT_EQ(y[7], 0);

    // The low pass of a unit step settles at d * d (d = nint(500 / 60) = 8).
    DelineatorSignal step = mirvan::utils::create_array<double>(200);
    for (int k = 1; k < 200; ++k)
        step[static_cast<std::size_t>(k)] = 1;
    DelineatorSignal low = mirvan::utils::create_array<double>(200);
    mirvan::fpb(step, low, 200, 500, 60);
    EXPECT_EQ(low[150], 64);
    DelineatorSignal high = mirvan::utils::create_array<double>(200);
    EXPECT_EQ(mirvan::fpa(step, high, 200, 500, 60), 7);
    EXPECT_EQ(high[150], 0);
}

// --- driver ---

TEST(DelineatorDriver, BlockGeometry)
{
    ECGData data;
    const std::vector<int> flat(9999, 100);
    delineatortest::fill_record(data, flat, 500, 1000, {});
    DelineatorSignal raw = mirvan::utils::create_array<double>(10001);
    // 9999 samples: one block whose last index holds 0.
    EXPECT_TRUE(mirvan::ecgpuwave_block(data, 1, 0, 9999, raw));
    EXPECT_DOUBLE_EQ(raw[9998], 0.1);
    EXPECT_EQ(raw[9999], 0);

    // 1000 Hz, 10 seconds and the padding: a first block of 10000 samples
    // that is not the last.
    ECGData fast;
    const std::vector<int> longer(11000, -50000);
    delineatortest::fill_record(fast, longer, 1000, 1000, {});
    EXPECT_FALSE(mirvan::ecgpuwave_block(fast, 1, 0, 10000, raw));
    EXPECT_EQ(raw[10000], -10); // limited to -10
    EXPECT_TRUE(mirvan::ecgpuwave_block(fast, 1, 8000, 10000, raw));
}

TEST(DelineatorDriver, MergeDropsOnlyTheSameBeatMetTwiceAtEveryRate)
{
    mirvan::BeatMarks beats;
    ASSERT_TRUE(beats.allocate());
    beats.qrs_on[1] = 1000;
    beats.qrs_on[2] = 1200; // 400 ms on: the next beat of a fast rhythm
    beats.qrs_on[3] = 1274; // 148 ms on: the same beat again
    beats.qrs_end[1] = 1040;
    beats.qrs_end[2] = 1300;
    beats.qrs_end[3] = 1375; // 150 ms on: kept
    beats.t_peak[1] = 1150;
    beats.t_peak2[1] = 1150; // equal to the second peak: not written
    beats.t_end[1] = 1180;
    beats.t_peak[2] = 1500;
    for (const double input : { 500.0, 250.0 }) {
        SCOPED_TRACE(input);
        ECGData data;
        data.frequency = 500;
        data.input_frequency = input;
        ecgpures result;
        for (auto& list : result.lists)
            list = mirvan::utils::create_array<int>(ecgpures::CAPACITY);
        mirvan::ecgpuwave_merge(result, beats, 4, 10, data);
        EXPECT_EQ(result.number, 4);
        EXPECT_EQ(result.lists[ecgpures::QRS_ON][0], 1010);
        EXPECT_EQ(result.lists[ecgpures::QRS_ON][1], 1210);
        EXPECT_EQ(result.lists[ecgpures::QRS_ON][2], 0);
        EXPECT_EQ(result.lists[ecgpures::QRS_END][1], 1310);
        EXPECT_EQ(result.lists[ecgpures::QRS_END][2], 1385);
        EXPECT_EQ(result.lists[ecgpures::T_PEAK][0], 0);
        EXPECT_EQ(result.lists[ecgpures::T_END][0], 1190);
        EXPECT_EQ(result.lists[ecgpures::T_PEAK][1], 1510);
        EXPECT_EQ(result.lists[ecgpures::QRS_ON][3], 0);
    }
}

TEST(DelineatorDriver, MergeStopsAtTheListsEnd)
{
    mirvan::BeatMarks beats;
    ASSERT_TRUE(beats.allocate());
    for (int b = 1; b <= 1200; ++b)
        beats.qrs_on[static_cast<std::size_t>(b)] = b * 300;
    ECGData data;
    data.frequency = 500;
    data.input_frequency = 500;
    ecgpures result;
    for (auto& list : result.lists)
        list = mirvan::utils::create_array<int>(ecgpures::CAPACITY);
    mirvan::ecgpuwave_merge(result, beats, 1200, 0, data);
    EXPECT_EQ(result.number, 1000);
    EXPECT_EQ(result.lists[ecgpures::QRS_ON][999], 300000);
}

TEST(DelineatorDriver, SkipRules)
{
    struct Case
    {
        double gain;
        int max;
        int min;
        double input;
        bool skipped;
    };
    const Case cases[] = {
        { 1, 0, 0, 500, true },       // flat at 0
        { 1, 1, 0, 500, false },      // anything else at gain 1
        // The range is taken in the caller's units at any gain: a lead of
        // 0.5 mV at 1000 units per mV is delineated.
        { 1000, 300, -200, 500, false },
        { 1000, 0, 0, 500, true },
        { 1000, 0, 0, 250, false },   // never at 250 Hz input
        { 645, 100, -49, 500, true }, // 645: over 250
        { 645, 100, -50, 500, false },
    };
    for (const Case& c : cases) {
        ECGData data;
        delineatortest::fill_record(data, std::vector<int>(3000, 0), c.input, c.gain, { 1000, 1500 });
        data.max_values[1] = c.max;
        data.min_values[1] = c.min;
        mirvan::ecgpuwave("r", true, 1, false, data);
        EXPECT_EQ(data.channel_present.test(1), !c.skipped) << c.gain << " " << c.max << " " << c.min;
    }
    ECGData data;
    delineatortest::fill_record(data, std::vector<int>(3000, 0), 500, 1, {});
    EXPECT_EQ(mirvan::ecgpuwave("r", true, 12, false, data).number, 0);
}

struct SyntheticRun
{
    SyntheticRun(double fs, int seconds, int rr, double gain = 1000, double scale = 1)
    {
        const int padding = static_cast<int>(fs == 1000 ? 1000 : 500);
        const int samples = padding + seconds * static_cast<int>(fs);
        delineatortest::SyntheticBeats beats;
        beats.qrs *= scale;
        beats.p *= scale;
        beats.t *= scale;
        for (int r = padding + rr / 2; r < samples - 20; r += rr)
            beats.peaks.push_back(r);
        peaks = beats.peaks;
        delineatortest::fill_record(data, delineatortest::synthetic_lead(samples, fs, beats), fs, gain, peaks);
    }
    ECGData data;
    std::vector<int> peaks;
};

TEST(DelineatorDriver, OneBeatGivesNoComplexAndWithoutBeatsNothingIsDelineated)
{
    SyntheticRun run(500, 4, 800);
    run.data.fiducial_points_number = 1;
    EXPECT_EQ(mirvan::ecgpuwave("r", true, 1, false, run.data).number, 0);
    run.data.fiducial_points_number = static_cast<int>(run.peaks.size());
    EXPECT_EQ(mirvan::ecgpuwave("r", false, 1, false, run.data).number, 0);
    EXPECT_GT(mirvan::ecgpuwave("r", true, 1, false, run.data).number, 0);
}

TEST(DelineatorDriver, SyntheticBeatsGetQrsBoundsAroundTheirPeaks)
{
    for (const double fs : { 500.0, 1000.0 }) {
        SyntheticRun run(fs, 10, static_cast<int>(0.8 * fs));
        const ecgpures result = mirvan::ecgpuwave("r", true, 1, false, run.data);
        ASSERT_EQ(result.number, static_cast<int>(run.peaks.size())) << fs;
        int delineated = 0;
        for (int k = 0; k < result.number; ++k) {
            const int on = result.lists[ecgpures::QRS_ON][static_cast<std::size_t>(k)];
            const int end = result.lists[ecgpures::QRS_END][static_cast<std::size_t>(k)];
            const int r = run.peaks[static_cast<std::size_t>(k)];
            if (on == 0) {
                // Beats within 500 ms of the block end keep empty complexes.
                EXPECT_GT(r, 10000 - static_cast<int>(0.6 * fs)) << fs << " beat " << k;
                continue;
            }
            ++delineated;
            EXPECT_LT(on, r) << fs;
            EXPECT_GT(on, r - static_cast<int>(0.08 * fs)) << fs;
            EXPECT_GT(end, r) << fs;
            EXPECT_LT(end, r + static_cast<int>(0.08 * fs)) << fs;
        }
        EXPECT_GE(delineated, fs == 500 ? 11 : 10) << fs;
    }
}

TEST(DelineatorDriver, SkippingTheIntegralChangesNothing)
{
    const struct
    {
        double fs;
        double gain;
        double scale;
    } cases[] = { { 500, 1000, 1 }, { 500, 1, 1 }, { 1000, 1000, 4 }, { 500, 1000, 5 } };
    for (const auto& c : cases) {
        SyntheticRun run(c.fs, 10, static_cast<int>(0.7 * c.fs), c.gain, c.scale);
        const ecgpures fast = mirvan::ecgpuwave("r", true, 1, false, run.data, false);
        const ecgpures full = mirvan::ecgpuwave("r", true, 1, false, run.data, true);
        ASSERT_EQ(fast.number, full.number);
        for (std::size_t m = 0; m < ecgpures::LIST_COUNT; ++m)
            for (std::size_t k = 0; k < static_cast<std::size_t>(ecgpures::CAPACITY); ++k)
                ASSERT_EQ(fast.lists[m][k], full.lists[m][k]) << m << " " << k;
    }
}

// --- per-beat stage ---

TEST(DelineatorBeats, MeanIntervalBlockEndAndClearedEntries)
{
    DelineationBlock block;
    delineatortest::empty_block(block, 2000, 500);
    mirvan::BeatMarks beats;
    ASSERT_TRUE(beats.allocate());
    beats.qrs_mark[1] = 100;
    beats.qrs_mark[2] = 600;
    beats.qrs_mark[3] = 1101;
    for (int k = 4; k <= 300; ++k) {
        beats.qrs_on[static_cast<std::size_t>(k)] = 7;
        beats.t_end[static_cast<std::size_t>(k)] = 7;
    }
    beats.t_type[301] = 9; // beyond the block's 300 beats: left alone
    double rr_mean = 0;
    mirvan::p_significatius(block, 3, beats, rr_mean);
    EXPECT_EQ(rr_mean, 500); // 1001 / 2, truncated
    for (int k = 4; k <= 300; ++k) {
        EXPECT_EQ(beats.qrs_on[static_cast<std::size_t>(k)], 0);
        EXPECT_EQ(beats.t_end[static_cast<std::size_t>(k)], 0);
    }
    EXPECT_EQ(beats.t_type[301], 9);
    // 1101 is at least 500 ms (250 samples) before the block end of 2000.
    EXPECT_NE(beats.r_peak[3], 0);

    // A mark less than 500 ms before the block end stops the block.
    block.block_end = 1350;
    beats.qrs_mark[3] = 1101;
    mirvan::p_significatius(block, 3, beats, rr_mean);
    EXPECT_NE(beats.r_peak[2], 0);
    EXPECT_EQ(beats.r_peak[3], 0);
    EXPECT_EQ(beats.qrs_end[3], 0);
    EXPECT_EQ(beats.t_type[3], 0);
}

// ecg_bp_der with a small positive lobe up to the mark (J), a deep trough
// after it (K) and a positive lobe of the same size up to lobe_end - 1; the
// lobes meet without a zero sample.
void two_r_block(DelineationBlock& block, int m, int lobe_end)
{
    delineatortest::empty_block(block, 2000, 500);
    DelineatorSignal& d = block.ecg_bp_der;
    auto triangle = [&](int from, int to, double height) {
        const double mid = (from + to) / 2.0;
        const double half = (to - from) / 2.0 + 1;
        for (int k = from; k <= to; ++k)
            d[static_cast<std::size_t>(k)] = height * (1.0 - std::abs(k - mid) / half);
    };
    triangle(m - 14, m, 1);
    triangle(m + 1, m + 10, -3);
    triangle(m + 11, lobe_end - 1, 3);
    triangle(lobe_end, lobe_end + 20, -1);
    for (int k = 1; k <= 2000; ++k)
        block.ecg_bp[static_cast<std::size_t>(k)] = 1;
}

TEST(DelineatorBeats, TwoRWavesAtMost150MsApart)
{
    for (const int apart : { 75, 76 }) {
        DelineationBlock block;
        const int m = 100;
        two_r_block(block, m, m + apart);
        mirvan::BeatMarks beats;
        ASSERT_TRUE(beats.allocate());
        beats.qrs_mark[1] = m;
        mirvan::QrsSlopes q;
        mirvan::onar(block, beats, 1, q);
        EXPECT_FALSE(q.qs_flag);
        EXPECT_DOUBLE_EQ(q.der_amp, 3 * (1.0 - 0.5 / 5.5));
        EXPECT_EQ(beats.r_peak[1], m);
        if (apart == 75) {
            EXPECT_EQ(beats.r2_peak[1], m + 75);
            EXPECT_EQ(beats.s_peak[1], m + 11);
            EXPECT_NE(beats.qrs_on[1], 0);
            EXPECT_GT(beats.qrs_end[1], m + 75);
            EXPECT_EQ(beats.q_peak[1], 0);
        } else {
            EXPECT_EQ(beats.r2_peak[1], 0);
            EXPECT_EQ(beats.qrs_on[1], 0);
        }
    }
}

// A long negative ecg_bp_der lobe from `start` to 190 with its trough after
// the mark at 100; ecg_bp negative around the mark.
void negative_block(DelineationBlock& block, int start)
{
    delineatortest::empty_block(block, 2000, 500);
    DelineatorSignal& d = block.ecg_bp_der;
    for (int k = start + 1; k < 190; ++k)
        d[static_cast<std::size_t>(k)] = k <= 105 ? -3.0 * (k - start) / (105 - start) : -3.0 * (190 - k) / 85.0;
    for (int k = 95; k <= 105; ++k)
        block.ecg_bp[static_cast<std::size_t>(k)] = -1;
    block.ecg_raw[103] = -2; // raw minimum near the mark
}

TEST(DelineatorBeats, TurningPointFarBeforeTheMarkMakesAQsComplex)
{
    struct Case
    {
        int start;
        bool qs;
        int r_peak;
    };
    for (const Case c : { Case { 20, true, 100 }, Case { 40, false, 39 } }) {
        DelineationBlock block;
        negative_block(block, c.start);
        mirvan::BeatMarks beats;
        ASSERT_TRUE(beats.allocate());
        beats.qrs_mark[1] = 100;
        mirvan::QrsSlopes q;
        mirvan::onar(block, beats, 1, q);
        EXPECT_EQ(q.qs_flag, c.qs) << c.start;
        EXPECT_EQ(beats.r_peak[1], c.r_peak) << c.start;
    }
    // Through the per-beat stage the QS complex gets its bounds from its own
    // slopes, no Q wave, and its R moved to the raw minimum.
    DelineationBlock block;
    negative_block(block, 20);
    mirvan::BeatMarks beats;
    ASSERT_TRUE(beats.allocate());
    beats.qrs_mark[1] = 100;
    beats.qrs_mark[2] = 1500;
    double rr_mean = 0;
    mirvan::p_significatius(block, 2, beats, rr_mean);
    EXPECT_EQ(beats.q_peak[1], 0);
    EXPECT_GT(beats.qrs_on[1], 0);
    EXPECT_LE(beats.qrs_on[1], 100);
    EXPECT_GE(beats.qrs_end[1], 105);
    EXPECT_EQ(beats.r_peak[1], 103);
}

TEST(DelineatorBeats, OnsetAndEndRules)
{
    DelineationBlock block;
    two_r_block(block, 300, 340);
    mirvan::BeatMarks beats;
    ASSERT_TRUE(beats.allocate());
    beats.qrs_mark[1] = 100;
    beats.qrs_mark[2] = 300;
    beats.r_peak[2] = 300;

    // Without the Q search there is never a Q wave.
    mirvan::QrsSlopes q;
    q.q_search = false;
    q.up = 295;
    q.der_peak = 3;
    beats.q_peak[2] = 77;
    mirvan::onaq(block, beats, 2, q);
    EXPECT_EQ(beats.q_peak[2], 0);
    const int onset = beats.qrs_on[2];
    EXPECT_GT(onset, 200);
    EXPECT_LT(onset, 300);

    // An onset at or before the previous T end moves one sample after it.
    beats.t_end[1] = onset;
    q.up = 295;
    mirvan::onaq(block, beats, 2, q);
    EXPECT_EQ(beats.qrs_on[2], onset + 1);
    beats.t_end[1] = onset + 20;
    q.up = 295;
    mirvan::onaq(block, beats, 2, q);
    EXPECT_EQ(beats.qrs_on[2], onset + 21);

    // An end before the mark becomes mark + 1.
    DelineationBlock zeros;
    delineatortest::empty_block(zeros, 2000, 500);
    q.s_search = false;
    q.down = 270;
    mirvan::onas(zeros, beats, 2, q);
    EXPECT_EQ(beats.qrs_end[2], 301);
    EXPECT_EQ(beats.s_peak[2], 0);
}

} // namespace

namespace {

// --- P wave ---

// A block at `rate` with a dip at `dip` and a bump 40 samples later in the
// raw signal (the band-passed copy the same, the low-passed derivative its
// central difference), a QRS onset at 1000 and its mark at 1020.
void p_block(DelineationBlock& block, mirvan::BeatMarks& beats, double rate, int dip)
{
    delineatortest::empty_block(block, 3000, rate);
    auto bump = [](int k, int centre, double height) {
        const double d = (k - centre) / 8.0;
        return height * std::exp(-0.5 * d * d);
    };
    for (int k = 1; k < 3000; ++k) {
        const double v = bump(k, dip, -0.1) + bump(k, dip + 40, 0.2);
        block.ecg_raw[static_cast<std::size_t>(k)] = v;
        block.ecg_bp[static_cast<std::size_t>(k)] = v;
    }
    for (int k = 2; k < 2999; ++k)
        block.ecg_lp_der[static_cast<std::size_t>(k)] =
            (block.ecg_raw[static_cast<std::size_t>(k + 1)] - block.ecg_raw[static_cast<std::size_t>(k - 1)]) * 10;
    block.ecg_bp[1020] = 1;
    ASSERT_TRUE(beats.allocate());
    for (int i : { 1, 2 }) {
        beats.qrs_on[static_cast<std::size_t>(i)] = 1000;
        beats.qrs_mark[static_cast<std::size_t>(i)] = 1020;
    }
}

TEST(DelineatorPWave, AcceptedWaveReportsTheMiddleAsItsPeak)
{
    DelineationBlock block;
    mirvan::BeatMarks beats;
    p_block(block, beats, 500, 910);
    mirvan::onap1(block, beats, 1, 1.0);
    ASSERT_NE(beats.p_on[1], 0);
    EXPECT_LT(beats.p_on[1], 910); // the walk from the dip to 1 / 1.35 of it
    EXPECT_GE(beats.p_on[1], 900);
    EXPECT_GT(beats.p_end[1], 910);
    EXPECT_LT(beats.p_end[1], 950);
    EXPECT_EQ(beats.p_peak[1], beats.p_on[1] + (beats.p_end[1] - beats.p_on[1]) / 2);

    // At 1000 Hz input the walks use threshold 0: the onset is the dip
    // itself, which then equals the peak, and the wave is refused.
    DelineationBlock fast;
    mirvan::BeatMarks fast_beats;
    p_block(fast, fast_beats, 1000, 910);
    mirvan::onap1(fast, fast_beats, 1, 1.0);
    EXPECT_EQ(fast_beats.p_on[1], 0);
    EXPECT_EQ(fast_beats.p_peak[1], 0);
    fast.input_frequency = 500; // the same samples with the extreme-based thresholds
    mirvan::onap1(fast, fast_beats, 1, 1.0);
    EXPECT_NE(fast_beats.p_on[1], 0);
}

TEST(DelineatorPWave, WindowAndEarlierRetries)
{
    // The first window (qrs_on - 200 ms .. - 30 ms, samples 900 .. 985) sees
    // only the bump of this wave and refuses it; the window 50 ms earlier
    // sees the dip before it too.
    const int early_dip = 880;
    struct Case
    {
        int beat;
        int dip;
        int previous_t_end;
        bool found;
    };
    const Case cases[] = {
        { 1, early_dip, 0, false }, // the first beat does not retry earlier
        { 2, early_dip, 500, true }, // after a T end the window moves 50 ms earlier
        { 2, 910, 0, true },
        { 2, 910, 965, false }, // a T end inside the window starts it; no retry
        { 2, 910, 905, true },  // ... and the onset stays after it
    };
    for (const Case& c : cases) {
        DelineationBlock block;
        mirvan::BeatMarks beats;
        p_block(block, beats, 500, c.dip);
        beats.t_end[1] = c.previous_t_end;
        mirvan::onap1(block, beats, c.beat, 1.0);
        const int on = beats.p_on[static_cast<std::size_t>(c.beat)];
        EXPECT_EQ(on != 0, c.found) << c.beat << " " << c.dip << " " << c.previous_t_end;
        if (c.found) {
            EXPECT_GT(on, c.previous_t_end);
        }
    }
}

// --- T wave ---

TEST(DelineatorTWave, WindowByBeatInterval)
{
    struct Case
    {
        double rate;
        double rr_mean;
        int qrs_end; // after r
        int next;    // after r, 0 for the last beat
        double S;
        double G;
        int ws;
        int we;
    };
    const Case cases[] = {
        { 500, 450, 10, 800, 600, 250, 50, 325 },  // exactly 900 ms: the 600 ms class
        { 500, 451, 10, 800, 800, 280, 50, 425 },
        { 500, 401, 10, 800, 600, 250, 50, 325 },
        { 500, 301, 10, 800, 450, 200, 50, 250 },
        { 500, 300, 10, 800, 450, 170, 50, 250 },
        { 500, 300, 30, 800, 450, 170, 55, 255 },  // a late QRS end moves the window
        { 500, 460, 10, 500, 800, 280, 50, 395 },  // the next mark cuts it
        { 500, 460, 10, 0, 800, 280, 50, 200 },    // the last beat: r + 400 ms
        { 1000, 950, 10, 0, 800, 280, 100, 400 },
        { 1000, 901, 10, 2000, 800, 280, 100, 850 },
    };
    for (const Case& c : cases) {
        DelineationBlock block;
        delineatortest::empty_block(block, 4000, c.rate);
        mirvan::BeatMarks beats;
        ASSERT_TRUE(beats.allocate());
        const int r = 1000;
        beats.r_peak[1] = r;
        beats.qrs_mark[1] = r;
        beats.qrs_end[1] = r + c.qrs_end;
        beats.qrs_mark[2] = c.next == 0 ? 0 : r + c.next;
        const mirvan::TWindow w = mirvan::onat3_window(block, beats, 1, c.rr_mean);
        EXPECT_EQ(w.S, c.S) << c.rate << " " << c.rr_mean;
        EXPECT_EQ(w.G, c.G) << c.rate << " " << c.rr_mean;
        EXPECT_EQ(w.ws - r, c.ws) << c.rate << " " << c.rr_mean << " " << c.next;
        EXPECT_EQ(w.we - r, c.we) << c.rate << " " << c.rr_mean << " " << c.next;
    }
}

TEST(DelineatorTWave, TidyUp)
{
    DelineationBlock block;
    delineatortest::empty_block(block, 1000, 500);
    // A raw wave with its minimum on the onset and its maximum inside.
    for (int k = 100; k <= 200; ++k)
        block.ecg_raw[static_cast<std::size_t>(k)] = k == 160 ? 1.0 : 0.1 * (k - 100) / 100.0;
    struct Case
    {
        mirvan::TPositions in;
        mirvan::TPositions out;
    };
    const Case cases[] = {
        // Code 2: only a peak; it becomes the onset, the middle the peak,
        // then the raw maximum (the minimum lies on the onset).
        { { 0, 100, 0, 200 }, { 100, 160, 0, 200 } },
        // Code 3: only the second peak.
        { { 0, 0, 100, 200 }, { 100, 160, 0, 200 } },
        { { 0, 130, 100, 200 }, { 100, 160, 0, 200 } },
        { { 0, 100, 130, 200 }, { 100, 160, 0, 200 } },
        // Equal peaks: one kept, the onset stays 0.
        { { 0, 130, 130, 200 }, { 0, 130, 0, 200 } },
        // Onset and a peak far from it: nothing to change.
        { { 100, 130, 150, 200 }, { 100, 130, 150, 200 } },
    };
    for (const Case& c : cases) {
        mirvan::TPositions t = c.in;
        mirvan::onat3_tidy_up(block, t);
        EXPECT_EQ(t.on, c.out.on) << c.in.peak << " " << c.in.peak2;
        EXPECT_EQ(t.peak, c.out.peak) << c.in.peak << " " << c.in.peak2;
        EXPECT_EQ(t.peak2, c.out.peak2) << c.in.peak << " " << c.in.peak2;
        EXPECT_EQ(t.end, c.out.end);
    }
}

TEST(DelineatorTWave, SyntheticWavesAndTheirEndRules)
{
    SyntheticRun run(500, 10, 450);
    const ecgpures result = mirvan::ecgpuwave("r", true, 1, false, run.data);
    int found = 0;
    for (int k = 0; k < result.number; ++k) {
        const int end = result.lists[ecgpures::T_END][static_cast<std::size_t>(k)];
        if (end == 0)
            continue;
        ++found;
        const int r = run.peaks[static_cast<std::size_t>(k)];
        // T centred 300 ms (150 samples) after R, about 45 ms wide.
        EXPECT_GT(end, r + 150) << k;
        EXPECT_LT(end, r + 260) << k;
        const int peak = result.lists[ecgpures::T_PEAK][static_cast<std::size_t>(k)];
        if (peak != 0) {
            EXPECT_NEAR(peak, r + 150, 30) << k;
        }
    }
    EXPECT_GE(found, 8);
}

} // namespace

namespace {

// The first block of a synthetic run as the driver prepares it, delineated.
void delineated_block(SyntheticRun& run, DelineationBlock& block, mirvan::BeatMarks& beats, int& n, double& rr_mean)
{
    ECGData& data = run.data;
    const int N = data.samples_number;
    mirvan::DelineatorSignals s;
    for (auto* x : { &s.ecg_raw, &s.ecg_raw_der, &s.ecg_hp, &s.ecg_bp, &s.ecg_bp_der })
        *x = mirvan::utils::create_array<double>(10001);
    mirvan::ecgpuwave_block(data, 1, 0, N, s.ecg_raw);
    mirvan::NormalisationFactors factors;
    mirvan::procesar(0, factors, static_cast<int>(data.frequency), s, N, false);
    block.ecg_raw = std::move(s.ecg_raw);
    block.ecg_raw_der = std::move(s.ecg_raw_der);
    block.ecg_bp = std::move(s.ecg_bp);
    block.ecg_bp_der = std::move(s.ecg_bp_der);
    block.size = N;
    block.frequency = static_cast<int>(data.frequency);
    block.input_frequency = data.input_frequency;
    block.T = 1000.0 / data.frequency;
    block.block_end = N;
    ASSERT_TRUE(beats.allocate());
    n = static_cast<int>(run.peaks.size());
    for (int k = 0; k < n; ++k)
        beats.qrs_mark[static_cast<std::size_t>(k + 1)] = run.peaks[static_cast<std::size_t>(k)];
    mirvan::p_significatius(block, n, beats, rr_mean);
}

TEST(DelineatorTWave, AnEndAtTheBlockEndLeavesNoWave)
{
    SyntheticRun run(500, 10, 450);
    DelineationBlock block;
    mirvan::BeatMarks beats;
    int n = 0;
    double rr_mean = 0;
    delineated_block(run, block, beats, n, rr_mean);
    const int i = 3;
    const int t_end = beats.t_end[i];
    ASSERT_NE(t_end, 0);
    const int code = beats.t_type[i];
    ASSERT_NE(code, 6);

    // The same beat with the block ending at its T end.
    block.block_end = t_end;
    mirvan::onat3(block, beats, i, rr_mean);
    EXPECT_EQ(beats.t_on[i] + beats.t_peak[i] + beats.t_peak2[i] + beats.t_end[i], 0);
    EXPECT_EQ(beats.t_type[i], code) << "the code stays";
}

} // namespace

namespace {

TEST(DelineatorPWave, AnEndInTheQrsRepeatsOnceThenStopsBeforeIt)
{
    // 1000 Hz: the end walk (threshold 0) runs from the dip through a
    // negative stretch into the QRS, and the flat derivative puts the
    // fall-back end on the QRS onset itself, in both tries.
    DelineationBlock block;
    delineatortest::empty_block(block, 3000, 1000);
    for (int k = 1; k < 3000; ++k) {
        const double d = (k - 900) / 8.0;
        const double v = k <= 1000 ? -0.05 - 0.2 * std::exp(-0.5 * d * d) : 1.0;
        block.ecg_raw[static_cast<std::size_t>(k)] = v;
        block.ecg_bp[static_cast<std::size_t>(k)] = v;
    }
    for (int k = 2; k < 930; ++k)
        block.ecg_lp_der[static_cast<std::size_t>(k)] =
            (block.ecg_raw[static_cast<std::size_t>(k + 1)] - block.ecg_raw[static_cast<std::size_t>(k - 1)]) * 10;
    block.ecg_bp[999] = 1;
    block.ecg_bp[1020] = 1;
    mirvan::BeatMarks beats;
    ASSERT_TRUE(beats.allocate());
    beats.qrs_on[1] = 1000;
    beats.qrs_mark[1] = 1020;
    mirvan::onap1(block, beats, 1, 1.0);
    ASSERT_NE(beats.p_on[1], 0);
    EXPECT_LE(beats.p_on[1], 900);
    EXPECT_EQ(beats.p_end[1], 999); // qrs_on - 1 after the second try
    EXPECT_EQ(beats.p_peak[1], beats.p_on[1] + (999 - beats.p_on[1]) / 2);
}

} // namespace
