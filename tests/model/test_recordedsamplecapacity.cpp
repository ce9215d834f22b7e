// Every way of filling a record keeps at most RecordedSampleArray::MaxSamples
// samples, the first ones, and says so once. Each kind of bounding is shown
// once (the list constructor shares the vector's, the lead writer the raw
// channel writer's): records of this size are slow to build.
#include "model/recordedsamplearray.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using C = ECGChannelNames;

constexpr int Max = RecordedSampleArray::MaxSamples;
constexpr int OneTooMany = Max + 1;

// One more than the largest record, the last one marked so that a kept tail
// would show.
template <typename Container>
Container oneTooManySamples()
{
    Container samples(static_cast<size_t>(OneTooMany));
    samples.front().ecgSample[C::I] = 7;
    samples.back().ecgSample[C::I] = 9;
    return samples;
}

TEST(RecordedSampleCapacity, EveryConstructorAndWriterKeepsTheFirstMaxSamples)
{
    const LeadSystemConversion standard;
    struct Case
    {
        const char* name;
        std::function<RecordedSampleArray()> make;
        int firstI; // raw channel I of the first sample afterwards
    };
    const std::vector<Case> cases {
        { "std::vector constructor",
            [&] {
                return RecordedSampleArray(standard, oneTooManySamples<std::vector<RecordedSample>>(), 500, 1);
            },
            7 },
        { "QVector constructor",
            [&] {
                const QVector<RecordedSample> samples(OneTooMany);
                return RecordedSampleArray(standard, samples, 500, 1);
            },
            0 },
        { "raw channel writer",
            [] {
                RecordedSampleArray array;
                std::vector<short> values(static_cast<size_t>(OneTooMany), 3);
                array.WriteRawChannel(C::I, values);
                return array;
            },
            3 },
        { "respiration writer",
            [] {
                RecordedSampleArray array;
                // 1,000,001 values, one every eighth sample: 8,000,008 samples.
                array.WriteRawChannel(std::vector<int>(static_cast<size_t>(Max / 8 + 1), 5), 8);
                return array;
            },
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const RecordedSampleArray array = c.make();
        EXPECT_EQ(array.numECGSamples(), Max);
            EXPECT_EQ(array.samples().front().ecgSample[C::I], c.firstI);
        EXPECT_EQ(log.count(QStringLiteral("bounded to 8000000")), 1) << log.lines().join('\n').toStdString();
    }

    // The reading constructor reserves no more than the largest record.
    LogCapture log;
    const RecordedSampleArray reading(standard, 500, 1, static_cast<unsigned long>(OneTooMany));
    EXPECT_EQ(reading.samples().capacity(), Max);
    EXPECT_EQ(log.count(QStringLiteral("bounded to 8000000")), 1);
}

TEST(RecordedSampleCapacity, TheLargestRecordIsKeptWholeAndQuietly)
{
    LogCapture log;
    std::vector<short> values(static_cast<size_t>(Max), 2);
    values.back() = 6;
    RecordedSampleArray array;
    array.WriteRawChannel(C::II, values);
    ASSERT_EQ(array.numECGSamples(), Max);
    EXPECT_EQ(array.samples().back().ecgSample[C::II], 6);
    const RecordedSampleArray copy(LeadSystemConversion(), array.samples(), 500, 1);
    EXPECT_EQ(copy.numECGSamples(), Max);
    EXPECT_FALSE(log.contains(QStringLiteral("bounded")));
}

} // namespace
