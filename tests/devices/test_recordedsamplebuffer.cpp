/*
 * Checks a bounded store of ECG samples through its public calls: writing and trimming samples,
 * loading and returning whole arrays, reading one lead as integers, and deriving beat intervals
 * and features. The helpers give each sample its own number as channel value, so a read-back shows
 * which samples survived and in what order. Beat marks are placed by sample number, so the
 * distance between two marks is the interval in samples. Signal spies and log captures cover what
 * return values can't show, such as how often a change was announced. The tests build their own
 * buffers; only the last one also touches the shared instance.
 */
#include "devices/recordedsamplebuffer.h"

#include "devices/devicemetatypes.h"
#include "support/fastrandom.h"
#include "support/logcapture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using C = ECGChannelNames;
using M = ECGGlobalMarks;

// Sample number `i`: raw channel I holds i, aVR holds -i.
RecordedSample numbered(int i)
{
    // The cast matters in the large ring test, which writes 2 * 65543 + 3 = 131089 samples:
    // numbers from 32768 on don't fit a short, so that test casts its expected values the same
    // way.
    RecordedSample sample;
    sample.ecgSample[C::I] = static_cast<short>(i);
    sample.ecgSample[C::aVR] = static_cast<short>(-i);
    return sample;
}

RecordedSample marked(int i, M mark)
{
    RecordedSample sample = numbered(i);
    // The mark sits beside the channel values, so a marked sample reads on a lead exactly like
    // numbered(i).
    sample.ecgSample.setHWGlobalMark(mark);
    return sample;
}

std::vector<int> range(int first, int count)
{
    // range(37, 3) gives 37, 38, 39; a count of zero or less gives an empty vector.
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + i);
    return values;
}

// `count` samples with a beat mark at each of `beats`.
void writeBeats(RecordedSampleBuffer& buffer, int count, const std::vector<int>& beats)
{
    for (int i = 0; i < count; ++i) {
        // Entries of `beats` outside 0 to count - 1 match no sample and leave no mark.
        const bool beat = std::find(beats.begin(), beats.end(), i) != beats.end();
        buffer.writeRawSample(beat ? marked(i, M::HWBeat) : numbered(i));
    }
}

class RecordedSampleBufferTest : public ::testing::Test
{
protected:
    // A queued call can only carry a RecordedSample once Qt knows the type, so registration
    // precedes each test body and a test can also run alone.
    void SetUp() override { registerDeviceMetaTypes(); }
};

TEST_F(RecordedSampleBufferTest, StartsAndResetsEmpty)
{
    // The buffer lives on the stack, so it gets no QObject parent that could delete it too.
    RecordedSampleBuffer buffer(16, nullptr);
    EXPECT_EQ(buffer.maxECGSamples(), 16);
    EXPECT_EQ(buffer.samplingFrequency(), 1);
    EXPECT_EQ(buffer.rheographyStep(), 1);
    EXPECT_EQ(buffer.leadSystem(), LeadSystemConversion());

    buffer.setSamplingFrequency(500);
    // Gives reset() something to clear: a pacemaker mark for the features and two beats for one
    // interval. The assertion on that interval makes the later zero meaningful.
    buffer.writeRawSample(marked(0, M::HWPacemaker));
    buffer.writeRawSample(marked(1, M::HWBeat));
    buffer.writeRawSample(marked(2, M::HWBeat));
    ASSERT_EQ(buffer.numRRIntervals(), 1);

    // Created after the writes, so it counts the signal of reset() alone.
    QSignalSpy modified(&buffer, &RecordedSampleBuffer::dataModified);
    buffer.reset();
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(buffer.numECGSamples(), 0);
    EXPECT_EQ(buffer.numRRIntervals(), 0);
    // An empty buffer has to answer negative, zero and too large window lengths alike, with no
    // feature set.
    for (int n : { -1, 0, 1, 100 })
        EXPECT_EQ(buffer.globalFeatures(n), AutoGlobalFeatures(false, false, false)) << n;
    EXPECT_TRUE(buffer.readLSChannel(C::I).empty());
    EXPECT_TRUE(buffer.readLSChannel(C::I, 10).empty());
    EXPECT_TRUE(buffer.sampleArray().isEmpty());
    // The sampling parameters stay.
    EXPECT_EQ(buffer.samplingFrequency(), 500);
}

TEST_F(RecordedSampleBufferTest, RemoveFirstDropsTheOldestWithoutASignal)
{
    RecordedSampleBuffer buffer(16, nullptr);
    QSignalSpy modified(&buffer, &RecordedSampleBuffer::dataModified);
    for (int i = 0; i < 3; ++i)
        buffer.writeRawSample(numbered(i));
    buffer.removeFirst(1);
    // Three writes, three signals: a listener to dataModified does not hear that removeFirst()
    // took a sample away.
    EXPECT_EQ(modified.count(), 3);
    EXPECT_EQ(buffer.numECGSamples(), 2);
    EXPECT_EQ(buffer.readLSChannel(C::I), (std::vector<int> { 1, 2 }));

    // Zero and negative counts are no-ops.
    for (int count : { 0, -5 }) {
        buffer.removeFirst(count);
        EXPECT_EQ(buffer.readLSChannel(C::I), (std::vector<int> { 1, 2 })) << count;
    }
    // More than is held empties the buffer and no more.
    buffer.removeFirst(50);
    EXPECT_TRUE(buffer.isEmpty());
    // A write after the oversized removal shows that the count stopped at zero: 7 is then the only
    // sample read.
    buffer.writeRawSample(numbered(7));
    EXPECT_EQ(buffer.readLSChannel(C::I), std::vector<int> { 7 });
    // Three earlier writes plus this one; none of the four removals added a signal.
    EXPECT_EQ(modified.count(), 4);
}

TEST_F(RecordedSampleBufferTest, SampleArrayInAndOut)
{
    RecordedSampleBuffer buffer(100, nullptr);
    const LeadSystemConversion cabrera(ECGLeadSystems::Cabrera, true);

    // Something held before is replaced.
    buffer.writeRawSample(numbered(99));
    QSignalSpy modified(&buffer, &RecordedSampleBuffer::dataModified);
    // An empty array still brings its parameters: sample 99 goes, while 800, 8 and the lead system
    // come in, all under one signal.
    buffer.setSampleArray(RecordedSampleArray(cabrera, QVector<RecordedSample>(), 800, 8));
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(buffer.samplingFrequency(), 800);
    EXPECT_EQ(buffer.rheographyStep(), 8);
    EXPECT_EQ(buffer.leadSystem(), cabrera);

    QVector<RecordedSample> samples;
    // Marks at 0, 10, 20 and 30 give the array hardware analysis that has to survive the round
    // trip.
    for (int i = 0; i < 40; ++i)
        samples.append(i % 10 == 0 ? marked(i, M::HWBeat) : numbered(i));
    const RecordedSampleArray array(cabrera, samples, 500, 4);
    buffer.setSampleArray(array);
    EXPECT_EQ(buffer.numECGSamples(), 40);
    EXPECT_EQ(buffer.readLSChannel(C::I), range(0, 40));
    // invAVR is aVR inverted.
    EXPECT_EQ(buffer.readLSChannel(C::invAVR, 3), range(37, 3));
    // What comes back is the array, hardware analysis included.
    const RecordedSampleArray back = buffer.sampleArray();
    EXPECT_EQ(back, array);
    EXPECT_EQ(back.samples(), samples);
    EXPECT_DOUBLE_EQ(back.hwHR(), array.hwHR());
}

TEST_F(RecordedSampleBufferTest, SampleArrayLongerThanTheBufferKeepsItsFirstSamples)
{
    RecordedSampleBuffer buffer(10, nullptr);
    QVector<RecordedSample> samples;
    for (int i = 0; i < 25; ++i)
        samples.append(numbered(i));
    // Must exist before the call whose message it is to catch.
    LogCapture log;
    buffer.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, 500, 1));
    // Loading differs from writing past full: of samples 0 to 24 the first ten stay, whereas
    // single writes would push out the oldest.
    EXPECT_EQ(buffer.numECGSamples(), 10);
    EXPECT_EQ(buffer.readLSChannel(C::I), range(0, 10));
    EXPECT_TRUE(log.contains(QStringLiteral("keeps the first 10 of 25")));
}

TEST_F(RecordedSampleBufferTest, RRIntervalsCountBeatMarks)
{
    struct Case
    {
        std::vector<int> beats;
        int intervals;
    };
    // n marks enclose n - 1 intervals, so five marks give 4, and no mark gives 0 rather than -1.
    const std::vector<Case> cases {
        { {}, 0 },
        { { 3 }, 0 },
        { { 0, 5, 10, 15, 19 }, 4 },
    };
    for (const Case& c : cases) {
        RecordedSampleBuffer buffer(32, nullptr);
        writeBeats(buffer, 20, c.beats);
        EXPECT_EQ(buffer.numRRIntervals(), c.intervals) << c.beats.size();
    }
}

// The beat count is kept as samples come and go; after every step of a seeded
// run of writes (past full), removals of either size, array loads and resets
// it matches a count of the marks in sampleArray().
TEST_F(RecordedSampleBufferTest, TheBeatCountFollowsEveryChange)
{
    // The fixed seed repeats the same sequence on each run, so the step number in a failure
    // message leads back to the same state.
    FastRandom random(7);
    RecordedSampleBuffer buffer(40, nullptr);
    // Recounts from a copy of the held samples, independently of the count the buffer keeps.
    const auto counted = [&buffer] {
        const QVector<RecordedSample> held = buffer.sampleArray().samples();
        const int beats = static_cast<int>(std::count_if(held.begin(), held.end(),
            [](const RecordedSample& s) { return s.ecgSample.hasHWGlobalMark(M::HWBeat); }));
        return qMax(beats - 1, 0);
    };
    int next = 0;
    for (int step = 0; step < 3000; ++step) {
        // Values below 80 write, 80 to 93 remove, 94 to 97 load an array and the rest reset.
        // Writes dominate so that the 40 places can fill and old beats get overwritten.
        const int what = random.between(0, 99);
        std::string done;
        if (what < 80) {
            const bool beat = random.between(0, 2) == 0;
            buffer.writeRawSample(beat ? marked(next, M::HWBeat) : numbered(next));
            ++next;
            done = "write";
        } else if (what < 94) {
            // The span takes in negative counts, zero and more than the 40 samples the buffer can
            // hold.
            const int count = random.between(-2, 45);
            buffer.removeFirst(count);
            done = "removeFirst " + std::to_string(count);
        } else if (what < 98) {
            QVector<RecordedSample> samples;
            // Can exceed the capacity, and marks in the part cut off must not be counted: an array
            // of 50 carries 17 marks, but the 40 samples kept hold 14, hence 13 intervals.
            const int count = random.between(0, 50);
            for (int i = 0; i < count; ++i)
                samples.append(i % 3 == 0 ? marked(i, M::HWBeat) : numbered(i));
            buffer.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, 500, 1));
            done = "setSampleArray " + std::to_string(count);
        } else {
            buffer.reset();
            done = "reset";
        }
        // Stops at the first mismatch, because a wrong count would carry over into the following
        // steps and hide where it arose.
        ASSERT_EQ(buffer.numRRIntervals(), counted()) << "step " << step << " " << done;
    }
}

TEST_F(RecordedSampleBufferTest, RhythmChangeIsAnIntervalMoreThanThirtyPercentOff)
{
    struct Case
    {
        const char* name;
        std::vector<int> beats;
        bool change;
    };
    // The limit is strict and relative to the interval of 100: 130 is exactly 30 % off and no
    // change, 69 is 31 % off and is one. Measured against the longer interval, 140 would be only
    // 28.6 % off and go unnoticed. A single interval has nothing to be compared with.
    const std::vector<Case> cases {
        { "100 then 140: 40 % longer", { 0, 100, 200, 340 }, true },
        { "100 then 90: 10 % shorter", { 0, 100, 200, 290 }, false },
        { "100 then 130: exactly 30 % longer", { 0, 100, 200, 330 }, false },
        { "100 then 70: exactly 30 % shorter", { 0, 100, 170 }, false },
        { "100 then 69: just over 30 % shorter", { 0, 100, 169 }, true },
        { "two beats give one interval only", { 0, 300 }, false },
    };
    for (const Case& c : cases) {
        RecordedSampleBuffer buffer(400, nullptr);
        // 350 samples reach past the last beat at 340 and fit into 400 places, so no mark is lost
        // before the features are read.
        writeBeats(buffer, 350, c.beats);
        EXPECT_EQ(buffer.globalFeatures(350).hasArrhythmia(), c.change) << c.name;
        EXPECT_FALSE(buffer.globalFeatures(350).hasPacemaker()) << c.name;
    }

    // Only the newest n samples count: without the beat at 0 the intervals
    // 100 and 140 remain, without the one at 100 only 140.
    RecordedSampleBuffer buffer(400, nullptr);
    // The newest 300 of 350 samples are 50 to 349, the newest 200 are 150 to 349.
    writeBeats(buffer, 350, { 0, 100, 200, 340 });
    EXPECT_TRUE(buffer.globalFeatures(300).hasArrhythmia());
    EXPECT_FALSE(buffer.globalFeatures(200).hasArrhythmia());
}

TEST_F(RecordedSampleBufferTest, FeaturesScanTheNewestSamples)
{
    RecordedSampleBuffer buffer(64, nullptr);
    // The pacemaker mark is on the oldest of 11 samples and the lead break on the newest, so the
    // window length alone decides whether the first flag is set.
    buffer.writeRawSample(marked(0, M::HWPacemaker));
    for (int i = 1; i < 10; ++i)
        buffer.writeRawSample(numbered(i));
    buffer.writeRawSample(marked(10, M::HWLeadBreak));

    EXPECT_EQ(buffer.globalFeatures(1), AutoGlobalFeatures(false, true, false));
    EXPECT_EQ(buffer.globalFeatures(10), AutoGlobalFeatures(false, true, false));
    // n beyond the count scans everything.
    EXPECT_EQ(buffer.globalFeatures(11), AutoGlobalFeatures(true, true, false));
    EXPECT_EQ(buffer.globalFeatures(1000), AutoGlobalFeatures(true, true, false));
    EXPECT_EQ(buffer.readLSChannel(C::I, 1000), range(0, 11));
    // The two newest of samples 0 to 10 are 9 and 10, returned oldest first. Zero and negative
    // lengths read nothing, not everything.
    EXPECT_EQ(buffer.readLSChannel(C::I, 2), range(9, 2));
    EXPECT_TRUE(buffer.readLSChannel(C::I, 0).empty());
    EXPECT_TRUE(buffer.readLSChannel(C::I, -3).empty());
}

TEST_F(RecordedSampleBufferTest, RespirationReadsOnlyValidValues)
{
    RecordedSampleBuffer buffer(64, nullptr);
    for (int i = 0; i < 20; ++i) {
        RecordedSample sample = numbered(i);
        // Samples 0, 4, 8, 12 and 16 get a value. The others are skipped on reading, not returned
        // as zero, so 20 samples yield five values and their positions don't line up with those of
        // an ECG lead.
        if (i % 4 == 0)
            sample.rheoSample.SetValue(1000 + i);
        buffer.writeRawSample(sample);
    }
    EXPECT_EQ(buffer.readLSChannel(C::Resp), (std::vector<int> { 1000, 1004, 1008, 1012, 1016 }));
    // The newest 6 samples (14 to 19) hold one valid value.
    EXPECT_EQ(buffer.readLSChannel(C::Resp, 6), std::vector<int> { 1016 });

    // A lead without a raw channel reads as zeros; one whose raw channel a
    // sample does not hold reads as nothing.
    buffer.setLeadSystemConversion(LeadSystemConversion(QList<C> { C::I, C::S1 }));
    // V1 is not in the list set above, yet the result has the requested length of 3, unlike the
    // empty result for S1.
    EXPECT_EQ(buffer.readLSChannel(C::V1, 3), std::vector<int>(3, 0));
    LogCapture log;
    EXPECT_TRUE(buffer.readLSChannel(C::S1).empty());
    EXPECT_TRUE(log.contains(QStringLiteral("no raw channel")));
}

TEST_F(RecordedSampleBufferTest, AFullRingKeepsTheNewestSamples)
{
    // The ring wraps several times and across a block of its storage.
    for (int capacity : { 5, 65536 + 7 }) {
        SCOPED_TRACE(capacity);
        RecordedSampleBuffer buffer(capacity, nullptr);
        // Goes round twice and three further, so the oldest sample is not at the start of the
        // storage. With capacity 5 that is 13 samples, of which 8 to 12 remain.
        const int total = 2 * capacity + 3;
        // With capacity 5 only the beats at 8 and 12 are held, a single interval; the large
        // capacity is what tests many intervals across the wrap.
        for (int i = 0; i < total; ++i)
            buffer.writeRawSample(i % 4 == 0 ? marked(i, M::HWBeat) : numbered(i));
        ASSERT_EQ(buffer.numECGSamples(), capacity);
        const std::vector<int> newest = buffer.readLSChannel(C::I);
        // Has to hold before the loop indexes up to capacity - 1.
        ASSERT_EQ(newest.size(), static_cast<size_t>(capacity));
        for (int k = 0; k < capacity; ++k)
            ASSERT_EQ(newest[static_cast<size_t>(k)], static_cast<short>(total - capacity + k)) << k;
        // Beats every fourth sample all the way across the wrap.
        EXPECT_FALSE(buffer.globalFeatures(capacity).hasArrhythmia());
        const RecordedSampleArray array = buffer.sampleArray();
        ASSERT_EQ(array.numECGSamples(), capacity);
        EXPECT_EQ(array.samples().front().ecgSample[C::I], static_cast<short>(total - capacity));
        EXPECT_EQ(array.samples().back().ecgSample[C::I], static_cast<short>(total - 1));

        // Trimming and writing on keep the order.
        buffer.removeFirst(capacity - 2);
        // Two samples are left after the trim. With capacity 5 three go, 11 and 12 stay, and the
        // new 1 follows them.
        buffer.writeRawSample(numbered(1));
        EXPECT_EQ(buffer.readLSChannel(C::I),
            (std::vector<int> { static_cast<short>(total - 2), static_cast<short>(total - 1), 1 }));
    }
}

TEST_F(RecordedSampleBufferTest, SettersStoreBeforeTheyAnnounce)
{
    RecordedSampleBuffer buffer(8, nullptr);
    const LeadSystemConversion nab(ECGLeadSystems::Nab, false);
    std::vector<int> frequencies;
    std::vector<int> steps;
    std::vector<bool> enabled;
    std::vector<LeadSystemConversion> conversions;
    // Reads the getters while the signal is being delivered; a setter that announced first would
    // leave its old value in the list. Entry k belongs to the k-th setter call below.
    QObject::connect(&buffer, &RecordedSampleBuffer::dataModified, [&] {
        frequencies.push_back(buffer.samplingFrequency());
        steps.push_back(buffer.rheographyStep());
        enabled.push_back(buffer.rheographyEnabled());
        conversions.push_back(buffer.leadSystem());
    });
    buffer.setSamplingFrequency(800);
    buffer.setRheographyStep(8);
    buffer.setRheographyEnabled(false);
    buffer.setLeadSystemConversion(nab);
    // One signal per setter, and the guard for the indexing that follows.
    ASSERT_EQ(frequencies.size(), 4u);
    EXPECT_EQ(frequencies.front(), 800);
    EXPECT_EQ(steps[1], 8);
    EXPECT_FALSE(enabled[2]);
    EXPECT_EQ(conversions[3], nab);
}

TEST_F(RecordedSampleBufferTest, QueuedWritesArrive)
{
    // The recorder hands samples over from another thread's signal; the
    // types the slots take are registered.
    RecordedSampleBuffer buffer(8, nullptr);
    // A queued call copies the sample into an event, so the buffer stays empty until
    // processEvents() delivers it.
    QMetaObject::invokeMethod(&buffer, "writeRawSample", Qt::QueuedConnection,
        Q_ARG(RecordedSample, numbered(3)));
    EXPECT_TRUE(buffer.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(buffer.readLSChannel(C::I), std::vector<int> { 3 });
}

TEST_F(RecordedSampleBufferTest, CapacityIsBoundedAndTheSingletonHoldsTheLargestRecord)
{
    {
        // Both out-of-range capacities are clamped, 0 to 1 and MaxSamples + 1 to MaxSamples, and
        // each leaves one log line with the word "capacity", hence two.
        LogCapture log;
        EXPECT_EQ(RecordedSampleBuffer(0, nullptr).maxECGSamples(), 1);
        EXPECT_EQ(RecordedSampleBuffer(RecordedSampleArray::MaxSamples + 1, nullptr).maxECGSamples(),
            RecordedSampleArray::MaxSamples);
        EXPECT_EQ(log.lines().filter(QStringLiteral("capacity")).size(), 2);
    }
    RecordedSampleBuffer* shared = RecordedSampleBuffer::instance();
    EXPECT_EQ(shared, RecordedSampleBuffer::instance());
    EXPECT_EQ(shared->maxECGSamples(), RecordedSampleArray::MaxSamples);
    // Without a parent, no QObject tree deletes the shared buffer.
    EXPECT_EQ(shared->parent(), nullptr);
}

} // namespace
