/*
 * Moves result sets into and out of cardioFile containers and checks them against NelvoFileFormat,
 * which reads and writes the same records. The kMarks and kValues tables pair the set's fields
 * with the model's types, and the helpers below turn these types into record codes. Tests run both
 * ways: a document serialized by the format is loaded into a set and saved back, or a set is saved
 * and the format reads it. Saving also copies the AUTO results to the USER records, but for a lead
 * only where the USER index holds the same standard lead, and many expectations turn on that.
 */
#include "reportdata/mirvandata.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "reportdata/resultsetfixtures.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using Source = ECGParameterSource;
using LocalType = ECGComplexLocalParameterTypes;
using Ch = ECGChannelNames;
using MarkLists = QVector<int>[MirvanData::LeadCount];
using ValueLists = QVector<double>[MirvanData::LeadCount];

// The set's per-lead fields by the record model's types, written out here
// once more so that a field filed under the wrong type shows.
const struct
{
    // The element name of this list in the dump text.
    const char* tag;
    // Points to the member array, not to one list: (set.*lists)[lead] picks the list of a lead,
    // counted from 0.
    MarkLists MirvanData::*lists;
} kMarks[30] = {
    {"P0", &MirvanData::P0}, {"P", &MirvanData::P},       {"P1", &MirvanData::P1},   {"Ph", &MirvanData::Ph},
    {"P2", &MirvanData::P2}, {"N", &MirvanData::N},       {"Q", &MirvanData::Q},     {"R0", &MirvanData::R0},
    {"r", &MirvanData::r},   {"rh", &MirvanData::rh},     {"R", &MirvanData::R},     {"R1", &MirvanData::R1},
    {"Rh", &MirvanData::Rh}, {"Rhh", &MirvanData::Rhh},   {"Rhhh", &MirvanData::Rhhh}, {"R2", &MirvanData::R2},
    {"S0", &MirvanData::S0}, {"s", &MirvanData::s},       {"sh", &MirvanData::sh},   {"S", &MirvanData::S},
    {"S1", &MirvanData::S1}, {"S2", &MirvanData::S2},     {"Sh", &MirvanData::Sh},   {"Shh", &MirvanData::Shh},
    {"J", &MirvanData::J},   {"T0", &MirvanData::T0},     {"T", &MirvanData::T},     {"T1", &MirvanData::T1},
    {"Th", &MirvanData::Th}, {"T2", &MirvanData::T2},
}; // mark type m = index + 1

// Has 51 rows for 52 model types, as the set holds no aST4. From there on position and number
// part: aT is at index 46 but is type 47, so each row carries its type.
const struct
{
    // Also the element name in the dump. A tag that begins with a is an amplitude, the others are
    // durations; everyFieldDump relies on this.
    const char* tag;
    ValueLists MirvanData::*lists;
    LocalType type;
} kValues[51] = {
    {"RR", &MirvanData::RR, LocalType::RR},           {"QT", &MirvanData::QT, LocalType::QT},
    {"QTc", &MirvanData::QTc, LocalType::QTc},        {"dP", &MirvanData::dP, LocalType::dP},
    {"dP1", &MirvanData::dP1, LocalType::dP1},        {"dP2", &MirvanData::dP2, LocalType::dP2},
    {"dQ", &MirvanData::dQ, LocalType::dQ},           {"PQint", &MirvanData::PQint, LocalType::PQint},
    {"PQseg", &MirvanData::PQseg, LocalType::PQseg},  {"QRS", &MirvanData::QRS, LocalType::QRS},
    {"ST", &MirvanData::ST, LocalType::ST},           {"dT", &MirvanData::dT, LocalType::dT},
    {"dT1", &MirvanData::dT1, LocalType::dT1},        {"dT2", &MirvanData::dT2, LocalType::dT2},
    {"dr", &MirvanData::dr, LocalType::dr},           {"drh", &MirvanData::drh, LocalType::drh},
    {"dR", &MirvanData::dR, LocalType::dR},           {"dR1", &MirvanData::dR1, LocalType::dR1},
    {"dR2", &MirvanData::dR2, LocalType::dR2},        {"ds", &MirvanData::ds, LocalType::ds},
    {"dsh", &MirvanData::dsh, LocalType::dsh},        {"dS", &MirvanData::dS, LocalType::dS},
    {"dS1", &MirvanData::dS1, LocalType::dS1},        {"dS2", &MirvanData::dS2, LocalType::dS2},
    {"RPEAK", &MirvanData::RPEAK, LocalType::RPEAK},  {"INTDEF", &MirvanData::INTDEF, LocalType::INTDEF},
    {"aIzol", &MirvanData::aIzol, LocalType::aIzol},  {"aP", &MirvanData::aP, LocalType::aP},
    {"aP1", &MirvanData::aP1, LocalType::aP1},        {"aP2", &MirvanData::aP2, LocalType::aP2},
    {"aN", &MirvanData::aN, LocalType::aN},           {"aQ", &MirvanData::aQ, LocalType::aQ},
    {"ar", &MirvanData::ar, LocalType::ar},           {"arh", &MirvanData::arh, LocalType::arh},
    {"aR", &MirvanData::aR, LocalType::aR},           {"aR1", &MirvanData::aR1, LocalType::aR1},
    {"aR2", &MirvanData::aR2, LocalType::aR2},        {"as", &MirvanData::as, LocalType::as},
    {"ash", &MirvanData::ash, LocalType::ash},        {"aS", &MirvanData::aS, LocalType::aS},
    {"aS1", &MirvanData::aS1, LocalType::aS1},        {"aS2", &MirvanData::aS2, LocalType::aS2},
    {"aJ", &MirvanData::aJ, LocalType::aJ},           {"aST1", &MirvanData::aST1, LocalType::aST1},
    {"aST2", &MirvanData::aST2, LocalType::aST2},     {"aST3", &MirvanData::aST3, LocalType::aST3},
    {"aT", &MirvanData::aT, LocalType::aT},           {"aT1", &MirvanData::aT1, LocalType::aT1},
    {"aT2", &MirvanData::aT2, LocalType::aT2},        {"aTp", &MirvanData::aTp, LocalType::aTp},
    {"aTm", &MirvanData::aTm, LocalType::aTm},
};

// Leads are counted from 1 here, as in the record codes, while the set's arrays start at 0. Lead k
// is therefore found at [k - 1] throughout.
Ch standardLead(int leadIndex)
{
    return static_cast<Ch>(leadIndex); // I = 1 .. V6 = 12
}

// Every per-lead code of a source and lead index that the set owns (all of
// the block but aST4).
std::vector<quint16> leadCodes(Source source, int k)
{
    // Gives 30 marks, one count and 51 values, 82 codes in all. The order is the same for both
    // sources, so entry i of the AUTO block and entry i of the USER block are the same quantity.
    std::vector<quint16> codes;
    for (int m = 1; m <= 30; ++m)
        codes.push_back(NelvoFileFormat::localMarkCode(source, k, static_cast<ECGLocalMarks>(m)));
    codes.push_back(NelvoFileFormat::localKolRCode(source, k));
    for (const auto& value : kValues)
        codes.push_back(NelvoFileFormat::localParameterCode(source, k, value.type));
    return codes;
}

// The order matters, because tests pick entries by position: 4 to 7 are the wave counts, 13 is the
// QRS count and 16 the QTc formula. Both sources give 17 codes in this order, so they can be
// compared pairwise.
std::vector<quint16> globalCodes(Source source)
{
    const auto& codes = NelvoFileFormat::globalCodes(source);
    std::vector<quint16> all(codes.durations.begin(), codes.durations.end());
    all.insert(all.end(), codes.statistics.begin(), codes.statistics.end());
    all.insert(all.end(), codes.marks.begin(), codes.marks.end());
    all.insert(all.end(), {codes.qrsCount, codes.rr, codes.qtc, codes.qtcFormula});
    return all;
}

// Being a set, the result ignores the order in which records lie in the container, so two
// containers compare by which codes they hold.
std::set<quint16> codesOf(const cardioFile& file)
{
    std::set<quint16> codes;
    for (const cardioRecord& record : file.records())
        codes.insert(record.code);
    return codes;
}

// Zero means the buffer was read. EXPECT is used since ASSERT returns without a value and cannot
// stand in a function that returns one.
cardioFile containerOf(const QByteArray& bytes)
{
    cardioFile file;
    EXPECT_EQ(file.loadFromBuffer(bytes), 0);
    return file;
}

// The model's list of a type holds the set's list, then zeros where other
// types (aST4, which the set does not hold) made more complexes.
void expectModelListIs(const QList<double>& model, const QVector<double>& set, const char* tag, int k)
{
    // Guards the index below. The model may be longer but never shorter: a set list of 5 and 6
    // matches a model list of 5, 6, 0. A failed ASSERT leaves this helper only, and the calling
    // test goes on.
    ASSERT_GE(model.size(), set.size()) << tag << " " << k;
    for (int i = 0; i < model.size(); ++i) {
        const double expected = i < set.size() ? set[i] : 0.0;
        EXPECT_NEAR(model[i], expected, 1e-9) << tag << " " << k << " " << i;
    }
}

// A dump in which every list of the set holds one value and every count
// is set.
QString everyFieldDump()
{
    QString channels;
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        QString body = QStringLiteral("<KolR>4</KolR>");
        // The mark equals the lead plus 10, so a list filed under the wrong lead shows. Both
        // places of %1 are replaced by the one arg call, which keeps the opening and closing tags
        // alike.
        for (const auto& mark : kMarks)
            body += QStringLiteral("<%1><value>%2</value></%1>").arg(QLatin1String(mark.tag)).arg(lead + 10);
        // Whole microvolts and eighths of a millisecond are stored exactly.
        for (const auto& value : kValues) {
            // Lead 3 gets 23 for an amplitude and 23.125 for a duration. The fraction also shows
            // whether a duration was stored as a whole number by mistake.
            const double stored = value.tag[0] == 'a' ? lead + 20.0 : lead + 20.125;
            body += QStringLiteral("<%1><value>%2</value></%1>").arg(QLatin1String(value.tag)).arg(stored);
        }
        channels += QStringLiteral("<channel num=%1>%2</channel>\n").arg(lead).arg(body);
    }
    QString global;
    // All eleven lists get the same value, because this dump serves to show that each field has a
    // record, not to tell the global fields apart.
    for (const char* list : {"GdP", "GdPQ", "GdQRS", "GdQT", "GRR", "GdQTc", "inP", "ieP", "inQRS", "ieQRS", "ieT"})
        global += QStringLiteral("<%1><value>8</value></%1>").arg(QLatin1String(list));
    for (const char* count : {"flag_QTc", "KolG_P", "KolG_PQ", "KolG_QRS", "KolG_QT", "KolQRS"})
        global += QStringLiteral("<%1>3</%1>").arg(QLatin1String(count));
    return QStringLiteral("---DUMP DATAIZMER---<ecg_params><freq>500</freq></ecg_params><global>") + global
        + QStringLiteral("</global>") + channels
        + QStringLiteral("<diag_count>1</diag_count><diag><value>2</value></diag>---DUMP END---");
}

// Google Test builds a new fixture for each test, so neither the captured log nor the format
// carries anything over from one test to the next.
class MirvanDataStorage : public ::testing::Test
{
protected:
    LogCapture m_log;
    NelvoFileFormat m_format;
};

// ---------------------------------------------------------------------------
// Records of the main format, both ways
// ---------------------------------------------------------------------------

struct RecordCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    ECGLeadSystems system;
    int foreignUserIndex; // a USER index that holds no standard lead, or 0
};

// Adds the parameter to the common fixture, so these tests use the same m_log and m_format as the
// plain ones.
class MirvanDataRandomRecords : public MirvanDataStorage, public ::testing::WithParamInterface<RecordCase>
{
};

// Follows the records of the format through a set and back. After loading, the fields must equal
// the model's; after saving, the AUTO records must be unchanged, the USER ones a copy of them, and
// everything outside the analysis untouched.
TEST_P(MirvanDataRandomRecords, LoadAndSaveTheFormatsOwnRecords)
{
    const RecordCase& param = GetParam();
    for (quint32 seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        const ECGDocument document = randomrecord::makeDocument(seed * 104729u, LeadSystemConversion(param.system, true));
        const cardioFile original = containerOf(m_format.SerializeDocument(document));
        // The set writes into this copy. The original stays as it was serialized and is the
        // reference for all the comparisons after saving.
        cardioFile file = original;

        // Loading: the AUTO values, the codes and the frequency.
        MirvanData set;
        set.loadFromFile(&file);
        EXPECT_EQ(set.freq, document.sampleArray().samplingFrequency());
        // Unlike the frequency, the gain is not compared with the document: a loaded set has 1000
        // here for every record.
        EXPECT_EQ(set.gain, 1000.0);
        QVector<int> codes;
        for (const unsigned short code : document.getInterpretationCodes())
            codes.append(code);
        EXPECT_EQ(set.diag, codes);
        EXPECT_EQ(set.diag_count, codes.size());
        const RecordedSampleArray samples = document.sampleArray();
        const ECGComplexParameters parameters = document.complexParameters();
        EXPECT_EQ(set.KolQRS, samples.getNumQRS(Source::AUTO));
        EXPECT_EQ(set.KolG_QRS, parameters.getStatisticParameter(
                                    Source::AUTO, ECGComplexGlobalStatisticsTypes::global_QRS_number));
        EXPECT_EQ(set.flag_QTc, parameters.getGlobalQtcFormula(Source::AUTO));
        // Global lists may be padded with zeros in the model, so they go through the tolerant
        // helper. The lists per lead further down are compared for exact equality.
        expectModelListIs(parameters.getParameterArray(Source::AUTO, ECGComplexGlobalParameterTypes::GRR), set.GRR,
                          "GRR", 0);
        expectModelListIs(parameters.getParameterArray(Source::AUTO, ECGComplexGlobalParameterTypes::GdP), set.GdP,
                          "GdP", 0);
        EXPECT_EQ(set.ieT, QVector<int>::fromList(samples.getMarkArray(Source::AUTO, ECGGlobalMarks::eT)));
        for (int k = 1; k <= 12; ++k) {
            const Ch lead = standardLead(k);
            EXPECT_EQ(set.KolR[k - 1], samples.getNumR(Source::AUTO, lead)) << k;
            for (int m = 1; m <= 30; ++m) {
                // The parentheses are needed, as [] binds tighter than .*. Mark type m has row m -
                // 1, and lead k has list k - 1.
                EXPECT_EQ((set.*kMarks[m - 1].lists)[k - 1],
                          QVector<int>::fromList(samples.getMarkArray(Source::AUTO, lead, static_cast<ECGLocalMarks>(m))))
                    << kMarks[m - 1].tag << " " << k;
            }
            for (const auto& value : kValues) {
                const QList<double> model = parameters.getParameterArray(Source::AUTO, lead, value.type);
                EXPECT_EQ((set.*value.lists)[k - 1], QVector<double>::fromList(model)) << value.tag << " " << k;
            }
        }

        // Saving the loaded set back: its AUTO records are the format's own,
        // byte for byte.
        set.saveToFile(&file);
        std::vector<quint16> autoCodes = globalCodes(Source::AUTO);
        for (int k = 1; k <= 12; ++k) {
            const std::vector<quint16> block = leadCodes(Source::AUTO, k);
            autoCodes.insert(autoCodes.end(), block.begin(), block.end());
        }
        // A code missing from both containers compares equal as well, so this also shows that
        // saving adds no AUTO record the format had left out.
        for (const quint16 code : autoCodes)
            EXPECT_EQ(file.getRecordByCode(code), original.getRecordByCode(code)) << code;

        // The manual copy: USER = AUTO where the USER index holds the same
        // standard lead; elsewhere the USER records stay as they were.
        const std::vector<quint16> autoGlobals = globalCodes(Source::AUTO);
        const std::vector<quint16> userGlobals = globalCodes(Source::USER);
        // Pairs the codes by position, which works because globalCodes keeps one order for both
        // sources. Global results do not depend on the lead system, so here there is no exception.
        for (std::size_t i = 0; i < autoGlobals.size(); ++i)
            EXPECT_EQ(file.getRecordByCode(userGlobals[i]), file.getRecordByCode(autoGlobals[i])) << userGlobals[i];
        for (int k = 1; k <= 12; ++k) {
            const std::vector<quint16> autoBlock = leadCodes(Source::AUTO, k);
            const std::vector<quint16> userBlock = leadCodes(Source::USER, k);
            for (std::size_t i = 0; i < userBlock.size(); ++i) {
                // For Cabrera, index 4 on the USER side holds invAVR, whose values are not those
                // of aVR. Copying there would file results under the wrong lead, so the original
                // record must survive. For Standard the index is 0, which no k matches.
                const std::vector<uint8_t> expected = k == param.foreignUserIndex
                    ? original.getRecordByCode(userBlock[i])
                    : file.getRecordByCode(autoBlock[i]);
                EXPECT_EQ(file.getRecordByCode(userBlock[i]), expected) << k << " " << userBlock[i];
            }
        }

        // Everything else is as it was: samples, respiration, patient, aST4.
        for (const cardioRecord& record : original.records()) {
            // Marks the codes that saving may change. The ranges are written out instead of asked
            // from the format, so the test has its own view of what belongs to the analysis.
            const bool analysis = (record.code >= 60 && record.code <= 1073) || (record.code >= 1074 && record.code <= 2135)
                || (record.code >= 2163 && record.code <= 2180) || record.code == 12575 || record.code == 13887
                || record.code == NelvoFileFormat::InterpretationCodes
                || (record.code >= NelvoFileFormat::AxisP && record.code <= NelvoFileFormat::AxisT);
            // These codes lie among the analysis codes, but the set has no field for aST4. Saving
            // can neither renew nor judge such a record, so it must leave it as it is, for both
            // sources.
            bool aST4 = false;
            for (int k = 1; k <= 12; ++k) {
                aST4 = aST4 || record.code == NelvoFileFormat::localParameterCode(Source::AUTO, k, LocalType::aST4)
                    || record.code == NelvoFileFormat::localParameterCode(Source::USER, k, LocalType::aST4);
            }
            if (!analysis || aST4) {
                EXPECT_EQ(file.getRecordByCode(record.code), record.data) << record.code;
            }
        }
        // Reads the saved container as the format would, which shows that it still forms a whole
        // document and not just a collection of correct records.
        const ECGDocument restored = m_format.DeserializeDocument(file.saveToBuffer());
        EXPECT_EQ(restored.sampleArray().ReadRespRawChannel(), samples.ReadRespRawChannel());
        EXPECT_EQ(restored.sampleArray().ReadLSChannel(Ch::V4), samples.ReadLSChannel(Ch::V4));
        EXPECT_EQ(restored.patientRecord(), document.patientRecord());
        EXPECT_EQ(restored.autoGlobalRheoParameters(), document.autoGlobalRheoParameters());
        for (int k = 1; k <= 12; ++k) {
            EXPECT_EQ(restored.complexParameters().getParameterArray(Source::AUTO, standardLead(k), LocalType::aST4),
                      parameters.getParameterArray(Source::AUTO, standardLead(k), LocalType::aST4))
                << k;
        }
    }
}

// The other direction: here the values come from the set and the format does the reading.
TEST_P(MirvanDataRandomRecords, TheFormatReadsTheSetsValues)
{
    // A set of other values saved over a random record: the format reads
    // the set's AUTO values, and USER equals AUTO on the standard leads.
    const RecordCase& param = GetParam();
    const ECGDocument document = randomrecord::makeDocument(77u, LeadSystemConversion(param.system, true));
    cardioFile file = containerOf(m_format.SerializeDocument(document));
    MirvanData set;
    // fillRandom leaves many lists empty while the document has its own values for them. Those
    // must not shine through: an empty mark list has to come back empty, and an empty value list
    // as zeros at most.
    resultset::fillRandom(set, 78);
    set.saveToFile(&file);

    const ECGDocument restored = m_format.DeserializeDocument(file.saveToBuffer());
    const ECGComplexParameters parameters = restored.complexParameters();
    const RecordedSampleArray samples = restored.sampleArray();
    // Taken from the document read back, so the lead lookup below depends on the lead-system
    // record having survived the save.
    const LeadSystemConversion conversion = samples.leadSystem();
    EXPECT_EQ(samples.getNumQRS(Source::AUTO), set.KolQRS);
    EXPECT_EQ(samples.getNumQRS(Source::USER), set.KolQRS);
    EXPECT_EQ(parameters.getGlobalQtcFormula(Source::USER), set.flag_QTc);
    expectModelListIs(parameters.getParameterArray(Source::USER, ECGComplexGlobalParameterTypes::GdQTc), set.GdQTc,
                      "GdQTc", 0);
    QList<unsigned short> codes;
    for (const int code : set.diag)
        codes.append(static_cast<unsigned short>(code));
    EXPECT_EQ(restored.getInterpretationCodes(), codes);
    for (const Source source : {Source::AUTO, Source::USER}) {
        for (int k = 1; k <= 12; ++k) {
            // This index keeps the document's own USER values, so the set has nothing to be
            // compared with there.
            if (source == Source::USER && k == param.foreignUserIndex)
                continue;
            const Ch lead = NelvoFileFormat::leadOfIndex(source, k, conversion);
            // Stops early if the index names another lead, since all the comparisons that follow
            // would then be about the wrong one.
            ASSERT_EQ(lead, standardLead(k));
            EXPECT_EQ(samples.getNumR(source, lead), set.KolR[k - 1]) << k;
            for (int m = 1; m <= 30; ++m) {
                EXPECT_EQ(QVector<int>::fromList(samples.getMarkArray(source, lead, static_cast<ECGLocalMarks>(m))),
                          (set.*kMarks[m - 1].lists)[k - 1])
                    << kMarks[m - 1].tag << " " << k;
            }
            for (const auto& value : kValues)
                expectModelListIs(parameters.getParameterArray(source, lead, value.type), (set.*value.lists)[k - 1],
                                  value.tag, k);
        }
    }
}

// Standard has no foreign index. Cabrera has one, index 4, and so exercises the exception in both
// tests.
INSTANTIATE_TEST_SUITE_P(LeadSystems, MirvanDataRandomRecords,
                         ::testing::Values(RecordCase{"Standard", ECGLeadSystems::Standard, 0},
                                           RecordCase{"Cabrera", ECGLeadSystems::Cabrera, 4}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// Saving an empty set works as a removal: no record of its own is left, not even a count of zero.
// The expected codes are those of the original less the ones the set owns.
TEST_F(MirvanDataStorage, AnEmptySetRemovesOnlyItsOwnRecords)
{
    const ECGDocument document = randomrecord::makeDocument(5u, LeadSystemConversion(ECGLeadSystems::Cabrera, true));
    const cardioFile original = containerOf(m_format.SerializeDocument(document));
    cardioFile file = original;
    MirvanData().saveToFile(&file);

    std::set<quint16> owned;
    for (const Source source : {Source::AUTO, Source::USER}) {
        for (const quint16 code : globalCodes(source))
            owned.insert(code);
        for (int k = 1; k <= 12; ++k) {
            // The USER block at this index is not the set's to write, so it is not the set's to
            // remove either.
            if (source == Source::USER && k == 4)
                continue; // invAVR in Cabrera
            for (const quint16 code : leadCodes(source, k))
                owned.insert(code);
        }
    }
    owned.insert({NelvoFileFormat::InterpretationCodes, NelvoFileFormat::AxisP, NelvoFileFormat::AxisQRS,
                  NelvoFileFormat::AxisT});

    std::set<quint16> expected;
    for (const quint16 code : codesOf(original)) {
        if (owned.count(code) == 0)
            expected.insert(code);
    }
    EXPECT_EQ(codesOf(file), expected);
    // Makes sure that the expectation itself is not hollow: the random record does hold these
    // foreign records, so their survival has really been tested.
    for (const quint16 kept : {NelvoFileFormat::RespirationRate, NelvoFileFormat::RespirationValues,
                               NelvoFileFormat::SamplingFrequency, NelvoFileFormat::LeadSystemRecord})
        EXPECT_EQ(expected.count(kept), 1u) << kept;
}

// With no field empty, the number of records tells whether two fields share a code: one of them
// would overwrite the other and the total would fall short.
TEST_F(MirvanDataStorage, EveryFieldHasItsOwnRecordAndClearingRemovesThemAll)
{
    MirvanData set;
    set.parseXmlOutput(everyFieldDump());
    ASSERT_FALSE(set.isEmpty());
    ASSERT_NE(std::lround(set.getAngleQRS()), 0);

    cardioFile file; // no lead-system record: Standard, every USER index
    set.saveToFile(&file);
    // 82 records per lead and source, 17 global ones per source, the
    // diagnosis codes and the three axes.
    EXPECT_EQ(file.records().size(), 2u * (12u * 82u + 17u) + 4u);
    // The single diagnosis code 2 takes two bytes, the low one first.
    EXPECT_EQ(file.getRecordByCode(NelvoFileFormat::InterpretationCodes), (std::vector<uint8_t>{2, 0}));

    // The AUTO records read back into the same set.
    file.addNewIntRecord(NelvoFileFormat::SamplingFrequency, 500);
    MirvanData loaded;
    loaded.loadFromFile(&file);
    // The dump gives no gain, while loading sets 1000, and the two texts are to differ in nothing.
    set.gain = 1000.0;
    EXPECT_EQ(loaded.printXML(), set.printXML());

    set.clearInFile(&file);
    // The frequency record is not the set's own, so it alone outlives the clearing.
    EXPECT_EQ(codesOf(file), (std::set<quint16>{NelvoFileFormat::SamplingFrequency}));
}

// Covers lead systems in which no USER index holds a standard lead. The AUTO records and the
// global USER ones are still written, while the USER records per lead are left out.
TEST_F(MirvanDataStorage, ManualCopyOnlyWhereTheLeadSystemHoldsTheStandardLead)
{
    MirvanData set;
    resultset::fillRandom(set, 9);
    const std::vector<quint16> userGlobals = globalCodes(Source::USER);

    const struct {
        const char* name;
        std::vector<uint8_t> leadSystem; // record 22
        bool unreadable;
    } cases[] = {
        {"Nab", {1, 30}, false},
        {"Frank", {2}, true},
    };
    for (const auto& c : cases) {
        cardioFile file;
        file.addNewRecord(cardioRecord{NelvoFileFormat::LeadSystemRecord, c.leadSystem});
        // The log is shared by both cases, so the message of one must not be found in the other.
        m_log.clear();
        set.saveToFile(&file);
        EXPECT_EQ(m_log.contains(QStringLiteral("lead system of the container is unreadable")), c.unreadable)
            << c.name;
        for (int k = 1; k <= 12; ++k) {
            for (const quint16 code : leadCodes(Source::USER, k))
                EXPECT_FALSE(file.isRecordExists(code)) << c.name << " " << code;
            EXPECT_TRUE(file.isRecordExists(NelvoFileFormat::localKolRCode(Source::AUTO, k))) << c.name;
        }
        // Positions in globalCodes: the first wave count, the QRS count and the QTc formula. These
        // are single numbers, written whatever the lists hold, so random empty lists cannot upset
        // the check.
        for (const quint16 code : {userGlobals[4], userGlobals[13], userGlobals[16]})
            EXPECT_TRUE(file.isRecordExists(code)) << c.name << " " << code;
    }

    // saveAsManual alone writes the USER records only, whatever the set holds.
    cardioFile file;
    // An empty set here still writes its counts, unlike in saveToFile, where nothing of it
    // remains. The empty lists give no record, so what is left is the wave counts, the QRS count,
    // the formula and the R count of each lead.
    MirvanData empty;
    empty.saveAsManual(&file);
    EXPECT_TRUE(m_log.contains(QStringLiteral("MirvanData::saveAsManual")));
    std::set<quint16> counts;
    for (const quint16 code : {userGlobals[4], userGlobals[5], userGlobals[6], userGlobals[7], userGlobals[13],
                               userGlobals[16]})
        counts.insert(code);
    for (int k = 1; k <= 12; ++k)
        counts.insert(NelvoFileFormat::localKolRCode(Source::USER, k));
    EXPECT_EQ(codesOf(file), counts);
}

// Angles are stored as whole degrees. For 179 and 1 the angle is 90 * 1 / 180 = 0.5, which rounds
// up to 1; for 224 and 1 it is 90 / 225 = 0.4, which rounds to 0 and is not written. 359.5 becomes
// 360 and is not wrapped to 0.
TEST_F(MirvanDataStorage, AxisAnglesAndDiagnosisCodesAsTheFormatWritesThem)
{
    const struct {
        double leadI;
        double aVF;
        bool written;
        short stored;
    } cases[] = {
        {179.0, 1.0, true, 1},     // 0.5 degrees
        {179.0, -1.0, true, 360},  // 359.5 degrees
        {224.0, 1.0, false, 0},    // 0.4 degrees
        {-10.0, 10.0, true, 135},
    };
    for (const auto& c : cases) {
        MirvanData set;
        set.freq = 500.0;
        set.aP[0] = {c.leadI};
        set.aP[5] = {c.aVF};
        cardioFile file;
        // An older value is in place beforehand, so the case without a record shows that saving
        // removes it and does not just skip the write.
        file.addNew2ByteRecord(NelvoFileFormat::AxisP, 77);
        set.saveToFile(&file);
        EXPECT_EQ(file.isRecordExists(NelvoFileFormat::AxisP), c.written) << c.leadI << " " << c.aVF;
        // Starts at 0, the value expected where there is no record to read.
        short stored = 0;
        m_format.readShortValue(file, NelvoFileFormat::AxisP, stored);
        EXPECT_EQ(stored, c.stored) << c.leadI << " " << c.aVF;
        EXPECT_EQ(file.getRecordByCode(NelvoFileFormat::AxisP).size(), c.written ? 2u : 0u);
    }

    MirvanData set;
    set.freq = 500.0;
    set.diag = {3, 28};
    // The count decides, not the list: with 0 the two codes are not written and the older record
    // with code 5 goes away. Once the count is 2, the same list is stored.
    set.diag_count = 0;
    cardioFile file;
    m_format.AddInterpretationCodes(file, {5});
    set.saveToFile(&file);
    EXPECT_FALSE(file.isRecordExists(NelvoFileFormat::InterpretationCodes));
    set.diag_count = 2;
    set.saveToFile(&file);
    EXPECT_EQ(m_format.ReadInterpretationCodes(file), (QList<unsigned short>{3, 28}));
}

// An analysis exists only if the count is above 0 and held in a full integer record. A missing
// record, a two-byte one, a negative count and a null container all give false.
TEST_F(MirvanDataStorage, QrsCountTellsWhetherAnAnalysisExists)
{
    const quint16 code = NelvoFileFormat::globalCodes(Source::AUTO).qrsCount;
    const struct {
        int count; // -1: no record, -2: a two-byte record
        bool exists;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {300, true}, {-2, false}, {-5 - 0, false}};
    for (const auto& c : cases) {
        cardioFile file;
        // The two markers choose how the record is made. Other values, -5 included, are stored as
        // they are.
        if (c.count == -2)
            file.addNew2ByteRecord(code, 7);
        else if (c.count != -1)
            file.addNewIntRecord(code, c.count);
        EXPECT_EQ(MirvanData().isAutoAnalizeExists(&file), c.exists) << c.count;
    }
    EXPECT_FALSE(MirvanData().isAutoAnalizeExists(nullptr));
}

TEST_F(MirvanDataStorage, SixteenBitValueListsAndTheNameOperations)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is cut off toward zero and the low 16 bits are kept: 32768 turns into -32768
    // and 65537 into 1. NaN, infinity and values beyond a 32-bit integer, such as 3e9, give 0.
    EXPECT_EQ(MirvanData::convertToMks({32768.0, nan, 3e9, -3e9, 12.7, -3.9, 32767.9, 65537.0, -2147483648.0,
                                        std::numeric_limits<double>::infinity()}),
              (QVector<short>{-32768, 0, 0, 0, 12, -3, 32767, 1, 0, 0}));

    cardioFile file;
    file.addNewVectorRecord(700, QVector<short>{9});
    // An empty list leaves the existing record alone, so this helper cannot be used to remove one.
    // A list with values replaces it.
    MirvanData::saveAiListToFile(&file, 700, {});
    EXPECT_EQ(file.getShortArrayRecord(700), (std::vector<int16_t>{9}));
    MirvanData::saveAiListToFile(&file, 700, {32768.0, -1.5});
    QVector<double> values{4.0};
    MirvanData::loadAiListFromFile(&file, 700, values);
    // 32768 wraps around and -1.5 loses its fraction, so these values do not come back as they
    // went in.
    EXPECT_EQ(values, (QVector<double>{-32768.0, -1.0}));
    // Loading a missing record empties the list, so nothing of an earlier load stays behind.
    MirvanData::loadAiListFromFile(&file, 701, values);
    EXPECT_TRUE(values.isEmpty());

    // The name operations reset the set and open nothing.
    const QString existing = resultset::fixturePath(QStringLiteral("analyze_result.xml"));
    MirvanData set;
    resultset::fillRandom(set, 1);
    set.loadFromFile(existing);
    EXPECT_TRUE(set.isEmpty());
    // Filled again, so that the second operation also has something to reset.
    resultset::fillRandom(set, 1);
    set.createFromFile(existing);
    EXPECT_EQ(set.printXML(), MirvanData().printXML());
}

// Runs from fixed seeds, so a failure can be repeated. Each round first saves and loads a good
// set, then spoils the same container and loads it again.
TEST_F(MirvanDataStorage, RandomSetsComeBackAndDamagedRecordsNeverCrash)
{
    std::mt19937 random(3405);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<quint16> codes = globalCodes(Source::AUTO);
    for (int k = 1; k <= 12; ++k) {
        const std::vector<quint16> block = leadCodes(Source::AUTO, k);
        codes.insert(codes.end(), block.begin(), block.end());
    }
    // Adds codes from outside the AUTO results, so that damage also reaches records the set does
    // not own.
    codes.insert(codes.end(), {25, 26, 22, 785, 867, 1056, 2136});

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // A filled set saved and loaded gives the same set.
        MirvanData set;
        resultset::fillRandom(set, static_cast<unsigned>(round));
        cardioFile file;
        // fillRandom uses the frequency 500 and the gain 1000. With this record the loaded set has
        // the same two values, and the texts can match.
        file.addNewIntRecord(NelvoFileFormat::SamplingFrequency, 500);
        set.saveToFile(&file);
        MirvanData loaded;
        loaded.loadFromFile(&file);
        ASSERT_EQ(loaded.printXML(), set.printXML());

        // Records of any length under the set's codes (and a few others).
        for (int damage = between(1, 60); damage > 0; --damage) {
            // Lengths from 0 to 23 bytes include empty records and odd sizes that no whole number
            // of two-byte or wider values fills.
            std::vector<uint8_t> bytes(static_cast<std::size_t>(between(0, 23)));
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(between(0, 255));
            file.addNewRecord(cardioRecord{codes[static_cast<std::size_t>(between(0, int(codes.size()) - 1))], bytes});
        }
        MirvanData damaged;
        damaged.loadFromFile(&file);
        (void)damaged.isAutoAnalizeExists(&file);
        (void)damaged.getAllDataTable();
        // What was read is stored again as it was read.
        damaged.saveToFile(&file);
        MirvanData again;
        again.loadFromFile(&file);
        // Damage may leave the frequency at 0, and the set then counts as empty whatever its lists
        // hold. The round trip is expected only of a set that is not empty.
        if (!damaged.isEmpty()) {
            ASSERT_EQ(again.printXML(), damaged.printXML());
        }
    }
}

} // namespace
