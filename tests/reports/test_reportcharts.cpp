// Rhythm charts, electrical axes and the cycle page drawn on images and
// measured: bar heights and zone borders of the histogram, the minute lines
// of the rhythmogram, the arrows and loop of the axes, the rows of the cycle
// page.

#include "reportpagetools.h"

#include "reports/drawhelpers.h"
#include "reports/ecgmetadata.h"
#include "reports/packetbuffer.h"
#include "reports/rrintervals.h"
#include "support/logcapture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace reportpages;

namespace {

// A page image like the PDF page at 96 dpi (3.78 px/mm, taller than 1000
// pixels, so the charts take their 3-point font).
QImage pageAt96Dpi()
{
    QImage image(794, 1123, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

// Frames at 500 Hz with a QRS mark after each interval (ms), the first mark
// at frame 10.
std::unique_ptr<PacketBuffer> beats(const QList<int>& intervalsMs, unsigned long tail = 10)
{
    unsigned long total = 11 + tail;
    for (const int ms : intervalsMs)
        total += static_cast<unsigned long>(ms / 2);
    auto buffer = std::make_unique<PacketBuffer>(total);
    unsigned long next = 10;
    int index = 0;
    for (unsigned long i = 0; i < total; ++i) {
        UBPpacket frame;
        if (i == next) {
            frame.qrs = true;
            if (index < intervalsMs.size())
                next += static_cast<unsigned long>(intervalsMs.at(index++) / 2);
        }
        buffer->addPacket(frame);
    }
    return buffer;
}

QList<int> repeated(int ms, int count)
{
    QList<int> list;
    for (int i = 0; i < count; ++i)
        list.append(ms);
    return list;
}

class ReportChartsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useReportFont();
        image = pageAt96Dpi();
        painter.begin(&image);
        DrawHelpers::initPainter(painter);
        pxPerMm = image.width() / 210.0;
    }
    void TearDown() override
    {
        if (painter.isActive())
            painter.end();
    }
    int px(double mm) const { return static_cast<int>(mm * pxPerMm); }
    // The row (pixels) between y0 and y1 with the most ink between x0 and x1.
    int inkiestRow(int x0, int x1, int y0, int y1) const
    {
        int best = y0, bestInk = -1;
        for (int y = y0; y <= y1; ++y) {
            int ink = 0;
            for (int x = x0; x <= x1; ++x)
                ink += isInked(image, x, y) ? 1 : 0;
            if (ink > bestInk) {
                bestInk = ink;
                best = y;
            }
        }
        return best;
    }
    // Columns (pixels) with ink in every tenth row from y0 to y1.
    QList<PixelRun> tallColumns(int x0, int x1, int y0, int y1) const
    {
        QList<PixelRun> columns;
        int start = -1;
        for (int x = x0; x <= x1 + 1; ++x) {
            bool tall = x <= x1;
            for (int band = 0; band < 10 && tall; ++band) {
                const int from = y0 + (y1 - y0) * band / 10;
                const int to = y0 + (y1 - y0) * (band + 1) / 10;
                tall = anyIn(image, QRect(x, from, 1, to - from + 1), isInked);
            }
            if (tall && start < 0)
                start = x;
            if (!tall && start >= 0) {
                columns.append({start, x - 1});
                start = -1;
            }
        }
        return columns;
    }

    LogCapture log;
    QImage image;
    QPainter painter;
    double pxPerMm = 1;
};

} // namespace

TEST_F(ReportChartsTest, HistogramBarsShowTheShareOfIntervals)
{
    // 25 of 100 intervals in the 0.8 s bin, 75 in the 1.0 s bin, on a scale
    // of 100 mm (the rectangle leaves two font heights above and below).
    RRintervals intervals;
    const auto buffer = beats(repeated(800, 25) + repeated(1000, 75));
    intervals.loadFromBuffer(buffer.get(), 0, buffer->getCount(), 500);
    ASSERT_EQ(intervals.getIntervalCount(), 100);
    QFont font = DrawHelpers::getPdfFont();
    font.setPointSize(3);
    const int h = QFontMetrics(font, &image).height();
    const QRect rect(QPoint(10, 20), QPoint(200, 20 + 100 + 4 * h));
    DrawHelpers::drawHistogram(painter, rect, DrawHelpers::defaultPrinterPalette(), intervals);
    painter.end();

    const int yBase = inkiestRow(px(40), px(199), px(rect.bottom() - 3 * h), px(rect.bottom() - h));
    EXPECT_NEAR(yBase / pxPerMm, rect.bottom() - 2 * h, 0.5);
    // Highest ink of each column above the axis, left of the zone captions'
    // row: the two bars' tops.
    QMap<int, int> tops; // height in px -> columns
    for (int x = px(40); x < px(199); ++x) {
        for (int y = px(20 + 2 * h + 1); y < yBase - 2; ++y) {
            if (isInked(image, x, y)) {
                tops[yBase - y] += 1;
                break;
            }
        }
    }
    // Bars 25 mm and 75 mm tall, each over about a seventh of the width
    // (the dotted top edge leaves some columns to the hatching just below).
    const auto columnsAt = [&](double mm) {
        int columns = 0;
        for (auto it = tops.cbegin(); it != tops.cend(); ++it) {
            const double height = it.key() / pxPerMm;
            if (height <= mm + 0.6 && height >= mm - 2.5)
                columns += it.value();
        }
        return columns;
    };
    EXPECT_GT(columnsAt(25), px(15));
    EXPECT_GT(columnsAt(75), px(15));
}

TEST_F(ReportChartsTest, HistogramZonesBorderOnTheRateBins)
{
    const struct
    {
        QList<int> intervals;
        int bins;
        int iT;
        int iN;
    } cases[] = {
        // Keys 0.2 0.4 0.7 0.8 0.9 1.0 1.1 1.4.
        {QList<int>{800, 900, 1000, 850, 950}, 8, 2, 6},
        // Keys 0.2 0.4 0.6 0.7 0.8 0.9 1.0 1.1 1.2 1.4.
        {QList<int>{600, 700, 800, 900, 1000, 1100, 1200}, 10, 3, 7},
    };
    const QRect rect(QPoint(10, 20), QPoint(200, 120));
    for (const auto& c : cases) {
        image.fill(Qt::white);
        RRintervals intervals;
        const auto buffer = beats(c.intervals);
        intervals.loadFromBuffer(buffer.get(), 0, buffer->getCount(), 500);
        DrawHelpers::drawHistogram(painter, rect, DrawHelpers::defaultPrinterPalette(), intervals);
        ASSERT_EQ(intervals.getSortedMapRR().size(), c.bins);
        // Columns inked over the upper half of the chart: the axis and the
        // two zone borders (the bars stay low: at most a seventh).
        const QList<PixelRun> columns = tallColumns(px(16.5), px(199), px(45), px(75));
        ASSERT_EQ(columns.size(), 3) << c.bins;
        // Bars of whole millimetres: the width past the axis over the bins.
        const double axis = columns.at(0).centre();
        const double barWidth = std::floor((200 - std::round(axis / pxPerMm)) / c.bins) * pxPerMm;
        EXPECT_NEAR((columns.at(1).centre() - axis) / barWidth, c.iT, 0.15) << c.bins;
        EXPECT_NEAR((columns.at(2).centre() - axis) / barWidth, c.iN, 0.15) << c.bins;
    }
}

TEST_F(ReportChartsTest, HistogramScaleEndsOnAnyRectangle)
{
    RRintervals intervals;
    const auto buffer = beats({800, 900});
    intervals.loadFromBuffer(buffer.get(), 0, buffer->getCount(), 500);
    // Lower than two cap heights, or empty: the percent labels still end.
    for (const QRect& rect : {QRect(10, 20, 100, 12), QRect(10, 20, 100, 1), QRect(10, 20, 0, 0)})
        DrawHelpers::drawHistogram(painter, rect, DrawHelpers::defaultPrinterPalette(), intervals);
    RRintervals none;
    DrawHelpers::drawHistogram(painter, QRect(10, 150, 100, 100), DrawHelpers::defaultPrinterPalette(), none);
    SUCCEED();
}

TEST_F(ReportChartsTest, RhythmogramHasALinePerMinute)
{
    // 150 s at 500 Hz: minute lines 0, 1 and 2.
    RRintervals intervals;
    const auto buffer = beats(repeated(1000, 149));
    intervals.loadFromBuffer(buffer.get(), 0, buffer->getCount(), 500);
    const QRect rect(QPoint(10, 20), QPoint(200, 120));
    const unsigned long count = buffer->getCount();
    ASSERT_GT(count, 500u * 120); // more than two minutes
    DrawHelpers::drawRhytmogram(painter, rect, DrawHelpers::defaultPrinterPalette(), buffer.get(), 0, count,
                                intervals, 500);
    painter.end();
    // Right of the interval labels (five characters wide).
    const QList<PixelRun> lines = tallColumns(px(19.2), px(199), px(35), px(100));
    ASSERT_EQ(lines.size(), 3);
    // The width past the axis in three equal minutes.
    const double minute = lines.at(1).centre() - lines.at(0).centre();
    EXPECT_NEAR(lines.at(2).centre() - lines.at(1).centre(), minute, 1.5);
    EXPECT_NEAR(lines.at(0).centre() + 3 * minute, px(200), 3);

    // A rate of 0 or less draws as 500.
    QImage at500 = image.copy();
    for (const int rate : {0, -250}) {
        image.fill(Qt::white);
        painter.begin(&image);
        DrawHelpers::initPainter(painter);
        DrawHelpers::drawRhytmogram(painter, rect, DrawHelpers::defaultPrinterPalette(), buffer.get(), 0, count,
                                    intervals, rate);
        painter.end();
        EXPECT_TRUE(image == at500) << rate;
    }
}

namespace {

bool isMagenta(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return qRed(p) > 180 && qBlue(p) > 180 && qGreen(p) < 100;
}

bool isGreen(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return qGreen(p) > 100 && qRed(p) < 80 && qBlue(p) < 80;
}

bool isBlue(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80;
}

// A beat from a mark at 100 to the next at 300 (frames), lead I and aVF
// given by the functions of the frame's offset in the beat.
std::unique_ptr<PacketBuffer> oneBeat(qint16 (*leadI)(int), qint16 (*aVF)(int), unsigned long capacity = 400)
{
    auto buffer = std::make_unique<PacketBuffer>(capacity);
    for (int i = 0; i < 400; ++i) {
        UBPpacket frame;
        frame.qrs = i == 100 || i == 300;
        if (i >= 100 && i < 300) {
            frame.channels[0] = leadI(i - 100);
            frame.channels[5] = aVF(i - 100);
        }
        buffer->addPacket(frame);
    }
    return buffer;
}

} // namespace

TEST_F(ReportChartsTest, AnalysisAxesDrawOnlyTheAnglesGiven)
{
    const QRect rect(20, 20, 80, 60);
    const int fontHeight = painter.fontMetrics().height();
    DrawHelpers::drawAngleAxes(painter, rect, DrawHelpers::defaultPrinterPalette(), 60, 0, 0);
    painter.end();
    const QRect all(0, 0, image.width(), image.height());
    EXPECT_TRUE(anyIn(image, all, isBlue));
    EXPECT_FALSE(anyIn(image, all, isGreen)); // a QRS angle of 0 draws no arrow
    // The lead axes in black around the centre (60, 50): the arrow of lead
    // I ends at the radius, 30 minus the font height (its label stands
    // above, its head strokes point back).
    int rightmost = 0;
    for (int y = px(50) - 1; y <= px(50) + 1; ++y) {
        const QList<PixelRun> runs = runsInRow(image, y, px(60), px(120), isDark);
        if (!runs.isEmpty())
            rightmost = std::max(rightmost, runs.last().last);
    }
    EXPECT_NEAR(rightmost / pxPerMm, 60 + 30 - fontHeight, 0.6);
}

TEST_F(ReportChartsTest, LiveAxesLoopOfTheLastBeat)
{
    // Lead I swings +-500 uV, aVF rises to 1000 uV: scale 40 uV/mm at a
    // radius of 25 mm, the loop reaching 25 mm below the centre.
    const auto buffer = oneBeat([](int k) { return static_cast<qint16>(k < 100 ? 500 : -500); },
                                [](int k) { return static_cast<qint16>(k < 100 ? k * 10 : (200 - k) * 10); });
    const int h = QFontMetrics(painter.font(), &image).height();
    const QRect rect(20, 20, 200 - 20, 2 * (25 + h));
    DrawHelpers::drawLiveAxes(painter, rect, DrawHelpers::defaultPrinterPalette(), buffer.get(), 350, true);
    painter.end();
    const int centreY = 20 + (2 * (25 + h)) / 2;
    int lowest = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (anyIn(image, QRect(0, y, image.width(), 1), isMagenta))
            lowest = y;
    }
    EXPECT_NEAR(lowest / pxPerMm, centreY + 25, 0.8);
    EXPECT_TRUE(anyIn(image, QRect(0, 0, image.width(), image.height()), isGreen)); // the QRS axis
}

TEST_F(ReportChartsTest, LiveAxesWithoutABeatToLoop)
{
    const auto zero = [](int) { return qint16(0); };
    const QRect rect(20, 20, 100, 100);
    const QRect all(0, 0, 794, 1123);
    // An all-zero beat: the axes, no loop.
    DrawHelpers::drawLiveAxes(painter, rect, DrawHelpers::defaultPrinterPalette(), oneBeat(zero, zero).get(), 350,
                              false);
    painter.end();
    EXPECT_TRUE(anyIn(image, all, isDark));
    EXPECT_FALSE(anyIn(image, all, isMagenta));

    // A pair found across the record's end (the marks at 100 and 300 seen
    // from 150 in a full buffer), or no mark at all: nothing.
    const struct
    {
        unsigned long position;
        bool marks;
    } cases[] = {{150, true}, {350, false}};
    for (const auto& c : cases) {
        image.fill(Qt::white);
        painter.begin(&image);
        DrawHelpers::initPainter(painter);
        const auto some = [](int) { return qint16(300); };
        auto buffer = oneBeat(some, some);
        if (!c.marks) {
            for (const unsigned long i : {100ul, 300ul}) {
                UBPpacket frame;
                buffer->getSinglePacket(frame, i);
                frame.qrs = false;
                buffer->replacePacket(frame, i);
            }
        }
        DrawHelpers::drawLiveAxes(painter, rect, DrawHelpers::defaultPrinterPalette(), buffer.get(), c.position, true);
        painter.end();
        EXPECT_FALSE(anyIn(image, all, isInked)) << c.position;
    }
}

TEST_F(ReportChartsTest, CycleRowsEachStartAtTheCycleStart)
{
    // Every lead the same: a spike at each mark, marks every 1000 frames; a
    // cycle of 1000 frames is 50 mm at 25 mm/s, wider than its row.
    auto buffer = std::make_unique<PacketBuffer>(6000);
    for (int i = 0; i < 6000; ++i) {
        UBPpacket frame;
        frame.qrs = i % 1000 == 700;
        const int phase = (i - 700 + 5000) % 1000;
        for (qint16& lead : frame.channels)
            lead = static_cast<qint16>(phase < 40 ? 1000 : (phase < 200 ? -300 : 0));
        buffer->addPacket(frame);
    }
    ECGMetaData meta;
    const QRect rect(0, 30, 190, 240);
    DrawHelpers::drawCardioCyclesPage(painter, rect, meta, 1000, buffer.get(), 0, 6000, 500);
    painter.end();
    // Column 1 has three rows of 80 mm; the traces of rows 1 and 2 are the
    // same picture 80 mm apart (to a pixel of rounding).
    const double rowShift = 80 * pxPerMm;
    const auto near = [this](int x, double y) {
        const int at = static_cast<int>(std::lround(y));
        return anyIn(image, QRect(x, at - 1, 1, 3), isDark);
    };
    int compared = 0;
    for (int x = px(19); x < px(44); ++x) {
        for (int y = px(35); y < px(109); ++y) {
            if (isDark(image, x, y)) {
                ASSERT_TRUE(near(x, y + rowShift)) << x << " " << y;
                ++compared;
            }
            if (isDark(image, x, static_cast<int>(std::lround(y + rowShift)))) {
                ASSERT_TRUE(near(x, y)) << x << " " << y;
            }
        }
    }
    EXPECT_GT(compared, 50);
}

TEST_F(ReportChartsTest, SingleChannelSweepMarksItsBeats)
{
    // The newest 150 frames, one a column, with a beat every 50 frames: a
    // magenta line at each beat, 50 columns (mm) apart.
    auto buffer = std::make_unique<PacketBuffer>(1000);
    for (int i = 0; i < 1000; ++i) {
        UBPpacket frame;
        frame.qrs = i % 50 == 0;
        frame.channels[0] = frame.qrs ? 1000 : 0;
        buffer->addPacket(frame);
    }
    const QRect rect(20, 20, 150, 60);
    DrawHelpers::drawSingleChannelLive(painter, rect, 4, 1, buffer.get(), UBPChannels::UBPChannelNames::UBP_I,
                                       false, 500);
    // A step that is not positive draws nothing.
    for (const double step : {0.0, -1.0})
        DrawHelpers::drawSingleChannelLive(painter, QRect(20, 120, 150, 60), 4, step, buffer.get(),
                                           UBPChannels::UBPChannelNames::UBP_I, false, 500);
    painter.end();
    const QList<PixelRun> beatsSeen = runsInRow(image, px(30), px(19), px(171), isMagenta);
    ASSERT_EQ(beatsSeen.size(), 3);
    EXPECT_NEAR((beatsSeen.at(1).centre() - beatsSeen.at(0).centre()) / pxPerMm, 50, 0.6);
    EXPECT_NEAR((beatsSeen.at(2).centre() - beatsSeen.at(1).centre()) / pxPerMm, 50, 0.6);
    EXPECT_FALSE(anyIn(image, QRect(0, px(115), image.width(), px(70)), isInked));
}

TEST_F(ReportChartsTest, ScattergramPlacesEachIntervalAgainstTheNext)
{
    // Two charts of the same range, one with a dot and one whose pairs all
    // hold an interval above 4 s (dropped): their difference is the dot.
    const struct
    {
        QList<int> withDot;
        QList<int> without;
        double lower;
        double upper;
        double rr;
        double next;
    } cases[] = {
        // All near 0.8 s: lower 0.4, upper 1.4.
        {{800, 800, 800}, {800, 5000, 800}, 0.4, 1.4, 0.8, 0.8},
        // Shortest 0.25 s, longest 2 s: lower 0.1, upper 2 (the pair
        // (1.0, 2.0) stands on the top edge and is left out).
        {{250, 1000, 2000}, {250, 5000, 1000, 2000}, 0.1, 2.0, 0.25, 1.0},
    };
    painter.end(); // each chart has a page of its own
    const QRect rect(QPoint(10, 20), QPoint(100, 100));
    const auto chart = [&](const QList<int>& list) {
        QImage page = pageAt96Dpi();
        RRintervals intervals;
        const auto buffer = beats(list);
        intervals.loadFromBuffer(buffer.get(), 0, buffer->getCount(), 500);
        QPainter chartPainter(&page);
        DrawHelpers::initPainter(chartPainter);
        DrawHelpers::drawScattergram(chartPainter, rect, DrawHelpers::defaultPrinterPalette(), intervals);
        return page;
    };
    for (const auto& c : cases) {
        image = chart(c.withDot);
        const QImage without = chart(c.without);
        // Nothing right of the chart: the pairs with 5 s are not drawn.
        EXPECT_FALSE(anyIn(without, QRect(px(101), 0, without.width() - px(101), without.height()), isInked))
            << c.rr;

        // The axes: the inkiest column on the left and row at the bottom.
        int xAxis = 0, bestColumn = -1;
        for (int x = px(10); x < px(40); ++x) {
            int ink = 0;
            for (int y = px(20); y < px(100); ++y)
                ink += isDark(image, x, y) ? 1 : 0;
            if (ink > bestColumn) {
                bestColumn = ink;
                xAxis = x;
            }
        }
        const int yBase = inkiestRow(px(40), px(100), px(70), px(100));
        const double axisMm = std::round(xAxis / pxPerMm);
        const double baseMm = std::round(yBase / pxPerMm);
        double sumX = 0, sumY = 0;
        int dot = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (isDark(image, x, y) && !isDark(without, x, y)) {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++dot;
                }
            }
        }
        ASSERT_GT(dot, 3) << c.rr;
        const double span = c.upper - c.lower;
        const double kx = (100 - axisMm) / span;
        const double ky = (baseMm - 20) / span;
        EXPECT_NEAR(sumX / dot / pxPerMm, axisMm + 1 + (c.rr - c.lower) * kx, 0.5) << c.rr;
        EXPECT_NEAR(sumY / dot / pxPerMm, baseMm - (c.next - c.lower) * ky, 0.5) << c.rr;
    }
}
