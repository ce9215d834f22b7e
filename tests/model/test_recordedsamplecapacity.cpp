// Every way of filling a record keeps at most RecordedSampleArray::MaxSamples
// samples, the first ones, and says so once. Records of this size are slow
// to build, so each kind of bounding is shown once and the writers share one
// array: the list constructor bounds as the vector one does, the lead writer
// as the raw channel writer.
#include "model/recordedsamplearray.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using C = ECGChannelNames;

constexpr int Max = RecordedSampleArray::MaxSamples;
constexpr int OneTooMany = Max + 1;

int boundedLines(const LogCapture& log)
{
    return log.lines().filter(QStringLiteral("bounded to 8000000")).size();
}

TEST(RecordedSampleCapacity, ConstructorsKeepTheFirstMaxSamples)
{
    const LeadSystemConversion standard;
    {
        std::vector<RecordedSample> samples(static_cast<size_t>(OneTooMany));
        samples.front().ecgSample[C::I] = 7;
        samples[Max - 1].ecgSample[C::I] = 8;
        samples.back().ecgSample[C::I] = 9;
        LogCapture log;
        const RecordedSampleArray array(standard, samples, 500, 1);
        ASSERT_EQ(array.numECGSamples(), Max);
        EXPECT_EQ(array.samples().front().ecgSample[C::I], 7);
        EXPECT_EQ(array.samples().back().ecgSample[C::I], 8);
        EXPECT_EQ(boundedLines(log), 1);
    }
    {
        QVector<RecordedSample> samples(OneTooMany);
        samples.last().ecgSample[C::I] = 9;
        LogCapture log;
        const RecordedSampleArray array(standard, samples, 500, 1);
        ASSERT_EQ(array.numECGSamples(), Max);
        EXPECT_EQ(array.samples().back().ecgSample[C::I], 0);
        EXPECT_EQ(boundedLines(log), 1);
    }
    // The reading constructor reserves no more than the largest record.
    LogCapture log;
    const RecordedSampleArray reading(standard, 500, 1, static_cast<unsigned long>(OneTooMany));
    EXPECT_EQ(reading.samples().capacity(), Max);
    EXPECT_EQ(boundedLines(log), 1);
}

TEST(RecordedSampleCapacity, WritersKeepTheFirstMaxSamples)
{
    std::vector<short> values(static_cast<size_t>(OneTooMany), 3);
    values[Max - 1] = 4;
    values.back() = 5;

    // An empty array grows to the largest record and no further.
    RecordedSampleArray array;
    {
        LogCapture log;
        array.WriteRawChannel(C::II, values);
        ASSERT_EQ(array.numECGSamples(), Max);
        EXPECT_EQ(array.samples().back().ecgSample[C::II], 4);
        EXPECT_EQ(boundedLines(log), 1);
    }
    {
        LogCapture log;
        array.WriteLSChannel(C::I, values);
        ASSERT_EQ(array.numECGSamples(), Max);
        EXPECT_EQ(array.samples().back().ecgSample[C::I], 4);
        EXPECT_EQ(boundedLines(log), 1);
    }
    {
        // 1,000,001 values, one every eighth sample: 8,000,008 samples.
        LogCapture log;
        array.WriteRawChannel(std::vector<int>(static_cast<size_t>(Max / 8 + 1), 6), 8);
        ASSERT_EQ(array.numECGSamples(), Max);
        EXPECT_EQ(array.ReadRespRawChannel().size(), static_cast<size_t>(Max / 8));
        EXPECT_EQ(boundedLines(log), 1);
    }
    {
        // Exactly the largest record is kept whole, without a word.
        LogCapture log;
        values.pop_back();
        array.WriteRawChannel(C::III, values);
        EXPECT_EQ(array.numECGSamples(), Max);
        EXPECT_EQ(array.samples().back().ecgSample[C::III], 4);
        EXPECT_FALSE(log.contains(QStringLiteral("bounded")));
    }
}

} // namespace
