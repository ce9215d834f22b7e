#include "reports/ecgbufferhelpers.h"
#include "reports/packetbuffer.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>

using Helpers = EcgBufferHelpers;
using Channel = UBPChannels::UBPChannelNames;

namespace {

// A buffer of n frames (full unless the capacity is larger) with QRS marks
// at the given indexes; lead I of frame i is i, every other lead 0.
std::unique_ptr<PacketBuffer> framesWithMarks(unsigned long n, std::initializer_list<unsigned long> marks,
                                              unsigned long capacity = 0)
{
    auto buffer = std::make_unique<PacketBuffer>(capacity > n ? capacity : n);
    for (unsigned long i = 0; i < n; ++i) {
        UBPpacket frame;
        frame.channels[0] = static_cast<qint16>(i % 30000);
        for (const unsigned long mark : marks)
            frame.qrs = frame.qrs || mark == i;
        buffer->addPacket(frame);
    }
    return buffer;
}

} // namespace

TEST(EcgBufferHelpers, DistancesBetweenMarks)
{
    LogCapture log;
    EXPECT_EQ(Helpers::findShiftFromPrevQRS(framesWithMarks(50, {20}).get(), 20), 0);
    EXPECT_EQ(Helpers::findShiftFromPrevQRS(framesWithMarks(50, {20}).get(), 23), 3);

    const auto two = framesWithMarks(400, {100, 180});
    EXPECT_EQ(Helpers::findLastShiftQRS(two.get(), 200), 79);
    const auto three = framesWithMarks(400, {100, 180, 300});
    EXPECT_EQ(Helpers::findDiffShiftQRS(three.get(), 310), -40);

    // The end frame of a range is not counted.
    const auto counted = framesWithMarks(20, {3, 9});
    EXPECT_EQ(Helpers::countQRS(counted.get(), 0, 9), 1);
    EXPECT_EQ(Helpers::countQRS(counted.get(), 0, 10), 2);
    EXPECT_EQ(Helpers::countQRS(counted.get(), 5, 5), 0);

    EXPECT_DOUBLE_EQ(Helpers::getIntervalInMs(counted.get(), 0, 10), 20.0);
    EXPECT_DOUBLE_EQ(Helpers::getIntervalInMs(framesWithMarks(300, {}).get(), 10, 260), 500.0);
}

TEST(EcgBufferHelpers, PreviousAndNextMarks)
{
    LogCapture log;
    const struct
    {
        std::initializer_list<unsigned long> marks;
        unsigned long p;
        unsigned long maxSteps;
        unsigned long previous;
    } previousCases[] = {
        {{49, 45}, 50, 10, 45}, // the frame at p - 1 is not examined
        {{49, 45}, 50, 0, 0},
        {{30}, 50, 10, 0},
        {{30}, 50, 19, 30},
        {{30}, 50, 18, 0},
    };
    for (const auto& c : previousCases) {
        const auto buffer = framesWithMarks(100, c.marks);
        EXPECT_EQ(Helpers::findPrevQrsPointer(buffer.get(), c.p, c.maxSteps), c.previous) << c.p << " " << c.maxSteps;
    }

    EXPECT_EQ(Helpers::findNextQrsPointer(framesWithMarks(100, {14}).get(), 10, 5), 14u);
    EXPECT_EQ(Helpers::findNextQrsPointer(framesWithMarks(100, {15}).get(), 10, 5), 0u);
    EXPECT_EQ(Helpers::findNextQrsPointer(framesWithMarks(100, {15}).get(), 10, 0), 0u);
    // Never at head (the last frame here) or beyond.
    const auto buffer = framesWithMarks(100, {99});
    EXPECT_EQ(buffer->getHead(), 99u);
    EXPECT_EQ(Helpers::findNextQrsPointer(buffer.get(), 90, 50), 0u);
}

TEST(EcgBufferHelpers, ComplexBorders)
{
    LogCapture log;
    unsigned long start = 1, end = 1, qrs = 1;
    Helpers::findQrsComplexBorder(framesWithMarks(1100, {600, 1000}).get(), 1010, start, end, qrs);
    EXPECT_EQ(qrs, 600u);
    EXPECT_EQ(start, 400u);
    EXPECT_EQ(end, 1000u);

    Helpers::findQrsComplexBorder(framesWithMarks(1100, {600, 1001}).get(), 1010, start, end, qrs);
    EXPECT_EQ(qrs, 600u);
    EXPECT_EQ(start, 399u); // 401 frames: 201 before the mark
    EXPECT_EQ(end, 1001u);

    // One mark: a buffer that is not full stops at its first frame...
    Helpers::findQrsComplexBorder(framesWithMarks(1100, {1000}, 2000).get(), 1010, start, end, qrs);
    EXPECT_EQ(start + end + qrs, 0u);
    // ...while a full one walks on from its other end and finds the same
    // mark again: an empty complex.
    Helpers::findQrsComplexBorder(framesWithMarks(1100, {1000}).get(), 1010, start, end, qrs);
    EXPECT_EQ(qrs, 1000u);
    EXPECT_EQ(start, 1000u);
    EXPECT_EQ(end, 1000u);
}

TEST(EcgBufferHelpers, ValueRangesAndLists)
{
    LogCapture log;
    PacketBuffer buffer(3);
    for (const qint16 value : {-5, -2, -4}) {
        UBPpacket frame;
        frame.channels[0] = value;
        frame.channels[11] = static_cast<qint16>(-value * 10); // V6
        buffer.addPacket(frame);
    }
    double min = 0, max = 0;
    Helpers::getChannelRangeInBuffer(&buffer, 0, 3, Channel::UBP_I, min, max);
    EXPECT_EQ(min, -5);
    EXPECT_EQ(max, -2);
    Helpers::getAllChannelsRangeInBuffer(&buffer, 0, 3, min, max);
    EXPECT_EQ(min, -5);
    EXPECT_EQ(max, 50);
    Helpers::getChannelRangeInBuffer(&buffer, 0, 0, Channel::UBP_I, min, max);
    EXPECT_EQ(min, std::numeric_limits<double>::max());
    EXPECT_EQ(max, std::numeric_limits<double>::lowest());

    EXPECT_EQ(Helpers::getChannelValuesFromBuffer(Channel::UBP_V6, &buffer, 0, 2), QVector<double>({50, 20}));
    // A read past what is stored ends the list, with its debug line; a
    // huge count reserves no more than the buffer holds.
    PacketBuffer partial(10);
    UBPpacket one;
    one.channels[0] = 7;
    partial.addPacket(one);
    EXPECT_EQ(Helpers::getNumChannelValuesFromBuffer(Channel::UBP_I, &partial, 0,
                                                     std::numeric_limits<unsigned long>::max()),
              QVector<double>({7}));
    EXPECT_TRUE(log.contains("EcgBufferHelpers::getNumChannelValuesFromBuffer error read 1 0"));
}

TEST(EcgBufferHelpers, HeartAxisAtThePreviousMark)
{
    LogCapture log;
    const struct
    {
        qint16 leadI;
        qint16 aVF;
        double angle;
    } cases[] = {{500, 500, 45}, {-500, -500, 225}, {500, -500, 315}};
    for (const auto& c : cases) {
        PacketBuffer buffer(200);
        for (int i = 0; i < 200; ++i) {
            UBPpacket frame;
            frame.qrs = i == 100;
            frame.channels[0] = frame.qrs ? c.leadI : 0;
            frame.channels[5] = frame.qrs ? c.aVF : 0; // aVF
            buffer.addPacket(frame);
        }
        EXPECT_NEAR(Helpers::getHeartAxeLive(&buffer, 150), c.angle, 1e-9) << c.angle;
    }
    EXPECT_EQ(Helpers::getHeartAxeLive(framesWithMarks(2000, {100}).get(), 1700), 0.0);
}

TEST(EcgBufferHelpers, TypicalCycleOfWholeWindowsOnly)
{
    LogCapture log;
    // Marks at 100, 600 and 1100 of 1,500 frames, cycle 400: the first mark
    // opens the range, the windows start at 401 and 901, and output frame k
    // is the truncated mean of frames 401 + k and 901 + k.
    const auto source = framesWithMarks(1500, {100, 600, 1100});
    PacketBuffer output(1);
    unsigned long size = 1;
    Helpers::getCardioCyclesData(source.get(), 0, 1500, 400, &output, size);
    ASSERT_EQ(size, 400u);
    ASSERT_EQ(output.getCount(), 400u);
    for (unsigned long k = 0; k < 400; ++k) {
        UBPpacket frame;
        ASSERT_EQ(output.getSinglePacket(frame, k), 0);
        EXPECT_EQ(frame.channels[0], (401 + k + 901 + k) / 2) << k;
        EXPECT_EQ(frame.qrs, k == 199) << k;
    }
    EXPECT_TRUE(log.contains("EcgBufferHelpers::getCardioCyclesData found cycles: 2"));

    // Means truncate toward zero: 3 and 4 give 3, -3 and -4 give -3; a
    // cycle of 401 frames puts its mark at 199 as well (200 before it).
    PacketBuffer pairs(40);
    for (int i = 0; i < 40; ++i) {
        UBPpacket frame;
        frame.qrs = i == 5 || i == 15 || i == 25;
        frame.channels[1] = static_cast<qint16>(i < 20 ? 3 : 4);
        frame.channels[2] = static_cast<qint16>(i < 20 ? -3 : -4);
        pairs.addPacket(frame);
    }
    Helpers::getCardioCyclesData(&pairs, 0, 40, 5, &output, size);
    ASSERT_EQ(size, 5u);
    UBPpacket mean;
    output.getSinglePacket(mean, 0);
    EXPECT_EQ(mean.channels[1], 3);
    EXPECT_EQ(mean.channels[2], -3);

    // Windows that would reach past the range's end (a last mark 150 frames
    // from the end) or before its start are dropped, not wrapped around.
    const auto late = framesWithMarks(1500, {100, 600, 1350});
    Helpers::getCardioCyclesData(late.get(), 0, 1500, 400, &output, size);
    EXPECT_TRUE(log.contains("EcgBufferHelpers::getCardioCyclesData found cycles: 1"));
    EXPECT_EQ(size, 400u);
    output.getSinglePacket(mean, 0);
    EXPECT_EQ(mean.channels[0], 401);
    const auto early = framesWithMarks(1500, {50, 120, 600});
    Helpers::getCardioCyclesData(early.get(), 0, 1500, 400, &output, size);
    output.getSinglePacket(mean, 0);
    EXPECT_EQ(mean.channels[0], 401);
    EXPECT_EQ(output.getCount(), 400u);
}

TEST(EcgBufferHelpers, TypicalCycleWithoutAWindowIsEmpty)
{
    LogCapture log;
    const struct
    {
        std::initializer_list<unsigned long> marks;
        int cycleLength;
    } cases[] = {{{600}, 400}, {{}, 400}, {{100, 600, 1100}, 0}, {{100, 600, 1100}, -5}};
    for (const auto& c : cases) {
        const auto source = framesWithMarks(1500, c.marks);
        PacketBuffer output(10);
        output.addPacket(UBPpacket());
        unsigned long size = 7;
        Helpers::getCardioCyclesData(source.get(), 0, 1500, c.cycleLength, &output, size);
        EXPECT_EQ(size, 0u) << c.cycleLength;
        EXPECT_EQ(output.getCount(), 0u) << c.cycleLength;
    }
}

TEST(EcgBufferHelpers, ComplexLabelsInLeadI)
{
    LogCapture log;
    // Lead I all negative: R is the least negative value, 3 frames after
    // the mark; S the lowest after R; Q the lowest before R.
    PacketBuffer buffer(400);
    for (int i = 0; i < 400; ++i) {
        UBPpacket frame;
        frame.channels[0] = -100;
        buffer.addPacket(frame);
    }
    const auto set = [&buffer](unsigned long index, qint16 value) {
        UBPpacket frame;
        buffer.getSinglePacket(frame, index);
        frame.channels[0] = value;
        buffer.replacePacket(frame, index);
    };
    set(203, -10);
    set(210, -300);
    set(190, -200);
    const QList<Helpers::UBPLabel> labels = Helpers::createComplexLabel(&buffer, 50, 300, 200);
    QStringList names;
    for (const Helpers::UBPLabel& label : labels)
        names.append(label.name);
    EXPECT_EQ(names, QStringList({"u", "RR интервал", "R", "Rval", "RU diff", "S", "Sval", "SU diff", "Q", "Qval",
                                  "QU diff"}));
    const struct
    {
        int index;
        quint64 position;
        double value;
        QString unit;
    } expected[] = {{0, 200, 0, ""},   {1, 0, 200, "мс"},   {2, 203, 0, ""},   {3, 0, -10, "мВ"},
                    {4, 0, 3, "пак"},  {5, 210, 0, ""},     {6, 0, -300, "мВ"}, {7, 0, 10, "пак"},
                    {8, 190, 0, ""},   {9, 0, -200, "мВ"},  {10, 0, 10, "пак"}};
    for (const auto& e : expected) {
        EXPECT_EQ(labels.at(e.index).position, e.position) << e.index;
        EXPECT_EQ(labels.at(e.index).value, e.value) << e.index;
        EXPECT_EQ(labels.at(e.index).unit, e.unit) << e.index;
    }
}

TEST(EcgBufferHelpers, ValueListOperations)
{
    int index = 0;
    double value = 0;
    Helpers::findMaxPosValue({1, 5, 5}, index, value);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(value, 5);
    Helpers::findMinPosValue({2, -1, -1}, index, value);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(value, -1);
    Helpers::findMaxPosValue({}, index, value);
    EXPECT_EQ(index, -1);
    Helpers::findMinPosValue({}, index, value);
    EXPECT_EQ(index, -1);

    EXPECT_EQ(Helpers::getDervPerc({-10, 5, 0}), QVector<int>({100, 50, 0}));
    EXPECT_EQ(Helpers::getDervPerc({7, -7}), QVector<int>({100, 100}));
    EXPECT_EQ(Helpers::getDervPerc({}), QVector<int>());
    // Magnitudes of the extreme ints do not overflow.
    EXPECT_EQ(Helpers::getDervPerc({std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max()}),
              QVector<int>({100, 0, 99}));

    EXPECT_EQ(Helpers::getChannelValuesDerv({0, 1, 2, 3, 4, 5}), QVector<int>({0, 0, -3, -3, 0, 0}));
    EXPECT_EQ(Helpers::getChannelValuesDerv({9, 1, 2, 3}), QVector<int>(4, 0));
    EXPECT_EQ(Helpers::getChannelValuesDerv({5, 4, 3, 2, 1}), QVector<int>({0, 0, 3, 0, 0}));
    EXPECT_EQ(Helpers::getChannelValuesDerv({1e300, 1e300, 0, -1e300, -1e300}),
              QVector<int>({0, 0, std::numeric_limits<int>::max(), 0, 0}));
}
