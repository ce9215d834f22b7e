/*
 * Checks how the QRS onset N and the J point are moved, kept or dropped on synthetic leads whose
 * answers can be worked out by hand. A test builds a fresh MarkFixture, shapes its signal, places
 * marks, runs a correction and then reads the marks back from the same fixture. Signal and marks
 * have to be in place before the call, and a later write replaces an earlier one, so a case can
 * start from a shared lead and change one detail. A mark of 0 counts as not set, which is how a
 * dropped complex or wave shows. Many cases come in pairs, one on each side of a limit.
 */
#include "analysis/allocation.h"
#include "analysis/qrsbounds.h"
#include "markfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

namespace k = mirvan::mark_kind;

// A QRS onset at 200 as a step from 0 to 150 at 201 that stays up, with an
// unfiltered bump at 240; J at 250. The slope stage leaves N at 199.
void stepLead(MarkFixture& f)
{
    f.fill([](int i) { return i <= 200 ? 0 : 150; });
    // The bump gives the unfiltered QRS a range well above the 60 that a complex needs to survive,
    // so a case that keeps this sample does not lose its marks.
    f.unfiltered(240) = 300;
    f.setComplex(0, { { k::N, 200 }, { k::J, 250 } });
}

TEST(QrsOnsetCorrection, StepOnsetCases)
{
    struct Case {
        const char* name;
        // Runs after stepLead, so it can replace the marks and samples set there; an empty
        // function leaves the plain step lead.
        std::function<void(MarkFixture&)> prepare;
        int expectedN;
        int expectedJ;
    };
    const Case cases[] = {
        { "slope stage", [](MarkFixture&) {}, 199, 250 },
        { "N at 2 is left", [](MarkFixture& f) { f.setComplex(0, { { k::N, 2 }, { k::J, 250 } }); }, 2, 250 },
        { "unfiltered range 59 drops the QRS",
          [](MarkFixture& f) {
              // Clearing every sample first makes the single value at 210 the whole unfiltered
              // range. 59 sets both marks to 0, while 60 in the next case keeps the complex, so
              // the limit itself still passes.
              for (int i = 0; i < f.data.samples_number; ++i)
                  f.unfiltered(i) = 0;
              f.unfiltered(210) = 59;
          },
          0, 0 },
        { "unfiltered range 60 keeps it",
          [](MarkFixture& f) {
              for (int i = 0; i < f.data.samples_number; ++i)
                  f.unfiltered(i) = 0;
              f.unfiltered(210) = 60;
          },
          199, 250 },
        { "base line after N",
          [](MarkFixture& f) {
              // A value of 0 flags a sample as base line. The stretch 195 to 205 surrounds N,
              // which moves to its last sample, 205; at 250 Hz the same stretch sends N to 194,
              // the sample just before it.
              for (int i = 195; i <= 205; ++i)
                  f.baseLine(i) = 0;
          },
          205, 250 },
        // At 250 Hz input the base-line step is skipped and N leaves the
        // stretch with a base line.
        { "base line at 250 Hz",
          [](MarkFixture& f) {
              f.data.input_frequency = 250;
              for (int i = 195; i <= 205; ++i)
                  f.baseLine(i) = 0;
          },
          194, 250 },
        // The base line leaves N 30 samples before J: restart from J - 35,
        // where the slope stage finds nothing to move.
        { "restart from J - 35",
          [](MarkFixture& f) {
              // The stretch ends at 220, which is 30 samples before J at 250. N therefore restarts
              // at 250 - 35 = 215 and stays there.
              for (int i = 205; i <= 220; ++i)
                  f.baseLine(i) = 0;
          },
          215, 250 },
        // N beyond J: restart from J - 60; the step lies 69 samples later,
        // too far for the slope stage.
        { "restart from J - 60",
          [](MarkFixture& f) {
              f.setComplex(0, { { k::N, 200 }, { k::J, 190 } });
              // N restarts at 190 - 60 = 130. The bump at 150 lies between that and J, so the span
              // has an unfiltered range of 100 and the complex is not dropped.
              f.unfiltered(150) = 100;
          },
          130, 190 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f;
        stepLead(f);
        c.prepare(f);
        f.measurer.correct_N_bounds(f.lead, -1, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::N), c.expectedN);
        EXPECT_EQ(f.mark(k::J), c.expectedJ);
        // Dropping a complex is an ordinary result and not an error: the state stays at its
        // default even where both marks end at 0.
        EXPECT_FALSE(f.state.is_not_default_state());
    }
}

TEST(QrsOnsetCorrection, NLateInItsRowKeepsTheLocalMinimum)
{
    // Falling through N = 200 to a local minimum at 205; the unfiltered QRS is
    // flat, so a complex that went on to the last step would be dropped.
    for (int slot : { 0, 16 }) {
        SCOPED_TRACE(slot);
        MarkFixture f;
        // The signal holds 50 up to 195, falls by 10 per sample through 0 at 200 to -50 at 205,
        // then climbs by 10 per sample.
        f.fill([](int i) { return i < 195 ? 50 : i <= 205 ? 50 - (i - 195) * 10 : -50 + (i - 205) * 10; });
        for (int i = 0; i < f.data.samples_number; ++i)
            f.unfiltered(i) = 0;
        f.mark(k::N) = 200;
        f.mark(k::R) = 230;
        f.mark(k::J) = 250;
        // The row is emptied first so that N, R and J stand only in the three slots written below.
        // Their positions in the signal are the same in both runs; only their place in the row
        // differs.
        f.setRow(0, {});
        f.row(0)[slot] = k::N;
        f.row(0)[slot + 1] = k::R;
        f.row(0)[slot + 2] = k::J;
        f.measurer.correct_N_bounds(f.lead, 0, f.data, f.measurements);
        // From slot 16 the local minimum at 205 is kept as the result. From slot 0 the later steps
        // run as well, and the flat unfiltered QRS then costs the complex both marks.
        if (slot == 16) {
            EXPECT_EQ(f.mark(k::N), 205);
            EXPECT_EQ(f.mark(k::J), 250);
        } else {
            EXPECT_EQ(f.mark(k::N), 0);
            EXPECT_EQ(f.mark(k::J), 0);
        }
    }
}

TEST(QrsOnsetCorrection, LastSlopeWindowIsPerLead)
{
    // Levels are samples / 2.2, so the slope at 201 is 285 / 2.2 = 129.545.
    for (unsigned char lead : { 0, 1 }) {
        SCOPED_TRACE(static_cast<int>(lead));
        MarkFixture f(lead);
        f.data.max_values[lead] = 2200;
        // The 285 in the slope at 201 is 2 * (112 - 0) + (61 - 0): twice the difference of the
        // samples two away plus the difference of the direct neighbours. Changing any rise value
        // shifts the slope relative to the window under test.
        f.fill([](int i) {
            const int rise[] = { 30, 61, 112 };
            return i <= 200 ? 0 : i <= 203 ? rise[i - 201] : 150;
        });
        for (int i = 204; i <= 209; ++i)
            f.baseLine(i) = 0;
        f.unfiltered(240) = 300;
        f.setComplex(0, { { k::N, 200 }, { k::J, 250 } });
        f.measurer.correct_N_bounds(lead, 0, f.data, f.measurements);
        // Lead I: found at 201, three back, no base-line step. Lead II: the
        // base-line stretch takes N to its end.
        EXPECT_EQ(f.mark(k::N), lead == 0 ? 198 : 209);
    }
}

TEST(QrsOnsetCorrection, LineStepTakesASlightlyCurvedSeventyDegreeStretch)
{
    struct Case {
        const char* name;
        int stretch[8]; // samples 191 ... 198
        // Level of the samples ahead of 191. It equals the first stretch value, so no extra step
        // appears where the stretch begins.
        int before;
        int expectedN;
    };
    // The curved stretch drops 20 over the 7 samples from 191 to 198, and atan(20 / 7) is 70.7
    // degrees; N goes to its start. The straight one drops 21, exactly 3 per sample or 71.6
    // degrees, and N ends at 199.
    const Case cases[] = {
        { "curved, 70.7 degrees", { 20, 23, 21, 18, 15, 12, 9, 0 }, 20, 191 },
        { "straight", { 21, 18, 15, 12, 9, 6, 3, 0 }, 21, 199 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f;
        f.fill([&c](int i) { return i < 191 ? c.before : i <= 198 ? c.stretch[i - 191] : i <= 200 ? 0 : 300; });
        f.setComplex(0, { { k::N, 200 }, { k::J, 250 } });
        f.measurer.correct_N_bounds(f.lead, 0, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::N), c.expectedN);
    }
}

TEST(QrsOnsetCorrection, LevelArrayFailureIsReported)
{
    MarkFixture f;
    stepLead(f);
    {
        // The inner block limits the forced failure to the one call, so it is over before the
        // state text is compared. triggered() has to be read while the object still exists.
        mirvan::utils::ScopedAllocationFailure failure(1);
        f.measurer.correct_N_bounds(f.lead, -1, f.data, f.measurements);
        EXPECT_TRUE(failure.triggered());
    }
    EXPECT_EQ(f.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    EXPECT_EQ(f.state.get_text(), "Measurer::correct_N_bounds: failed to allocate memory for 'ecg_k'");
    // Without the failure the same lead gives N = 199, so 200 shows that the marks were left alone
    // when the level array could not be had.
    EXPECT_EQ(f.mark(k::N), 200);
    EXPECT_EQ(f.mark(k::J), 250);
}

TEST(QrsOnsetCorrection, DistanceToTheFirstWave)
{
    struct Case {
        int wave;
        bool lateN;
        int expectedN;
    };
    // A first wave 30 samples after N is still accepted; at 31 N moves on by 10, from 100 to 110.
    // In the third case the wave is 100 samples away, but N stands in slot 16 of its row and
    // stays.
    const Case cases[] = { { 130, false, 100 }, { 131, false, 110 }, { 200, true, 100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        MarkFixture f;
        f.setComplex(0, { { k::N, 100 }, { k::R, c.wave }, { k::J, 250 } });
        if (c.lateN) {
            f.setRow(0, { k::P0, k::P, k::P1, k::Ph, k::P2, k::T0, k::T, k::T1, k::Th, k::T2, k::P0, k::P,
                          k::P1, k::Ph, k::P2, k::T0, k::N, k::R, k::J });
        }
        EXPECT_EQ(mirvan::is_distance_to_N_too_big(f.lead, f.measurements, 30, 10), c.expectedN != 100);
        EXPECT_EQ(f.mark(k::N), c.expectedN);
    }
}

TEST(QrsOnsetCorrection, MoveNToQOrToAFlatFirstWave)
{
    struct Case {
        const char* name;
        int q;
        int waveHeight; // unfiltered R above N, amplification 1000
        int expectedN;
        int expectedQ;
        int expectedR;
    };
    // Q may lie up to 15 samples after N. At 16, N takes over Q's position and the Q mark is
    // cleared. Without Q the height of R decides: 50 / 1000 = 0.05 mV is still flat, so N takes
    // R's place, while 51 keeps both marks.
    const Case cases[] = {
        { "Q 15 after N", 115, 500, 100, 115, 120 },
        { "Q 16 after N", 116, 500, 116, 0, 120 },
        { "flat first wave", 0, 50, 120, 0, 0 },
        { "first wave above 0.05 mV", 0, 51, 100, 0, 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f;
        // N does not sit at 0, so the height must be taken relative to N. In the flat case R's
        // sample is 60, which would pass the limit of 50 if it were read as an absolute value.
        f.unfiltered(100) = 10;
        f.unfiltered(120) = 10 + c.waveHeight;
        if (c.q != 0)
            f.setComplex(0, { { k::N, 100 }, { k::Q, c.q }, { k::R, 120 }, { k::J, 250 } });
        else
            f.setComplex(0, { { k::N, 100 }, { k::R, 120 }, { k::J, 250 } });
        // The return value is true exactly in the cases where N moved.
        EXPECT_EQ(f.measurer.move_N_to_Q(f.lead, f.data, f.measurements, 15, 0.05), c.expectedN != 100);
        EXPECT_EQ(f.mark(k::N), c.expectedN);
        EXPECT_EQ(f.mark(k::Q), c.expectedQ);
        EXPECT_EQ(f.mark(k::R), c.expectedR);
    }
}

TEST(QrsOnsetCorrection, GuardsAndBoundsOfAWave)
{
    MarkFixture f;
    f.fill([](int i) { return i < 100 ? 0 : i < 110 ? (i - 100) * 30 : 0; });
    f.setComplex(0, { { k::N, 95 }, { k::Q, 98 }, { k::R0, 100 }, { k::R, 105 }, { k::S0, 110 }, { k::J, 130 } });
    // Mode 0 covers bound ... N + shift; mode 1 allows any later J.
    EXPECT_TRUE(f.measurer.check_can_move_N_or_J(f.lead, f.data, f.measurements, 0, 4, 2000, 95, 0));
    // N + 14 is 109, where the ramp reaches 9 * 30 = 270. The range has to stay below the limit,
    // so 270 is refused and 271 is accepted.
    EXPECT_FALSE(f.measurer.check_can_move_N_or_J(f.lead, f.data, f.measurements, 0, 14, 270, 95, 0));
    EXPECT_TRUE(f.measurer.check_can_move_N_or_J(f.lead, f.data, f.measurements, 0, 14, 271, 95, 0));
    EXPECT_TRUE(f.measurer.check_can_move_N_or_J(f.lead, f.data, f.measurements, 0, 5, 0, 130, 1));
    // Moving J back by 25 puts it at 105, inside the ramp. The signal from there to 130 reaches
    // 270, above the limit of 137, so an earlier J is refused, unlike the later one above.
    EXPECT_FALSE(f.measurer.check_can_move_N_or_J(f.lead, f.data, f.measurements, 0, -25, 137, 130, 1));
    // The limit of 2000 is far above anything in this signal, so it is the shift of 400 that
    // causes the refusal.
    EXPECT_FALSE(f.measurer.check_can_move_N_or_J(f.lead, f.data, f.measurements, 0, 400, 2000, 95, 0));

    // -1 is no sample position, so it shows whether an entry was written. The second argument is a
    // position in the row of complex 0, and the bounds are the marks of its two neighbours there.
    int bounds[2] = { -1, -1 };
    mirvan::find_bounds(0, 3, bounds, f.lead, f.measurements); // R between R0 and S0
    EXPECT_EQ(bounds[0], 100);
    EXPECT_EQ(bounds[1], 110);
    int unchanged[2] = { -1, -1 };
    mirvan::find_bounds(0, 1, unchanged, f.lead, f.measurements); // Q between N and R0
    EXPECT_EQ(unchanged[0], 95);
    EXPECT_EQ(unchanged[1], 100);
    // N is first in the row and has no left neighbour, so both entries keep their -1.
    int none[2] = { -1, -1 };
    mirvan::find_bounds(0, 0, none, f.lead, f.measurements);
    EXPECT_EQ(none[0], -1);
    EXPECT_EQ(none[1], -1);
}

// --- J point ---

// J at 150 after a rise of 12 per sample, then 9 per sample for `rise`
// samples, then flat: the slope walk ends one sample before the flat part.
void forwardLead(MarkFixture& f, int rise)
{
    f.fill([rise](int i) {
        if (i <= 120)
            return 0;
        if (i <= 150)
            return 12 * (i - 120);
        return 360 + 9 * std::min(i - 150, rise);
    });
    f.setComplex(0, { { k::N, 90 }, { k::J, 150 } });
}

// Flat before J = 150 except a ramp of 13 per sample ending `back` samples
// before J, and a step of 11 at J.
void backwardLead(MarkFixture& f, int back, int n)
{
    const int end = 150 - back;
    // The ramp climbs from -390 to 0 over the 30 samples before its end and is level before that.
    // With back = 20 it ends at 130, and the steep point the cases refer to is 128.
    f.fill([end](int i) { return i < end ? std::max(-390, 13 * (i - end)) : i < 150 ? 0 : 11; });
    f.setComplex(0, { { k::N, n }, { k::J, 150 } });
}

TEST(JPointCorrection, SlopeWalks)
{
    struct Case {
        const char* name;
        std::function<void(MarkFixture&)> make;
        int expectedJ;
    };
    // A forward walk ending at r puts J at 150 + r + 1: r = 3 gives 154 and r = 20 gives 171, but
    // r = 10 leaves J alone. Backwards, 16 samples are too few to move J and 22 are enough,
    // provided N is not too close: 128 is 38 samples after N = 90, but only 18 after 110.
    const Case cases[] = {
        { "forward walk ends at r = 3", [](MarkFixture& f) { forwardLead(f, 4); }, 154 },
        { "forward walk ends at r = 10", [](MarkFixture& f) { forwardLead(f, 11); }, 150 },
        { "forward walk ends at r = 20", [](MarkFixture& f) { forwardLead(f, 21); }, 171 },
        { "steep point 16 back", [](MarkFixture& f) { backwardLead(f, 14, 90); }, 150 },
        { "steep point 22 back", [](MarkFixture& f) { backwardLead(f, 20, 90); }, 128 },
        { "steep point 22 back, N too close", [](MarkFixture& f) { backwardLead(f, 20, 110); }, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f;
        c.make(f);
        f.measurer.correct_J_bounds(f.lead, -1, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::J), c.expectedJ);
    }
}

// An R peak of 100 at 200 with linear flanks 10 samples wide; levels so
// small that only the straight-line step can move J = 240.
void peakLead(MarkFixture& f)
{
    // With levels scaled as in the other tests (2200 gives samples / 2.2), this maximum turns the
    // peak of 100 into 0.0001, so the slope walks find nothing.
    f.data.max_values[f.lead] = 1000000000;
    f.fill([](int i) { return i < 190 || i > 210 ? 0 : 100 - 10 * std::abs(i - 200); });
}

TEST(JPointCorrection, StraightLineStepFromTheLastWave)
{
    struct Case {
        int n;
        int expectedJ;
    };
    // R at 200 must be at least 10 samples after N. With N at 191 it is 9 and J stays; with 190 J
    // moves to 211, one sample past the foot of the flank at 210.
    for (const Case& c : { Case { 191, 240 }, Case { 190, 211 } }) {
        SCOPED_TRACE(c.n);
        MarkFixture f(1, 600);
        peakLead(f);
        f.setComplex(0, { { k::N, c.n }, { k::R, 200 }, { k::J, 240 } });
        f.measurer.correct_J_bounds(f.lead, 0, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::J), c.expectedJ);
    }
}

TEST(JPointCorrection, AVRLooksBackAtItsRelabelledWaves)
{
    // An S at 200 before J: on aVR it is looked up as R, whose own mark lies
    // 5 samples after N, too close for the straight-line step.
    for (unsigned char lead : { 2, 3 }) {
        SCOPED_TRACE(static_cast<int>(lead));
        MarkFixture f(lead, 600);
        peakLead(f);
        // S stands on the peak, so a lead that looks it up as S moves J to 211. R is 5 samples
        // after N, under the 10 that the previous test shows to be needed.
        f.setComplex(0, { { k::N, 160 }, { k::R, 165 }, { k::S, 200 }, { k::J, 240 } });
        f.measurer.correct_J_bounds(lead, 0, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::J), lead == 3 ? 240 : 211);
    }
}

TEST(JPointCorrection, AVLSlopeWindow)
{
    // Levels are samples / 10: the slope at J = 2 is 81.3.
    for (unsigned char lead : { 4, 6 }) {
        SCOPED_TRACE(static_cast<int>(lead));
        MarkFixture f(lead);
        f.data.max_values[lead] = 10000;
        // The slope at 2 is (2 * (331 - 0) + (201 - 50)) / 10 = 81.3. The signal is level from 4
        // on, so 6 is the first position whose two neighbours on either side are all equal, and
        // lead 4 puts J there.
        f.fill([](int i) {
            const int start[] = { 0, 50, 100, 201, 331 };
            return i < 5 ? start[i] : 331;
        });
        f.setComplex(0, { { k::N, 1 }, { k::J, 2 } });
        f.measurer.correct_J_bounds(lead, 0, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::J), lead == 4 ? 6 : 2);
    }
}

TEST(JPointCorrection, DebugLineAndLevelArrayFailure)
{
    MarkFixture empty(2, 300, 0);
    empty.configuration.log_level = 4;
    // Capture has to start before the call, since the log line goes to standard output. The whole
    // output is compared, so any further line would fail the test.
    testing::internal::CaptureStdout();
    empty.measurer.correct_J_bounds(2, -1, empty.data, empty.measurements);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DEBUG::Measurer::correct_J_bounds: channel_id: 2, samples: 300\n");
    EXPECT_FALSE(empty.state.is_not_default_state());

    MarkFixture f;
    // This lead moves J to 154 when the call succeeds, so finding 150 afterwards shows that the
    // failed call changed nothing.
    forwardLead(f, 4);
    {
        mirvan::utils::ScopedAllocationFailure failure(1);
        f.measurer.correct_J_bounds(f.lead, -1, f.data, f.measurements);
    }
    EXPECT_EQ(f.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    EXPECT_EQ(f.state.get_text(), "Measurer::correct_J_bounds: failed to allocate memory for 'ecg_k'");
    EXPECT_EQ(f.mark(k::J), 150);
}

TEST(JPointCorrection, StraightShallowStretchBeforeJ)
{
    struct Case {
        const char* name;
        int n;
        int slope; // ST samples fall by this per sample towards J = 150
        int expectedJ;
    };
    // A fall of 2 per sample is 63.4 degrees, under the 65.0 passed below, and J goes to 121, just
    // inside the stretch that starts at 120. A fall of 3 is 71.6 degrees and is refused. J also
    // stays when the straight stretch runs all the way back to N, or when N leaves only two
    // samples.
    const Case cases[] = {
        { "integer slope 2", 100, 2, 121 },
        { "integer slope 3", 100, 3, 150 },
        { "straight back to N", 100, 0, 150 },
        { "N two before J", 148, 2, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f;
        const int slope = c.slope;
        f.fill([slope](int i) {
            if (slope == 0)
                return 0;
            return i < 120 ? 300 : i <= 150 ? slope * (150 - i) : 0;
        });
        f.setComplex(0, { { k::N, c.n }, { k::J, 150 } });
        f.measurer.correct_J_point_linear(0, f.lead, 65.0, 10.0, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::J), c.expectedJ);
    }
}

TEST(JPointCorrection, JCorrectionWalksTowardsTheLevelOfN)
{
    struct Case {
        const char* name;
        std::function<int(int)> signal;
        int expectedJ;
    };
    // The target is the sample at N = 100. Falling from 300 by 50 per sample reaches its level of
    // 0 at 156; rising from 0 reaches 300 at the same place. In the first case J is already level
    // with N and stays, although the signal drops right after it.
    const Case cases[] = {
        { "level with N", [](int i) { return i < 150 ? 0 : -50 * (i - 150); }, 150 },
        { "falling from above N", [](int i) { return i == 100 ? 0 : i < 148 ? 400 : i <= 156 ? 300 - 50 * (i - 150) : 0; }, 156 },
        { "rising from below N",
          [](int i) { return i == 100 ? 300 : i < 149 ? 0 : i <= 156 ? 50 * (i - 150) : 300; }, 156 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f;
        f.fill(c.signal);
        f.setComplex(0, { { k::N, 100 }, { k::J, 150 } });
        f.measurer.J_correction(f.lead, 0, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::J), c.expectedJ);
    }
}

} // namespace
