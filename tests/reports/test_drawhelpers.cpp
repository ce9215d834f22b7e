#include "reportpagetools.h"

#include "reports/drawhelpers.h"
#include "reports/ecgmetadata.h"
#include "reports/packetbuffer.h"
#include "support/logcapture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace reportpages;

static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

constexpr int PxPerMm = 10;

DrawPlots::leadListItem row(UBPChannels::UBPChannelNames channel, int baseline, const QString& name = QString())
{
    DrawPlots::leadListItem item;
    item.channel = static_cast<qint32>(channel);
    item.baseline = baseline;
    item.labelY = baseline;
    item.name = name;
    return item;
}

// count frames, each made by the function from its index, in a buffer that
// is full unless the capacity is larger.
std::unique_ptr<PacketBuffer> frames(unsigned long count, const std::function<void(UBPpacket&, unsigned long)>& make,
                                     unsigned long capacity = 0)
{
    auto buffer = std::make_unique<PacketBuffer>(std::max(count, capacity));
    for (unsigned long i = 0; i < count; ++i) {
        UBPpacket frame;
        make(frame, i);
        buffer->addPacket(frame);
    }
    return buffer;
}

class DrawHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useReportFont();
        image = a4Image();
        painter.begin(&image);
        DrawHelpers::initPainter(painter);
    }
    void TearDown() override
    {
        if (painter.isActive())
            painter.end();
    }
    QImage& finished()
    {
        painter.end();
        return image;
    }
    LogCapture log;
    QImage image;
    QPainter painter;
    ECGMetaData meta;
};

} // namespace

TEST_F(DrawHelpersTest, PainterMapsMillimetresOntoThePage)
{
    EXPECT_EQ(painter.window(), QRect(0, 0, 210, 297));
    EXPECT_EQ(painter.viewport(), QRect(0, 0, 2100, 2970));
    EXPECT_EQ(painter.pen().width(), 3);
    EXPECT_EQ(painter.font().pointSizeF(), 3.0);
    EXPECT_EQ(DrawHelpers::getPdfFont().pointSizeF(), 2.5);
    EXPECT_EQ(DrawHelpers::getPdfFont().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(DrawHelpers::getAnalizeFont().pointSizeF(), 12.0);
    EXPECT_EQ(DrawHelpers::defaultPrinterPalette().color(QPalette::Highlight), QColor(Qt::black));
    EXPECT_EQ(DrawHelpers::defaultScreenPalette().color(QPalette::Disabled, QPalette::WindowText),
              QColor(239, 239, 239));
}

TEST_F(DrawHelpersTest, HeaderDrawsTheLogoIntoItsBox)
{
    initViewerResources();
    ASSERT_FALSE(QImage(QStringLiteral(":/pictures/nelvo-logo")).isNull());
    DrawHelpers::drawPdfPageHeader(painter, meta, 1, 1);
    finished();
    // Blue ink inside the 62 by 10 mm box at (1, 1), none outside it.
    const auto blue = [](const QImage& image, int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qBlue(p) > 150 && qRed(p) < 120 && qBlue(p) - qRed(p) > 60;
    };
    EXPECT_TRUE(anyIn(image, QRect(15, 15, 600, 80), blue));
    EXPECT_FALSE(anyIn(image, QRect(0, 115, 2100, 200), blue));
    EXPECT_FALSE(anyIn(image, QRect(640, 0, 1460, 115), blue));
}

TEST_F(DrawHelpersTest, GridHasBoldLinesEveryStepAndThinOnesBetween)
{
    // Smoothed, so that the ink of a line measures its width.
    painter.setRenderHint(QPainter::Antialiasing);
    DrawHelpers::drawPdfGrid(painter, QRect(20, 30, 40, 20), 5);
    finished();
    // Along a row between the horizontal lines: 41 vertical lines, from 20
    // to 60 mm, 0.25 mm wide on the 5 mm step and 0.1 mm between.
    const QList<PixelRun> lines = runsInRow(image, 425, 150, 700, isInked);
    ASSERT_EQ(lines.size(), 41);
    const double fullInk = 255 - qGray(QColor(Qt::lightGray).rgb());
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines.at(i).centre(), (20 + i) * PxPerMm, 1.0) << i;
        double ink = 0;
        for (int x = lines.at(i).first; x <= lines.at(i).last; ++x)
            ink += 255 - qGray(image.pixel(x, 425));
        EXPECT_NEAR(ink / fullInk / PxPerMm, i % 5 == 0 ? 0.25 : 0.1, 0.03) << i;
    }
    // Light grey only.
    EXPECT_FALSE(anyIn(image, QRect(150, 250, 550, 300), isDark));
}

TEST_F(DrawHelpersTest, TimelineTicksEverySecondWithLabelsWhereThereIsRoom)
{
    // Characters 2 mm wide, as the layout of the page expects.
    QFont font = DrawHelpers::getPdfFont();
    font.setPixelSize(3);
    painter.setFont(font);
    ASSERT_EQ(painter.fontMetrics().averageCharWidth(), 2);
    DrawHelpers::drawTimeline(painter, 25, QRect(20, 100, 172, 50), 0);
    // Two-digit seconds need 6 mm: at 5 mm/s every other label is left out.
    DrawHelpers::drawTimeline(painter, 5, QRect(20, 200, 60, 50), 10);
    finished();

    const QList<PixelRun> ticks = runsInRow(image, 1015, 100, 2000, isDark);
    ASSERT_EQ(ticks.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(ticks.at(i).centre(), (20 + 25 * i) * PxPerMm, 1.5) << i;
        // Its label stands right of it, above the line.
        EXPECT_TRUE(anyIn(image, QRect((20 + 25 * i) * PxPerMm + 3, 975, 12, 12), isDark)) << i;
    }
    // "сек" starts 10 mm left of the plot.
    EXPECT_TRUE(anyIn(image, QRect(100, 975, 30, 12), isDark));
    EXPECT_FALSE(anyIn(image, QRect(60, 960, 38, 38), isDark));

    const QList<PixelRun> slow = runsInRow(image, 2015, 100, 1000, isDark);
    ASSERT_EQ(slow.size(), 11); // 0 to 50 mm: ticks while the last label fits
    for (int i = 0; i < slow.size(); ++i) {
        EXPECT_NEAR(slow.at(i).centre(), (20 + 5 * i) * PxPerMm, 1.5) << i;
        EXPECT_EQ(anyIn(image, QRect((20 + 5 * i) * PxPerMm + 3, 1975, 12, 12), isDark), i % 2 == 0) << i;
    }
}

TEST_F(DrawHelpersTest, TimelineWithoutForwardSpeedDrawsLineAndUnitOnly)
{
    for (const double speed : {0.0, -25.0, std::nan("")})
        DrawHelpers::drawTimeline(painter, speed, QRect(20, 100, 172, 50), 0);
    finished();
    EXPECT_EQ(runsInRow(image, 1000, 250, 2000, isDark).size(), 1); // the line
    EXPECT_FALSE(anyIn(image, QRect(250, 1004, 1600, 20), isDark)); // no tick
    EXPECT_FALSE(anyIn(image, QRect(400, 940, 1500, 50), isDark)); // no label
}

TEST_F(DrawHelpersTest, CalibrationPulsesAsTallAsTheGain)
{
    using C = UBPChannels::UBPChannelNames;
    // Rows at 80, 60 and 52 mm (the first item lowest): the third lies
    // within gain + 3 mm of the second and gets no pulse.
    DrawHelpers::drawChannelNames(painter, {row(C::UBP_I, 70), row(C::UBP_I, 50), row(C::UBP_I, 42)}, 10,
                                  QRect(40, 10, 100, 100));
    // A pulse that would reach above the page is left out.
    DrawHelpers::drawChannelNames(painter, {row(C::UBP_I, 5)}, 10, QRect(100, 0, 50, 50));
    // 2.5 mm/mV: the pulse is 2.5 mm, not its whole part.
    DrawHelpers::drawChannelNames(painter, {row(C::UBP_I, 150)}, 2.5, QRect(40, 10, 100, 200));
    finished();
    // The rising edges at L - 7 = 33 mm.
    const QList<PixelRun> edges = runsInColumn(image, 330, 0, 2900, isDark);
    ASSERT_EQ(edges.size(), 3);
    const double expected[][2] = {{50, 60}, {70, 80}, {157.5, 160}};
    for (int i = 0; i < 3; ++i) {
        // Pen 0.25 mm: the run reaches 1.25 px beyond each end.
        EXPECT_NEAR(edges.at(i).first, expected[i][0] * PxPerMm - 1.25, 1.5) << i;
        EXPECT_NEAR(edges.at(i).last, expected[i][1] * PxPerMm + 1.25, 1.5) << i;
    }
    EXPECT_FALSE(anyIn(image, QRect(920, 0, 21, 200), isDark));
}

TEST_F(DrawHelpersTest, TracesAreScaledByGainAndClampedToThePlot)
{
    // Lead I at +1 mV, lead II at +10 mV (beyond the top), lead III at
    // -10 mV (beyond the bottom), respiration 1000 under a coefficient of 20.
    auto buffer = frames(2000, [](UBPpacket& frame, unsigned long) {
        frame.channels[0] = 1000;
        frame.channels[1] = 10000;
        frame.channels[2] = -10000;
        frame.resp = 1000;
    });
    DeviceData device = meta.getDeviceData();
    device.setRespCoeff(20);
    meta.setDeviceData(device);
    using C = UBPChannels::UBPChannelNames;
    const QList<DrawPlots::leadListItem> items = {row(C::UBP_I, 50), row(C::UBP_II, 100), row(C::UBP_III, 150),
                                                  row(C::UBP_RESP, 200)};
    const QRect plot(20, 40, 150, 230); // rows 40 to 269
    unsigned long position = 0;
    DrawHelpers::drawChannelData(painter, items, 20, buffer.get(), position, 1000, meta, plot, 500);
    EXPECT_EQ(position, 1000u);
    finished();
    const QList<PixelRun> traces = runsInColumn(image, 450, 350, 2750, isDark);
    ASSERT_EQ(traces.size(), 4);
    const double expected[] = {40, 80, 220, 269}; // clamped, 10 mm up, 20 mm up, clamped
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(traces.at(i).centre() / PxPerMm, expected[i], 0.15) << i;
    // 1000 frames at 0.05 mm each: the last point 49.95 mm right of the edge.
    EXPECT_TRUE(isDark(image, 20 * PxPerMm + 498, 800));
    EXPECT_FALSE(anyIn(image, QRect(20 * PxPerMm + 503, 780, 50, 40), isDark));
}

TEST_F(DrawHelpersTest, TracesHoldTheirLevelWhenAPointSpansNoWholeFrame)
{
    // 0.983 frames a point (12.5 mm/s with 14 s of frames over 172 mm): now
    // and then a point spans no whole frame; the trace stays at +1 mV.
    auto buffer = frames(2000, [](UBPpacket& frame, unsigned long) { frame.channels[0] = 1000; });
    DeviceData device = meta.getDeviceData();
    device.setPaperSpeed(12.5);
    meta.setDeviceData(device);
    // Smoothed, so that the half-pixel pen leaves ink everywhere.
    painter.setRenderHint(QPainter::Antialiasing);
    unsigned long position = 0;
    DrawHelpers::drawChannelData(painter, {row(UBPChannels::UBPChannelNames::UBP_I, 50)}, 7000.0 / 172,
                                 buffer.get(), position, 1500, meta, QRect(20, 40, 172, 100), 500);
    EXPECT_NEAR(static_cast<double>(position), 1500, 2);
    finished();
    // Nothing reaches the zero line at 90 mm; the trace lies at 80 mm.
    EXPECT_FALSE(anyIn(image, QRect(190, 810, 1800, 100), isInked));
    for (int x = 205; x < 570; x += 3) // 1500 frames end 37.5 mm right of the edge
        ASSERT_TRUE(isInked(image, x, 800) || isInked(image, x, 799)) << x;
}

TEST_F(DrawHelpersTest, TracesDrawNothingWithoutAWholeStep)
{
    auto buffer = frames(100, [](UBPpacket& frame, unsigned long) { frame.channels[0] = 1000; });
    const QList<DrawPlots::leadListItem> items = {row(UBPChannels::UBPChannelNames::UBP_I, 50)};
    const QRect plot(20, 40, 150, 100);
    const struct
    {
        double packetsPerMm;
        unsigned long count;
        int rate;
    } cases[] = {
        {20, 100, 0},          // no rate: no step
        {20, 100, -500},       // a backward step
        {0, 100, 500},         // an infinite step
        {std::nan(""), 100, 500},
        {-20, 100, 500},
    };
    for (const auto& c : cases) {
        unsigned long position = 7;
        DrawHelpers::drawChannelData(painter, items, c.packetsPerMm, buffer.get(), position, c.count, meta, plot,
                                     c.rate);
        EXPECT_EQ(position, 7u) << c.packetsPerMm << " " << c.rate;
    }
    finished();
    EXPECT_FALSE(anyIn(image, QRect(0, 0, 2100, 2970), isInked));
}

TEST_F(DrawHelpersTest, TracesDrawTheFramesLeftAfterTheWholeSteps)
{
    // Steps of 10 frames (2 points a millimetre at 25 mm/s). 9 frames make
    // one point of their own; 25 frames two whole steps and a third point of
    // the 5 left. Each call ends where its frames end.
    auto buffer = frames(100, [](UBPpacket& frame, unsigned long i) { frame.channels[0] = i == 30 ? 1000 : 0; });
    const QList<DrawPlots::leadListItem> items = {row(UBPChannels::UBPChannelNames::UBP_I, 50)};
    unsigned long position = 7;
    DrawHelpers::drawChannelData(painter, items, 2, buffer.get(), position, 9, meta, QRect(20, 40, 150, 100), 500);
    EXPECT_EQ(position, 16u);
    DrawHelpers::drawChannelData(painter, items, 2, buffer.get(), position, 25, meta, QRect(20, 140, 150, 100), 500);
    EXPECT_EQ(position, 41u);
    finished();
    // The lone point at the plot's left edge, 90 mm down.
    EXPECT_TRUE(anyIn(image, QRect(197, 897, 6, 6), isDark));
    // Frame 30 lifts the second point (20.5 mm) 10 mm above the zero line at
    // 190 mm; the third point (21 mm) brings the trace back down to it, and
    // the pen (1 mm) ends half a millimetre beyond.
    EXPECT_TRUE(anyIn(image, QRect(203, 1795, 4, 4), isDark));
    EXPECT_TRUE(anyIn(image, QRect(211, 1897, 3, 6), isDark));
    EXPECT_FALSE(anyIn(image, QRect(217, 1780, 40, 140), isDark));
}

TEST_F(DrawHelpersTest, TracesStopAtTheRightEdgeAndAtTheEndOfTheFrames)
{
    auto buffer = frames(3000, [](UBPpacket& frame, unsigned long i) { frame.pacemaker = i == 100; }, 4000);
    const QList<DrawPlots::leadListItem> items = {row(UBPChannels::UBPChannelNames::UBP_I, 50)};
    // 3000 frames at 0.05 mm each would need 150 mm: the plot has 20.
    unsigned long position = 0;
    DrawHelpers::drawChannelData(painter, items, 20, buffer.get(), position, 3000, meta, QRect(20, 40, 20, 100), 500);
    EXPECT_TRUE(log.contains("DrawHelpers::drawChannelData trimmed at"));
    EXPECT_GT(position, 400u);
    EXPECT_LT(position, 420u);
    // Reading past the stored frames stops where reading stopped.
    position = 2990;
    DrawHelpers::drawChannelData(painter, items, 20, buffer.get(), position, 100, meta, QRect(20, 100, 150, 100),
                                 500);
    EXPECT_TRUE(log.contains("DrawHelpers::drawChannelData error buffer read"));
    EXPECT_LE(position, 3000u);
    finished();
    // The pacemaker mark in red at 5 mm.
    bool red = false;
    for (int y = 300; y < 470 && !red; ++y)
        for (int x = 240; x < 400 && !red; ++x)
            red = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
    EXPECT_TRUE(red);
}

TEST_F(DrawHelpersTest, RadiusPointsAndArrowHeads)
{
    const struct
    {
        double angle;
        double length;
        QPoint point;
    } cases[] = {{90, 10, {100, 110}}, {-30, 10, {109, 95}}, {210, 10, {91, 95}}, {390, 10, {109, 105}},
                 {30, 10, {109, 105}}, {0, 10, {110, 100}},  {180, 10, {90, 100}}, {-90, 10, {100, 90}}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawHelpers::getRadiusPoint(QPoint(100, 100), c.angle, c.length), c.point) << c.angle;

    // Heads of 5 mm up to a length of 150, then length / 30.
    painter.setPen(QPen(Qt::black, 0.1));
    DrawHelpers::drawAxes(painter, QPoint(10, 50), 0, 60, QString());
    DrawHelpers::drawAxes(painter, QPoint(10, 150), 0, 180, QString());
    finished();
    // The head strokes end at whole millimetres, 5 and 6 mm from the tips
    // at 150 degrees to the shaft (single-precision pi puts 47.5 just below
    // the half): (66, 47) and (185, 147).
    const auto leftmost = [this](int y0, int y1) {
        for (int x = 0; x < 2100; ++x) {
            if (anyIn(image, QRect(x, y0, 1, y1 - y0 + 1), isInked))
                return x / double(PxPerMm);
        }
        return -1.0;
    };
    EXPECT_NEAR(leftmost(420, 495), 66, 0.15);
    EXPECT_NEAR(leftmost(1400, 1495), 185, 0.15);
}
