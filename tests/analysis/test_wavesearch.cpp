#include "analysis/allocation.h"
#include "analysis/qrsbounds.h"
#include "markfixture.h"
#include "measurerrig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace k = mirvan::mark_kind;

// --- synthetic beats ---

// Shape of one beat relative to its QRS onset N (samples at 500 Hz): a P
// wave from N - 110 to N - 40, a QRS to J = N + 45 and a T wave from
// J + 60 to J + 200.
constexpr int kPStart = -110;
constexpr int kPEnd = -40;
constexpr int kQrsWidth = 45;
constexpr int kTStart = kQrsWidth + 60;
constexpr int kTEnd = kQrsWidth + 200;

double raisedCosine(int x, int from, int to, double height)
{
    if (x < from || x > to)
        return 0.0;
    const double phase = 2.0 * M_PI * (x - from) / (to - from);
    return height * 0.5 * (1.0 - std::cos(phase));
}

double beatShape(int x)
{
    double v = raisedCosine(x, kPStart, kPEnd, 150) + raisedCosine(x, kTStart, kTEnd, 350);
    if (x >= 0 && x < 20)
        v += 1200.0 * x / 20;
    else if (x >= 20 && x < kQrsWidth)
        v += 1200.0 - 1500.0 * (x - 20) / 25;
    return v;
}

// Beats at the given QRS onsets, N and J marked.
void syntheticBeats(MarkFixture& f, const std::vector<int>& onsets)
{
    f.fill([&](int i) {
        double v = 0;
        for (int n : onsets)
            v += beatShape(i - n);
        return static_cast<int>(std::lround(v));
    });
    for (std::size_t c = 0; c < onsets.size(); ++c)
        f.setComplex(static_cast<int>(c), { { k::N, onsets[c] }, { k::J, onsets[c] + kQrsWidth } });
}

// --- P-wave peak ---

TEST(PWavePeak, PlacementBetweenOnsetAndEnd)
{
    struct Case {
        const char* name;
        int p0, p1;
        std::vector<std::pair<int, int>> samples; // unfiltered position, value
        int expected;
    };
    const Case cases[] = {
        { "maximum clear of the edges", 100, 140, { { 115, 50 }, { 130, -20 } }, 115 },
        { "minimum strictly nearer the middle", 100, 140, { { 106, 50 }, { 121, -20 } }, 121 },
        { "equal distance picks the maximum", 100, 140, { { 110, 50 }, { 130, -20 } }, 110 },
        { "maximum 3 samples after the onset gives the middle", 100, 140, { { 103, 50 } }, 120 },
        { "maximum 4 samples after the onset is kept", 100, 140, { { 104, 50 } }, 104 },
        { "minimum 3 samples before the end gives the middle", 100, 140, { { 137, -50 } }, 120 },
        { "first of equal maxima", 100, 140, { { 112, 50 }, { 125, 50 } }, 112 },
        { "end itself is not scanned", 100, 140, { { 140, 90 }, { 125, 10 } }, 125 },
        { "no onset", 0, 140, { { 115, 50 } }, 777 },
        { "no end", 100, 0, { { 115, 50 } }, 777 },
        { "end before onset", 140, 100, { { 115, 50 } }, 777 },
        { "end equal to onset", 140, 140, { { 115, 50 } }, 777 },
    };
    for (const Case& c : cases) {
        MarkFixture f;
        for (const auto& sample : c.samples)
            f.unfiltered(sample.first) = sample.second;
        f.mark(k::P0) = c.p0;
        f.mark(k::P1) = c.p1;
        f.mark(k::P) = 777;
        f.measurer.find_P_implementation(f.lead, 0, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::P), c.expected) << c.name;
    }

    // A complex outside the marks and a wave reaching past the signal read
    // nothing outside.
    MarkFixture f;
    f.measurer.find_P_implementation(f.lead, 500, f.data, f.measurements);
    f.mark(k::P0) = 380;
    f.mark(k::P1) = 460;
    f.unfiltered(390) = 40;
    f.measurer.find_P_implementation(f.lead, 0, f.data, f.measurements);
    EXPECT_EQ(f.mark(k::P), 390);
}

// --- P-wave search ---

TEST(PWaveSearch, FindsTheWavesOfSyntheticBeats)
{
    MarkFixture f(1, 2600, 5);
    const std::vector<int> onsets = { 700, 1100, 1500, 1900 };
    syntheticBeats(f, onsets);
    // A complex without a QRS onset keeps whatever P marks it has.
    f.setComplex(4, { { k::P0, 11 }, { k::P, 22 }, { k::P1, 33 } });
    for (int c = 0; c < 4; ++c)
        f.mark(k::T0, c) = onsets[static_cast<std::size_t>(c)] + kTStart;
    f.measurer.find_P(f.lead, true, f.data, f.measurements);
    f.measurer.find_T(f.lead, f.data, f.measurements);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const int n = onsets[static_cast<std::size_t>(c)];
        EXPECT_NEAR(f.mark(k::P0, c) - n, kPStart, 10);
        EXPECT_NEAR(f.mark(k::P, c) - n, (kPStart + kPEnd) / 2, 3);
        EXPECT_NEAR(f.mark(k::P1, c) - n, kPEnd, 8);
        EXPECT_EQ(f.mark(k::T0, c) - n, kTStart) << "outside calibration mode T0 stays";
        EXPECT_NEAR(f.mark(k::T, c) - n, (kTStart + kTEnd) / 2, 3);
        EXPECT_NEAR(f.mark(k::T1, c) - n, kTEnd, 20);
    }
    EXPECT_EQ(f.mark(k::P0, 4), 11);
    EXPECT_EQ(f.mark(k::P, 4), 22);
    EXPECT_EQ(f.mark(k::P1, 4), 33);
}

// The onset is scored on the unfiltered samples, at 250 Hz input on the
// filtered ones: with flat unfiltered samples only the 250 Hz search finds
// it, elsewhere it keeps N - 122.
TEST(PWaveSearch, At250HzTheOnsetIsScoredOnTheFilteredSamples)
{
    for (const double rate : { 500.0, 250.0 }) {
        SCOPED_TRACE(rate);
        MarkFixture f(1, 2600, 4);
        f.data.input_frequency = rate;
        f.data.koef = rate / 500;
        const std::vector<int> onsets = { 700, 1100, 1500, 1900 };
        syntheticBeats(f, onsets);
        for (int i = 0; i < f.data.samples_number; ++i)
            f.unfiltered(i) = 0;
        f.measurer.find_P(f.lead, false, f.data, f.measurements);
        for (int c = 0; c < 4; ++c) {
            const int n = onsets[static_cast<std::size_t>(c)];
            if (rate == 250.0)
                EXPECT_NEAR(f.mark(k::P0, c) - n, kPStart, 10) << c;
            else
                EXPECT_EQ(f.mark(k::P0, c) - n, -122) << c;
            EXPECT_NEAR(f.mark(k::P1, c) - n, kPEnd, 8) << c;
        }
    }
}

// At 250 Hz a beat whose next QRS starts at its own J has a diastolic
// interval of 0: every window the onset search tries is empty, and it gives
// up after its bounded number of window changes instead of looping forever.
TEST(PWaveSearch, At250HzAZeroDiastolicIntervalEndsTheSearch)
{
    // Heap-held, so that a search that never ends can be left running.
    auto f = std::make_shared<MarkFixture>(1, 1200, 2);
    f->data.input_frequency = 250;
    f->data.koef = 0.5;
    syntheticBeats(*f, { 600, 700 });
    f->setComplex(0, { { k::N, 600 }, { k::J, 700 } });
    ASSERT_EQ(f->mark(k::N, 1), 700);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread search([f, done] {
        f->measurer.find_P(f->lead, false, f->data, f->measurements);
        done->set_value();
    });
    if (finished.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        search.detach();
        FAIL() << "the P search of a beat without a diastolic interval does not end";
    }
    search.join();
    EXPECT_FALSE(f->state.is_not_default_state());
    EXPECT_LE(f->mark(k::P1), 600);
}

// One complex at N = 600 without a following one: the searches keep their
// start values P0 = N - 122 and P1 = N - 13, and the check of the wave
// decides. A second complex without N keeps its marks.
TEST(PWaveSearch, WithoutACompleteIntervalTheCheckDecides)
{
    constexpr int N = 600;
    struct Case {
        const char* name;
        double amplification;
        std::function<int(int)> signal;
        bool kept;
        int peak;
    };
    const auto bump = [](int height) {
        return [height](int i) {
            return std::abs(i - (N - 65)) > 35 ? 0 : static_cast<int>(std::lround(height * (35 - std::abs(i - (N - 65))) / 35.0));
        };
    };
    const auto pair = [](int apart) {
        return [apart](int i) { return i == N - 70 ? 100 : (i == N - 70 + apart ? -100 : 0); };
    };
    const Case cases[] = {
        { "a clear wave keeps the start values", 1000, bump(150), true, N - 65 },
        { "a flat lead has none", 1000, [](int) { return 0; }, false, 0 },
        { "range 0.0375 is too low", 2000, bump(75), false, 0 },
        { "range 0.038 is enough", 2000, bump(76), true, N - 65 },
        { "extremes 5 samples apart", 1000, pair(5), false, 0 },
        { "extremes 6 samples apart", 1000, pair(6), true, N - 70 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f(1, 1000, 2);
        f.data.amplification[f.lead] = c.amplification;
        f.fill(c.signal);
        f.setComplex(0, { { k::N, N }, { k::J, N + 45 } });
        f.setComplex(1, { { k::P0, 11 }, { k::P, 22 }, { k::P1, 33 } });
        f.measurer.find_P(f.lead, false, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::P0), c.kept ? N - 122 : 0);
        EXPECT_EQ(f.mark(k::P1), c.kept ? N - 13 : 0);
        EXPECT_EQ(f.mark(k::P), c.peak);
        EXPECT_EQ(f.mark(k::P0, 1), 11);
        EXPECT_EQ(f.mark(k::P, 1), 22);
        EXPECT_EQ(f.mark(k::P1, 1), 33);
    }
}

// The end search on a rising filtered line with a notch at p: the deepest
// end score lies on the notch, which becomes the end. The unfiltered
// samples are flat, so the onset keeps N - 122.
TEST(PWaveSearch, EndTooNearTheQrsOnsetRemovesTheWave)
{
    constexpr int N = 600;
    for (const int p : { N - 7, N - 6 }) {
        SCOPED_TRACE(N - p);
        MarkFixture f(1, 1000, 2);
        f.fill([](int) { return 0; });
        for (int i = 0; i < f.data.samples_number; ++i)
            f.filtered(i) = i + static_cast<int>(raisedCosine(i, N - 110, N - 70, 100)) + (i == p ? 100 : 0);
        // A diastolic interval of 100 samples puts the window end 4
        // samples before N.
        f.setComplex(0, { { k::N, N }, { k::J, N + 40 } });
        f.setComplex(1, { { k::N, N + 140 }, { k::J, N + 180 } });
        f.measurer.find_P(f.lead, false, f.data, f.measurements);
        const bool kept = N - p > 6;
        EXPECT_EQ(f.mark(k::P0), kept ? N - 122 : 0);
        EXPECT_EQ(f.mark(k::P1), kept ? p : 0);
        EXPECT_EQ(f.mark(k::P) != 0, kept);
    }
}

// At 1000 Hz, called outside calibration mode: the unfiltered samples rise
// by 2 a sample with narrow spikes at N - 23 (200) and N - 63 (100). The
// first scan puts the onset at N - 20 (20 ms from N), so the search runs
// again with its window ending at N - round(0.087 D) = N - 32 and finds
// N - 60. Another run would end its window at N - 40 and find N - 41.
TEST(PWaveSearch, OnsetNearTheQrsRescansOnce)
{
    constexpr int N = 1000;
    MarkFixture f(1, 2000, 2);
    f.data.frequency = 1000;
    f.data.input_frequency = 1000;
    f.data.front_ecg_offset = 1000;
    for (int i = 0; i < f.data.samples_number; ++i) {
        f.unfiltered(i) = 2 * i + (i == N - 23 ? 200 : 0) + (i == N - 63 ? 100 : 0);
        f.filtered(i) = i >= N - 58 && i <= N - 32 ? 260 - 20 * std::abs(i - (N - 45)) : 0;
    }
    f.setComplex(0, { { k::N, N }, { k::J, N + 50 } });
    f.setComplex(1, { { k::N, N + 420 }, { k::J, N + 470 } }); // D = 370
    f.measurer.find_P(f.lead, false, f.data, f.measurements);
    EXPECT_EQ(f.mark(k::P0), N - 60);
    EXPECT_NE(f.mark(k::P1), 0);
}

// Onset scores from a falling unfiltered line (-1 a sample) with a dip of
// depth d at N - 110 (the largest score, -190 + 19 d) and a peak of height
// h at N - 80 (the smallest, -190 - 19 h). The same record is searched as
// every lead; only the listed lead moves its onset against lead II.
TEST(PWaveSearch, FixedOnsetCorrectionsPerLeadAndScoreRange)
{
    constexpr int N = 1000;
    struct Case {
        const char* name;
        int dip, peak;
        int lead, shift;
    };
    const Case cases[] = {
        { "I 266 / -342", 24, 8, 0, 50 },
        { "I 285 / -361 is outside", 25, 9, 0, 0 },
        { "III 456 / -304", 34, 6, 2, 35 },
        { "III 722 / -798", 48, 32, 2, 5 },
        { "aVR 418 / -475", 32, 15, 3, -13 },
        { "V2 513 / -570", 37, 20, 7, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> onsets;
        for (unsigned char lead = 0; lead < 12; ++lead) {
            MarkFixture f(lead, 2000, 2);
            for (int i = 0; i < f.data.samples_number; ++i) {
                f.unfiltered(i) = -i - (i == N - 110 ? c.dip : 0) + (i == N - 80 ? c.peak : 0);
                f.filtered(i) = i >= N - 50 && i <= N - 30 ? 200 - 20 * std::abs(i - (N - 40)) : 0;
            }
            f.setComplex(0, { { k::N, N }, { k::J, N + 50 } });
            f.setComplex(1, { { k::N, N + 550 }, { k::J, N + 600 } }); // D = 500
            f.measurer.find_P(lead, false, f.data, f.measurements);
            ASSERT_NE(f.mark(k::P0), 0) << int(lead);
            onsets.push_back(f.mark(k::P0));
        }
        for (int lead = 0; lead < 12; ++lead)
            EXPECT_EQ(onsets[static_cast<std::size_t>(lead)] - onsets[1], lead == c.lead ? c.shift : 0) << lead;
    }
}

// End scores from a rising filtered line (+1 a sample) with a dip of depth d
// at N - 45 (the largest score, -253 + 22 d) and a peak of height h at
// N - 70 (the smallest, -253 - 22 h); the end lands after the dip. Flat
// unfiltered samples keep the onset at N - 122.
TEST(PWaveSearch, FixedEndCorrectionsPerLeadAndScoreRange)
{
    constexpr int N = 1000;
    struct Case {
        const char* name;
        int dip, peak;
        int lead, shift;
    };
    const Case cases[] = {
        { "III 869 / -1067", 51, 37, 2, 5 },
        { "III 891 / -1067 is outside", 52, 37, 2, 0 },
        { "V6 935 / -1155", 54, 41, 11, -5 },
        { "V6 935 / -1199 is outside", 54, 43, 11, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ends;
        for (unsigned char lead = 0; lead < 12; ++lead) {
            MarkFixture f(lead, 2000, 2);
            for (int i = 0; i < f.data.samples_number; ++i) {
                f.unfiltered(i) = 0;
                f.filtered(i) = i - (i == N - 45 ? c.dip : 0) + (i == N - 70 ? c.peak : 0);
            }
            f.setComplex(0, { { k::N, N }, { k::J, N + 50 } });
            f.setComplex(1, { { k::N, N + 550 }, { k::J, N + 600 } });
            f.measurer.find_P(lead, false, f.data, f.measurements);
            ASSERT_EQ(f.mark(k::P0), N - 122) << int(lead);
            ends.push_back(f.mark(k::P1));
        }
        EXPECT_EQ(ends[1], N - 44);
        for (int lead = 0; lead < 12; ++lead)
            EXPECT_EQ(ends[static_cast<std::size_t>(lead)] - ends[1], lead == c.lead ? c.shift : 0) << lead;
    }
}

// --- T-wave search ---

// One complex at N = 600, J = 640: without a following complex the end
// search does not run; the peak is placed between T0 and N + 150 first and
// T1 ends 0.
TEST(TWaveSearch, WithoutACompleteIntervalTheEndIsRemoved)
{
    constexpr int N = 600;
    MarkFixture f(1, 1200, 1);
    f.fill([](int i) { return i == N + 100 ? 300 : 0; });
    f.setComplex(0, { { k::N, N }, { k::J, N + 40 }, { k::T0, N + 60 }, { k::T, N + 80 }, { k::T1, N + 200 } });
    f.measurer.find_T(f.lead, f.data, f.measurements);
    EXPECT_EQ(f.mark(k::T1), 0);
    EXPECT_EQ(f.mark(k::T), N + 100);
    EXPECT_EQ(f.mark(k::T0), N + 60);

    // Without an onset the delineated peak stays.
    f.mark(k::T0) = 0;
    f.mark(k::T) = N + 80;
    f.measurer.find_T(f.lead, f.data, f.measurements);
    EXPECT_EQ(f.mark(k::T), N + 80);
    EXPECT_EQ(f.mark(k::T1), 0);
}

// End scores from flat unfiltered samples with narrow dips: a dip of depth
// d at p scores +19 d at p (the largest) and -d just after it. The first
// window ends at J + 140 (D = 400); a scan whose largest score lies 36
// samples or less before the window end is repeated with a window 4
// samples longer (g + 0.01), at most 15 times (g = 0.49, end J + 196).
// The filtered samples rise by 2 a sample, so the end is w + 3 + 6.
TEST(TWaveSearch, WindowGrowsWhileItsLargestScoreSitsAtItsEnd)
{
    constexpr int N = 600;
    constexpr int J = N + 40;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> dips; // offset from J, depth
        int expectedW;
    };
    const Case cases[] = {
        { "first window accepted", { { 90, 20 } }, 90 },
        // 40 samples before the end: the smallest score, just after it,
        // lies only 39 before, so the window grows; J + 144 enters at once
        // and the window grows on until it lies far enough inside
        // (g = 0.47). There J + 185 can enter and keep it growing to the
        // last window, which J + 197 never reaches.
        { "grows onto a later dip", { { 100, 20 }, { 144, 40 } }, 144 },
        { "fifteenth window taken as it is", { { 100, 20 }, { 144, 40 }, { 185, 60 }, { 197, 80 } }, 185 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f(0, 1400, 2);
        for (int i = 0; i < f.data.samples_number; ++i) {
            f.unfiltered(i) = 0;
            f.filtered(i) = 2 * i;
        }
        for (const auto& dip : c.dips)
            f.unfiltered(J + dip.first) = -dip.second;
        f.setComplex(0, { { k::N, N }, { k::J, J }, { k::T0, J + 20 } });
        f.setComplex(1, { { k::N, J + 400 }, { k::J, J + 440 } });
        f.measurer.find_T(f.lead, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::T1), J + c.expectedW + 9);
    }
}

// End scores from two unfiltered spikes: a peak of height h at J + 60 (the
// smallest score, -19 h) and a dip of depth d at J + 80 (the largest,
// +19 d), so the end is placed at J + 80 + 7 + 6. The same record is searched
// as every lead; only the listed lead moves its end against lead I. A
// filtered range of 44 or less over the window leaves no T wave, and no
// correction.
TEST(TWaveSearch, FlatWindowAndFixedCorrections)
{
    constexpr int N = 600;
    constexpr int J = N + 40;
    struct Case {
        const char* name;
        int peak, dip, height;
        int lead, shift;
    };
    const Case cases[] = {
        { "II 285 / -570", 30, 15, 45, 1, -8 },
        { "II 399 / -342", 18, 21, 45, 1, -40 },
        { "II 418 / -342 is outside", 18, 22, 45, 1, 0 },
        { "aVF 608 / -247", 13, 32, 45, 5, -35 },
        { "V5 342 / -513", 27, 18, 45, 10, -50 },
        { "V5 608 / -1235", 65, 32, 45, 10, -40 },
        { "II 285 / -570, flat window", 30, 15, 44, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ends;
        for (unsigned char lead = 0; lead < 12; ++lead) {
            MarkFixture f(lead, 1400, 2);
            for (int i = 0; i < f.data.samples_number; ++i) {
                f.unfiltered(i) = (i == J + 60 ? c.peak : 0) - (i == J + 80 ? c.dip : 0);
                // A bump of the given height in the window, then a gentle
                // rise through the end.
                const int bump = std::abs(i - (J + 60)) <= 10 ? c.height * (10 - std::abs(i - (J + 60))) / 10 : 0;
                const int rise = i >= J + 84 && i <= J + 94 ? 2 * (i - (J + 84)) : 0;
                f.filtered(i) = bump + rise;
            }
            f.setComplex(0, { { k::N, N }, { k::J, J }, { k::T0, J + 20 } });
            f.setComplex(1, { { k::N, J + 400 }, { k::J, J + 440 } });
            f.measurer.find_T(lead, f.data, f.measurements);
            ends.push_back(f.mark(k::T1));
        }
        const bool flat = c.height <= 44;
        EXPECT_EQ(ends[0], flat ? 0 : J + 93);
        for (int lead = 0; lead < 12; ++lead)
            EXPECT_EQ(ends[static_cast<std::size_t>(lead)] - ends[0], lead == c.lead ? c.shift : 0) << lead;
    }
}

// The end window J + round(0.35 D) must lie inside the signal.
TEST(TWaveSearch, WindowReachingTheSignalEndLeavesNoEnd)
{
    constexpr int J = 640;
    for (const int samples : { J + 140, J + 141 }) {
        SCOPED_TRACE(samples);
        MarkFixture f(0, samples, 2);
        for (int i = 0; i < samples; ++i) {
            f.filtered(i) = 2 * i;
            f.unfiltered(i) = i == J + 60 ? -40 : 0;
        }
        f.setComplex(0, { { k::N, J - 40 }, { k::J, J }, { k::T0, J + 20 } });
        f.setComplex(1, { { k::N, J + 400 }, { k::J, J + 440 } });
        f.measurer.find_T(f.lead, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::T1), samples == J + 140 ? 0 : J + 69);
    }
}

// Calibration mode searches the onset too and lowers every present onset
// by one; outside it the delineated onset stays.
TEST(TWaveSearch, OnsetInCalibrationMode)
{
    for (const bool calibration : { false, true }) {
        SCOPED_TRACE(calibration);
        MarkFixture f(0, 2200, 4);
        f.configuration.calibration_mode = calibration ? 1 : 0;
        f.fill([](int) { return 0; });
        // Complex 0 has no J, so no interval: its onset is not searched.
        // Complexes 1 and 2 are searched; flat samples end no T wave, so the
        // onset window is empty and the onset becomes 1 - 1 = 0. Complex 3
        // has no interval and no onset.
        f.setComplex(0, { { k::N, 600 }, { k::T0, 670 } });
        f.setComplex(1, { { k::N, 1000 }, { k::J, 1040 }, { k::T0, 1070 } });
        f.setComplex(2, { { k::N, 1400 }, { k::T0, 1470 } });
        f.setComplex(3, { { k::N, 1800 } });
        f.measurer.find_T(f.lead, f.data, f.measurements);
        const std::vector<int> expected = calibration ? std::vector<int> { 669, 0, 0, 0 }
                                                      : std::vector<int> { 670, 1070, 1470, 0 };
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(f.mark(k::T0, c), expected[static_cast<std::size_t>(c)]) << c;
    }

    // On synthetic beats the onset lands on the rising half of the T wave.
    MarkFixture f(1, 2600, 4);
    f.configuration.calibration_mode = 1;
    const std::vector<int> onsets = { 700, 1100, 1500, 1900 };
    syntheticBeats(f, onsets);
    f.measurer.find_T(f.lead, f.data, f.measurements);
    for (int c = 0; c < 4; ++c) {
        const int n = onsets[static_cast<std::size_t>(c)];
        SCOPED_TRACE(c);
        EXPECT_GE(f.mark(k::T0, c) - n, kTStart);
        EXPECT_LT(f.mark(k::T0, c) - n, (kTStart + kTEnd) / 2);
        EXPECT_NEAR(f.mark(k::T, c) - n, (kTStart + kTEnd) / 2, 3);
        EXPECT_NEAR(f.mark(k::T1, c) - n, kTEnd, 20);
    }
}

// --- the per-lead P and T stage ---

// Twelve leads of synthetic beats with their N and J marks, sized as the
// fiducial-point search leaves them, and P marks that the stage replaces.
struct TwelveLeads : MeasurerRig {
    explicit TwelveLeads(unsigned leads = 12)
    {
        data.leads_number = static_cast<std::uint8_t>(leads);
        data.samples_number = 2600;
        data.frequency = 500;
        data.input_frequency = 500;
        data.koef = 1;
        data.front_ecg_offset = 500;
        const std::vector<int> onsets = { 700, 1100, 1500, 1900 };
        for (unsigned lead = 0; lead < 12; ++lead) {
            data.amplification[lead] = 1000;
            data.max_values[lead] = 1200;
            data.min_values[lead] = -300;
            for (auto* x : { &data.signal[lead], &data.filtered_signal[lead], &data.base_line[lead] })
                *x = mirvan::utils::create_array<int>(2600);
            for (int i = 0; i < 2600; ++i) {
                double v = 0;
                for (int n : onsets)
                    v += beatShape(i - n) * (1.0 + 0.05 * lead);
                data.signal[lead][static_cast<std::size_t>(i)] = static_cast<int>(std::lround(v));
                data.filtered_signal[lead][static_cast<std::size_t>(i)] = static_cast<int>(std::lround(v));
            }
            mirvan::Measurements& m = measurements.measurements[lead];
            m.PQRST_number = 4;
            measurer.init_extended_qrs(static_cast<unsigned char>(lead), measurements);
            for (std::size_t c = 0; c < onsets.size(); ++c) {
                m.N[c] = onsets[c];
                m.J[c] = onsets[c] + kQrsWidth;
                m.P0[c] = 1;
                m.P[c] = 2;
                m.P1[c] = 3;
            }
        }
    }

    std::vector<int> marks(unsigned lead) const
    {
        const mirvan::Measurements& m = measurements.measurements[lead];
        std::vector<int> result;
        for (std::size_t k = 0; k < mirvan::Measurements::MARK_KINDS; ++k)
            for (std::size_t c = 0; c < 4; ++c)
                result.push_back(m.mark(k)[c]);
        return result;
    }
    std::vector<int> rows(unsigned lead) const
    {
        const mirvan::Measurements& m = measurements.measurements[lead];
        std::vector<int> result;
        for (int c = 0; c < m.PQRST_rows; ++c)
            for (int slot = 0; slot < mirvan::PQRSTRow::SLOTS; ++slot)
                result.push_back(m.PQRST_table[static_cast<std::size_t>(c)][slot]);
        return result;
    }
    void run() { measurer.correct_P0_P_T_position(data, measurements); }
};

TEST(PTStage, PlacesTheWavesAndRebuildsEveryLead)
{
    TwelveLeads t;
    t.run();
    ASSERT_EQ(t.state.get_code(), mirvan::StateCode::NO_ERROR);
    for (unsigned lead = 0; lead < 12; ++lead) {
        SCOPED_TRACE(lead);
        const mirvan::Measurements& m = t.measurements.measurements[lead];
        ASSERT_EQ(m.PQRST_number, 4);
        ASSERT_EQ(m.PQRST_rows, 4);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(m.P0[c] - m.N[c], kPStart, 10);
            EXPECT_NEAR(m.P1[c] - m.N[c], kPEnd, 8);
            EXPECT_NEAR(m.T1[c] - m.N[c], kTEnd, 20);
            // The rebuilt row starts with the P wave and holds N, the R
            // peak named by the morphology step and T1.
            const mirvan::PQRSTRow& row = m.PQRST_table[c];
            EXPECT_EQ(row[0], k::P0);
            EXPECT_EQ(row[1], k::P);
            EXPECT_EQ(row[2], k::P1);
            EXPECT_EQ(row[3], k::N);
            EXPECT_NE(m.R[c], 0);
        }
    }
}

// A failing table allocation for lead k: leads before it are complete,
// lead k has its new P and T marks but no table and no new morphology,
// later leads are untouched.
TEST(PTStage, TableAllocationFailureStopsAfterTheWaveSearchOfItsLead)
{
    TwelveLeads reference;
    reference.run();
    const std::string tableFailure = "ECGDataPreparer::allocate_memory_for_found_points: failed to allocate memory";
    for (const unsigned failing : { 0u, 5u, 11u }) {
        SCOPED_TRACE(failing);
        // Allocations made for the leads before the failing one.
        std::size_t before = 0;
        {
            TwelveLeads counted(failing);
            mirvan::utils::ScopedAllocationFailure counter(0);
            counted.run();
            before = counter.allocations();
        }
        std::unique_ptr<TwelveLeads> t;
        for (std::size_t n = before + 1; n <= before + 20; ++n) {
            t = std::make_unique<TwelveLeads>();
            mirvan::utils::ScopedAllocationFailure failure(n);
            t->run();
            if (t->state.get_text() == tableFailure)
                break;
        }
        ASSERT_EQ(t->state.get_code(), mirvan::StateCode::MEMORY_ERROR);
        ASSERT_EQ(t->state.get_text(), tableFailure);
        const TwelveLeads untouched;
        for (unsigned lead = 0; lead < 12; ++lead) {
            SCOPED_TRACE(lead);
            const mirvan::Measurements& m = t->measurements.measurements[lead];
            if (lead < failing) {
                EXPECT_EQ(t->marks(lead), reference.marks(lead));
                EXPECT_EQ(t->rows(lead), reference.rows(lead));
            } else if (lead == failing) {
                for (std::size_t c = 0; c < 4; ++c) {
                    for (int kind : { k::P0, k::P, k::P1, k::T, k::T1 })
                        EXPECT_EQ(m.mark(static_cast<std::size_t>(kind - 1))[c],
                                  reference.measurements.measurements[lead].mark(static_cast<std::size_t>(kind - 1))[c]);
                    EXPECT_EQ(m.R[c], 0) << "no morphology";
                }
                EXPECT_FALSE(m.PQRST_allocated);
                EXPECT_EQ(m.PQRST_rows, 0);
            } else {
                EXPECT_EQ(t->marks(lead), untouched.marks(lead));
                EXPECT_EQ(m.PQRST_rows, 0);
            }
        }
    }
}

} // namespace
