#include "reports/packetbuffer.h"
#include "reports/rrintervals.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Frames with QRS marks at the given indexes (and a pacemaker mark at
// `pacemakerAt` when not negative), `count` frames in all.
std::unique_ptr<PacketBuffer> markedBuffer(const QList<int>& marks, int count, int pacemakerAt = -1)
{
    auto buffer = std::make_unique<PacketBuffer>(static_cast<unsigned long>(count));
    for (int i = 0; i < count; ++i) {
        UBPpacket frame;
        frame.qrs = marks.contains(i);
        frame.pacemaker = i == pacemakerAt;
        buffer->addPacket(frame);
    }
    return buffer;
}

// Marks separated by the given numbers of frames, starting at frame 0.
RRintervals loaded(const QList<int>& gaps, int rate)
{
    QList<int> marks{0};
    for (const int gap : gaps)
        marks.append(marks.last() + gap);
    auto buffer = markedBuffer(marks, marks.last() + 2);
    RRintervals rr;
    rr.loadFromBuffer(buffer.get(), 0, buffer->getHead(), rate);
    return rr;
}

} // namespace

TEST(RRintervals, IntervalsBetweenMarks)
{
    auto buffer = markedBuffer({0, 500, 1000}, 1002);
    RRintervals rr;
    rr.loadFromBuffer(buffer.get(), 0, buffer->getHead(), 500);
    EXPECT_EQ(rr.getIntervals(), (QList<double>{1000.0, 1000.0}));

    // A mark on the end pointer is not read.
    rr.loadFromBuffer(buffer.get(), 0, 1000, 500);
    EXPECT_EQ(rr.getIntervals(), (QList<double>{1000.0}));

    // A rate of 0 or less counts as 500.
    rr.loadFromBuffer(buffer.get(), 0, buffer->getHead(), 0);
    EXPECT_EQ(rr.getSampleRate(), 500);
    EXPECT_EQ(rr.getIntervals(), (QList<double>{1000.0, 1000.0}));
    rr.loadFromBuffer(buffer.get(), 0, buffer->getHead(), -250);
    EXPECT_EQ(rr.getIntervals(), (QList<double>{1000.0, 1000.0}));

    // An end before the start runs over the end of a full buffer.
    rr.loadFromBuffer(buffer.get(), 400, 100, 500);
    EXPECT_EQ(rr.getIntervals(), (QList<double>{1000.0, 4.0}));   // 1000, 1001, then 0
}

TEST(RRintervals, FiguresOfTwoIntervals)
{
    RRintervals rr = loaded({1000, 700}, 1000);
    EXPECT_DOUBLE_EQ(rr.getTotalSum(), 1700.0);
    EXPECT_DOUBLE_EQ(rr.getMin(), 700.0);
    EXPECT_DOUBLE_EQ(rr.getMax(), 1000.0);
    EXPECT_DOUBLE_EQ(rr.getAverage(), 850.0);
    EXPECT_NEAR(rr.getMinToMax(), 1.4286, 1e-4);
    EXPECT_EQ(rr.getAverageHeartRate(), 71);
    EXPECT_EQ(rr.getMinCloseDelta(), 0);
    EXPECT_EQ(rr.getMaxCloseDelta(), 0);
    EXPECT_EQ(rr.getDeltaCount(), 0);
    EXPECT_EQ(rr.getIntervalCount(), 2);
}

TEST(RRintervals, HistogramsAndDifferenceBins)
{
    RRintervals rr = loaded({800, 850, 1000}, 1000);
    EXPECT_EQ(rr.getMinCloseDelta(), 100);
    EXPECT_EQ(rr.getMaxCloseDelta(), 100);
    EXPECT_EQ(rr.getDeltaCount(), 2);
    const QMap<double, int> expected{{0.2, 0}, {0.4, 0}, {0.7, 0}, {0.8, 1}, {0.9, 1},
                                     {1.0, 1}, {1.1, 0}, {1.4, 0}};
    EXPECT_EQ(rr.getSortedMapRR(), expected);

    // Bin edges at 10 kHz: RR bins are rounded, differences truncated.
    const struct
    {
        QList<int> gaps;   // frames at 10 kHz
        QList<double> rrBins;
        int maxDelta;
    } cases[] = {
        {{10000, 8501, 8501, 9500}, {0.9, 1.0}, 100},   // 149.9 ms -> 100; 0 -> 0
        {{10000, 9001, 9001}, {0.9, 1.0}, 0},           // 99.9 ms -> 0, one bin
        {{7499}, {0.7}, 0},                             // 749.9 ms -> 700
        {{7500}, {0.8}, 0},                             // 750 ms -> 800
    };
    for (const auto& c : cases) {
        RRintervals r = loaded(c.gaps, 10000);
        r.calculateBaseParameters();
        for (const double bin : c.rrBins)
            EXPECT_GT(r.getSortedMapRR().value(bin), 0) << bin;
        EXPECT_EQ(r.getMaxCloseDelta(), c.maxDelta) << c.gaps.first();
    }
}

TEST(RRintervals, EmptyAndPacemaker)
{
    RRintervals fresh;
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_EQ(fresh.getMin(), std::numeric_limits<double>::max());
    EXPECT_EQ(fresh.getMax(), std::numeric_limits<double>::min());
    EXPECT_EQ(fresh.getAverage(), 0.0);
    EXPECT_EQ(fresh.getAverageHeartRate(), 0);
    EXPECT_EQ(fresh.getMinCloseDelta(), 0);
    EXPECT_EQ(fresh.getSortedMapRR().size(), 6);

    auto buffer = markedBuffer({30, 60}, 100, 5);
    RRintervals rr;
    rr.loadFromBuffer(buffer.get(), 0, 0, 500);
    EXPECT_TRUE(rr.isEmpty());
    EXPECT_FALSE(rr.isPaceMakerDetected());
    EXPECT_EQ(rr.getMin(), std::numeric_limits<double>::max());
    rr.loadFromBuffer(buffer.get(), 0, buffer->getHead(), 500);
    EXPECT_TRUE(rr.isPaceMakerDetected());   // before the first QRS mark
    EXPECT_EQ(rr.getIntervals(), (QList<double>{60.0}));
    rr.loadFromBuffer(nullptr, 0, 10, 500);
    EXPECT_TRUE(rr.isEmpty());
}

TEST(RRintervals, CopiesTakeTheIntervalsOnly)
{
    QObject owner;
    RRintervals source(&owner);
    auto buffer = markedBuffer({0, 500}, 502);
    source.loadFromBuffer(buffer.get(), 0, buffer->getHead(), 1000);
    ASSERT_EQ(source.getAverage(), 500.0);

    const RRintervals copy(source);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.getIntervals(), source.getIntervals());

    QObject other;
    RRintervals target(&other);
    target = source;
    EXPECT_EQ(target.parent(), &other);
    EXPECT_EQ(target.getIntervals(), source.getIntervals());
    EXPECT_EQ(target.getAverage(), 500.0);   // calculated anew
}

TEST(RRintervals, HeartRateOfHighSampleRatesIsComputedIn64Bits)
{
    // Marks one frame apart: each interval is 1000 / rate ms, the rate 60 * rate.
    const struct
    {
        int rate;
        qint64 heartRate;
    } cases[] = {
        {1000, 60000},
        {35791394, 2147483640},      // the last rate whose figure fits 32 bits
        {35791395, 2147483700},
        {2147483647, 128849018820},
    };
    for (const auto& c : cases) {
        RRintervals rr = loaded({1, 1, 1}, c.rate);
        ASSERT_EQ(rr.getIntervalCount(), 3) << c.rate;
        EXPECT_EQ(rr.getAverageHeartRate(), c.heartRate) << c.rate;
    }
}

TEST(RRintervals, RangesBeyondTheStoredFramesAreRefused)
{
    // 100 frames, marks every 10, a pacemaker mark at frame 7.
    QList<int> marks;
    for (int i = 0; i < 100; i += 10)
        marks.append(i);
    auto buffer = markedBuffer(marks, 100, 7);
    ASSERT_EQ(buffer->getCount(), 100u);
    const unsigned long wrapsToAThousandFrames = 4294967296ul - 1000ul + 150ul;
    const struct
    {
        const char* what;
        unsigned long from;
        unsigned long to;
    } refused[] = {
        {"start on the count", 100, 50},
        {"start far beyond, a wrapped size of 1000 frames", wrapsToAThousandFrames, 50},
        {"end beyond the count", 0, 1000},
    };
    for (const auto& c : refused) {
        RRintervals rr;
        rr.loadFromBuffer(buffer.get(), c.from, c.to, 500);
        EXPECT_TRUE(rr.isEmpty()) << c.what;
        EXPECT_FALSE(rr.isPaceMakerDetected()) << c.what;
    }
    // The last stored frame still starts a range, and the count ends one.
    RRintervals rr;
    rr.loadFromBuffer(buffer.get(), 99, 100, 500);
    EXPECT_TRUE(rr.isEmpty());
    rr.loadFromBuffer(buffer.get(), 0, 100, 500);
    EXPECT_EQ(rr.getIntervalCount(), 9);
    EXPECT_TRUE(rr.isPaceMakerDetected());
}
