/*
 * Pins down how leads of a lead system map to recorded raw channels, each with a coefficient, and
 * how values pass through that mapping. Helper functions build the expected tables by hand, and
 * the tests compare them with built-in, custom and pre-main conversions. Lookups by position, lead
 * or raw channel follow, and then reads and writes on one sample and on lists of samples.
 * Respiration is a special case throughout: it is read and written even when the table has no
 * entry for it.
 */
#include "model/leadsystemconversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

using C = ECGChannelNames;
using Entry = LeadSystemConversion::LeadConversion;
using Entries = QVector<Entry>;

Entries standardEntries()
{
    Entries entries;
    for (int raw = 1; raw <= 12; ++raw)
        entries.append(Entry(static_cast<C>(raw), static_cast<C>(raw), 1));
    return entries;
}

Entries withResp(Entries entries)
{
    // Respiration goes last, at index 12 of the standard table and index 3 of the Nab one. The
    // parameter is a copy, so the shared nabEntries stays as it is.
    entries.append(Entry(C::Resp, C::Resp, 1));
    return entries;
}

Entries cabreraEntries()
{
    Entries entries = standardEntries();
    // Index 3 is code 4, aVR. An entry holds the lead, the raw channel and the coefficient, so
    // lead invAVR is raw aVR times -1.
    entries[3] = Entry(C::invAVR, C::aVR, -1);
    return entries;
}

// The order matters for lookups by position: Dor, Ant and Inf are read from raw I, II and III.
const Entries nabEntries { Entry(C::Dor, C::I, 1), Entry(C::Ant, C::II, 1),
    Entry(C::Inf, C::III, 1) };

// Gives the lead side of each entry in table order, repeats included, as channelTypes() is
// expected to return it.
QList<C> leadsOf(const Entries& entries)
{
    QList<C> leads;
    for (const Entry& entry : entries)
        leads.append(entry.leadSystemChannel);
    return leads;
}

TEST(LeadSystemConversion, BuiltInTables)
{
    struct Case
    {
        const char* name;
        LeadSystemConversion conversion;
        ECGLeadSystems type;
        Entries entries;
        bool resp;
        int ecgChannels;
    };
    // The ECG channel count leaves respiration out: the standard table with it has 13 entries but
    // 12 ECG channels, and the Nab table has 4 entries but 3.
    const Case cases[] = {
        { "default", LeadSystemConversion(), ECGLeadSystems::Standard, withResp(standardEntries()),
            true, 12 },
        { "Standard", LeadSystemConversion(ECGLeadSystems::Standard, false),
            ECGLeadSystems::Standard, standardEntries(), false, 12 },
        { "Cabrera with respiration", LeadSystemConversion(ECGLeadSystems::Cabrera, true),
            ECGLeadSystems::Cabrera, withResp(cabreraEntries()), true, 12 },
        { "Nab", LeadSystemConversion(ECGLeadSystems::Nab, false), ECGLeadSystems::Nab, nabEntries,
            false, 3 },
        { "Nab with respiration", LeadSystemConversion(ECGLeadSystems::Nab, true),
            ECGLeadSystems::Nab, withResp(nabEntries), true, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.conversion.leadSystemType(), c.type);
        EXPECT_EQ(c.conversion.conversions(), c.entries);
        EXPECT_EQ(c.conversion.channelTypes(), leadsOf(c.entries));
        EXPECT_EQ(c.conversion.hasResp(), c.resp);
        EXPECT_EQ(c.conversion.numECGChannels(), c.ecgChannels);
    }
}

// Conversions may be made while the program starts, before main, in any
// order with the conversion's own start-up.
const LeadSystemConversion startupDefault;
const LeadSystemConversion startupNab(ECGLeadSystems::Nab, true);

// C++ does not fix the order in which globals of different source files are initialised. A table
// that was a plain global elsewhere could still be empty when these two conversions are built, so
// the full contents are compared here.
TEST(LeadSystemConversion, TablesAreCompleteBeforeMain)
{
    EXPECT_EQ(startupDefault.conversions(), withResp(standardEntries()));
    EXPECT_EQ(startupNab.conversions(), withResp(nabEntries));
}

TEST(LeadSystemConversion, SystemsWithoutATableAreRefused)
{
    const std::string unsupported = "Данная система отведений не поддерживается";
    struct Case
    {
        int system;
        std::string message;
    };
    // Codes 0 and 99 have messages of their own. The other codes share one text, whether they lie
    // between the two or below zero.
    const Case cases[] = {
        { 0, "invalid argument: leadSystemType is unknown" },
        { 99, "Для пользовательской системы отведений нужно использовать другой конструктор" },
        { 4, unsupported },
        { 5, unsupported },
        { 6, unsupported },
        { 98, unsupported },
        { -1, unsupported },
    };
    for (const Case& c : cases) {
        // The refusal must not depend on the respiration flag, so each code is tried with both
        // values.
        for (bool resp : { false, true }) {
            SCOPED_TRACE(testing::Message() << c.system << " resp " << resp);
            try {
                // The object is a temporary, built only for its exception. The failure after it is
                // reached just when the constructor returns normally, and an exception of another
                // type would pass the handler and fail the test.
                LeadSystemConversion(static_cast<ECGLeadSystems>(c.system), resp);
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
}

// A list given by the caller keeps its order, its repeats and even None. Each lead maps to itself
// with coefficient 1, except invAVR, which becomes raw aVR with -1.
TEST(LeadSystemConversion, CustomListIsTakenAsItIs)
{
    const LeadSystemConversion conversion(
        QList<C> { C::I, C::invAVR, C::I, C::None, C::S1, C::Resp, C::Dor });
    EXPECT_EQ(conversion.leadSystemType(), ECGLeadSystems::Custom);
    EXPECT_EQ(conversion.conversions(),
        (Entries { Entry(C::I, C::I, 1), Entry(C::invAVR, C::aVR, -1), Entry(C::I, C::I, 1),
            Entry(C::None, C::None, 1), Entry(C::S1, C::S1, 1), Entry(C::Resp, C::Resp, 1),
            Entry(C::Dor, C::Dor, 1) }));
    EXPECT_TRUE(conversion.hasResp());
    // None and Resp are not ECG channels; the repeat and S1, Dor count.
    EXPECT_EQ(conversion.numECGChannels(), 5);
    // The argument's type chooses the lookup: an int is a position in the table, a channel is a
    // raw channel to search for. Position 2 is the repeated I, and raw aVR leads back to invAVR.
    EXPECT_EQ(conversion.leadSystemChannel(2), C::I);
    EXPECT_EQ(conversion.leadSystemChannel(C::aVR), C::invAVR);

    // The braces keep this an object. With parentheses, QList<C>() could be read as a parameter
    // type and the line would declare a function.
    const LeadSystemConversion empty { QList<C>() };
    EXPECT_TRUE(empty.conversions().isEmpty());
    EXPECT_FALSE(empty.hasResp());
    EXPECT_EQ(empty.rawChannel(0), C::None);

    // S1 maps to itself, which no sample holds.
    RecordedSample sample;
    EXPECT_THROW(conversion.GetChannelValue(C::S1, sample), std::out_of_range);
    EXPECT_THROW(conversion.SetChannelValue(C::Dor, 1, sample), std::out_of_range);
    // None maps to itself in this table as well, yet reading it gives 0 and does not throw.
    EXPECT_EQ(conversion.GetChannelValue(C::None, sample), 0);
}

TEST(LeadSystemConversion, LookupsTakeTheFirstMatch)
{
    const LeadSystemConversion nab(ECGLeadSystems::Nab, false);
    const LeadSystemConversion cabrera(ECGLeadSystems::Cabrera, false);
    // A repeated lead keeps both entries in the table; a search by channel is answered from the
    // first, while a position can still reach the second.
    const LeadSystemConversion twice(QList<C> { C::I, C::I });
    const LeadSystemConversion standard;

    struct Case
    {
        const char* name;
        C actual;
        C expected;
    };
    // A lead without an entry and a position outside the table both give None, so callers need no
    // range check. Cabrera has no lead aVR, because raw aVR is used up by invAVR. In the default
    // table the leads take positions 0 to 11, respiration is 12, and 13 is already past the end.
    const Case cases[] = {
        { "Nab raw of Dor", nab.rawChannel(C::Dor), C::I },
        { "Nab lead of raw II", nab.leadSystemChannel(C::II), C::Ant },
        { "Nab raw of V1", nab.rawChannel(C::V1), C::None },
        { "Nab lead of raw V1", nab.leadSystemChannel(C::V1), C::None },
        { "Nab lead 2", nab.leadSystemChannel(2), C::Inf },
        { "Nab raw 2", nab.rawChannel(2), C::III },
        { "Nab lead 3 (past the end)", nab.leadSystemChannel(3), C::None },
        { "Nab raw -1", nab.rawChannel(-1), C::None },
        { "Cabrera lead of raw aVR", cabrera.leadSystemChannel(C::aVR), C::invAVR },
        { "Cabrera raw of aVR", cabrera.rawChannel(C::aVR), C::None },
        { "Cabrera raw of invAVR", cabrera.rawChannel(C::invAVR), C::aVR },
        { "Standard raw of Resp", standard.rawChannel(C::Resp), C::Resp },
        { "Standard lead 12", standard.leadSystemChannel(12), C::Resp },
        { "Standard lead 13", standard.leadSystemChannel(13), C::None },
        { "Standard lead INT_MIN", standard.leadSystemChannel(std::numeric_limits<int>::min()),
            C::None },
        { "Cabrera without respiration, raw of Resp", cabrera.rawChannel(C::Resp), C::None },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(twice.conversions().size(), 2);
    EXPECT_EQ(twice.rawChannel(C::I), C::I);
    EXPECT_EQ(twice.leadSystemChannel(1), C::I);

    struct EntryCase
    {
        const char* name;
        Entry actual;
        Entry expected;
    };
    // The entry lookups return a value even when nothing matches. Resp gets an identity entry,
    // whatever the table holds. For other channels the side asked for is kept, the other side is
    // None and the coefficient is 0, so a caller can tell a miss by the 0.
    const EntryCase entryCases[] = {
        { "Resp without a respiration entry", nab.GetConversionFromSystem(C::Resp),
            Entry(C::Resp, C::Resp, 1) },
        { "raw Resp without a respiration entry", nab.GetConversionFromRaw(C::Resp),
            Entry(C::Resp, C::Resp, 1) },
        { "invAVR of Cabrera", cabrera.GetConversionFromSystem(C::invAVR),
            Entry(C::invAVR, C::aVR, -1) },
        { "raw aVR of Cabrera", cabrera.GetConversionFromRaw(C::aVR),
            Entry(C::invAVR, C::aVR, -1) },
        { "lead without entry", nab.GetConversionFromSystem(C::V4), Entry(C::V4, C::None, 0) },
        { "raw without entry", nab.GetConversionFromRaw(C::V4), Entry(C::None, C::V4, 0) },
    };
    for (const EntryCase& c : entryCases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(LeadSystemConversion, DisplayNames)
{
    struct Case
    {
        int channel;
        const char* name;
    };
    // Codes 1 to 21 have a name, and the codes outside that range, negative and extreme ones
    // included, fall back to "None". The order of the last leads is Ant, Dor, Inf, which differs
    // from the Nab table's order Dor, Ant, Inf.
    const Case cases[] = {
        { 0, "None" },
        { 1, "I" },
        { 4, "aVR" },
        { 12, "V6" },
        { 13, "-aVR" },
        { 14, "S1" },
        { 17, "S4" },
        { 18, "Ant" },
        { 19, "Dor" },
        { 20, "Inf" },
        { 21, "Resp" },
        { 22, "None" },
        { -1, "None" },
        { -13, "None" },
        { std::numeric_limits<int>::min(), "None" },
        { std::numeric_limits<int>::max(), "None" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadSystemConversion::GetChannelName(static_cast<C>(c.channel)),
            QString::fromLatin1(c.name))
            << c.channel;
    }
}

TEST(LeadSystemConversion, ValuesOfOneSample)
{
    const LeadSystemConversion cabrera(ECGLeadSystems::Cabrera, false);
    RecordedSample sample;
    sample.ecgSample[C::aVR] = 100;
    sample.ecgSample[C::II] = -5;
    // invAVR is raw aVR times -1, so 100 reads as -100. Asking for aVR itself gives 0, although
    // the raw channel holds 100, since Cabrera has no such lead.
    EXPECT_EQ(cabrera.GetChannelValue(C::invAVR, sample), -100);
    EXPECT_EQ(cabrera.GetChannelValue(C::aVR, sample), 0);
    EXPECT_EQ(cabrera.GetChannelValue(C::II, sample), -5);

    // Writing a lead stores it with its sign, so it reads back as written.
    cabrera.SetChannelValue(C::invAVR, 30, sample);
    EXPECT_EQ(sample.ecgSample[C::aVR], -30);
    EXPECT_EQ(cabrera.GetChannelValue(C::invAVR, sample), 30);

    // A lead without a raw channel changes nothing.
    const RecordedSample before = sample;
    // Both channels exist in the sample, but neither conversion has them as a lead: Cabrera offers
    // invAVR in place of aVR, and Nab has just its own three.
    cabrera.SetChannelValue(C::aVR, 77, sample);
    LeadSystemConversion(ECGLeadSystems::Nab, false).SetChannelValue(C::V1, 77, sample);
    EXPECT_EQ(sample, before);

    // Only the low 16 bits of a value are stored; INT_MIN through an inverted
    // lead does not overflow.
    cabrera.SetChannelValue(C::I, 70000, sample);
    // 70000 does not fit in 16 bits, and what stays is 70000 - 65536 = 4464.
    EXPECT_EQ(sample.ecgSample[C::I], 70000 - 65536);
    // Negating INT_MIN as an int would overflow. Its low 16 bits are all zero, so the value stored
    // is 0.
    cabrera.SetChannelValue(C::invAVR, std::numeric_limits<int>::min(), sample);
    EXPECT_EQ(sample.ecgSample[C::aVR], 0);

    // Respiration is read valid or not, whatever the table holds; writing it
    // makes it valid.
    EXPECT_FALSE(cabrera.hasResp());
    sample.rheoSample.SetValue(12);
    sample.rheoSample = RheoSample(12);
    RecordedSample invalidResp = sample;
    invalidResp.rheoSample.ResetValue();
    EXPECT_EQ(cabrera.GetChannelValue(C::Resp, sample), 12);
    // An invalid respiration sample reads as 0, so a single read cannot tell it from a valid 0.
    EXPECT_EQ(cabrera.GetChannelValue(C::Resp, invalidResp), 0);
    cabrera.SetChannelValue(C::Resp, -4, invalidResp);
    EXPECT_EQ(invalidResp.rheoSample, RheoSample(-4));
}

// The many-sample operations exist over QList and QVector alike.
template <typename Container> class LeadSystemConversionSamples : public testing::Test
{
};
using SampleContainers = testing::Types<QList<RecordedSample>, QVector<RecordedSample>>;
// Each test below is compiled and run once per container, with TypeParam naming it. In Qt 5 the
// two are different classes; in Qt 6 QVector is an alias of QList, so both runs use one type.
TYPED_TEST_SUITE(LeadSystemConversionSamples, SampleContainers);

TYPED_TEST(LeadSystemConversionSamples, ReadLeadValues)
{
    TypeParam samples;
    for (int i = 0; i < 5; ++i) {
        RecordedSample sample;
        sample.ecgSample[C::aVR] = static_cast<short>(10 * i);
        // Samples 0, 2 and 4 get respiration 1, 3 and 5, while samples 1 and 3 stay without a
        // valid value.
        if (i % 2 == 0)
            sample.rheoSample.SetValue(i + 1);
        samples.append(sample);
    }
    const LeadSystemConversion cabrera(ECGLeadSystems::Cabrera, false);
    using Values = decltype(cabrera.GetChannelValue(C::I, samples));
    // An ECG lead gives one value per sample, so the result lines up with the samples. A lead the
    // system lacks still gives a full row of zeros.
    EXPECT_EQ(cabrera.GetChannelValue(C::invAVR, samples), (Values { 0, -10, -20, -30, -40 }));
    EXPECT_EQ(cabrera.GetChannelValue(C::aVR, samples), (Values { 0, 0, 0, 0, 0 }));
    // Respiration skips samples without a valid value: five samples give three values, and a
    // position in the result is not a sample index. Compare this with the single read, which gives
    // 0 for such a sample.
    EXPECT_EQ(cabrera.GetChannelValue(C::Resp, samples), (Values { 1, 3, 5 }));
    EXPECT_TRUE(cabrera.GetChannelValue(C::I, TypeParam()).isEmpty());
}

TYPED_TEST(LeadSystemConversionSamples, WriteRespirationEveryStepThSample)
{
    struct Case
    {
        int step;
        QList<int> values;
        int sampleCount;
        QList<int> expected; // respiration per sample, -1 for untouched
    };
    // Value k goes to sample k * step, and a step of 0 or less counts as 1. With step 2 and the
    // values 7, 8, 9, 10 on five samples, samples 0, 2 and 4 take 7, 8 and 9, and the 10 is
    // dropped because sample 6 does not exist. The largest int as step puts the second value far
    // past the end, so just sample 0 is written.
    const Case cases[] = {
        { 2, { 7, 8 }, 5, { 7, -1, 8, -1, -1 } },
        { 0, { 7, 8 }, 5, { 7, 8, -1, -1, -1 } },
        { -3, { 7, 8 }, 5, { 7, 8, -1, -1, -1 } },
        { 2, { 7, 8, 9, 10 }, 5, { 7, -1, 8, -1, 9 } },
        { 3, { 7 }, 2, { 7, -1 } },
        { std::numeric_limits<int>::max(), { 7, 8 }, 3, { 7, -1, -1 } },
        { 1, {}, 2, { -1, -1 } },
    };
    const LeadSystemConversion conversion;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " values " << c.values.size());
        TypeParam samples;
        for (int i = 0; i < c.sampleCount; ++i)
            samples.append(RecordedSample());
        conversion.SetChannelValue(C::Resp, c.values, samples, c.step);
        // Writing must not add samples for values left over. The check stops the test at once,
        // because the loop below indexes by this count.
        ASSERT_EQ(samples.size(), c.sampleCount);
        for (int i = 0; i < c.sampleCount; ++i) {
            // A negative number in the expected list stands for a default-made RheoSample, which
            // is what an untouched sample still holds.
            const RheoSample expected
                = c.expected.at(i) < 0 ? RheoSample() : RheoSample(c.expected.at(i));
            EXPECT_EQ(samples.at(i).rheoSample, expected) << "sample " << i;
        }
    }
}

TYPED_TEST(LeadSystemConversionSamples, WriteLeadValuesUpToTheShorterList)
{
    TypeParam samples;
    samples.append(RecordedSample());
    samples.append(RecordedSample());
    const LeadSystemConversion standard;
    // Two samples take 1 and 2, and the third value is dropped.
    standard.SetChannelValue(C::V2, { 1, 2, 3 }, samples, 1);
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples.at(0).ecgSample[C::V2], 1);
    EXPECT_EQ(samples.at(1).ecgSample[C::V2], 2);

    // With fewer values than samples the rest keep what they had: sample 1 still holds 0 in V3.
    standard.SetChannelValue(C::V3, { 4 }, samples, 1);
    EXPECT_EQ(samples.at(0).ecgSample[C::V3], 4);
    EXPECT_EQ(samples.at(1).ecgSample[C::V3], 0);

    const LeadSystemConversion cabrera(ECGLeadSystems::Cabrera, false);
    // The list form follows the same rules as a single write: 65542 keeps its low 16 bits, 6, and
    // the sign of invAVR turns it into -6 in raw aVR.
    cabrera.SetChannelValue(C::invAVR, { 5, 65536 + 6 }, samples, 1);
    EXPECT_EQ(samples.at(0).ecgSample[C::aVR], -5);
    EXPECT_EQ(samples.at(1).ecgSample[C::aVR], -6);
    const TypeParam before = samples;
    cabrera.SetChannelValue(C::aVR, { 9, 9 }, samples, 1);
    EXPECT_EQ(samples, before);
}

} // namespace
