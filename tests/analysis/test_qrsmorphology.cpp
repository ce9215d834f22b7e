#include "analysis/qrsbounds.h"
#include "markfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

namespace k = mirvan::mark_kind;

// Straight lines through the given (position, value) corners; before the
// first corner the first value, after the last the last value.
std::function<int(int)> corners(std::vector<std::pair<int, int>> points)
{
    return [points](int i) {
        if (i <= points.front().first)
            return points.front().second;
        for (std::size_t c = 1; c < points.size(); ++c) {
            const auto& a = points[c - 1];
            const auto& b = points[c];
            if (i <= b.first)
                return a.second + (b.second - a.second) * (i - a.first) / (b.first - a.first);
        }
        return points.back().second;
    };
}

// The QRS marks of complex 0 that are set, as (kind, position).
std::vector<MarkFixture::Mark> qrsMarks(MarkFixture& f)
{
    std::vector<MarkFixture::Mark> marks;
    for (int kind = k::Q; kind <= k::Shh; ++kind)
        if (f.mark(kind) != 0)
            marks.emplace_back(kind, f.mark(kind));
    return marks;
}

void refine(MarkFixture& f, bool firstPass = false)
{
    bool unused = false;
    f.measurer.refine_qrs_and_extract_morphology(f.lead, firstPass, unused, f.data, f.measurements);
}

void refineFiltered(MarkFixture& f)
{
    bool ready = false;
    f.measurer.refine_qrs_and_extract_morphology_on_filtered(f.lead, false, ready, f.data, f.measurements);
}

TEST(QrsMorphology, MissingOrOutOfRangeBoundsLeaveNoMarks)
{
    MarkFixture f(1, 400, 2);
    f.fill(corners({ { 100, 0 }, { 120, 800 }, { 140, 0 } }));
    f.mark(k::N, 0) = 0;
    f.mark(k::J, 0) = 140;
    f.mark(k::N, 1) = 100;
    f.mark(k::J, 1) = 401;
    f.mark(k::R, 1) = 120;
    refine(f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(f.mark(k::N, c), 0);
        EXPECT_EQ(f.mark(k::J, c), 0);
        EXPECT_EQ(f.mark(k::R, c), 0);
    }
}

TEST(QrsMorphology, NamesTheWavesOfAComplex)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> shape;
        int p0;
        int j;
        std::vector<MarkFixture::Mark> expected;
    };
    const Case cases[] = {
        { "single peak", { { 100, 0 }, { 120, 800 }, { 140, 0 } }, 0, 140, { { k::R, 120 } } },
        { "two peaks",
          { { 100, 0 }, { 115, 800 }, { 125, 400 }, { 135, 900 }, { 150, 0 } },
          0,
          150,
          { { k::R0, 125 }, { k::R, 115 }, { k::Rh, 135 } } },
        { "QS below 0 is S", { { 100, 0 }, { 125, -800 }, { 150, 0 } }, 0, 150, { { k::S, 125 } } },
        { "QS above 0 is s", { { 100, 1000 }, { 125, 200 }, { 150, 1000 } }, 0, 150, { { k::s, 125 } } },
        // A first extremum level with N carries no mark; the trough after
        // it becomes Q.
        { "level with N",
          { { 100, 0 }, { 101, 1 }, { 102, -100 }, { 120, -800 }, { 135, 900 }, { 150, 0 } },
          50,
          150,
          { { k::Q, 120 }, { k::R, 135 } } },
        { "just above N",
          { { 100, 0 }, { 101, 2 }, { 102, -100 }, { 120, -800 }, { 135, 900 }, { 150, 0 } },
          50,
          150,
          { { k::R0, 127 }, { k::R, 135 }, { k::S0, 101 }, { k::S, 120 } } },
        // The s crossing: the sample nearest the reference becomes S0.
        { "R then s", { { 100, 0 }, { 110, 800 }, { 130, -40 }, { 140, 20 } }, 0, 140,
          { { k::R, 110 }, { k::S0, 129 }, { k::s, 130 } } },
        { "last s near J's level", { { 100, 0 }, { 110, 800 }, { 130, -40 }, { 140, 0 } }, 0, 140,
          { { k::R, 110 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f;
        f.fill(corners(c.shape));
        f.mark(k::P0) = c.p0;
        f.mark(k::N) = 100;
        f.mark(k::J) = c.j;
        refine(f);
        EXPECT_EQ(qrsMarks(f), c.expected);
        EXPECT_EQ(f.mark(k::N), 100);
        EXPECT_EQ(f.mark(k::J), c.j);
    }
}

TEST(QrsMorphology, LastShNeedsBothLevelAndTime)
{
    struct Case {
        int rise; // per sample after the trough at 130
        int j;
        int expectedSh;
    };
    // sh at 130 is the last extremum: dropped only within 0.03 mV of J's
    // level and less than 12 ms before J.
    for (const Case& c : { Case { 4, 135, 0 }, Case { 4, 137, 130 }, Case { 8, 134, 130 } }) {
        SCOPED_TRACE(c.j);
        MarkFixture f;
        f.fill(corners({ { 100, 0 }, { 110, 800 }, { 120, -100 }, { 125, -60 }, { 130, -80 },
                         { 180, -80 + 50 * c.rise } }));
        f.mark(k::N) = 100;
        f.mark(k::J) = c.j;
        refine(f);
        EXPECT_EQ(f.mark(k::s), 120);
        EXPECT_EQ(f.mark(k::S0), 125);
        EXPECT_EQ(f.mark(k::sh), c.expectedSh);
    }
}

TEST(QrsMorphology, EarlySmallRByVariant)
{
    struct Case {
        int peak;
        bool filtered;
        std::vector<MarkFixture::Mark> expected;
    };
    const Case cases[] = {
        // 5 samples after N: dropped by the unfiltered pass (its trough then
        // becomes Q and, without S, an S).
        { 105, false, { { k::S, 115 } } },
        { 105, true, { { k::r, 105 }, { k::S0, 111 }, { k::s, 115 } } },
        // 4 samples after N: 12 ms, never listed by the filtered variant.
        { 104, true, { { k::S, 115 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.peak << (c.filtered ? " filtered" : " unfiltered"));
        MarkFixture f;
        f.fill(corners({ { 100, 0 }, { c.peak, 300 }, { 115, -200 }, { 125, 0 } }));
        f.mark(k::N) = 100;
        f.mark(k::J) = 140;
        if (c.filtered)
            refineFiltered(f);
        else
            refine(f);
        EXPECT_EQ(qrsMarks(f), c.expected);
    }
}

TEST(QrsMorphology, TwoPeakTSplitsAtTheMiddle)
{
    MarkFixture f;
    f.fill([](int) { return 0; });
    f.mark(k::N) = 20;
    f.mark(k::J) = 60;
    f.mark(k::T) = 100;
    f.mark(k::Th) = 151;
    f.mark(k::T1) = 160;
    refine(f);
    EXPECT_EQ(f.mark(k::T1), 125);
    EXPECT_EQ(f.mark(k::T2), 160);
}

TEST(QrsMorphology, FirstPassMovesNAndJ)
{
    struct Case {
        bool firstPass;
        bool calibration;
        int expectedN;
        int expectedJ;
    };
    const Case cases[] = {
        { false, false, 100, 150 },
        // The base line ends at 120, after which the QRS swings both ways.
        { true, true, 120, 150 },
        // Outside calibration mode the shallow straight ST start moves J too.
        { true, false, 120, 135 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstPass << c.calibration);
        MarkFixture f;
        f.configuration.calibration_mode = c.calibration ? 1 : 0;
        f.fill([](int i) {
            if (i <= 120)
                return 0;
            if (i < 119 + 10)
                return 300;
            if (i < 124 + 10)
                return -300;
            return i <= 150 ? 2 * (150 - i) : 0;
        });
        for (int i = 110; i <= 120; ++i)
            f.baseLine(i) = 0;
        f.mark(k::N) = 100;
        f.mark(k::J) = 150;
        refine(f, c.firstPass);
        EXPECT_EQ(f.mark(k::N), c.expectedN);
        EXPECT_EQ(f.mark(k::J), c.expectedJ);
    }
}

} // namespace
