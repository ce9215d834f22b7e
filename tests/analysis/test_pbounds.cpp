// The P-bound corrections on small hand-made leads.

#include "markfixture.h"

#include "analysis/allocation.h"
#include "analysis/qrsbounds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace mirvan::mark_kind;

// A lead of 400 samples at 500 Hz with one complex whose N is at 300.
struct PBoundsLead : MarkFixture {
    PBoundsLead()
    {
        fill([](int) { return 0; });
        mark(N) = 300;
        mark(J) = 340;
    }
    int p0() { return mark(P0); }
    int p1() { return mark(P1); }
};

// --- correct_P_bounds ---

// A flat onset: a slope of 2 one sample after P0, then nothing until a step
// of 3 units whose five-point slope (6) appears `reach` samples after P0.
TEST(CorrectPBounds, FlatOnsetMovesToTheFirstSlopeOfFiveWithinTwentySamples)
{
    const struct {
        int reach;
        int expected; // offset from P0
    } cases[] = { { 5, 5 }, { 20, 20 }, { 21, 0 }, { 40, 0 } };
    for (const auto& c : cases) {
        PBoundsLead lead;
        const int p0 = 100;
        lead.fill([&](int i) { return i < p0 + 3 ? 0 : i < p0 + c.reach + 2 ? 1 : 4; });
        lead.mark(P0) = p0;
        lead.mark(P1) = 200;
        lead.measurer.correct_P_bounds(lead.lead, lead.data, lead.measurements);
        EXPECT_EQ(lead.p0(), p0 + c.expected) << "reach " << c.reach;
    }
}

// The slope one sample after P0 decides between a flat onset, a steep one
// (back to the last slope of at most 5, then 5 samples more) and neither.
TEST(CorrectPBounds, SlopeOfExactlyFiveAfterTheOnsetKeepsIt)
{
    const struct {
        int second, third; // samples 2 and 3 after P0 (zeros before)
        int expected;      // offset from P0
    } cases[] = {
        { 1, 2, 0 },  // slope 5 at P0 + 1: kept
        { 2, 2, -6 }, // slope 6: steep, back to P0 - 1 and 5 more
    };
    for (const auto& c : cases) {
        PBoundsLead lead;
        const int p0 = 100;
        lead.fill([&](int i) { return i < p0 + 2 ? 0 : i == p0 + 2 ? c.second : c.third; });
        lead.mark(P0) = p0;
        lead.mark(P1) = 200;
        lead.measurer.correct_P_bounds(lead.lead, lead.data, lead.measurements);
        EXPECT_EQ(lead.p0(), p0 + c.expected) << c.second << " " << c.third;
    }
}

// A step down of 10 units at q: slopes 20, 30, 30, 20 at q - 2 ... q + 1.
TEST(CorrectPBounds, EndMovesToTheNearbySlopeChange)
{
    const int q = 200;
    const struct {
        int p1;
        int expected;
    } cases[] = {
        { q + 5, q + 1 },   // flat end: back to the last slope of 5 or more
        { q + 21, q + 1 },  // 20 samples back
        { q + 22, q + 22 }, // 21 samples back: kept
        { q, q + 7 },       // on the falling slope: forward past it and 5 more
        { q + 1, q + 1 },   // the slope ends at the next sample: kept
    };
    for (const auto& c : cases) {
        PBoundsLead lead;
        lead.fill([&](int i) { return i < q ? 10 : 0; });
        lead.mark(P0) = 100;
        lead.mark(P1) = c.p1;
        lead.measurer.correct_P_bounds(lead.lead, lead.data, lead.measurements);
        EXPECT_EQ(lead.p1(), c.expected) << "P1 " << c.p1;
    }
}

TEST(CorrectPBounds, LeavesComplexesWithoutNAndMarksAtTheEdgesOfTheLead)
{
    PBoundsLead lead;
    lead.fill([](int i) { return i < 200 ? 10 : 0; });
    lead.mark(P0) = 199;
    lead.mark(P1) = 205;
    lead.mark(N) = 0;
    lead.measurer.correct_P_bounds(lead.lead, lead.data, lead.measurements);
    EXPECT_EQ(lead.p0(), 199);
    EXPECT_EQ(lead.p1(), 205);

    // Slopes need two samples on either side; the scans stop at the ends.
    PBoundsLead edges;
    edges.fill([](int i) { return i < 12 ? 0 : 4; });
    edges.mark(P0) = 1;
    edges.mark(P1) = 398;
    testing::internal::CaptureStdout();
    edges.measurer.correct_P_bounds(edges.lead, edges.data, edges.measurements);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(edges.p0(), 1);
    EXPECT_EQ(edges.p1(), 398);
    EXPECT_EQ(printed, "");

    // A steep onset whose flat stretch lies within five samples of the start
    // would move P0 before the lead: kept.
    PBoundsLead start;
    start.fill([](int i) { return i < 6 ? 0 : 2 * (i - 5); });
    start.mark(P0) = 5;
    start.mark(P1) = 100;
    start.measurer.correct_P_bounds(start.lead, start.data, start.measurements);
    EXPECT_EQ(start.p0(), 5);
}

// --- correct_P0_bounds ---

// A positive P wave from 150 to 190 peaking at 170 (20 units), with `run`
// samples level with the onset before it and higher samples before those.
TEST(CorrectP0Bounds, FlatRunOfUpToTenSamplesBeforeTheOnsetMovesIt)
{
    const int onset = 150;
    const struct {
        int run;
        int expected;
    } cases[] = { { 0, onset }, { 1, onset - 1 }, { 10, onset - 10 }, { 11, onset }, { 19, onset }, { 30, onset } };
    for (const auto& c : cases) {
        PBoundsLead lead;
        lead.fill([&](int i) {
            if (i < onset - c.run)
                return 5;
            if (i <= onset)
                return 0;
            return i <= 170 ? i - onset : std::max(0, 190 - i);
        });
        lead.mark(P0) = onset;
        lead.mark(P) = 170;
        lead.measurer.correct_P0_bounds(lead.lead, lead.data, lead.measurements);
        EXPECT_EQ(lead.p0(), c.expected) << "run " << c.run;
    }
}

// A P wave of either sign whose end P1 lies halfway down its slope back to
// the base line (two units a sample, foot at 190): the end settles at the
// foot and then where the slope magnitude bottoms out, two samples on.
// Without the slope array (its allocation refused) it stays at the foot.
TEST(CorrectP0Bounds, EndSettlesAtTheFootOfTheWave)
{
    for (const int sign : { 1, -1 }) {
        for (const bool refuse : { false, true }) {
            PBoundsLead lead;
            lead.fill([&](int i) { return sign * (i < 150 || i >= 190 ? 0 : i <= 170 ? 2 * (i - 150) : 2 * (190 - i)); });
            lead.mark(P0) = 150;
            lead.mark(P) = 170;
            lead.mark(P1) = 180;
            testing::internal::CaptureStdout();
            {
                mirvan::utils::ScopedAllocationFailure failure(refuse ? 1 : 0);
                lead.measurer.correct_P0_bounds(lead.lead, lead.data, lead.measurements);
            }
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(lead.p0(), 150) << sign;
            EXPECT_EQ(lead.p1(), refuse ? 190 : 192) << "sign " << sign << " refused " << refuse;
            EXPECT_EQ(printed.find("Failed to properly create") != std::string::npos, refuse);
            EXPECT_FALSE(lead.state.is_not_default_state());
        }
    }
}

// A monophasic T's end walks down to the foot of its descent; a biphasic T
// (Th present) keeps its end.
TEST(CorrectP0Bounds, MonophasicTEndSettlesAndBiphasicTKeepsIt)
{
    for (const int sign : { 1, -1 }) {
        for (const bool biphasic : { false, true }) {
            PBoundsLead lead;
            lead.fill([&](int i) { return sign * (i >= 250 && i < 330 ? 40 - std::abs(i - 290) : 0); });
            lead.mark(P0) = 100; // no P wave: P and P1 absent
            lead.mark(T0) = 250;
            lead.mark(T) = 290;
            lead.mark(T1) = 315;
            lead.mark(Th) = biphasic ? 300 : 0;
            lead.measurer.correct_P0_bounds(lead.lead, lead.data, lead.measurements);
            EXPECT_EQ(lead.mark(T1), biphasic ? 315 : 330) << "sign " << sign << " biphasic " << biphasic;
            EXPECT_EQ(lead.p0(), 100);
            EXPECT_EQ(lead.p1(), 0);
        }
    }
}

// An absent P or P1 (position 0) is never read as a sample position: the
// onset of a complex without P stays where its slope would have moved it,
// and no P end appears in the padding.
TEST(CorrectP0Bounds, AbsentPAndP1AreNotReadAtPositionZero)
{
    PBoundsLead lead;
    // High at the lead's start, then a fall from 20 to 0 after P0: read at
    // position 0, P would make this a positive P whose onset walks to 120.
    lead.fill([](int i) { return i < 30 ? 60 : i <= 100 ? 20 : std::max(0, 120 - i); });
    lead.mark(P0) = 100;
    lead.measurer.correct_P0_bounds(lead.lead, lead.data, lead.measurements);
    EXPECT_EQ(lead.p0(), 100);
    EXPECT_EQ(lead.p1(), 0);

    // A P wave without its end: the onset is corrected, no end is made up
    // from the falling samples at the lead's start.
    PBoundsLead withP;
    withP.fill([](int i) { return i < 30 ? 60 - i : i < 100 ? 20 : i <= 110 ? 20 + 2 * (i - 100) : std::max(20, 60 - 2 * (i - 110)); });
    withP.mark(P0) = 100;
    withP.mark(P) = 110;
    withP.measurer.correct_P0_bounds(withP.lead, withP.data, withP.measurements);
    EXPECT_EQ(withP.p0(), 100);
    EXPECT_EQ(withP.p1(), 0);
}

TEST(CorrectP0Bounds, ScansStopAtTheEndsOfTheLead)
{
    // A wave still falling at the last sample: the end's walks would leave
    // the lead, so T1 stays and nothing is read outside it; the slope
    // magnitudes (0 where no full slope fits) take P1 one sample on.
    PBoundsLead lead;
    lead.fill([](int i) { return i < 350 ? 0 : 400 - i; });
    lead.mark(P0) = 2;
    lead.mark(P) = 360;
    lead.mark(P1) = 397;
    lead.mark(T0) = 350;
    lead.mark(T) = 360;
    lead.mark(T1) = 398;
    testing::internal::CaptureStdout();
    lead.measurer.correct_P0_bounds(lead.lead, lead.data, lead.measurements);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(lead.mark(T1), 398);
    EXPECT_EQ(lead.p1(), 398);
}

} // namespace
