#include "reportdata/mirvandata.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int kLeadI = 0;
constexpr int kLeadII = 1;
constexpr int kLeadAVF = 5;

TEST(MirvanDataAngles, AngleOfLeadIAndAVF)
{
    const struct {
        double a; // lead I
        double b; // aVF
        double angle;
    } cases[] = {
        {0, 0, 0},           {1, 1, 45},          {-1, 1, 135},        {-1, -1, 225},
        {1, -1, 315},        {5, 0, 0},           {0, 5, 90},          {-5, 0, 180},
        {0, -5, 270},        {3, 1, 22.5},        {1, 3, 67.5},        {-1, 3, 112.5},
        {-3, 1, 157.5},      {-3, -1, 202.5},     {-1, -3, 247.5},     {1, -3, 292.5},
        {3, -1, 337.5},      {-1, 0.001, 179.9101}, {1, -0.001, 359.9101}, {-0.0, -0.0, 0},
        {1, -1e-300, 0},
    };
    for (const auto& c : cases) {
        const double angle = MirvanData::getAngleAVF(c.a, c.b);
        EXPECT_NEAR(angle, c.angle, 1e-4) << c.a << ", " << c.b;
        EXPECT_TRUE(angle >= 0.0 && angle < 360.0) << c.a << ", " << c.b;
    }
}

TEST(MirvanDataAngles, UnitVectorsRiseStrictlyAndStayNearTheirAngle)
{
    const double pi = std::acos(-1.0);
    double previous = -1.0;
    for (int degrees = 0; degrees < 360; ++degrees) {
        const double radians = degrees * pi / 180.0;
        const double angle = MirvanData::getAngleAVF(std::cos(radians), std::sin(radians));
        EXPECT_GT(angle, previous) << degrees;
        EXPECT_LE(std::fabs(angle - degrees), 4.08) << degrees;
        previous = angle;
    }
}

TEST(MirvanDataAngles, AxesComeFromTheMeansOfLeadIAndAVF)
{
    MirvanData set;
    // An empty set: every mean is 0.
    EXPECT_EQ(set.getAngleP(), 0.0);
    EXPECT_EQ(set.getAngleQRS(), 0.0);
    EXPECT_EQ(set.getAngleT(), 0.0);
    EXPECT_EQ(set.getAngleText(), QStringLiteral("нормальная ЭОС"));

    // The analysis stores S and Q signed (negative below the onset level).
    // Net QRS of lead I: 800 - 300 - 100 = 400; of aVF: 100 - 500 - 0 = -400.
    set.aR[kLeadI] = {700.0, 900.0};
    set.aS[kLeadI] = {-300.0};
    set.aQ[kLeadI] = {-50.0, -150.0};
    set.aR[kLeadAVF] = {100.0};
    set.aS[kLeadAVF] = {-500.0};
    EXPECT_DOUBLE_EQ(set.getAngleQRS(), 315.0);
    set.aR[kLeadII] = {200.0};
    set.aS[kLeadII] = {-100.0};
    EXPECT_EQ(set.getAngleText(), QStringLiteral("нормально-левая ЭОС"));
    set.aS[kLeadII] = {-300.0};
    EXPECT_EQ(set.getAngleText(), QStringLiteral("отклонение влево"));
    // A lead without R whose S and Q go down is negative.
    set.aR[kLeadAVF] = {};
    set.aS[kLeadAVF] = {-566.0};
    set.aQ[kLeadAVF] = {-400.0};
    set.aS[kLeadII] = {-100.0};
    EXPECT_GT(set.getAngleQRS(), 270.0);
    EXPECT_EQ(set.getAngleText(), QStringLiteral("нормально-левая ЭОС"));

    set.aP[kLeadI] = {-10.0, -30.0};
    set.aP[kLeadAVF] = {20.0};
    EXPECT_DOUBLE_EQ(set.getAngleP(), 135.0);
    set.aT[kLeadI] = {0.0};
    set.aT[kLeadAVF] = {-40.0};
    EXPECT_DOUBLE_EQ(set.getAngleT(), 270.0);
}

TEST(MirvanDataAngles, AxesLeaveOutTheZerosOfWavesNotFound)
{
    // A zero stands for a cycle where the wave was not found. Over present
    // values only: P from 100 and 50 is 30 degrees (the mean of every value,
    // 50 and 50, would give 45).
    MirvanData set;
    set.aP[kLeadI] = {100.0, 0.0};
    set.aP[kLeadAVF] = {50.0, 50.0};
    EXPECT_DOUBLE_EQ(set.getAngleP(), 30.0);

    // T: lead I -60 in one of four cycles, aVF 20 in one of two; the angle
    // of -60 and 20, not that of -15 and 10.
    set.aT[kLeadI] = {0.0, -60.0, 0.0, 0.0};
    set.aT[kLeadAVF] = {20.0, 0.0};
    EXPECT_DOUBLE_EQ(set.getAngleT(), MirvanData::getAngleAVF(-60.0, 20.0));
    EXPECT_DOUBLE_EQ(set.getAngleT(), 157.5);

    // QRS, with S and Q signed: net lead I = 800 - 300 - 100 = 400, net
    // aVF = 200 - 600 = -400.
    set.aR[kLeadI] = {800.0, 0.0, 800.0};
    set.aS[kLeadI] = {0.0, -300.0};
    set.aQ[kLeadI] = {0.0, 0.0, -100.0};
    set.aR[kLeadAVF] = {200.0, 0.0};
    set.aS[kLeadAVF] = {0.0, -600.0, -600.0};
    set.aQ[kLeadAVF] = {0.0};
    EXPECT_DOUBLE_EQ(set.getAngleQRS(), 315.0);
    // Lead II decides the class: 150 - 100 = 50 over present values (the
    // mean of every value would give 37.5 - 100).
    set.aR[kLeadII] = {150.0, 0.0, 0.0, 0.0};
    set.aS[kLeadII] = {-100.0};
    EXPECT_EQ(set.getAngleText(), QStringLiteral("нормально-левая ЭОС"));
    // 150 - 200 = -50 (against 37.5 - 200 / 12).
    set.aS[kLeadII] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -200.0};
    EXPECT_EQ(set.getAngleText(), QStringLiteral("отклонение влево"));

    // The global table prints these axes.
    set.freq = 500.0;
    const QStringList global = set.getGlobalTable();
    EXPECT_EQ(global[16], QStringLiteral("   P:     30"));
    EXPECT_EQ(global[18], QStringLiteral(" QRS:    315"));
    EXPECT_EQ(global[20], QStringLiteral("   T:    158"));
}

TEST(MirvanDataAngles, AxisClassByTheSignsOfTheNetValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double netI;
        double netAVF;
        QString text;
    } cases[] = {
        {0.0, 0.0, QStringLiteral("нормальная ЭОС")},
        {-1.0, -1.0, QStringLiteral("резкое отклонение ЭОС")},
        {-1.0, 0.0, QStringLiteral("отклонение вправо")},
        {nan, 1.0, QString()},
        {1.0, nan, QString()},
    };
    for (const auto& c : cases) {
        MirvanData set;
        set.aR[kLeadI] = {c.netI};
        set.aR[kLeadAVF] = {c.netAVF};
        EXPECT_EQ(set.getAngleText(), c.text) << c.netI << ", " << c.netAVF;
    }
    EXPECT_EQ(MirvanData::getAverageInterval({}), 0.0);
    EXPECT_EQ(MirvanData::averageInterval({1.0, 2.0, 6.0}), 3.0);
}

} // namespace
