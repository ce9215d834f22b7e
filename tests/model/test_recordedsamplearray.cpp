/*
 * Pins down how a RecordedSampleArray is built, analysed, copied, written and read. Small builders
 * produce sample vectors with known marks or channel values, the tests push them through a
 * constructor or a writer, and then compare the readers' results with numbers worked out by hand.
 * Most tests walk a table of cases, with a trace naming the case that failed. The hardware results
 * (rate, arrhythmia, pacemaker, lead breaks) are expected right after construction from samples
 * and again after marks are set or reset. Size rules matter throughout: an empty array takes its
 * length from the first channel written, and later writes can shorten it but not lengthen it.
 */
#include "model/recordedsamplearray.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using C = ECGChannelNames;
using M = ECGGlobalMarks;
using L = ECGLocalMarks;
using S = ECGParameterSource;
// A source that is neither AUTO nor USER. The tests use it to fix what happens to values outside
// the two known ones: the QRS count treats it as USER, the R count ignores it, and mark entries
// keep it as a third source.
const auto OtherSource = static_cast<S>(3);

// Builds count default samples and sets the one hardware mark at the given indexes. The indexes
// are not checked, so each must lie in 0 to count - 1.
std::vector<RecordedSample> samplesWithMarks(int count, M mark, const std::vector<int>& marked)
{
    std::vector<RecordedSample> samples(static_cast<size_t>(count));
    for (int index : marked)
        samples[static_cast<size_t>(index)].ecgSample.setHWGlobalMark(mark);
    return samples;
}

// Samples whose raw channel c holds 100 * c + i at sample i.
std::vector<RecordedSample> numberedSamples(int count)
{
    // The value names both channel and sample, so a mix-up of either shows in a failed comparison:
    // channel 3 at sample 4 holds 304. The largest count used here is 1600, giving at most 1200 +
    // 1599 = 2799, well within a short.
    std::vector<RecordedSample> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        for (int channel = 1; channel <= 12; ++channel)
            samples[static_cast<size_t>(i)].ecgSample[static_cast<C>(channel)]
                = static_cast<short>(100 * channel + i);
    }
    return samples;
}

// Lead reads give int while lead writes take short, so a value read must be narrowed before it can
// be written back. Callers must pass values that fit a short.
std::vector<short> toShorts(const std::vector<int>& values)
{
    return std::vector<short>(values.begin(), values.end());
}

// Passes only if the action throws std::out_of_range with exactly this text. An exception of
// another type is not caught here and fails the whole test, while a missing one is recorded and
// the test goes on.
void expectChannelRefused(const std::function<void()>& action)
{
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "invalid channel supplied as subscript element");
    }
}

// Checks the zero state of a default array, that the container constructors agree, and that the
// reserving constructor leaves the array empty.
TEST(RecordedSampleArray, Construction)
{
    // The getters must work without samples and without a frequency, giving zeros and empty lists
    // rather than failing.
    const RecordedSampleArray empty;
    EXPECT_EQ(empty.leadSystem(), LeadSystemConversion());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.numECGSamples(), 0);
    EXPECT_EQ(empty.samplingFrequency(), 0);
    EXPECT_EQ(empty.rheographyStep(), 0);
    EXPECT_EQ(empty.hwHR(), 0.0);
    EXPECT_FALSE(empty.hwPacemaker() || empty.hwLeadBreaks() || empty.hwArrhythmia());
    EXPECT_EQ(empty.rrStatistics(), AutoGlobalRRStatistics());
    EXPECT_EQ(empty.getNumQRS(S::AUTO), 0);
    EXPECT_EQ(empty.getNumQRS(S::USER), 0);
    EXPECT_TRUE(empty.globalMarkEntries().isEmpty());
    EXPECT_TRUE(empty.localMarkEntries().isEmpty());

    // The vector and the list constructors give the same array, analysed.
    const LeadSystemConversion nab(ECGLeadSystems::Nab, true);
    // 1600 samples leave room for the beat at 1500. At 500 samples a second, beats 500 samples
    // apart are 1000 ms apart, hence the rate of 60 below.
    std::vector<RecordedSample> samples = numberedSamples(1600);
    for (int beat : { 0, 500, 1000, 1500 })
        samples[static_cast<size_t>(beat)].ecgSample.setHWGlobalMark(M::HWBeat);
    // One lead break is enough to raise the flag for the whole array.
    samples[7].ecgSample.setHWGlobalMark(M::HWLeadBreak);
    const RecordedSampleArray fromVector(nab, samples, 500, 4);
    const RecordedSampleArray fromList(
        nab, std::list<RecordedSample>(samples.begin(), samples.end()), 500, 4);
    const RecordedSampleArray fromQVector(
        nab, QVector<RecordedSample>(samples.begin(), samples.end()), 500, 4);
    EXPECT_EQ(fromVector.rawSamples(), samples);
    EXPECT_EQ(fromVector.leadSystem(), nab);
    EXPECT_EQ(fromVector.samplingFrequency(), 500);
    EXPECT_EQ(fromVector.rheographyStep(), 4);
    // No analysis call was made: a rate other than 0 shows that the constructor has already
    // evaluated the marks.
    EXPECT_EQ(fromVector.hwHR(), 60.0);
    EXPECT_TRUE(fromVector.hwLeadBreaks());
    EXPECT_EQ(fromList, fromVector);
    EXPECT_EQ(fromQVector, fromVector);
    // The three Nab leads come first and respiration last.
    EXPECT_EQ(fromVector.availableChannels(), (std::vector<C> { C::Dor, C::Ant, C::Inf, C::Resp }));

    // The reading constructor reserves room, bounded to the largest record,
    // and does not analyse.
    const RecordedSampleArray reading(nab, 800, 8, 1000);
    EXPECT_TRUE(reading.isEmpty());
    // Reserving promises at least the requested room, so this is a lower bound and not an exact
    // size.
    EXPECT_GE(reading.samples().capacity(), 1000);
    EXPECT_EQ(reading.samplingFrequency(), 800);
    EXPECT_EQ(reading.rheographyStep(), 8);
    // The requested count does not fit an int, so it has to be bounded before it is used as a
    // container size.
    const RecordedSampleArray huge(nab, 800, 8, std::numeric_limits<unsigned long>::max());
    EXPECT_EQ(huge.samples().capacity(), RecordedSampleArray::MaxSamples);
}

// Feeds beat positions to the constructor and checks the rate, the arrhythmia flag and the
// interval statistics derived from them. A mean needs at least three intervals, while the minimum
// and maximum need just one.
TEST(RecordedSampleArray, HardwareBeatAnalysis)
{
    struct Case
    {
        const char* name;
        // Samples per second; it turns distances between beats into milliseconds and rates.
        int frequency;
        std::vector<int> beats;
        // Mean of the single rates, not the rate of the mean interval, and not rounded. Rates of
        // 60, 60 and 100 give 73.33, where a mean interval of 866.67 ms would give 69.2.
        double hwHR;
        // Expected when a rate is more than 1.3 times or less than 0.7 times the one before; both
        // limits themselves still count as regular.
        bool arrhythmia;
        // Arguments are rate, shortest, longest and mean interval, spread, and shortest divided by
        // longest. Intervals are in whole milliseconds.
        AutoGlobalRRStatistics rr;
    };
    // Fractions are cut off before the spread and ratio are formed. At 130 Hz, 78 samples are 600
    // ms and 60 samples are 461.5, kept as 461; the spread is then 600 - 461 = 139, not 138. In
    // the row comparing neighbours, the rates 100, 125 and 156.25 rise by 1.25 at each step and
    // stay regular, although the last is 1.56 times the first. At the largest frequency the
    // intervals become 0 ms, the ratio stays 0 instead of dividing by zero, and the whole-number
    // rate stops at the int maximum.
    const Case cases[] = {
        { "three even intervals", 500, { 0, 500, 1000, 1500 }, 60.0, false,
            AutoGlobalRRStatistics(60, 1000, 1000, 1000, 0, 1.0) },
        { "two intervals give no mean", 500, { 0, 500, 1000 }, 0.0, false,
            AutoGlobalRRStatistics(0, 1000, 1000, 0, 0, 0.0) },
        { "one interval", 500, { 100, 350 }, 0.0, false,
            AutoGlobalRRStatistics(0, 500, 500, 0, 0, 0.0) },
        { "one beat", 500, { 100 }, 0.0, false, AutoGlobalRRStatistics() },
        { "no beats", 500, {}, 0.0, false, AutoGlobalRRStatistics() },
        { "rate jumps from 60 to 100", 500, { 0, 500, 1000, 1300 }, (60.0 + 60.0 + 100.0) / 3, true,
            AutoGlobalRRStatistics(73, 600, 1000, 866, 400, 0.6) },
        { "rate change of exactly 1.3 is regular", 130, { 0, 78, 156, 216 },
            (100.0 + 100.0 + 130.0) / 3, false,
            AutoGlobalRRStatistics(110, 461, 600, 553, 139, 461.0 / 600) },
        { "just above 1.3", 130, { 0, 78, 156, 215 }, (100.0 + 100.0 + 7800.0 / 59) / 3, true,
            AutoGlobalRRStatistics(110, 453, 600, 551, 147, 453.0 / 600) },
        { "rate change of exactly 0.7 is regular", 70, { 0, 42, 84, 144 },
            (100.0 + 100.0 + 70.0) / 3, false,
            AutoGlobalRRStatistics(90, 600, 857, 685, 257, 600.0 / 857) },
        { "just below 0.7", 70, { 0, 42, 84, 145 }, (100.0 + 100.0 + 4200.0 / 61) / 3, true,
            AutoGlobalRRStatistics(89, 600, 871, 690, 271, 600.0 / 871) },
        { "each interval is compared with the one before only", 500, { 0, 300, 540, 732 },
            (100.0 + 125.0 + 156.25) / 3, false,
            AutoGlobalRRStatistics(127, 384, 600, 488, 216, 384.0 / 600) },
        // No positive frequency: the beats give no intervals.
        { "frequency 0", 0, { 0, 500, 1000, 1300 }, 0.0, false, AutoGlobalRRStatistics() },
        { "negative frequency", -500, { 0, 500, 1000, 1300 }, 0.0, false,
            AutoGlobalRRStatistics() },
        // Intervals shorter than a millisecond and rates beyond int stay in range.
        { "largest frequency", std::numeric_limits<int>::max(), { 0, 1, 2, 3 },
            std::numeric_limits<int>::max() * 60.0, false,
            AutoGlobalRRStatistics(std::numeric_limits<int>::max(), 0, 0, 0, 0, 0.0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last beat used in the table is at 1500, so 1600 samples hold them all.
        const RecordedSampleArray array(
            LeadSystemConversion(), samplesWithMarks(1600, M::HWBeat, c.beats), c.frequency, 8);
        EXPECT_DOUBLE_EQ(array.hwHR(), c.hwHR);
        EXPECT_EQ(array.hwArrhythmia(), c.arrhythmia);
        // Compared field by field, so that a failure names the value and the ratio gets a
        // floating-point tolerance.
        const AutoGlobalRRStatistics rr = array.rrStatistics();
        EXPECT_EQ(rr.HR(), c.rr.HR());
        EXPECT_EQ(rr.rrMin(), c.rr.rrMin());
        EXPECT_EQ(rr.rrMax(), c.rr.rrMax());
        EXPECT_EQ(rr.rrAvg(), c.rr.rrAvg());
        EXPECT_EQ(rr.rrDelta(), c.rr.rrDelta());
        EXPECT_DOUBLE_EQ(rr.rrMinMax(), c.rr.rrMinMax());
        // Beat marks alone must not raise the other two flags.
        EXPECT_FALSE(array.hwPacemaker());
        EXPECT_FALSE(array.hwLeadBreaks());
    }
}

// Sets and resets marks on an existing array and checks that the summary flags follow at once,
// without a separate analysis call.
TEST(RecordedSampleArray, HardwareMarksOnSamples)
{
    RecordedSampleArray array(LeadSystemConversion(), std::vector<RecordedSample>(10), 0, 1);

    // Pacemaker and lead-break marks count even without beats and without a
    // frequency.
    array.setGlobalHWFlags(M::HWPacemaker, { 3, 9 });
    EXPECT_TRUE(array.hwPacemaker());
    EXPECT_TRUE(array.pacemakerDetected());
    EXPECT_FALSE(array.hwLeadBreaks());
    array.setGlobalHWFlags(M::HWLeadBreak, { 0 });
    EXPECT_TRUE(array.hwLeadBreaks());
    EXPECT_TRUE(array.hasLeadBreaks());

    // Indexes outside the samples are skipped.
    array.setGlobalHWFlags(M::HWBeat, { -1, 5, 10, std::numeric_limits<int>::max() });
    // Ten samples make 9 the last valid index, so 10 is the first one past the end and only 5 is
    // marked.
    EXPECT_EQ(array.getHWMarkedSamples(M::HWBeat), std::vector<int> { 5 });
    EXPECT_EQ(array.getHWMarkedSamples(M::HWPacemaker), (std::vector<int> { 3, 9 }));
    EXPECT_TRUE(array.getHWMarkedSamples(M::HWMark4).empty());

    array.resetGlobalHWFlags(M::HWPacemaker, { 3, -4, 11 });
    // Sample 9 still carries the mark. The flag depends on the marks that remain, not on the last
    // reset, and drops only when the final one goes.
    EXPECT_TRUE(array.hwPacemaker());
    array.resetGlobalHWFlags(M::HWPacemaker, { 9 });
    EXPECT_FALSE(array.hwPacemaker());
    EXPECT_FALSE(array.pacemakerDetected());
    EXPECT_TRUE(array.hwLeadBreaks()); // other marks stay
    EXPECT_TRUE(array.hasGlobalHWFlag(M::HWBeat));
    EXPECT_FALSE(array.hasGlobalHWFlag(M::HWMark4));

    // Marks on an empty array change nothing and leave all results 0.
    RecordedSampleArray empty;
    empty.setGlobalHWFlags(M::HWPacemaker, { 0 });
    EXPECT_FALSE(empty.hwPacemaker());
    EXPECT_EQ(empty.rrStatistics(), AutoGlobalRRStatistics());
}

// Checks that a copy shares the sample storage until a write, and that writing separates samples,
// flags, counts and marks alike.
TEST(RecordedSampleArray, CopiesShareSamplesUntilOneSideWrites)
{
    std::vector<RecordedSample> samples = samplesWithMarks(1600, M::HWBeat, { 0, 500, 1000, 1500 });
    samples[20].ecgSample.setHWGlobalMark(M::HWPacemaker);
    RecordedSampleArray original(LeadSystemConversion(), samples, 500, 8);
    original.setNumR(S::USER, C::II, 4);
    original.setMarkArray(S::AUTO, M::nQRS, { 1, 2 });

    RecordedSampleArray copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_TRUE(copy.hwPacemaker());
    EXPECT_FALSE(copy.hwArrhythmia());
    EXPECT_EQ(copy.hwHR(), 60.0);
    // Equal addresses prove the sharing; comparing contents would also pass for a full copy.
    EXPECT_EQ(copy.samples().constData(), original.samples().constData()) << "copied on copy";

    // Writes to the copy never reach the original.
    copy.WriteRawChannel(C::I, std::vector<short>(1600, 7));
    copy.resetGlobalHWFlags(M::HWPacemaker, { 20 });
    copy.setNumR(S::USER, C::II, 5);
    copy.setMarkArray(S::AUTO, M::nQRS, { 3 });
    // The first write to samples must have given the copy its own storage, otherwise the original
    // would have changed with it.
    EXPECT_NE(copy.samples().constData(), original.samples().constData());
    EXPECT_EQ(original.rawSamples(), samples);
    EXPECT_TRUE(original.hwPacemaker());
    EXPECT_EQ(original.getNumR(S::USER, C::II), 4);
    EXPECT_EQ(original.getMarkArray(S::AUTO, M::nQRS), (QList<int> { 1, 2 }));
    EXPECT_FALSE(copy.hwPacemaker());

    // Reading leaves the sharing alone; assigning to itself changes nothing.
    RecordedSampleArray second = original;
    (void)second.ReadLSChannel(C::I);
    (void)second.ReadECGRawChannel(C::V6);
    (void)second.getHWMarkedSamples(M::HWBeat);
    // The three reads above must not detach the storage, or merely looking at a large record would
    // duplicate it.
    EXPECT_EQ(second.samples().constData(), original.samples().constData());
    // The reference lets the array be assigned to itself without the same name on both sides.
    RecordedSampleArray& alias = second;
    second = alias;
    EXPECT_EQ(second, original);
}

// The QRS count and the R counts handle sources differently, so the order of the set calls below
// matters.
TEST(RecordedSampleArray, Counts)
{
    RecordedSampleArray array;
    array.setNumQRS(S::AUTO, 7);
    EXPECT_EQ(array.getNumQRS(S::AUTO), 7);
    // USER was not set yet and reads the AUTO count. Once it has its own value, 9, the two are
    // independent.
    EXPECT_EQ(array.getNumQRS(S::USER), 7);
    array.setNumQRS(S::USER, 9);
    EXPECT_EQ(array.getNumQRS(S::AUTO), 7);
    EXPECT_EQ(array.getNumQRS(OtherSource), 9);
    // Writing with the unknown source lands in the USER count, replacing 9 with 11.
    array.setNumQRS(OtherSource, 11);
    EXPECT_EQ(array.getNumQRS(S::AUTO), 7);
    EXPECT_EQ(array.getNumQRS(S::USER), 11);

    // Unlike the QRS count, an R count for the unknown source is dropped: no source reads the 4
    // back.
    array.setNumR(OtherSource, C::I, 4);
    EXPECT_EQ(array.getNumR(S::AUTO, C::I), 0);
    EXPECT_EQ(array.getNumR(S::USER, C::I), 0);
    EXPECT_EQ(array.getNumR(OtherSource, C::I), 0);
    EXPECT_EQ(array.getNumR(S::AUTO, C::V1), 0);
    array.setNumR(S::AUTO, C::V1, 3);
    array.setNumR(S::USER, C::V1, 5);
    // A second write for the same source and channel replaces the 5 rather than adding to it.
    array.setNumR(S::USER, C::V1, 6);
    EXPECT_EQ(array.getNumR(S::AUTO, C::V1), 3);
    EXPECT_EQ(array.getNumR(S::USER, C::V1), 6);
    // R counts are kept per channel, so V2 stays 0 after writes to V1.
    EXPECT_EQ(array.getNumR(S::USER, C::V2), 0);
}

// An empty array takes the number of values as its size; otherwise the smaller of the two lengths
// wins. With 5 samples and 10 values, the first 5 values are stored and the rest are dropped.
TEST(RecordedSampleArray, RawChannelWriteSizesTheArray)
{
    struct Case
    {
        const char* name;
        int initial;
        int values;
        int size;
    };
    const Case cases[] = {
        { "empty array grows", 0, 10, 10 },
        { "longer array is cut", 20, 10, 10 },
        { "shorter array keeps its size", 5, 10, 5 },
        { "same size", 10, 10, 10 },
        { "empty values clear the samples", 5, 0, 0 },
        { "empty into empty", 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedSampleArray array(LeadSystemConversion(), numberedSamples(c.initial), 500, 8);
        std::vector<short> values;
        // Values run -1, -2, -3 and so on. Being negative, they cannot be confused with the
        // positive numbers the samples start with.
        for (int i = 0; i < c.values; ++i)
            values.push_back(static_cast<short>(-i - 1));
        array.WriteRawChannel(C::II, values);
        // Stops here on a wrong size, since the checks below index up to the expected one.
        ASSERT_EQ(array.numECGSamples(), c.size);
        EXPECT_EQ(array.ReadECGRawChannel(C::II),
            std::vector<short>(values.begin(), values.begin() + c.size));
        // Other channels keep their values; new samples are default samples.
        for (int i = 0; i < c.size; ++i) {
            // Channel III is number 3, so its untouched values are 300 + i.
            const short expected = i < c.initial ? static_cast<short>(300 + i) : 0;
            EXPECT_EQ(array.samples().at(i).ecgSample[C::III], expected) << i;
        }
    }
}

// Value k goes to sample k * step. The size follows the same rule as for ECG channels, with step *
// values as the wanted length.
TEST(RecordedSampleArray, RespirationWriteEveryStepThSample)
{
    struct Case
    {
        const char* name;
        int initial;
        int step;
        int size;
        std::vector<int> valid; // samples that carry a value, in value order
    };
    // Three values with step 8 want 24 samples. An array of 20 still has index 16 and takes all
    // three values; an array of 16 ends at index 15 and loses the last one. A step of 0 or less
    // wants no samples, so the array ends up empty.
    const Case cases[] = {
        { "empty array grows to step times values", 0, 8, 24, { 0, 8, 16 } },
        { "shorter array keeps its size", 20, 8, 20, { 0, 8, 16 } },
        { "shorter array, last value left out", 16, 8, 16, { 0, 8 } },
        { "longer array is cut", 30, 8, 24, { 0, 8, 16 } },
        { "step 1", 0, 1, 3, { 0, 1, 2 } },
        { "step 0 gives no samples", 0, 0, 0, {} },
        { "step 0 clears the samples", 10, 0, 0, {} },
        { "negative step", 10, -8, 0, {} },
    };
    const std::vector<int> values { 11, -12, 13 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The array's own step stays 8 while the write uses the step of the case, so placement
        // must follow the argument.
        RecordedSampleArray array(LeadSystemConversion(), numberedSamples(c.initial), 500, 8);
        array.WriteRawChannel(values, c.step);
        ASSERT_EQ(array.numECGSamples(), c.size);
        std::vector<int> expected;
        for (size_t k = 0; k < c.valid.size(); ++k)
            expected.push_back(values[k]);
        // Reading collects just the samples with a valid respiration value, which is why the
        // result is shorter than the array.
        EXPECT_EQ(array.ReadRespRawChannel(), expected);
        EXPECT_EQ(array.ReadLSChannel(C::Resp), expected);
        for (size_t k = 0; k < c.valid.size(); ++k) {
            EXPECT_TRUE(array.samples().at(c.valid[k]).rheoSample.isValid()) << c.valid[k];
        }
        // The ECG values of the samples that remain are untouched.
        for (int i = 0; i < qMin(c.size, c.initial); ++i)
            EXPECT_EQ(array.samples().at(i).ecgSample[C::I], 100 + i);
    }

    // Earlier respiration values between the steps stay as they were.
    std::vector<RecordedSample> samples(8);
    // Index 1 lies between the written positions 0 and 4. The 99 appears in the result because
    // reading goes by validity and not by step.
    samples[1].rheoSample.SetValue(99);
    RecordedSampleArray array(LeadSystemConversion(), samples, 500, 4);
    array.WriteRawChannel(std::vector<int> { 1, 2 }, 4);
    EXPECT_EQ(array.ReadRespRawChannel(), (std::vector<int> { 1, 99, 2 }));

    // A step and count beyond the largest record are bounded.
    RecordedSampleArray big;
    // Three times the largest int would overflow, so the length has to be bounded. Value 0 is at
    // index 0; the next position lies far beyond the last sample, which leaves 11 alone.
    big.WriteRawChannel(values, std::numeric_limits<int>::max());
    EXPECT_EQ(big.numECGSamples(), RecordedSampleArray::MaxSamples);
    EXPECT_EQ(big.ReadRespRawChannel(), std::vector<int> { 11 });
}

// Lead access adds the sign and the choice of leads of the lead system on top of the raw channels.
TEST(RecordedSampleArray, LeadSystemChannels)
{
    const LeadSystemConversion cabrera(ECGLeadSystems::Cabrera, true);
    // 24 samples match the three respiration values at step 8, so the next write does not shorten
    // the array.
    RecordedSampleArray array(cabrera, numberedSamples(24), 500, 8);
    array.WriteRawChannel(std::vector<int> { 1, 2, 3 }, 8);

    // invAVR reads aVR inverted; writing back what was read restores it.
    const std::vector<short> rawAVR = array.ReadECGRawChannel(C::aVR);
    const std::vector<int> invAVR = array.ReadLSChannel(C::invAVR);
    ASSERT_EQ(invAVR.size(), 24u);
    for (size_t i = 0; i < invAVR.size(); ++i)
        EXPECT_EQ(invAVR[i], -rawAVR[i]);
    // The write inverts once more, so the raw channel gets back its first sign.
    array.WriteLSChannel(C::invAVR, toShorts(invAVR));
    EXPECT_EQ(array.ReadECGRawChannel(C::aVR), rawAVR);

    // Cabrera has no aVR lead: it reads as zeros, and writing it does nothing.
    EXPECT_EQ(array.ReadLSChannel(C::aVR), std::vector<int>(24, 0));
    const RecordedSampleArray before = array;
    // With 30 values for 24 samples, this would show any effect on size as well as on content.
    array.WriteLSChannel(C::aVR, std::vector<short>(30, 5));
    EXPECT_EQ(array, before);
    EXPECT_EQ(array.ReadLSChannel(C::Resp), (std::vector<int> { 1, 2, 3 }));
    const std::vector<short> rawV6 = array.ReadECGRawChannel(C::V6);
    EXPECT_EQ(array.ReadLSChannel(C::V6), std::vector<int>(rawV6.begin(), rawV6.end()));

    // A reader fills an empty array lead by lead with the lead's sign.
    RecordedSampleArray reading(cabrera, 500, 8, 4);
    // The array has reserved room but no samples, so this first lead sets the size to 3. Inverting
    // -32768 gives 32768, which a short cannot hold, so the raw value stays -32768. Read as int it
    // is inverted to 32768, and this one value does not survive the round trip.
    reading.WriteLSChannel(C::invAVR, { 5, -6, -32768 });
    EXPECT_EQ(reading.ReadECGRawChannel(C::aVR), (std::vector<short> { -5, 6, -32768 }));
    EXPECT_EQ(reading.ReadLSChannel(C::invAVR), (std::vector<int> { 5, -6, 32768 }));
    // The size is already 3, so the fourth value is dropped.
    reading.WriteLSChannel(C::I, { 1, 2, 3, 4 });
    EXPECT_EQ(reading.ReadLSChannel(C::I), (std::vector<int> { 1, 2, 3 }));
}

// A refused call must leave the array as it was, so the channel has to be checked before any
// resizing.
TEST(RecordedSampleArray, ChannelsThatNoSampleHoldsAreRefusedBeforeAnythingChanges)
{
    // S1 belongs to this lead system although samples have no raw channel for it, so lead access
    // can be refused too.
    const LeadSystemConversion custom(QList<C> { C::I, C::S1 });
    RecordedSampleArray array(custom, numberedSamples(6), 500, 8);
    const RecordedSampleArray before = array;
    // Samples hold channels 1 to 12; these numbers lie on both sides of that range.
    for (int raw : { 0, 13, 21, 22, -1 }) {
        SCOPED_TRACE(raw);
        const auto channel = static_cast<C>(raw);
        // Three values would cut the six samples to three if the size were changed before the
        // refusal. The next call tries the same with more values than samples.
        expectChannelRefused([&] { array.WriteRawChannel(channel, std::vector<short>(3, 1)); });
        expectChannelRefused([&] { array.WriteRawChannel(channel, std::vector<short>(9, 1)); });
        expectChannelRefused([&] { array.ReadECGRawChannel(channel); });
        EXPECT_EQ(array, before);
    }
    expectChannelRefused([&] { array.ReadLSChannel(C::S1); });
    expectChannelRefused([&] { array.WriteLSChannel(C::S1, std::vector<short>(2, 1)); });
    // Respiration can be read as a lead, but writing it has its own call that takes a step.
    expectChannelRefused([&] { array.WriteLSChannel(C::Resp, std::vector<short>(2, 1)); });
    EXPECT_EQ(array, before);

    // Nothing to read or write: nothing is refused.
    RecordedSampleArray empty(custom, 500, 8, 0);
    EXPECT_TRUE(empty.ReadECGRawChannel(C::Resp).empty());
    EXPECT_TRUE(empty.ReadLSChannel(C::S1).empty());
    EXPECT_NO_THROW(empty.WriteRawChannel(C::Resp, {}));
    // An empty write is accepted even for S1 and still clears the six samples, as the last check
    // shows.
    EXPECT_NO_THROW(array.WriteLSChannel(C::S1, {}));
    EXPECT_TRUE(array.isEmpty());
}

// Setting a mark array removes the entries with the same key and appends the new ones at the end,
// so the others keep their order. The key is source and type, plus the channel for local marks.
TEST(RecordedSampleArray, MarkArraysReplaceOneSourceAndType)
{
    using G = ECGGlobalMarkEntry;
    RecordedSampleArray array;
    array.setGlobalMarkEntries(
        { G(5, S::AUTO, M::eT), G(7, S::USER, M::eT), G(9, S::USER, M::nP) }, true, true);
    // Replaces the USER eT entry at 7. The AUTO eT at 5 and the USER nP at 9 differ in one part of
    // the key and stay.
    array.setMarkArray(S::USER, M::eT, { 10, 20 });
    EXPECT_EQ(array.globalMarkEntries(),
        (QList<G> { G(5, S::AUTO, M::eT), G(9, S::USER, M::nP), G(10, S::USER, M::eT),
            G(20, S::USER, M::eT) }));
    EXPECT_EQ(array.getMarkArray(S::USER, M::eT), (QList<int> { 10, 20 }));
    EXPECT_EQ(array.getMarkArray(S::AUTO, M::eT), QList<int> { 5 });
    EXPECT_TRUE(array.getMarkArray(S::AUTO, M::nP).isEmpty());

    // Indexes are kept as given, past the samples too.
    array.setMarkArray(S::AUTO, M::eT, { 1000000, -3 });
    // The order is kept as given too: the list is not sorted by sample.
    EXPECT_EQ(array.getMarkArray(S::AUTO, M::eT), (QList<int> { 1000000, -3 }));
    array.setMarkArray(S::AUTO, M::eT, {});
    EXPECT_TRUE(array.getMarkArray(S::AUTO, M::eT).isEmpty());
    // Clearing the AUTO eT marks leaves the USER entries at 9, 10 and 20.
    EXPECT_EQ(array.globalMarkEntries().size(), 3);

    using E = ECGLocalMarkEntry;
    array.setLocalMarkEntries({ E(5, S::AUTO, C::I, L::R), E(6, S::USER, C::I, L::R),
                                  E(7, S::USER, C::II, L::R), E(8, S::USER, C::I, L::r) },
        true, true);
    // R and r are different types, so the entry at 8 stays, as does the one at 7 on channel II.
    array.setMarkArray(S::USER, C::I, L::R, { 30 });
    EXPECT_EQ(array.localMarkEntries(),
        (QList<E> { E(5, S::AUTO, C::I, L::R), E(7, S::USER, C::II, L::R),
            E(8, S::USER, C::I, L::r), E(30, S::USER, C::I, L::R) }));
    EXPECT_EQ(array.getMarkArray(S::USER, C::I, L::R), QList<int> { 30 });
    EXPECT_EQ(array.getMarkArray(S::USER, C::I, L::r), QList<int> { 8 });
    EXPECT_EQ(array.getMarkArray(S::USER, C::II, L::R), QList<int> { 7 });
    EXPECT_TRUE(array.getMarkArray(S::AUTO, C::II, L::R).isEmpty());
}

// Checks reading and merging of entries by source, with the same cases for global and local marks.
// A merge drops the old entries of the included sources, keeps the others in order, and appends
// the given entries of the included sources.
TEST(RecordedSampleArray, MarkEntriesOfIncludedSources)
{
    using G = ECGGlobalMarkEntry;
    using E = ECGLocalMarkEntry;
    const G autoMark(5, S::AUTO, M::eT);
    const G userMark(7, S::USER, M::eT);
    const G strayMark(8, OtherSource, M::eT);
    const E autoLocal(5, S::AUTO, C::V1, L::Q);
    const E userLocal(7, S::USER, C::V1, L::Q);
    const E strayLocal(8, OtherSource, C::V1, L::Q);

    struct Case
    {
        bool includeAuto;
        bool includeUser;
        QList<G> read;
        QList<G> afterSet; // after setting [(1, USER, nP), (2, AUTO, nP), (3, 3, nP)]
    };
    const G newUser(1, S::USER, M::nP);
    const G newAuto(2, S::AUTO, M::nP);
    const G newStray(3, OtherSource, M::nP);
    // In the first row USER is included: the old USER mark goes, the new USER mark is added, and
    // the new AUTO mark is ignored. With neither source included, the list stays as it was.
    const Case cases[] = {
        { false, true, { userMark }, { autoMark, strayMark, newUser } },
        { true, false, { autoMark }, { userMark, strayMark, newAuto } },
        { true, true, { autoMark, userMark }, { strayMark, newUser, newAuto } },
        { false, false, {}, { autoMark, userMark, strayMark } },
    };
    // Given entries of a source that is not included are dropped.
    RecordedSampleArray merged;
    // Even with both sources included, the entry of the third source is left out.
    merged.setGlobalMarkEntries({ autoMark, userMark, strayMark }, true, true);
    EXPECT_EQ(merged.globalMarkEntries(), (QList<G> { autoMark, userMark }));
    merged.setGlobalMarkEntries({ newUser, newAuto }, false, false);
    EXPECT_EQ(merged.globalMarkEntries(), (QList<G> { autoMark, userMark }));

    // Entries of a source other than AUTO and USER reach the list only
    // through the mark-array setter, and then stay through every merge.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto " << c.includeAuto << " user " << c.includeUser);
        RecordedSampleArray array;
        array.setGlobalMarkEntries({ autoMark, userMark }, true, true);
        // Adds the stray entry by the one route that accepts it, after the setter above has placed
        // the other two.
        array.setMarkArray(OtherSource, M::eT, { 8 });
        ASSERT_EQ(array.globalMarkEntries(), (QList<G> { autoMark, userMark, strayMark }));
        EXPECT_EQ(array.getGlobalMarkEntries(c.includeAuto, c.includeUser), c.read);
        array.setGlobalMarkEntries({ newUser, newAuto, newStray }, c.includeAuto, c.includeUser);
        EXPECT_EQ(array.globalMarkEntries(), c.afterSet);

        RecordedSampleArray local;
        local.setLocalMarkEntries({ autoLocal, userLocal }, true, true);
        local.setMarkArray(OtherSource, C::V1, L::Q, { 8 });
        ASSERT_EQ(local.localMarkEntries(), (QList<E> { autoLocal, userLocal, strayLocal }));
        // The local expectations are derived from the global ones: sample and source match, and
        // the fixed channel and type are filled in.
        QList<E> expected;
        for (const G& g : c.read)
            expected.append(E(g.sample(), g.source(), C::V1, L::Q));
        EXPECT_EQ(local.getLocalMarkEntries(c.includeAuto, c.includeUser), expected);
        local.setLocalMarkEntries({ E(1, S::USER, C::V2, L::T), E(2, S::AUTO, C::V2, L::T) },
            c.includeAuto, c.includeUser);
        QList<E> expectedAfter;
        for (const G& g : c.afterSet) {
            // New entries carry nP and the earlier ones eT, so the type tells which local channel
            // and type to expect.
            const bool isNew = g.markType() == M::nP;
            expectedAfter.append(
                E(g.sample(), g.source(), isNew ? C::V2 : C::V1, isNew ? L::T : L::Q));
        }
        EXPECT_EQ(local.localMarkEntries(), expectedAfter);
    }
}

} // namespace
