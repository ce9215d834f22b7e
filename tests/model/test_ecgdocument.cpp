/*
 * Exercises ECGStudy and ECGDocument, from their defaults through construction, copying, use in
 * another thread and the long row of calls a document forwards to its parts. Helpers in the
 * unnamed namespace build the same sample array, complex parameters and full document from fixed
 * values on each call, so a test can change one instance and compare it with a newly built one.
 * Most checks go through the document's own getters, after its setters have passed a change on.
 * AUTO and USER name two sides of the complex data, which are written separately and can be
 * brought back together by the revert calls.
 */
#include <gtest/gtest.h>

#include "model/ecgdocument.h"

#include <QDateTime>

#include <thread>
#include <vector>

namespace {

using C = ECGChannelNames;
using GType = ECGComplexGlobalParameterTypes;
using LType = ECGComplexLocalParameterTypes;
constexpr auto AUTO = ECGParameterSource::AUTO;
constexpr auto USER = ECGParameterSource::USER;

// A small Cabrera record at 500 Hz with four beat marks (60 per minute) and a
// pacemaker mark; raw channel I holds the sample index.
RecordedSampleArray smallArray(int count = 2000)
{
    // count must exceed 1500, because the beat loop below writes to index 1500 without a bounds
    // check. It should also stay within 32768, since each index is narrowed to short.
    std::vector<RecordedSample> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)].ecgSample[C::I] = static_cast<short>(i);
    for (const int beat : {0, 500, 1000, 1500})
        samples[static_cast<size_t>(beat)].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    // The pacemaker mark sits on a sample without a beat mark, so the four beats and their spacing
    // are unaffected.
    samples[3].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    return RecordedSampleArray(LeadSystemConversion(ECGLeadSystems::Cabrera, true), samples, 500, 4);
}

// Two GdQRS values give two global complexes on the AUTO side, which matches the QRS number of 2
// set further down. No USER value is written here.
ECGComplexParameters someComplexParameters()
{
    ECGComplexParameters cp;
    cp.setParameterArray(AUTO, GType::GdQRS, {80, 90});
    cp.setParameterArray(AUTO, C::II, LType::aR, {1200});
    cp.setStatisticParameter(AUTO, ECGComplexGlobalStatisticsTypes::global_QRS_number, 2);
    cp.setGlobalQtcFormula(AUTO, 1);
    return cp;
}

// The study gets a fixed date on purpose: a default ECGStudy takes the current time, so two calls
// of this helper would then compare unequal. Tests rely on fullDocument() == fullDocument() to
// prove that a document has not changed.
ECGDocument fullDocument()
{
    return ECGDocument(smallArray(), DoctorRecord(QStringLiteral("Клиника"), QStringLiteral("Иванов")),
                       PatientRecord(QStringLiteral("Анна"), QStringLiteral("Петрова"), QStringLiteral("Ивановна"),
                                     QStringLiteral("P-1"), 0, QDate(1980, 5, 17), 170, 60, QStringLiteral("нет")),
                       DeviceRecord(QStringLiteral("K17"), QStringLiteral("Model"), QStringLiteral("1.2"),
                                    DeviceFilterState()),
                       ECGStudy(QDateTime(QDate(2024, 3, 1), QTime(10, 30)), QStringLiteral("Норма")),
                       AutoGlobalEcgParameters(60, -30, 45), AutoGlobalRheoParameters(16), someComplexParameters(),
                       ECGIndex::createFromIdent(QStringLiteral("K1700001a")), QStringLiteral("0123abcd"),
                       QList<unsigned short>{1, 7}, QStringLiteral("K1700001a"));
}

} // namespace

// The clock moves between calls, so the stamp is bounded by a reading taken before and one taken
// after construction instead of being compared with one exact time.
TEST(ECGStudy, DefaultIsStampedWhenMade)
{
    const QDateTime before = QDateTime::currentDateTime();
    const ECGStudy study;
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(study.acquired(), before);
    EXPECT_LE(study.acquired(), after);
    EXPECT_EQ(study.acquired().timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(study.conclusion().isEmpty());

    const QDateTime when(QDate(2020, 2, 29), QTime(23, 59, 59));
    ECGStudy given(when, QStringLiteral("Синусовый ритм"));
    EXPECT_EQ(given.acquired(), when);
    EXPECT_EQ(given.conclusion(), QStringLiteral("Синусовый ритм"));
    given.setConclusion(QString());
    // An invalid QDateTime is stored as given. The setter does not replace it with the current
    // time, so the stamping seen above belongs to default construction alone.
    given.setAcquired(QDateTime());
    EXPECT_TRUE(given.conclusion().isEmpty());
    EXPECT_FALSE(given.acquired().isValid());
}

// An empty document still has a usable state: zero frequency and rheography step, a Standard lead
// system with respiration, and empty texts. The acquisition time is the one value that differs
// between two default documents, so it is checked against bounds.
TEST(ECGDocument, DefaultIsAnEmptyStandardRecord)
{
    const QDateTime before = QDateTime::currentDateTime();
    const ECGDocument doc;
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(doc.samplingFrequency(), 0);
    EXPECT_EQ(doc.rheographyStep(), 0);
    EXPECT_EQ(doc.leadSystem(), LeadSystemConversion());
    EXPECT_EQ(doc.leadSystem().leadSystemType(), ECGLeadSystems::Standard);
    EXPECT_TRUE(doc.leadSystem().hasResp());
    EXPECT_TRUE(doc.ecgIndex().isEmpty());
    EXPECT_TRUE(doc.identCode().isEmpty());
    EXPECT_TRUE(doc.importedFileChecksum().isEmpty());
    EXPECT_TRUE(doc.getInterpretationCodes().isEmpty());
    EXPECT_GE(doc.study().acquired(), before);
    EXPECT_LE(doc.study().acquired(), after);
    EXPECT_EQ(doc.doctorRecord(), DoctorRecord());
    EXPECT_EQ(doc.deviceRecord(), DeviceRecord());
    EXPECT_EQ(doc.autoGlobalEcgParameters(), AutoGlobalEcgParameters());
    EXPECT_EQ(doc.autoGlobalRheoParameters(), AutoGlobalRheoParameters());
    EXPECT_EQ(doc.complexParameters(), ECGComplexParameters());
    EXPECT_FALSE(doc.hasHWPacemaker() || doc.hasHWLeadBreaks() || doc.hasHWArrhythmia());
    // Without samples there are no beat intervals to average, and the rate is reported as exactly
    // 0.
    EXPECT_EQ(doc.hardwareHR(), 0.0);
}

// The stored parts are read back first, then the values derived from the samples. Comparing with a
// second smallArray() shows equality by content, as the two arrays are built separately.
TEST(ECGDocument, ConstructorStoresEveryMemberInOrder)
{
    const ECGDocument doc = fullDocument();
    EXPECT_EQ(doc.sampleArray(), smallArray());
    EXPECT_EQ(doc.doctorRecord().userName(), QStringLiteral("Иванов"));
    EXPECT_EQ(doc.patientRecord().familyName(), QStringLiteral("Петрова"));
    EXPECT_EQ(doc.deviceRecord().serial(), QStringLiteral("K17"));
    EXPECT_EQ(doc.study().conclusion(), QStringLiteral("Норма"));
    EXPECT_EQ(doc.autoGlobalEcgParameters(), AutoGlobalEcgParameters(60, -30, 45));
    EXPECT_EQ(doc.autoGlobalRheoParameters().respRate(), 16);
    EXPECT_EQ(doc.complexParameters(), someComplexParameters());
    EXPECT_EQ(doc.ecgIndex(), ECGIndex::createFromIdent(QStringLiteral("K1700001a")));
    EXPECT_EQ(doc.importedFileChecksum(), QStringLiteral("0123abcd"));
    EXPECT_EQ(doc.getInterpretationCodes(), (QList<unsigned short>{1, 7}));
    EXPECT_EQ(doc.identCode(), QStringLiteral("K1700001a"));

    // The forwarded reads answer from the sample array.
    EXPECT_FALSE(doc.isEmpty());
    EXPECT_EQ(doc.samplingFrequency(), 500);
    EXPECT_EQ(doc.rheographyStep(), 4);
    EXPECT_EQ(doc.leadSystem().leadSystemType(), ECGLeadSystems::Cabrera);
    // Beats at 0, 500, 1000 and 1500 leave three gaps of 500 samples. At 500 Hz each gap lasts
    // 1000 ms, hence rrAvg 1000 and 60000 / 1000 = 60 beats per minute.
    EXPECT_EQ(doc.hardwareHR(), 60.0);
    EXPECT_EQ(doc.rrStatistics().rrAvg(), 1000);
    EXPECT_TRUE(doc.hasHWPacemaker());
    EXPECT_FALSE(doc.hasHWLeadBreaks());
    EXPECT_FALSE(doc.hasHWArrhythmia());
}

// setECGIndex() also overwrites the ident code, but only when the index carries a non-empty ident.
// The second case has a UUID and no ident: such an index is stored, yet the code stays B2.
TEST(ECGDocument, IndexWithIdentReplacesIdentCode)
{
    const QUuid someId(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
    struct Case {
        const char* name;
        ECGIndex index;
        QString identCode;
    };
    const Case cases[] = {
        {"index with ident", ECGIndex::createFromIdent(QStringLiteral("A1")), QStringLiteral("A1")},
        {"empty ident with a UUID", ECGIndex(someId, QString()), QStringLiteral("B2")},
        {"empty index", ECGIndex(), QStringLiteral("B2")},
    };
    for (const Case& c : cases) {
        ECGDocument doc;
        // The code has to be set before the index; in the opposite order B2 would replace A1 and
        // the first case could not show the overwrite.
        doc.setIdentCode(QStringLiteral("B2"));
        doc.setECGIndex(c.index);
        EXPECT_EQ(doc.ecgIndex(), c.index) << c.name;
        EXPECT_EQ(doc.identCode(), c.identCode) << c.name;
    }
}

// Covers copy construction and assignment separately, then changes the source and expects both
// copies to match a newly built document.
TEST(ECGDocument, CopiesAreEqualAndIndependent)
{
    ECGDocument original = fullDocument();
    const ECGDocument copy = original;
    ECGDocument assigned;
    assigned = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(assigned, original);
    EXPECT_TRUE(copy.hasHWPacemaker());
    EXPECT_FALSE(copy.hasHWArrhythmia());

    // Every member of the source changes; the copies keep what they had.
    original.setSampleArray(RecordedSampleArray());
    original.setDoctorRecord(DoctorRecord(QStringLiteral("x"), QStringLiteral("y")));
    original.setPatientRecord(PatientRecord());
    original.setDeviceRecord(DeviceRecord());
    original.setStudy(ECGStudy(QDateTime(), QStringLiteral("z")));
    original.setAutoGlobalEcgParameters(AutoGlobalEcgParameters());
    original.setAutoGlobalRheoParameters(AutoGlobalRheoParameters());
    // Complex 0 held 80 for GdQRS, so this write changes an existing value in place. A copy that
    // shared its parameters with the source without detaching would show 1.0 here.
    original.setParameter(AUTO, 0, GType::GdQRS, 1.0);
    original.setNumR(USER, C::V1, 5);
    original.setECGIndex(ECGIndex::createFromIdent(QStringLiteral("other")));
    original.setImportedFileChecksum(QString());
    original.setInterpretaionCodes({});
    // The cast gives both list elements the type const ECGDocument*. With one pointer to const and
    // one to non-const, the type of the braced list could not be deduced.
    for (const ECGDocument* doc : {&copy, static_cast<const ECGDocument*>(&assigned)}) {
        EXPECT_EQ(*doc, fullDocument());
        EXPECT_EQ(doc->constSampleArray().numECGSamples(), 2000);
        EXPECT_EQ(doc->getNumR(USER, C::V1), 0);
    }
}

// One thread alters its own copy while the main thread reads the source. Three values must then
// hold: the samples read meanwhile, the untouched source and the worker's result.
TEST(ECGDocument, CopyHandedToAnotherThreadStaysIndependent)
{
    const ECGDocument original = fullDocument();
    ECGDocument result;
    // The init-capture copies the document in the calling thread, before the worker starts, so the
    // worker never touches original. The lambda must be mutable because captured copies are const
    // otherwise.
    std::thread worker([copy = original, &result]() mutable {
        RecordedSampleArray array = copy.sampleArray();
        // The 2000 values match the default length of smallArray(), so the whole channel is
        // overwritten.
        array.WriteRawChannel(C::I, std::vector<short>(2000, 7));
        copy.setSampleArray(array);
        copy.setGlobalNumQRS(AUTO, 3);
        result = copy;
    });
    // Reading the source at the same time is safe and sees the old values.
    const std::vector<short> before = original.constSampleArray().ReadECGRawChannel(C::I);
    // result is written by the worker through a reference, so it may be read only after join(). A
    // std::thread that is still joinable when destroyed would also end the program.
    worker.join();

    EXPECT_EQ(before.at(1999), 1999);
    EXPECT_EQ(original, fullDocument());
    EXPECT_EQ(result.constSampleArray().ReadECGRawChannel(C::I).at(1999), 7);
    // Only the AUTO count was written, yet the USER side reads 3 as well. The per-channel R count
    // differs: in the forwards test an AUTO value of 4 leaves the USER value at 0.
    EXPECT_EQ(result.getGlobalNumQRS(USER), 3);
}

// Compares addresses, not just values, so an accessor that started to copy or detach the samples
// would fail even though its data were still right.
TEST(ECGDocument, ReadingByReferenceCopiesNothing)
{
    const RecordedSampleArray array = smallArray();
    ECGDocument doc;
    doc.setSampleArray(array);
    // Through a const reference only const members can be called, which keeps a modifying overload
    // from being picked by accident.
    const ECGDocument& view = doc;

    // The reference reaches the document's own member, and reading it leaves
    // the samples shared with the array they came from.
    EXPECT_EQ(&view.constSampleArray(), &view.constSampleArray());
    // constData() does not detach, so equal pointers mean that both arrays still use one buffer.
    // The check is repeated after the channel read, which must not detach either.
    EXPECT_EQ(view.constSampleArray().samples().constData(), array.samples().constData());
    EXPECT_EQ(view.constSampleArray().ReadECGRawChannel(C::I).at(42), 42);
    EXPECT_EQ(view.constSampleArray().samples().constData(), array.samples().constData());
    EXPECT_EQ(&view.constComplexParameters(), &view.constComplexParameters());
    EXPECT_EQ(view.constComplexParameters(), view.complexParameters());
}

// Runs through the forwarded calls on a single document, and each step builds on the state left by
// the one before. Moving or removing a call changes the values expected further down.
TEST(ECGDocument, ForwardsReachTheirMembers)
{
    ECGDocument doc;
    doc.setGlobalNumQRS(AUTO, 7);
    doc.setGlobalNumQRS(USER, 9);
    doc.setNumR(AUTO, C::aVL, 4);
    EXPECT_EQ(doc.getGlobalNumQRS(AUTO), 7);
    EXPECT_EQ(doc.getGlobalNumQRS(USER), 9);
    EXPECT_EQ(doc.getNumR(AUTO, C::aVL), 4);
    EXPECT_EQ(doc.getNumR(USER, C::aVL), 0);

    // The two flags select the AUTO and the USER side, in that order. With true, false only the
    // AUTO entry at 10 is taken from the list and the USER entry at 20 is left out, as the read of
    // both sides shows.
    doc.setGlobalMarkEntries({ECGGlobalMarkEntry(10, AUTO, ECGGlobalMarks::nQRS),
                              ECGGlobalMarkEntry(20, USER, ECGGlobalMarks::eT)},
                             true, false);
    doc.setLocalMarkEntries({ECGLocalMarkEntry(5, USER, C::V2, ECGLocalMarks::R)}, true, true);
    EXPECT_EQ(doc.getGlobalMarkEntries(true, true),
              QList<ECGGlobalMarkEntry>{ECGGlobalMarkEntry(10, AUTO, ECGGlobalMarks::nQRS)});
    EXPECT_EQ(doc.getLocalMarkEntries(false, true),
              QList<ECGLocalMarkEntry>{ECGLocalMarkEntry(5, USER, C::V2, ECGLocalMarks::R)});
    EXPECT_TRUE(doc.getLocalMarkEntries(true, false).isEmpty());

    // Global complexes: one replaced by index, or all by the whole value.
    doc.setComplexParameterArray(AUTO, GType::GdQRS, {80, 90});
    ECGComplexGlobalParameters replacement;
    replacement.setParameter(GType::GdQRS, 100);
    doc.setComplexParameters(AUTO, 1, replacement);
    EXPECT_EQ(doc.getComplexParameterArray(AUTO, GType::GdQRS), (QList<double>{80, 100}));
    // Starting from {80, 100}, the insertion at 0 gives {100, 80, 100}, and removing index 2
    // leaves {100, 80}.
    doc.insertComplex(AUTO, 0, replacement);
    doc.removeComplex(AUTO, 2);
    EXPECT_EQ(doc.getComplexParameterArray(AUTO, GType::GdQRS), (QList<double>{100, 80}));
    doc.setUserComplexParameters(ECGComplexGlobalList{ECGComplexGlobalParameters(), ECGComplexGlobalParameters()});
    // Only complex 1 is taken over from AUTO, whose value there is 80. Complex 0 keeps the default
    // 0, giving {0, 80}.
    doc.revertComplexToAuto(1);
    EXPECT_EQ(doc.getComplexParameterArray(USER, GType::GdQRS), (QList<double>{0, 80}));
    // The list form writes one value to every listed type, so GdQT gets 5 along with GdQRS. The
    // later revert of all global complexes discards both.
    doc.setParameter(USER, 0, QList<GType>{GType::GdQRS, GType::GdQT}, 5.0);
    EXPECT_EQ(doc.getComplexParameters(USER, 0).getParameter(GType::GdQT), 5.0);
    doc.revertGlobalComlexesToAuto();
    EXPECT_EQ(doc.getComplexParameterArray(USER, GType::GdQRS), (QList<double>{100, 80}));

    // Local complexes.
    doc.setComplexParameterArray(AUTO, C::V3, LType::aR, {1, 2});
    doc.revertLocalComplexesToAuto();
    doc.setParameter(USER, C::V3, 0, LType::aR, 10.0);
    // Index 1 already equals its AUTO value; the point is that reverting it leaves the edited 10
    // at index 0 alone. The next revert, of index 0, restores 1.
    doc.revertComplexToAuto(C::V3, 1);
    EXPECT_EQ(doc.getComplexParameterArray(USER, C::V3, LType::aR), (QList<double>{10, 2}));
    doc.revertComplexToAuto(C::V3, 0);
    EXPECT_EQ(doc.getComplexParameterArray(USER, C::V3, LType::aR), (QList<double>{1, 2}));
    // A default complex has 0 for aR, which explains the second value in {-3, 0} after the list
    // write to complex 0.
    doc.setComplexPrameters(USER, C::V3, 1, ECGComplexLocalParameters());
    doc.setParameter(USER, C::V3, 0, QList<LType>{LType::aR, LType::aS}, -3.0);
    EXPECT_EQ(doc.getComplexParameters(USER, C::V3, 0).getParameter(LType::aS), -3.0);
    EXPECT_EQ(doc.getComplexParameterArray(USER, C::V3, LType::aR), (QList<double>{-3, 0}));
    // Without an index the whole channel is reverted, so both changed complexes return to {1, 2}.
    doc.revertComplexToAuto(C::V3);
    EXPECT_EQ(doc.getComplexParameterArray(USER, C::V3, LType::aR), (QList<double>{1, 2}));
    // Inserting at index 0 of a channel that has no complexes yet adds the channel, and V4 appears
    // in the channel list.
    doc.insertComplex(USER, C::V4, 0, ECGComplexLocalParameters());
    EXPECT_EQ(doc.getComplexChannelList(USER), (QList<C>{C::V3, C::V4}));
    EXPECT_TRUE(doc.hasComplexParameters(USER, C::V4, 0));
    doc.removeComplex(USER, C::V4, 0);
    EXPECT_EQ(doc.complexCount(USER, C::V4), 0);
    doc.removeComplex(USER, C::V4);
    EXPECT_EQ(doc.getComplexChannelList(USER), QList<C>{C::V3});
    // Both removals are limited to the side they are given: the USER count drops to 0 while the
    // two AUTO complexes remain.
    doc.removeAllLocalComplexes(USER);
    doc.removeAllGlobalComplexes(USER);
    EXPECT_TRUE(doc.getComplexChannelList(USER).isEmpty());
    EXPECT_EQ(doc.complexCount(USER), 0);
    EXPECT_EQ(doc.complexCount(AUTO), 2);
    EXPECT_FALSE(doc.hasComplexParameters(USER, 0));

    // The list and map types are spelled out because they choose between the overloads for global
    // and local complexes; bare braces would not tell them apart.
    doc.setAutoComplexParameters(ECGComplexLocalMap{});
    doc.setAutoComplexParameters(ECGComplexGlobalList{});
    doc.setUserComplexParameters(ECGComplexLocalMap{{C::I, {}}});
    EXPECT_EQ(doc.constComplexParameters(),
              ECGComplexParameters({}, {}, ECGComplexGlobalStatistics(), -1, {}, ECGComplexLocalMap{{C::I, {}}},
                                   ECGComplexGlobalStatistics(), -1));

    // The whole value replaces both sides at once.
    doc.setComplexParameters(someComplexParameters());
    EXPECT_EQ(doc.complexParameters(), someComplexParameters());
}
