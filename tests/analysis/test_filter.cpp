/*
 * Checks the FIR and IIR filtering of twelve-lead integer signals, first through the coefficient
 * tables themselves and then through the filter's outputs. FilterRun builds leads with constant
 * front padding, and a test then calls either the whole FIR entry point or one pass on one lead,
 * and compares filtered_signal, signal and signal_copy. Expected values are recomputed from the
 * tables or taken from a reference run, so the tests follow the tables if their values change. The
 * IIR part feeds single samples to filters that keep their history in the Filter object, so the
 * order and number of calls matter there.
 */
#include "analysis/filter.h"
#include "analysis/filtercoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using mirvan::ECGData;

struct FilterRun {
    FilterRun() { configuration.log_level = 0; }

    // Twelve leads as the reader leaves them: padding copies of the first
    // sample, signal, signal_copy and filtered_signal equal.
    void fill(const std::vector<int>& recording, double inputFrequency = 500, double amplification = 1)
    {
        // The recording must not be empty, since its first sample fills the padding. 700 samples
        // at 500 Hz give 1200 in all, with recording[0] at index 500. A 250 Hz input gets the
        // layout of 500 Hz and its samples are taken as already converted; nothing is resampled
        // here.
        const int offset = inputFrequency == 1000 ? 1000 : 500;
        data.leads_number = 12;
        data.input_frequency = inputFrequency;
        data.frequency = inputFrequency == 1000 ? 1000 : 500;
        data.front_ecg_offset = offset;
        data.samples_number = static_cast<int>(recording.size()) + offset;
        const std::size_t total = static_cast<std::size_t>(data.samples_number);
        for (unsigned lead = 0; lead < 12; ++lead) {
            data.amplification[lead] = amplification;
            data.signal[lead] = mirvan::utils::create_array<int>(total + 1);
            data.signal_copy[lead] = mirvan::utils::create_array<int>(total + 1);
            data.filtered_signal[lead] = mirvan::utils::create_array<int>(total + static_cast<std::size_t>(offset));
            for (std::size_t t = 0; t < total; ++t) {
                const int value = recording[t < static_cast<std::size_t>(offset) ? 0 : t - static_cast<std::size_t>(offset)];
                data.signal[lead][t] = value;
                data.signal_copy[lead][t] = value;
                data.filtered_signal[lead][t] = value;
            }
        }
    }

    std::vector<int> signal(unsigned lead) const
    {
        return std::vector<int>(data.signal[lead].begin(), data.signal[lead].begin() + data.samples_number);
    }
    // Cut to samples_number because the array is allocated longer than that; comparing whole
    // arrays would bring in elements that fill never sets.
    std::vector<int> filtered(unsigned lead) const
    {
        return std::vector<int>(data.filtered_signal[lead].begin(),
                                data.filtered_signal[lead].begin() + data.samples_number);
    }

    // The order of declaration matters: members are built from top to bottom, and filter takes the
    // three above it. Tests change configuration after construction and expect the filter to see
    // it.
    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::Filter filter { configuration, state, log };
    ECGData data;
};

// The seed makes a run repeatable, but the distribution may give other values with another
// standard library, so no expectation may hard-code a filtered number.
std::vector<int> noise(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> values(-800, 800);
    std::vector<int> samples(count);
    for (int& v : samples)
        v = values(random);
    return samples;
}

TEST(FirFilter, TablesAreSymmetricAndB0SumsToOne)
{
    using namespace mirvan::filter_coefficients;
    double sum0 = 0;
    for (double tap : B0)
        sum0 += tap;
    // The tolerance allows for the rounding of fifty additions. A sum of 1 means a constant signal
    // keeps its level, which the constant-lead test relies on.
    EXPECT_NEAR(sum0, 1.0, 2e-14);
    EXPECT_EQ(B0[0], 0.0);
    EXPECT_EQ(B1[0], 0.0);
    EXPECT_EQ(B1[3], -B1[47]);
    // With entry 0 at zero, entries 1 to 49 mirror around 25, the centre that gainDb assumes. In
    // B1 the pair 3 and 47 has opposite signs, so it is checked apart and skipped here.
    for (int k = 1; k < 50; ++k) {
        EXPECT_EQ(B0[k], B0[50 - k]) << k;
        EXPECT_EQ(B3[k], B3[50 - k]) << k;
        if (k != 3 && k != 47) {
            EXPECT_EQ(B1[k], B1[50 - k]) << k;
        }
    }
    EXPECT_EQ(B2[0], 0.0);
    EXPECT_EQ(B2[125], 0.9307913079731);
    EXPECT_EQ(B2[248], 0.0);
    EXPECT_EQ(B2[249], 0.0);
    // Compares entries 42 to 208 around the centre 125; those further out are not compared.
    for (int j = 1; j <= 83; ++j)
        EXPECT_EQ(B2[125 - j], B2[125 + j]) << j;
}

// Gain in dB of a table of M entries centred on M / 2 at frequency f (500 Hz).
double gainDb(const double* table, int entries, double frequency)
{
    const double pi = std::acos(-1.0);
    // Sums the table against a cosine and a sine. Counting the phase from the centre makes the
    // sine terms of mirrored entries cancel. The result is relative to an amplitude of 1, so -20
    // dB means a tenth of the input remains.
    double re = 0, im = 0;
    for (int k = 0; k < entries; ++k) {
        const double phase = 2 * pi * frequency * (k - entries / 2) / 500.0;
        re += table[k] * std::cos(phase);
        im += table[k] * std::sin(phase);
    }
    return 20 * std::log10(std::hypot(re, im));
}

TEST(FirFilter, FrequencyResponses)
{
    using namespace mirvan::filter_coefficients;
    EXPECT_NEAR(gainDb(B0, 50, 10), 0.0, 0.5);
    EXPECT_LT(gainDb(B0, 50, 50), -12.0);
    EXPECT_LT(gainDb(B3, 50, 50), -100.0);
    EXPECT_LT(gainDb(B2, 250, 50), -24.0) << "the band-stop removes mains at 50 Hz";
    EXPECT_LT(gainDb(B2, 250, 45), -24.0);
    EXPECT_LT(gainDb(B2, 250, 55), -24.0);
    EXPECT_NEAR(gainDb(B2, 250, 10), 0.0, 0.1);
    EXPECT_NEAR(gainDb(B2, 250, 100), 0.0, 0.1);
}

TEST(FirFilter, ConstantLeadEdgesAndTail)
{
    FilterRun run;
    run.fill(std::vector<int>(1000, 1234));
    run.filter.finite_impulse_response_500hz(run.data);
    const std::vector<int> out = run.filtered(0);
    for (std::size_t n = 24; n < out.size(); ++n)
        ASSERT_EQ(out[n], 1234) << n;
    // Outputs 0-23 lack the terms whose source index is 0 or below.
    for (int n = 0; n < 24; ++n) {
        // Output n takes source n + 25 - k for tap k, which stays above 0 only while k < n + 25.
        // Output 0 therefore sums B0[0] to B0[24], and output 23 stops at B0[47].
        double partial = 0;
        for (int k = 0; k < n + 25; ++k)
            partial += mirvan::filter_coefficients::B0[k];
        EXPECT_EQ(out[static_cast<std::size_t>(n)], static_cast<int>(std::lround(1234 * partial))) << n;
    }
    EXPECT_EQ(run.signal(5), run.filtered(5)) << "signal holds the filter output too";

    // The last 25 outputs repeat output 24 whatever the recording's end.
    FilterRun noisy;
    noisy.fill(noise(700, 3));
    noisy.filter.finite_impulse_response_500hz(noisy.data);
    const std::vector<int> filtered = noisy.filtered(2);
    // There are 1200 samples here, and output 1175 already reaches for source 1200, one past the
    // end. Output 24 lies in the padding, so the repeated value comes from the start of the lead.
    for (std::size_t n = filtered.size() - 25; n < filtered.size(); ++n)
        EXPECT_EQ(filtered[n], filtered[24]);
}

TEST(FirFilter, OutputZeroIgnoresSourceIndexZeroAndFollowsTheSum)
{
    FilterRun run;
    run.fill(noise(400, 5));
    run.data.signal[1][0] = 5000;
    run.filter.finite_impulse_response_500hz_roughness_0(1, run.data);
    // The sum can be taken after the call because this single pass writes filtered_signal and
    // leaves signal, its source, as it was.
    double sum = 0;
    for (int k = 0; k < 50; ++k) {
        const int index = 25 - k;
        if (index > 0)
            sum += mirvan::filter_coefficients::B0[k] * run.data.signal[1][static_cast<std::size_t>(index)];
    }
    EXPECT_EQ(run.data.filtered_signal[1][0], static_cast<int>(std::lround(sum)));
    const int withSpike = run.data.filtered_signal[1][0];
    run.data.signal[1][0] = -5000;
    run.filter.finite_impulse_response_500hz_roughness_0(1, run.data);
    EXPECT_EQ(run.data.filtered_signal[1][0], withSpike);

    // Output 600 weighs source 600 with B0[25].
    double middle = 0;
    // Source indices run from 625 down to 576, past the 500 padding samples and well before the
    // end at 900, so no edge rule applies.
    for (int k = 0; k < 50; ++k)
        middle += mirvan::filter_coefficients::B0[k] * run.data.signal[1][static_cast<std::size_t>(600 + 25 - k)];
    EXPECT_EQ(run.data.filtered_signal[1][600], static_cast<int>(std::lround(middle)));
}

TEST(FirFilter, WhenItRunsAndHowManyPasses)
{
    const std::vector<int> recording = noise(600, 9);

    FilterRun calibration;
    calibration.fill(recording);
    calibration.configuration.calibration_mode = 1;
    const std::vector<int> before = calibration.signal(0);
    calibration.filter.finite_impulse_response_500hz(calibration.data);
    EXPECT_EQ(calibration.signal(0), before);
    // Comparing with the old signal works because fill made both arrays equal; a pass over noise
    // would have changed them.
    EXPECT_EQ(calibration.filtered(0), before);

    FilterRun fast;
    fast.fill(recording, 1000);
    const std::vector<int> fastBefore = fast.signal(3);
    fast.filter.finite_impulse_response_500hz(fast.data);
    EXPECT_EQ(fast.signal(3), fastBefore);

    // 250 Hz input (brought to 500 Hz) runs even in calibration mode; with
    // amplification 100 a second pass through B3 follows.
    FilterRun once;
    once.fill(recording, 250, 1);
    once.configuration.calibration_mode = 1;
    once.filter.finite_impulse_response_500hz(once.data);
    FilterRun twice;
    twice.fill(recording, 250, 100);
    twice.filter.finite_impulse_response_500hz(twice.data);
    // All three runs get the same samples, so any difference comes from the rate, mode and
    // amplification settings alone.
    FilterRun reference;
    reference.fill(recording, 500, 1);
    reference.filter.finite_impulse_response_500hz(reference.data);
    EXPECT_EQ(once.filtered(4), reference.filtered(4)) << "one pass, as at 500 Hz";
    EXPECT_NE(twice.filtered(4), reference.filtered(4));
    EXPECT_EQ(twice.signal(4), twice.filtered(4));
    // Indices 600 to 649 lie beyond the padding, where the noise makes one pass and two passes
    // differ.
    for (std::size_t t = 0; t < 50; ++t)
        EXPECT_EQ(twice.data.signal_copy[4][600 + t], reference.data.filtered_signal[4][600 + t])
            << "signal_copy keeps the first pass";
}

TEST(FirFilter, ShortLeadIsLeftUnchanged)
{
    FilterRun run;
    run.fill(std::vector<int>(1, 7));
    // Only the count is lowered to 20, fewer than the 50 taps; the arrays keep their 501 or more
    // elements. The marker 99 differs from the constant 7, so a write to that output would show.
    run.data.samples_number = 20;
    run.data.filtered_signal[0][3] = 99;
    run.filter.finite_impulse_response_500hz_roughness_0(0, run.data);
    run.filter.finite_impulse_response_500hz_roughness_2(0, run.data);
    EXPECT_EQ(run.data.filtered_signal[0][3], 99);
}

TEST(IirFilters, StateIsPerObjectAndStepResponsesSettle)
{
    FilterRun a;
    FilterRun b;
    // A high-pass answers a step and then decays towards 0.
    int first = 0;
    int last = 0;
    for (int n = 0; n < 3000; ++n) {
        last = a.filter.highpass_butterworth_1hz_order1_int(1000);
        if (n == 0)
            first = last;
    }
    EXPECT_GT(first, 900);
    EXPECT_LT(std::abs(last), 5);
    // Object a has already taken 3000 samples, so b can only match its first answer if the history
    // is not shared between objects.
    EXPECT_EQ(b.filter.highpass_butterworth_1hz_order1_int(1000), first) << "another object starts from zero";

    float fl = 0;
    for (int n = 0; n < 5000; ++n)
        fl = a.filter.highpass_butterworth_2hz_order2_float(1000.0f);
    EXPECT_LT(std::fabs(fl), 1.0f);

    int low = 0;
    for (int n = 0; n < 5000; ++n)
        low = a.filter.lowpass_butterworth_2hz_order2_int(1000);
    (void)low;
    // Steps each filter until its transient has died away. The calls inside the checks below feed
    // one more sample of the same constant, so they read the settled output.
    for (int n = 0; n < 3000; ++n) {
        a.filter.highpass_butterworth_2hz_order2_int(1000);
        a.filter.highpass_chebyshev_1hz_order1_int(1000);
        a.filter.notch_50hz_butterworth_order1_int(1000);
        a.filter.bandpass_chebyshev_49_51hz_order1_int(1000);
    }
    EXPECT_LT(std::abs(a.filter.highpass_butterworth_2hz_order2_int(1000)), 5);
    EXPECT_LT(std::abs(a.filter.highpass_chebyshev_1hz_order1_int(1000)), 5);
    // The notch passes a constant with its gain of 1631 / 1593.
    EXPECT_NEAR(a.filter.notch_50hz_butterworth_order1_int(1000), 1024, 2);

    // Extreme inputs wrap in 32 bits instead of overflowing.
    for (int n = 0; n < 10; ++n) {
        // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
        // negating that literal would give a wider type.
        b.filter.notch_50hz_butterworth_order1_int(2147483647);
        b.filter.lowpass_butterworth_2hz_order2_int(-2147483647 - 1);
    }
}

} // namespace
