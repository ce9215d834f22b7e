/*
 * Checks what inverting a lead does to the names of its QRS marks and to its measured values. Each
 * flip test zeroes the signal of a fresh MarkFixture, sets marks and the few sample heights that
 * matter, runs flip_channel on channel 3 and reads the marks back. The heights are set after the
 * fill, which would otherwise overwrite them. The last test instead calls flip_channel_map, which
 * writes the renamed kinds of one table row to an array supplied by the caller.
 */
#include "analysis/qrsbounds.h"
#include "markfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace k = mirvan::mark_kind;

// The QRS marks of complex 0 after the flip, as kind -> position for the
// kinds listed.
std::vector<int> positions(MarkFixture& f, std::initializer_list<int> kinds)
{
    // Keeps the order of the kinds asked for, so the result compares directly with a list; an
    // absent mark reads 0.
    std::vector<int> result;
    for (int kind : kinds)
        result.push_back(f.mark(kind));
    return result;
}

TEST(LeadFlip, RelabelsTheWavesOfAnInvertedLead)
{
    struct Case {
        const char* name;
        std::vector<MarkFixture::Mark> marks;
        // Expected N, Q, R0, R, S, S0, r, Sh, Rh, J, Rhhh.
        std::vector<int> expected;
    };
    // In the first case the old R at 110 points down after the flip and becomes Q, the old S at
    // 120 becomes R, and R0 takes the position of N, 100.
    const Case cases[] = {
        { "N R S without Q", { { k::N, 100 }, { k::R, 110 }, { k::S, 120 }, { k::J, 140 } },
          { 100, 110, 100, 120, 0, 0, 0, 0, 0, 140, 0 } },
        { "N R0 R S", { { k::N, 100 }, { k::R0, 105 }, { k::R, 110 }, { k::S, 120 }, { k::J, 140 } },
          { 105, 0, 105, 120, 110, 0, 0, 0, 0, 140, 0 } },
        { "Rhhh becomes S0", { { k::N, 100 }, { k::R, 110 }, { k::Rhhh, 125 }, { k::S, 120 }, { k::J, 140 } },
          { 100, 110, 100, 120, 0, 125, 0, 0, 0, 140, 0 } },
        // With Q the old S0 takes the old N as its new R0.
        { "Q and S0", { { k::N, 100 }, { k::Q, 104 }, { k::S0, 112 }, { k::S, 118 }, { k::J, 140 } },
          { 100, 0, 100, 118, 0, 0, 104, 0, 0, 140, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f(3);
        f.fill([](int) { return 0; });
        for (const auto& m : c.marks)
            f.mark(m.first) = m.second;
        // The old S lies at 118 in the last case and at 120 in the others. Making both high keeps
        // the tallest-peak rule from moving R elsewhere.
        f.unfiltered(118) = f.unfiltered(120) = 900;
        f.measurer.flip_channel(3, f.data, f.measurements);
        EXPECT_EQ(positions(f, { k::N, k::Q, k::R0, k::R, k::S, k::S0, k::r, k::Sh, k::Rh, k::J, k::Rhhh }),
                  c.expected);
    }
}

TEST(LeadFlip, OldQBecomesROrRByItsFilteredHeight)
{
    struct Case {
        int filtered;
        bool withS;
        int expectedR;
        int expectedSmallR;
    };
    // The limit applies to the absolute height and includes 500: there the old Q at 105 becomes R,
    // one unit less makes it r.
    const Case cases[] = {
        { 500, false, 105, 0 },
        { -500, false, 105, 0 },
        // At 499 the old Q is an r; the old S is the taller R.
        { 499, true, 120, 105 },
        { -499, true, 120, 105 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filtered);
        MarkFixture f(3);
        f.fill([](int) { return 0; });
        f.mark(k::N) = 100;
        f.mark(k::Q) = 105;
        if (c.withS)
            f.mark(k::S) = 120;
        f.mark(k::J) = 140;
        f.filtered(105) = c.filtered;
        f.unfiltered(105) = 100;
        // Without an S mark the 800 at 120 belongs to no wave and must not attract R.
        f.unfiltered(120) = 800;
        f.measurer.flip_channel(3, f.data, f.measurements);
        EXPECT_EQ(f.mark(k::R), c.expectedR);
        EXPECT_EQ(f.mark(k::r), c.expectedSmallR);
        EXPECT_EQ(f.mark(k::Q), 0);
    }
}

TEST(LeadFlip, TallestPeakInTheUnfilteredSignalIsCalledR)
{
    // The old S becomes R and the old Sh becomes Rh; Rh lies higher.
    MarkFixture f(3);
    f.fill([](int) { return 0; });
    f.mark(k::N) = 100;
    f.mark(k::R) = 110;
    f.mark(k::S) = 120;
    f.mark(k::Sh) = 130;
    f.mark(k::J) = 140;
    // Relabelling alone gives R 120 and Rh 130; as 600 exceeds 300, the two then change places.
    f.unfiltered(120) = 300;
    f.unfiltered(130) = 600;
    f.measurer.flip_channel(3, f.data, f.measurements);
    EXPECT_EQ(f.mark(k::R), 130);
    EXPECT_EQ(f.mark(k::Rh), 120);
    EXPECT_EQ(f.mark(k::Q), 110);

    // Lower, it stays where the relabelling put it.
    MarkFixture g(3);
    g.fill([](int) { return 0; });
    g.mark(k::N) = 100;
    g.mark(k::S) = 120;
    g.mark(k::Sh) = 130;
    g.mark(k::J) = 140;
    g.unfiltered(120) = 600;
    g.unfiltered(130) = 300;
    g.measurer.flip_channel(3, g.data, g.measurements);
    EXPECT_EQ(g.mark(k::R), 120);
    EXPECT_EQ(g.mark(k::Rh), 130);
}

TEST(LeadFlip, ClearsOnlyTheValuesTheRelabellingMakesWrong)
{
    MarkFixture f(3, 400, 2);
    f.fill([](int) { return 0; });
    f.mark(k::N, 1) = 200;
    f.mark(k::J, 1) = 240;
    mirvan::Measurements& m = f.record();
    // A non-zero value everywhere tells a cleared entry from one left alone.
    for (int c = 0; c < 2; ++c) {
        for (std::size_t p = 0; p < mirvan::Measurements::VALUE_COUNT; ++p)
            m.value(p)[static_cast<std::size_t>(c)] = 7.0;
    }
    f.measurer.flip_channel(3, f.data, f.measurements);
    for (int c = 0; c < 2; ++c) {
        const auto i = static_cast<std::size_t>(c);
        EXPECT_EQ(m.aQ[i], 0.0);
        EXPECT_EQ(m.dR[i], 0.0);
        EXPECT_EQ(m.aST4[i], 0.0);
        EXPECT_EQ(m.RR[i], 7.0);
        EXPECT_EQ(m.QRS[i], 7.0);
        EXPECT_EQ(m.aJ[i], 7.0);
        EXPECT_EQ(m.aT[i], 7.0);
    }
    // A complex without marks keeps none; the second keeps its N and J.
    EXPECT_EQ(f.mark(k::N, 0), 0);
    EXPECT_EQ(f.mark(k::N, 1), 200);
    // Even without any wave, R0 is set to the position of N.
    EXPECT_EQ(f.mark(k::R0, 1), 200);
    EXPECT_EQ(f.mark(k::J, 1), 240);
}

TEST(LeadFlip, MoreThanEighteenMarksStayInsideThePositionMap)
{
    // Twenty QRS marks at distinct positions: the two latest are not
    // relabelled, nothing is written outside the map.
    MarkFixture f(3);
    f.fill([](int) { return 0; });
    const int kinds[] = { k::N,  k::Q,  k::R0, k::R,  k::R1, k::R2, k::Rh, k::Rhh, k::Rhhh, k::r,
                          k::rh, k::S0, k::S,  k::S1, k::S2, k::Sh, k::Shh, k::s, k::sh, k::J };
    int position = 100;
    // List order gives the positions: N gets 100, sh 118 and J 119, so sh and J are the two beyond
    // the eighteenth.
    for (int kind : kinds)
        f.mark(kind) = position++;
    f.measurer.flip_channel(3, f.data, f.measurements);
    EXPECT_EQ(f.mark(k::J), 0);
    EXPECT_EQ(f.mark(k::Rhhh), 0);
}

TEST(LeadFlip, MapOfARowNamesItsKindsAsForAnInvertedLead)
{
    struct Case {
        std::vector<int> row;
        std::vector<int> expected;
    };
    // Without P marks the R after N becomes Q, as in the second row; behind P marks it becomes S.
    const Case cases[] = {
        // The P marks clear "first", so R becomes S.
        { { k::P0, k::P, k::P1, k::N, k::R, k::S, k::J }, { k::P0, k::P, k::P1, k::N, k::S, k::R, k::J } },
        { { k::N, k::R, k::S, k::J, k::T0, k::T, k::T1 }, { k::N, k::Q, k::R, k::J, k::T0, k::T, k::T1 } },
        { { k::N, k::Q, k::R0, k::R, k::s, k::J }, { k::N, k::R, k::S0, k::S, k::r, k::J } },
        { { k::N, k::R0, k::rh, k::R1, k::Rh, k::Rhh, k::Rhhh, k::R2, k::S0, k::sh, k::S1, k::S2, k::Sh, k::Shh },
          { k::N, k::N, k::sh, k::S1, k::Sh, k::Shh, k::S0, k::S2, k::R0, k::rh, k::R1, k::R2, k::Rh, k::Rhh } },
    };
    for (const Case& c : cases) {
        MarkFixture f(3);
        f.setRow(0, {});
        for (std::size_t slot = 0; slot < c.row.size(); ++slot)
            f.row(0)[static_cast<int>(slot)] = c.row[slot];
        // Left uninitialised on purpose of the check below: flip_channel_map has to write each
        // slot, with 0 in the unused ones.
        int out[mirvan::PQRSTRow::SLOTS];
        f.measurer.flip_channel_map(3, 0, f.data, f.measurements, out);
        std::vector<int> expected = c.expected;
        expected.resize(mirvan::PQRSTRow::SLOTS, 0);
        EXPECT_EQ(std::vector<int>(out, out + mirvan::PQRSTRow::SLOTS), expected);
    }
}

} // namespace
