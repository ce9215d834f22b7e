/*
 * Compares ECG records part by part and checks the exact codes, texts and order of the differences
 * reported. The tests go from the axis angles to the counts in a sample array and then to whole
 * documents, where the same messages return in a fixed sequence. Most use tables of cases whose
 * functions change an own and an other object that start out equal. The last test shows that a
 * copy agrees with its source and that swapping the sides swaps the numbers in the message.
 */
#include <gtest/gtest.h>

#include "checkresulttexts.h"
#include "model/autoglobalecgparameters.h"
#include "model/ecgdocument.h"

#include <functional>

namespace {

using C = ECGChannelNames;
using G = ECGGlobalMarks;
using L = ECGLocalMarks;
constexpr auto AUTO = ECGParameterSource::AUTO;
constexpr auto USER = ECGParameterSource::USER;

// Builds one entry per sample position, all with the same source and type, in the order given.
QList<ECGGlobalMarkEntry> globalMarks(ECGParameterSource source, G type, const QList<int>& samples)
{
    QList<ECGGlobalMarkEntry> entries;
    for (const int sample : samples)
        entries << ECGGlobalMarkEntry(sample, source, type);
    return entries;
}

// Like globalMarks, but each entry also carries the lead it belongs to.
QList<ECGLocalMarkEntry> localMarks(ECGParameterSource source, C lead, L type, const QList<int>& samples)
{
    QList<ECGLocalMarkEntry> entries;
    for (const int sample : samples)
        entries << ECGLocalMarkEntry(sample, source, lead, type);
    return entries;
}

// nQRS marks at the given samples as AUTO entries.
QList<ECGGlobalMarkEntry> qrsMarks(int count)
{
    QList<int> samples;
    // The marks stand 400 samples apart, so a count of 3 gives 0, 400 and 800. The last of ten is
    // at 3600, inside the 4000 samples used further down.
    for (int i = 0; i < count; ++i)
        samples << 400 * i;
    return globalMarks(AUTO, G::nQRS, samples);
}

} // namespace

TEST(RecordComparison, AxisAngles)
{
    struct Case {
        AutoGlobalEcgParameters own;
        AutoGlobalEcgParameters other;
        QStringList messages;
    };
    const QString p = QStringLiteral("GLOBAL ECG PARAMETERS ");
    // The angles are given in the order P, QRS, T, and each that differs yields one message with
    // the own value before the other's. In the second row all three agree; in the third just QRS
    // does not, 120 against 121.
    const Case cases[] = {
        {{}, {}, {}},
        {{-45, 120, -180}, {-45, 120, -180}, {}},
        {{-45, 120, -180}, {-45, 121, -180}, {p + "m_angleQRS parameters are not equal: 120 / 121"}},
        {{1, 2, 3},
         {-1, -2, -32768},
         {p + "m_angleP parameters are not equal: 1 / -1", p + "m_angleQRS parameters are not equal: 2 / -2",
          p + "m_angleT parameters are not equal: 3 / -32768"}},
    };
    for (const Case& c : cases) {
        const DocumentCheckResult result = c.own.checkCompare(p, c.other);
        EXPECT_EQ(messages(result), c.messages);
        // Each message must carry code 5. The vector is built from a count and a value, so three
        // messages give {5, 5, 5} and none gives an empty list.
        EXPECT_EQ(codes(result), QList<int>(QVector<int>(c.messages.size(), 5).toList()));
    }
}

TEST(RecordComparison, SampleArrayCounts)
{
    using Change = std::function<void(RecordedSampleArray&)>;
    struct Case {
        const char* name;
        // Each function fills a fresh array, so a case names just what makes its two sides differ.
        Change own;
        Change other;
        // In this test 8 marks a global mark count, 9 an R count and 10 a local mark count.
        QList<int> codes;
        QStringList messages;
    };
    const Change nothing = [](RecordedSampleArray&) {};
    const Case cases[] = {
        {"AUTO nQRS 12 against 11: two spaces after ARRAY",
         [](RecordedSampleArray& a) { a.setGlobalMarkEntries(qrsMarks(12), true, true); },
         [](RecordedSampleArray& a) { a.setGlobalMarkEntries(qrsMarks(11), true, true); },
         {8},
         {"SAMPLE ARRAY  AUTO global mark nQRS counts are not equal: 12/11"}},
        {"positions are not compared, only counts",
         [](RecordedSampleArray& a) { a.setMarkArray(USER, G::eT, {10, 20}); },
         [](RecordedSampleArray& a) { a.setMarkArray(USER, G::eT, {30, 40}); },
         {},
         {}},
        {"hardware, unnamed and unknown-source marks are not looked at",
         [](RecordedSampleArray& a) {
             // These entries are set on the own side alone, so if one were compared it would show
             // up as a count against 0. Left out are hardware and numbered global marks, a source
             // other than AUTO and USER, lead None and unknown leads, and an unknown local type.
             a.setMarkArray(AUTO, G::HWBeat, {1});
             a.setMarkArray(AUTO, G::GlobalMark7, {1});
             a.setMarkArray(USER, G::GlobalMark12, {1});
             a.setMarkArray(static_cast<ECGParameterSource>(3), G::nP, {1});
             a.setMarkArray(static_cast<ECGParameterSource>(3), C::I, L::P, {1});
             a.setMarkArray(AUTO, C::None, L::P, {1});
             a.setMarkArray(AUTO, static_cast<C>(99), L::P, {1});
             a.setMarkArray(AUTO, C::I, static_cast<L>(0x10007), {1});
             a.setNumR(AUTO, C::None, 3);
         },
         nothing,
         {},
         {}},
        {"R count of one source and lead",
         [](RecordedSampleArray& a) { a.setNumR(USER, C::invAVR, 9); },
         [](RecordedSampleArray& a) { a.setNumR(USER, C::invAVR, 8); },
         {9},
         {"SAMPLE ARRAY  USER lead invAVR R counts are not equal: 9/8"}},
        {"local mark count of one source, lead and type",
         [](RecordedSampleArray& a) { a.setMarkArray(AUTO, C::II, L::Rhhh, {5, 6}); },
         [](RecordedSampleArray& a) { a.setMarkArray(AUTO, C::II, L::Rhhh, {5}); },
         {10},
         {"SAMPLE ARRAY  AUTO local mark II/Rhhh counts are not equal: 2/1"}},
        {"leads without a local-map name are still compared here",
         [](RecordedSampleArray& a) {
             // Lead S1 and lead Resp take part in the comparison like the usual twelve, for R
             // counts as well as local marks.
             a.setNumR(AUTO, C::S1, 1);
             a.setMarkArray(AUTO, C::Resp, L::T2, {5});
         },
         nothing,
         {9, 10},
         {"SAMPLE ARRAY  AUTO lead S1 R counts are not equal: 1/0",
          "SAMPLE ARRAY  AUTO local mark Resp/T2 counts are not equal: 1/0"}},
        {"order: source, then global marks, then per lead R count and local marks",
         [](RecordedSampleArray& a) {
             // The marks go in roughly back to front, USER before AUTO and eT before nP. The
             // expected order therefore comes from the comparison itself and not from the order of
             // insertion: everything for AUTO comes first, then everything for USER.
             a.setMarkArray(USER, C::I, L::P0, {1});
             a.setNumR(USER, C::I, 2);
             a.setMarkArray(USER, G::eP, {1});
             a.setMarkArray(AUTO, C::V6, L::s, {1});
             a.setMarkArray(AUTO, C::V6, L::S, {1});
             a.setMarkArray(AUTO, G::eT, {1});
             a.setMarkArray(AUTO, G::nP, {1});
         },
         nothing,
         {8, 8, 10, 10, 8, 9, 10},
         {"SAMPLE ARRAY  AUTO global mark nP counts are not equal: 1/0",
          "SAMPLE ARRAY  AUTO global mark eT counts are not equal: 1/0",
          "SAMPLE ARRAY  AUTO local mark V6/s counts are not equal: 1/0",
          "SAMPLE ARRAY  AUTO local mark V6/S counts are not equal: 1/0",
          "SAMPLE ARRAY  USER global mark eP counts are not equal: 1/0",
          "SAMPLE ARRAY  USER lead I R counts are not equal: 2/0",
          "SAMPLE ARRAY  USER local mark I/P0 counts are not equal: 1/0"}},
    };
    for (const Case& c : cases) {
        RecordedSampleArray own;
        RecordedSampleArray other;
        c.own(own);
        c.other(other);
        // The prefix already ends in a space and the message adds another, hence the two spaces
        // after ARRAY in the expected texts.
        const DocumentCheckResult result = own.checkCompare(QStringLiteral("SAMPLE ARRAY "), other);
        EXPECT_EQ(codes(result), c.codes) << c.name;
        EXPECT_EQ(messages(result), c.messages) << c.name;
    }
}

TEST(RecordComparison, WholeRecords)
{
    using Change = std::function<void(ECGDocument&)>;
    struct Case {
        const char* name;
        Change own;
        Change other;
        QList<int> codes;
        QStringList messages;
    };
    const Change nothing = [](ECGDocument&) {};
    // Interpretation codes are compared in two stages. Lists of different length give one message
    // with the sizes and nothing about single codes. Lists of equal length are compared as sets,
    // so {1, 1, 2} and {1, 2, 2} agree. For {9, 1, 65535, 9} against {3, 1, 2, 1}, first the own
    // codes the other lacks are named, 9 and 65535, then 2 and 3 the other way round, each once
    // and in ascending order.
    const Case cases[] = {
        {"two default records", nothing, nothing, {}, {}},
        {"what the comparison does not look at",
         [](ECGDocument& d) {
             // The other document keeps its defaults, so everything set here differs between the
             // two sides, and still no message may come. Sample values, lead system, patient,
             // doctor, device, study, rheo parameters, uuid and file checksum can thus all change
             // without the comparison noticing.
             std::vector<RecordedSample> samples(100);
             samples[5].ecgSample[C::V1] = 123;
             d.setSampleArray(RecordedSampleArray(LeadSystemConversion(ECGLeadSystems::Nab, false), samples, 1000, 8));
             d.setPatientRecord(PatientRecord(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                              QStringLiteral("d"), 1, QDate(1990, 1, 1), 1, 2, QStringLiteral("e")));
             d.setDoctorRecord(DoctorRecord(QStringLiteral("a"), QStringLiteral("b")));
             d.setDeviceRecord(DeviceRecord(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {}));
             d.setStudy(ECGStudy(QDateTime(QDate(2001, 1, 1), QTime(1, 1)), QStringLiteral("x")));
             d.setAutoGlobalRheoParameters(AutoGlobalRheoParameters(18));
             d.setECGIndex(ECGIndex(QUuid::createUuid(), QString()));
             d.setImportedFileChecksum(QStringLiteral("abc"));
         },
         nothing,
         {},
         {}},
        {"ident codes",
         [](ECGDocument& d) { d.setIdentCode(QStringLiteral("K1700001a")); },
         [](ECGDocument& d) { d.setIdentCode(QStringLiteral("K1700001A")); },
         {12},
         {"ECG IDENTs are not equal: K1700001a / K1700001A"}},
        {"same length, same set of codes",
         [](ECGDocument& d) { d.setInterpretaionCodes({1, 1, 2}); },
         [](ECGDocument& d) { d.setInterpretaionCodes({1, 2, 2}); },
         {},
         {}},
        {"different lengths: sizes only",
         [](ECGDocument& d) { d.setInterpretaionCodes({1, 2}); },
         [](ECGDocument& d) { d.setInterpretaionCodes({1, 2, 3}); },
         {13},
         {"DIAG CODE SIZES ARE NOT EQUAL: 2 / 3"}},
        {"missing codes on each side",
         [](ECGDocument& d) { d.setInterpretaionCodes({9, 1, 65535, 9}); },
         [](ECGDocument& d) { d.setInterpretaionCodes({3, 1, 2, 1}); },
         {14, 14, 14, 14},
         {"CODE 9 not present in OTHER CODES", "CODE 65535 not present in OTHER CODES",
          "CODE 2 not present in OWN CODES", "CODE 3 not present in OWN CODES"}},
        {"order: sample array, complex parameters, angles, ident, codes",
         [](ECGDocument& d) {
             // The setters run in the opposite order to the expected messages, which shows that
             // the report follows the comparison's own sequence.
             d.setInterpretaionCodes({1});
             d.setIdentCode(QStringLiteral("A"));
             // P and QRS stay at 0 as on the other side, so the one angle message is about T.
             d.setAutoGlobalEcgParameters(AutoGlobalEcgParameters(0, 0, 90));
             d.setComplexParameterArray(USER, ECGComplexGlobalParameterTypes::GdQRS, {80.0});
             // The other side has no such count set, yet no message about it is expected.
             d.setGlobalNumQRS(USER, 1);
             d.setLocalMarkEntries(localMarks(USER, C::V1, L::T, {100}), true, true);
         },
         [](ECGDocument& d) {
             d.setIdentCode(QStringLiteral("B"));
             // The parameter is set on both sides with one value each, and the message names the
             // position, [0], along with 80 and 80.11.
             d.setComplexParameterArray(USER, ECGComplexGlobalParameterTypes::GdQRS, {80.11});
         },
         {10, 4, 5, 12, 13},
         {"SAMPLE ARRAY  USER local mark V1/T counts are not equal: 1/0",
          "USER GLOBAL [0]GdQRS parameters are not equal: 80 / 80.11",
          "GLOBAL ECG PARAMETERS m_angleT parameters are not equal: 90 / 0", "ECG IDENTs are not equal: A / B",
          "DIAG CODE SIZES ARE NOT EQUAL: 1 / 0"}},
    };
    for (const Case& c : cases) {
        ECGDocument own;
        ECGDocument other;
        c.own(own);
        c.other(other);
        const DocumentCheckResult result = own.checkCompare(other);
        EXPECT_EQ(codes(result), c.codes) << c.name;
        EXPECT_EQ(messages(result), c.messages) << c.name;
        // isOK is true exactly when no difference was recorded, so it must agree with the expected
        // codes being empty.
        EXPECT_EQ(result.isOK(), c.codes.isEmpty()) << c.name;
    }
}

// Fills the parts the comparison looks at, so that agreement is not just that of two empty
// records. Marks of both sources, R and QRS counts, complex parameters, angles, codes and an ident
// are all present.
TEST(RecordComparison, RecordAgreesWithItsCopy)
{
    ECGDocument doc;
    std::vector<RecordedSample> samples(4000);
    doc.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, 500, 1));
    doc.setGlobalMarkEntries(qrsMarks(10) + globalMarks(USER, G::eT, {50, 450}), true, true);
    doc.setLocalMarkEntries(localMarks(AUTO, C::II, L::R, {10, 410}) + localMarks(USER, C::V5, L::Q, {3}), true,
                            true);
    doc.setNumR(AUTO, C::II, 10);
    doc.setGlobalNumQRS(AUTO, 10);
    doc.setComplexParameterArray(AUTO, ECGComplexGlobalParameterTypes::GdQRS, {80, 82, 84});
    doc.setComplexParameterArray(AUTO, C::V5, ECGComplexLocalParameterTypes::aR, {1100, 1150});
    doc.revertGlobalComlexesToAuto();
    doc.setAutoGlobalEcgParameters(AutoGlobalEcgParameters(50, 60, 40));
    doc.setInterpretaionCodes({1, 14, 200});
    doc.setECGIndex(ECGIndex::createFromStandard(QStringLiteral("K17"), 26));

    const ECGDocument copy = doc;
    // Both directions are checked, and so is a document against itself, where own and other are
    // the same object.
    EXPECT_TRUE(doc.checkCompare(copy).isOK());
    EXPECT_TRUE(copy.checkCompare(doc).isOK());
    EXPECT_TRUE(doc.checkCompare(doc).isOK());

    // Swapping the sides swaps own and other in every message.
    ECGDocument fewer = doc;
    // This replaces the ten AUTO nQRS marks with nine. The USER eT marks from before must survive
    // the call, which passes false as its last argument; if they were lost, a second message about
    // eT would appear.
    fewer.setGlobalMarkEntries(qrsMarks(9), true, false);
    EXPECT_EQ(messages(doc.checkCompare(fewer)),
              QStringList{"SAMPLE ARRAY  AUTO global mark nQRS counts are not equal: 10/9"});
    EXPECT_EQ(messages(fewer.checkCompare(doc)),
              QStringList{"SAMPLE ARRAY  AUTO global mark nQRS counts are not equal: 9/10"});
}
