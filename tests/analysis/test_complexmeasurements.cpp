/*
 * Checks how the marks of a lead's complexes and the sample levels under them become durations,
 * intervals and amplitudes, and which marks are removed on the way. A test places marks and
 * unfiltered levels in a MarkFixture, runs the measurer on them, and reads the value arrays, marks
 * and rows back from the same record. Measuring changes its own input: small P waves and misplaced
 * T ends lose their marks, and the lead's amplification may be rewritten, so a second call can
 * give other results than the first. Mark positions are sample numbers, with 0 meaning no mark.
 */
#include "analysis/allocation.h"
#include "analysis/qrsbounds.h"
#include "markfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace k = mirvan::mark_kind;
using mirvan::Measurements;
using mirvan::utils::ScopedAllocationFailure;

// Value indexes (the order of Measurements::value).
enum Value : std::size_t {
    // The position of a name is used directly as the array index, so a name moved or inserted here
    // would make the tests read a different value without any compile error.
    RR, QT, QTc, dP, dP1, dP2, dQ, PQint, PQseg, QRS, ST, dT, dT1, dT2, dr, drh, dR, dR1, dR2, ds, dsh, dS, dS1,
    dS2, RPEAK, INTDEF, aIzol, aP, aP1, aP2, aN, aQ, ar, arh, aR, aR1, aR2, as, ash, aS, aS1, aS2, aJ, aST1,
    aST2, aST3, aST4, aT, aT1, aT2, aTp, aTm,
};

double value(MarkFixture& f, Value p, int complex = 0)
{
    return f.record().value(p)[static_cast<std::size_t>(complex)];
}

// Returns the mark kinds in slot order with empty slots skipped, so a test can compare the
// sequence without knowing which slot each kind sits in.
std::vector<int> row(MarkFixture& f, int complex)
{
    std::vector<int> kinds;
    for (int slot = 0; slot < mirvan::PQRSTRow::SLOTS; ++slot)
        if (f.row(complex)[slot] != 0)
            kinds.push_back(f.row(complex)[slot]);
    return kinds;
}

// Measures the fixture's current lead only and leaves out the lead-wide P wave check that
// measure() applies. That is why tests with one or two complexes keep their P waves here.
void calculate(MarkFixture& f)
{
    f.measurer.calculate_measurements(f.lead, false, f.data, f.measurements);
}

// A qRs complex with P and T waves from offset on, at 500 Hz (2 ms a sample):
// levels P0 5, P 60, N 20, Q -30, R 900, S -200, J 30, T 220 and the ST
// levels 40, 50 and 70 at J + 10, 20 and 30.
void qrsComplex(MarkFixture& f, int complex, int offset)
{
    f.setComplex(complex, { { k::P0, offset + 100 }, { k::P, offset + 110 }, { k::P1, offset + 120 },
                            { k::P2, offset + 124 }, { k::N, offset + 150 }, { k::Q, offset + 153 },
                            { k::R0, offset + 156 }, { k::R, offset + 160 }, { k::S0, offset + 164 },
                            { k::S, offset + 167 }, { k::J, offset + 172 }, { k::T0, offset + 200 },
                            { k::T, offset + 230 }, { k::T1, offset + 260 } });
    // The level at J + 30 (202) lies behind the T onset at 200. It is there to show that an ST
    // level past T0 isn't reported.
    const std::pair<int, int> levels[] = { { 100, 5 },  { 110, 60 }, { 150, 20 }, { 153, -30 },
                                           { 160, 900 }, { 167, -200 }, { 172, 30 }, { 182, 40 },
                                           { 192, 50 }, { 202, 70 },  { 230, 220 } };
    for (const auto& [at, level] : levels)
        f.unfiltered(offset + at) = level;
}

TEST(ComplexMeasurements, EveryValueOfAComplexFromItsMarks)
{
    MarkFixture f(1, 1000, 2);
    qrsComplex(f, 0, 0);
    qrsComplex(f, 1, 400);
    calculate(f);
    ASSERT_FALSE(f.state.is_not_default_state());

    // Durations are mark distances times 2 ms: QT is (260 - 150) * 2 = 220, PQseg runs from P2 to
    // N, (150 - 124) * 2 = 52, and RPEAK from the P onset to R, (160 - 100) * 2 = 120. P
    // amplitudes are taken from the level at P0 (60 - 5 = 55), those from Q onwards from the level
    // at N (900 - 20 = 880 for R). RR and QTc are 0 because the first complex has none before it.
    const std::pair<Value, double> expected[] = {
        { RR, 0 },       { QT, 220 },    { QTc, 0 },     { dP, 40 },    { dP1, 0 },     { dP2, 8 },
        { dQ, 12 },      { PQint, 100 }, { PQseg, 52 },  { QRS, 44 },   { ST, 56 },     { dT, 120 },
        { dR, 16 },      { dS, 16 },     { RPEAK, 120 }, { INTDEF, 20 }, { aIzol, 5 },  { aP, 55 },
        { aN, 20 },      { aQ, -50 },    { aR, 880 },    { aS, -220 },  { aJ, 10 },     { aST1, 20 },
        { aST2, 30 },    { aST3, 0 },    { aST4, 0 },    { aT, 200 },   { aT1, 0 },     { aTp, 0 },
    };
    for (const auto& [p, v] : expected)
        EXPECT_DOUBLE_EQ(value(f, p, 0), v) << "value " << p;
    // The second complex 400 samples (800 ms) later: RR and Bazett's QTc.
    EXPECT_DOUBLE_EQ(value(f, RR, 1), 800);
    // RR goes into the root in seconds, 800 ms being 0.8, while QT stays in milliseconds: 220 /
    // 0.894 is about 246 ms.
    EXPECT_DOUBLE_EQ(value(f, QTc, 1), 220 / std::sqrt(0.8));
    EXPECT_DOUBLE_EQ(value(f, aR, 1), 880);
    // 52 arrays of PQRST_number + 50 entries, the rest 0.
    for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p) {
        // Index 2 is the first entry behind the two complexes, so a write past the last complex
        // would show up here.
        ASSERT_EQ(f.record().value(p).size(), 52u);
        EXPECT_EQ(f.record().value(p)[2], 0.0);
    }
    EXPECT_EQ(f.measurements.measurements[0].flag_QTc, 0);
}

TEST(ComplexMeasurements, NoComplexesGiveFiftyZerosAndOldValuesGo)
{
    MarkFixture f(1, 400, 0);
    for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p) {
        // Arrays of another length holding a 7 are put in place first. Both the length of 50 and
        // the zeros below then show that measuring replaces the arrays instead of reusing them.
        f.record().value(p) = mirvan::utils::create_array<double>(3);
        f.record().value(p)[0] = 7;
    }
    bool flag = false;
    f.measurer.measure(f.lead, flag, f.data, f.measurements);
    for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p) {
        ASSERT_EQ(f.record().value(p).size(), 50u);
        for (double v : f.record().value(p))
            EXPECT_EQ(v, 0.0);
    }
}

TEST(ComplexMeasurements, RRFromTheFirstWaveBothComplexesHave)
{
    struct Case {
        const char* name;
        std::vector<MarkFixture::Mark> first, second;
        double rr;
    };
    // R 800 ms apart, S 820, r 880, s 900.
    const Case cases[] = {
        { "R", { { k::N, 90 }, { k::R, 100 }, { k::S, 110 } }, { { k::N, 490 }, { k::R, 500 }, { k::S, 520 } }, 800 },
        { "S without R in one", { { k::N, 90 }, { k::R, 100 }, { k::S, 110 } }, { { k::N, 490 }, { k::S, 520 } }, 820 },
        { "r", { { k::N, 80 }, { k::r, 90 }, { k::s, 120 } }, { { k::N, 490 }, { k::r, 530 }, { k::R, 540 } }, 880 },
        { "s", { { k::N, 80 }, { k::s, 120 } }, { { k::N, 490 }, { k::s, 570 } }, 900 },
        // The order when several are in both: S before r, r before s.
        { "S before r", { { k::N, 80 }, { k::r, 90 }, { k::S, 110 } }, { { k::N, 490 }, { k::r, 520 }, { k::S, 525 } },
          830 },
        { "r before s", { { k::N, 80 }, { k::r, 90 }, { k::s, 120 } }, { { k::N, 490 }, { k::r, 530 }, { k::s, 570 } },
          880 },
        { "none in common", { { k::N, 80 }, { k::R, 100 } }, { { k::N, 490 }, { k::S, 520 } }, 0 },
        { "no N in the second", { { k::N, 90 }, { k::R, 100 } }, { { k::R, 500 } }, 0 },
        // Out of order: a negative RR.
        { "out of order", { { k::N, 490 }, { k::R, 500 } }, { { k::N, 90 }, { k::R, 100 } }, -800 },
    };
    // Two traces at 2 ms a sample: in "S without R in one" only S is in both complexes, giving
    // (520 - 110) * 2 = 820; in "S before r" S gives (525 - 110) * 2 = 830, where r would have
    // given 860. A missing N makes RR 0 even though both complexes have an R.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f(1, 1000, 2);
        for (const auto& m : c.first)
            f.mark(m.first, 0) = m.second;
        for (const auto& m : c.second)
            f.mark(m.first, 1) = m.second;
        // A T end after each N, so that QT is set.
        for (int i = 0; i < 2; ++i)
            if (f.mark(k::N, i) != 0)
                f.mark(k::T1, i) = f.mark(k::N, i) + 150;
        // The marks were set one at a time through mark(), so the annotation has to be created
        // from them before measuring. Tests that use setComplex don't need this step.
        f.measurer.create_full_PQRST_annotation(f.lead, f.data, f.measurements);
        calculate(f);
        EXPECT_DOUBLE_EQ(value(f, RR, 0), 0);
        EXPECT_DOUBLE_EQ(value(f, QTc, 0), 0);
        EXPECT_DOUBLE_EQ(value(f, RR, 1), c.rr);
        // QTc only with a positive RR; a negative one never reaches the root.
        if (c.rr > 0)
            EXPECT_DOUBLE_EQ(value(f, QTc, 1), value(f, QT, 1) / std::sqrt(c.rr / 1000));
        else
            EXPECT_EQ(value(f, QTc, 1), 0.0);
        EXPECT_FALSE(std::isnan(value(f, QTc, 1)));
    }
}

TEST(ComplexMeasurements, SmallPWaveIsDroppedWithItsMarks)
{
    struct Case {
        const char* name;
        int peak; // unfiltered level at P over a P0 level of 0; 0 = no P mark
        bool kept;
    };
    // With an amplification of 100 a level of 999 is 9.99 units.
    const Case cases[] = {
        { "9.99", 999, false }, { "-9.99", -999, false }, { "10", 1000, true },
        { "-10", -1000, true }, { "no peak", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f(1, 400, 1);
        // Only the input rate changes, which decides how the gain is treated. Durations still
        // follow data.frequency, so 20 samples from P0 to P1 remain 40 ms.
        f.data.input_frequency = 360;
        f.data.amplification[f.lead] = 100000;
        if (c.peak != 0)
            f.setComplex(0, { { k::P0, 100 }, { k::P, 110 }, { k::P1, 120 }, { k::N, 150 }, { k::R, 160 },
                              { k::J, 170 } });
        else
            f.setComplex(0, { { k::P0, 100 }, { k::P1, 120 }, { k::N, 150 }, { k::R, 160 }, { k::J, 170 } });
        f.unfiltered(100) = 300;
        f.unfiltered(110) = 300 + c.peak;
        const double amplification = f.data.amplification[f.lead];
        calculate(f);
        // These two are taken before the wave is judged, so they hold for dropped waves too: the
        // P0 level is 300 / 100 = 3, and RPEAK is (160 - 100) * 2 = 120. They turn to 0 only in
        // the next call, when the P0 mark is gone.
        EXPECT_DOUBLE_EQ(value(f, aIzol), 3);
        EXPECT_DOUBLE_EQ(value(f, RPEAK), 120);
        // Another rate: the amplification is divided by 1000 and put back.
        EXPECT_EQ(f.data.amplification[f.lead], amplification);
        if (c.kept) {
            // The limit of 10 units applies to the size of the wave with either sign and is
            // inclusive: 1000 / 100 = 10 is kept, 999 / 100 = 9.99 is not.
            EXPECT_DOUBLE_EQ(value(f, aP), c.peak / 100.0);
            EXPECT_DOUBLE_EQ(value(f, dP), 40);
            EXPECT_DOUBLE_EQ(value(f, PQint), 100);
            EXPECT_EQ(row(f, 0), (std::vector<int> { k::P0, k::P, k::P1, k::N, k::R, k::J }));
        } else {
            EXPECT_EQ(value(f, aP), 0.0);
            EXPECT_EQ(value(f, dP), 0.0);
            EXPECT_EQ(value(f, PQint), 0.0);
            // A dropped wave has to lose every P mark at once, the onset included. A P0 left
            // behind would give the next call a PQ interval for a wave that no longer exists.
            for (int kind : { k::P0, k::P, k::P1, k::Ph, k::P2 })
                EXPECT_EQ(f.mark(kind), 0) << "kind " << kind;
            EXPECT_EQ(row(f, 0), (std::vector<int> { k::N, k::R, k::J }));
            // The next measurement finds nothing of the wave.
            calculate(f);
            EXPECT_EQ(value(f, PQint), 0.0);
            EXPECT_EQ(value(f, RPEAK), 0.0);
            EXPECT_EQ(value(f, aIzol), 0.0);
        }
    }
}

TEST(ComplexMeasurements, BiphasicPAndTWaves)
{
    MarkFixture f(1, 400, 1);
    // The Ph and Th marks make the waves biphasic. The plain values aP, dP, aT and dT are then 0,
    // and each phase gets its own pair of values instead.
    f.setComplex(0, { { k::P0, 60 }, { k::P, 70 }, { k::P1, 80 }, { k::Ph, 85 }, { k::P2, 95 }, { k::N, 120 },
                      { k::R, 130 }, { k::J, 140 }, { k::T0, 170 }, { k::T, 190 }, { k::T1, 200 },
                      { k::Th, 210 }, { k::T2, 230 } });
    f.unfiltered(60) = 10;
    f.unfiltered(70) = 60;
    f.unfiltered(85) = -30;
    f.unfiltered(120) = 5;
    f.unfiltered(190) = 105;
    f.unfiltered(210) = -45;
    calculate(f);
    // The first phase runs from onset to P1 or T1, the second from there to P2 or T2: dP1 is (80 -
    // 60) * 2 = 40 and dP2 is (95 - 80) * 2 = 30. Amplitudes keep their usual base, P0 for P (-30
    // - 10 = -40) and N for T (105 - 5 = 100). QT ends at T2, (230 - 120) * 2 = 220.
    const std::pair<Value, double> expected[] = {
        { aP, 0 },   { aP1, 50 }, { aP2, -40 }, { dP, 0 },     { dP1, 40 },   { dP2, 30 },  { PQseg, 50 },
        { aT, 0 },   { aT1, 100 }, { aT2, -50 }, { aTp, 100 }, { aTm, -50 },  { dT, 0 },    { dT1, 60 },
        { dT2, 60 }, { QT, 220 },
    };
    for (const auto& [p, v] : expected)
        EXPECT_DOUBLE_EQ(value(f, p), v) << "value " << p;

    // The second phase the larger one.
    f.unfiltered(210) = 300;
    calculate(f);
    EXPECT_DOUBLE_EQ(value(f, aTp), 295);
    EXPECT_DOUBLE_EQ(value(f, aTm), 100);
}

TEST(ComplexMeasurements, TEndNotAfterNIsDropped)
{
    struct Case {
        const char* name;
        std::vector<MarkFixture::Mark> marks;
        double dT; // taken before the mark goes
        double qt;
    };
    // A T1 has to lie after an existing N to stay, so equality drops it, and so does a missing N.
    // dT is computed before that: for "T1 at N" it is (150 - 120) * 2 = 60 although the mark is
    // then cleared. In the last case QT comes from T2, (250 - 150) * 2 = 200, and T1 goes all the
    // same.
    const Case cases[] = {
        { "T1 at N", { { k::N, 150 }, { k::T0, 120 }, { k::T1, 150 } }, 60, 0 },
        { "T1 before N", { { k::T0, 100 }, { k::T1, 120 }, { k::N, 150 } }, 40, 0 },
        { "no N", { { k::T0, 170 }, { k::T1, 200 } }, 60, 0 },
        { "T2 sets QT", { { k::T0, 100 }, { k::T1, 120 }, { k::N, 150 }, { k::T2, 250 } }, 40, 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkFixture f(1, 400, 1);
        for (const auto& m : c.marks)
            f.mark(m.first) = m.second;
        f.measurer.create_full_PQRST_annotation(f.lead, f.data, f.measurements);
        calculate(f);
        EXPECT_EQ(f.mark(k::T1), 0);
        // The row must lose the kind together with the mark, or it would name a wave that has no
        // position.
        for (int kind : row(f, 0))
            EXPECT_NE(kind, k::T1);
        EXPECT_DOUBLE_EQ(value(f, QT), c.qt);
        EXPECT_DOUBLE_EQ(value(f, dT), c.dT);
    }
}

TEST(ComplexMeasurements, STLevelsUpToTheTOnset)
{
    struct Case {
        double frequency;
        int st;         // samples from J to T0
        int step;       // samples between the ST levels
        int levels;     // ST levels expected
    };
    // A level is taken every 20 ms after J as long as it doesn't pass T0, and landing on T0 still
    // counts: 40 samples at 500 Hz reach J + 40 and give four levels, 39 samples give three. The
    // step in samples doubles at 1000 Hz.
    const Case cases[] = {
        { 500, 15, 10, 1 },  // 30 ms
        { 500, 39, 10, 3 },  // 78 ms
        { 500, 40, 10, 4 },  // 80 ms
        { 1000, 80, 20, 4 }, // 80 ms
        { 1000, 79, 20, 3 },
        { 500, 9, 10, 0 },   // 18 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, " + std::to_string(c.st) + " samples");
        MarkFixture f(1, 600, 1);
        f.data.frequency = f.data.input_frequency = c.frequency;
        const int j = 200;
        f.setComplex(0, { { k::N, 150 }, { k::R, 170 }, { k::J, j }, { k::T0, j + c.st } });
        // With N at -10, each level reads 10 higher than its sample, so a base of zero in place of
        // the N level would be noticed. The samples of all four steps are set in every case, which
        // means an expected 0 comes from the T0 limit and not from an empty sample.
        f.unfiltered(150) = -10;
        for (int step = 1; step <= 4; ++step)
            f.unfiltered(j + step * c.step) = 100 * step;
        calculate(f);
        EXPECT_DOUBLE_EQ(value(f, ST), c.st * 1000.0 / c.frequency);
        const Value levels[] = { aST1, aST2, aST3, aST4 };
        for (int step = 1; step <= 4; ++step)
            EXPECT_DOUBLE_EQ(value(f, levels[step - 1]), step <= c.levels ? 100 * step + 10 : 0) << "level " << step;
    }
}

TEST(ComplexMeasurements, CalibrationModeGivesAbsoluteLevels)
{
    for (const bool calibration : { false, true }) {
        SCOPED_TRACE(calibration);
        MarkFixture f(1, 1000, 1);
        f.configuration.calibration_mode = calibration ? 1 : 0;
        qrsComplex(f, 0, 0);
        calculate(f);
        // The base that is subtracted: the N level of 20 normally and nothing in calibration mode,
        // so aQ is -50 in one and -30 in the other. aN itself is reported as 0 in calibration
        // mode, not as the sample's 20.
        const double n = calibration ? 0 : 20;
        EXPECT_DOUBLE_EQ(value(f, aN), n);
        EXPECT_DOUBLE_EQ(value(f, aQ), -30 - n);
        EXPECT_DOUBLE_EQ(value(f, aR), 900 - n);
        EXPECT_DOUBLE_EQ(value(f, aS), -200 - n);
        EXPECT_DOUBLE_EQ(value(f, aJ), 30 - n);
        EXPECT_DOUBLE_EQ(value(f, aST1), 40 - n);
        EXPECT_DOUBLE_EQ(value(f, aT), 220 - n);
        // P levels are measured from the P onset either way.
        EXPECT_DOUBLE_EQ(value(f, aP), 55);
    }
}

TEST(ComplexMeasurements, AmplificationAfterTheCall)
{
    struct Case {
        double rate;
        double gain;
        double divisor; // of the sample values
        double after;
    };
    // At 250, 500, 800 and 1000 Hz the gain has no effect on the values and is left at 1, even
    // when it was 2000. At 360 Hz a gain of 5000 divides the samples by 5, making aR 1000 / 5 =
    // 200, and is back at 5000 after the call.
    const Case cases[] = {
        { 250, 1000, 1, 1 }, { 500, 1, 1, 1 },       { 800, 1, 1, 1 },         { 800, 1000, 1, 1 },
        { 1000, 2000, 1, 1 }, { 400, 400, 0.625, 0.625 }, { 400, 2000, 2, 2000 }, { 360, 1000, 1, 1 },
        { 360, 5000, 5, 5000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz gain " + std::to_string(c.gain));
        MarkFixture f(1, 400, 1);
        f.data.input_frequency = c.rate;
        f.data.amplification[f.lead] = c.gain;
        f.setComplex(0, { { k::N, 100 }, { k::R, 110 }, { k::J, 130 } });
        f.unfiltered(110) = 1000;
        // At the rates this system passes the value stays from call to call.
        const bool passedRate = c.rate == 250 || c.rate == 500 || c.rate == 800 || c.rate == 1000;
        for (int call = 0; call < (passedRate ? 2 : 1); ++call) {
            calculate(f);
            EXPECT_DOUBLE_EQ(value(f, aR), 1000 / c.divisor);
            EXPECT_EQ(f.data.amplification[f.lead], c.after);
        }
    }
}

TEST(ComplexMeasurements, QrsWaveBoundsKeepTheirLastValue)
{
    // Complex 1's R has no boundary mark on either side: its bounds are the
    // last ones found in the call (complex 0's S: S0 and J).
    MarkFixture f(1, 400, 2);
    f.setComplex(0, { { k::N, 100 }, { k::R, 105 }, { k::R0, 103 }, { k::S0, 110 }, { k::S, 114 }, { k::J, 120 } });
    f.setComplex(1, { { k::N, 300 }, { k::Q, 302 }, { k::R, 310 } });
    calculate(f);
    // R runs from R0 to S0, (110 - 103) * 2 = 14, and S from S0 to J, (120 - 110) * 2 = 20, so
    // neighbouring waves share the mark between them.
    EXPECT_DOUBLE_EQ(value(f, dR, 0), 14);
    EXPECT_DOUBLE_EQ(value(f, dS, 0), 20);
    // Q: start N (300), end kept from complex 0's S (J at 120).
    EXPECT_DOUBLE_EQ(value(f, dQ, 1), (120 - 300) * 2.0);
    EXPECT_DOUBLE_EQ(value(f, dR, 1), (120 - 300) * 2.0);
}

TEST(ComplexMeasurements, LeadKeepsItsPWavesOnlyWithFourOrMore)
{
    for (const int withP : { 3, 4 }) {
        SCOPED_TRACE(withP);
        MarkFixture f(1, 2000, 6);
        for (int i = 0; i < 6; ++i) {
            const int o = 300 * i;
            f.setComplex(i, { { k::P0, o + 100 }, { k::P, o + 110 }, { k::P1, o + 120 }, { k::N, o + 150 },
                              { k::R, o + 160 }, { k::J, o + 170 }, { k::T0, o + 200 }, { k::T, o + 220 },
                              { k::T1, o + 240 } });
            // A level of 5 is below the 10 units a P wave needs, so only the first withP complexes
            // still have a wave when the lead is checked. Three of them are too few and the whole
            // lead loses its P marks; with four, those four stay and the two small ones are gone.
            f.unfiltered(o + 110) = i < withP ? 50 : 5;
            f.unfiltered(o + 220) = 80;
        }
        const std::vector<int> rowBefore = row(f, 0);
        f.measurer.measure(f.data, f.measurements);
        for (int i = 0; i < 6; ++i) {
            const bool kept = withP == 4 && i < withP;
            EXPECT_EQ(f.mark(k::P0, i) != 0, kept) << i;
            EXPECT_EQ(f.mark(k::P1, i) != 0, kept) << i;
            EXPECT_EQ(value(f, dP, i) != 0, kept) << i;
            // T waves are not checked.
            EXPECT_EQ(f.mark(k::T1, i), 300 * i + 240);
        }
        // The row and the other P values stay until the next measurement.
        EXPECT_EQ(row(f, 0), rowBefore);
        // In the run with three waves, complex 0 has lost its P marks and its dP by now, yet aP
        // and PQint still hold the numbers of the dropped wave. Whether a P wave was kept has to
        // be read from the marks or dP.
        EXPECT_DOUBLE_EQ(value(f, aP, 0), 50);
        EXPECT_DOUBLE_EQ(value(f, PQint, 0), 100);
    }
}

TEST(ComplexMeasurements, TCheckOnRequest)
{
    for (const int withT : { 3, 4 }) {
        SCOPED_TRACE(withT);
        MarkFixture f(1, 2000, 5);
        for (int i = 0; i < 5; ++i) {
            // The 1 to 4 added to each position keep the first complex's marks away from 0, which
            // would count as no mark.
            f.mark(k::T0, i) = 10 * i + 1;
            f.mark(k::T, i) = 10 * i + 2;
            f.mark(k::T1, i) = 10 * i + 3;
            f.mark(k::T2, i) = 10 * i + 4;
            // The check counts complexes by a non-zero dT, which is set by hand because nothing is
            // measured here. The decision is for the whole lead: with four, the fifth complex
            // keeps its T marks although its dT is 0, and with three, all of them are cleared.
            f.record().dT[static_cast<std::size_t>(i)] = i < withT ? 60 : 0;
        }
        f.measurer.check_measurements(f.lead, false, true, f.data, f.measurements);
        for (int i = 0; i < 5; ++i) {
            for (int kind : { k::T0, k::T, k::T1, k::T2 })
                EXPECT_EQ(f.mark(kind, i) != 0, withT == 4) << i;
        }
        EXPECT_EQ(value(f, dT, 0) != 0, withT == 4);
    }
}

TEST(ComplexMeasurements, AFailedRunStopsTheMeasurement)
{
    // A state already set: the values are cleared and nothing else happens.
    {
        MarkFixture f(1, 400, 1);
        f.setComplex(0, { { k::N, 100 }, { k::R, 110 }, { k::J, 130 } });
        f.unfiltered(110) = 500;
        f.data.amplification[f.lead] = 1000;
        // The array of 51 zeros expected below (one complex plus 50) shows that the values are
        // renewed even in a failed state, while the gain of 1000 shows that the measuring itself
        // was not entered.
        f.state.report(mirvan::StateCode::DATA_ERROR, "earlier");
        calculate(f);
        EXPECT_EQ(value(f, aR), 0.0);
        EXPECT_EQ(f.record().value(aR).size(), 51u);
        EXPECT_EQ(f.data.amplification[f.lead], 1000);
    }
    // A value array of lead 2 cannot be allocated: leads 0 and 1 are
    // measured, lead 2 is not checked and the later leads are left alone.
    MarkFixture f(0, 400, 1);
    for (unsigned char lead = 1; lead < 12; ++lead)
        f.addLead(lead, 1);
    for (unsigned char lead = 0; lead < 12; ++lead) {
        // The fixture's helpers work on whichever lead this field names, so it has to be set
        // before marks, levels or values are touched, here and in the loop that checks them.
        f.lead = lead;
        f.setComplex(0, { { k::P0, 80 }, { k::P, 90 }, { k::P1, 100 }, { k::N, 110 }, { k::R, 120 }, { k::J, 130 } });
        f.unfiltered(90) = f.unfiltered(120) = 500;
        // A value no measurement would give with these levels, so a lead that is never reached can
        // be told from one whose arrays were renewed to 0.
        f.record().value(aR)[0] = -1;
    }
    {
        // Each measured lead allocates one array per value, so leads 0 and 1 use up the first 2 *
        // 52 = 104 allocations and number 105 is lead 2's first. A further allocation added before
        // or between these would move the failure to another lead.
        ScopedAllocationFailure failure(2 * Measurements::VALUE_COUNT + 1);
        f.measurer.measure(f.data, f.measurements);
        EXPECT_TRUE(failure.triggered());
    }
    EXPECT_EQ(f.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    for (unsigned char lead = 0; lead < 12; ++lead) {
        f.lead = lead;
        SCOPED_TRACE(static_cast<int>(lead));
        // Lead 2 reads 0 and not -1, so its aR array was still renewed after the first one had
        // failed, but nothing was measured into it.
        EXPECT_EQ(value(f, aR), lead < 2 ? 500.0 : lead == 2 ? 0.0 : -1.0);
        // A single P wave: the check clears it in the measured leads only.
        EXPECT_EQ(f.mark(k::P0), lead < 2 ? 0 : 80);
    }
}

} // namespace
