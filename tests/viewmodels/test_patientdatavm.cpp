/*
 * Checks a view model that shows the patient of the editor's current document as nine separate
 * fields and writes edits back to it. A change of the document makes the view model announce all
 * nine fields in a fixed order. A setter with a new value writes the whole patient to the editor,
 * which leads to the same round of announcements. The fixture records the signal names in order of
 * arrival and rebuilds a patient from the getters, so both the order and the full content can be
 * compared. The last test covers a setter called from within such a round.
 */
#include "viewmodels/patientdatavm.h"

#include "support/logcapture.h"
#include "support/recordcomparison.h"
#include "support/recordviewmodeltesting.h"

#include <QSignalSpy>

#include <functional>

namespace {

// The order is that of the announcements, and the tests compare it entry by entry. The names must
// match the labels given to the watcher in SetUp.
const QStringList NineFields { "givenName", "familyName", "middleName", "ident", "sex", "birthDate",
    "height", "weight", "medication" };

class PatientDataVMTest : public RecordViewModelTest
{
protected:
    void SetUp() override
    {
        RecordViewModelTest::SetUp();
        m_order.watch(&m_vm, &PatientDataVM::givenNameChanged, "givenName");
        m_order.watch(&m_vm, &PatientDataVM::familyNameChanged, "familyName");
        m_order.watch(&m_vm, &PatientDataVM::middleNameChanged, "middleName");
        m_order.watch(&m_vm, &PatientDataVM::identChanged, "ident");
        m_order.watch(&m_vm, &PatientDataVM::sexChanged, "sex");
        m_order.watch(&m_vm, &PatientDataVM::birthDateChanged, "birthDate");
        m_order.watch(&m_vm, &PatientDataVM::heightChanged, "height");
        m_order.watch(&m_vm, &PatientDataVM::weightChanged, "weight");
        m_order.watch(&m_vm, &PatientDataVM::medicationChanged, "medication");
    }

    PatientRecord shown() const
    {
        // The constructor takes its values by position, so the getters must keep this order.
        // Comparing a whole record shows a change in a field that a test did not mean to touch.
        return PatientRecord(m_vm.givenName(), m_vm.familyName(), m_vm.middleName(), m_vm.ident(),
            m_vm.sex(), m_vm.birthDate(), m_vm.height(), m_vm.weight(), m_vm.medication());
    }

    PatientDataVM m_vm { nullptr, &m_editor };
    SignalOrder m_order;
};

TEST_F(PatientDataVMTest, StartsEmptyBornTodayAndFollowsEveryRecordChange)
{
    // A default record stands for the empty patient, and its birth date is the current day and not
    // an invalid date.
    EXPECT_EQ(shown(), PatientRecord());
    EXPECT_EQ(m_vm.birthDate(), QDate::currentDate());
    EXPECT_TRUE(m_order.names().isEmpty());

    const ECGDocument loaded = record(11);
    load(loaded);
    EXPECT_EQ(m_order.names(), NineFields);
    EXPECT_EQ(shown(), loaded.patientRecord());

    // Any modification, not only the patient's, refreshes all nine.
    m_order.clear();
    m_editor.setEcgStudy(ECGStudy(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), "x"));
    EXPECT_EQ(m_order.names(), NineFields);

    // Closing and starting anew both refresh, to the empty patient.
    m_order.clear();
    m_editor.NewDocument();
    // Two complete rounds one after the other, 18 names in all.
    EXPECT_EQ(m_order.names(), NineFields + NineFields);
    EXPECT_EQ(shown().familyName(), QString());
    EXPECT_EQ(shown().height(), 0);
}

// Describes the edit of one field three ways, so that the loop below can run the same steps for
// all nine.
struct FieldEdit
{
    const char* name;
    // Calls the setter with the record's own value of the field.
    std::function<void(PatientDataVM&, const PatientRecord&)> same;
    // Calls the setter with a new value.
    std::function<void(PatientDataVM&)> edit;
    // The record's patient with that new value.
    std::function<void(PatientRecord&)> expected;
};

TEST_F(PatientDataVMTest, AnEqualValueWritesNothingAndANewOneWritesTheWholePatientOnce)
{
    const QDate newDate(1961, 4, 12);
    // The numbers 77, 231 and 201 must arrive unchanged, so the view model passes sex, height and
    // weight on without a range check for them. The birth date lambdas capture newDate by
    // reference, which holds because the table does not outlive it.
    const std::vector<FieldEdit> edits {
        { "givenName",
            [](PatientDataVM& vm, const PatientRecord& p) { vm.setGivenName(p.givenName()); },
            [](PatientDataVM& vm) { vm.setGivenName("Иван"); },
            [](PatientRecord& p) { p.setGivenName("Иван"); } },
        { "familyName",
            [](PatientDataVM& vm, const PatientRecord& p) { vm.setFamilyName(p.familyName()); },
            [](PatientDataVM& vm) { vm.setFamilyName("Петров"); },
            [](PatientRecord& p) { p.setFamilyName("Петров"); } },
        { "middleName",
            [](PatientDataVM& vm, const PatientRecord& p) { vm.setMiddleName(p.middleName()); },
            [](PatientDataVM& vm) { vm.setMiddleName("Ильич"); },
            [](PatientRecord& p) { p.setMiddleName("Ильич"); } },
        { "ident", [](PatientDataVM& vm, const PatientRecord& p) { vm.setIdent(p.ident()); },
            [](PatientDataVM& vm) { vm.setIdent("A-17"); },
            [](PatientRecord& p) { p.setIdent("A-17"); } },
        { "sex", [](PatientDataVM& vm, const PatientRecord& p) { vm.setSex(p.sex()); },
            [](PatientDataVM& vm) { vm.setSex(77); }, [](PatientRecord& p) { p.setSex(77); } },
        { "birthDate",
            [](PatientDataVM& vm, const PatientRecord& p) { vm.setBirthDate(p.birthDate()); },
            [&](PatientDataVM& vm) { vm.setBirthDate(newDate); },
            [&](PatientRecord& p) { p.setBirthDate(newDate); } },
        { "height", [](PatientDataVM& vm, const PatientRecord& p) { vm.setHeight(p.height()); },
            [](PatientDataVM& vm) { vm.setHeight(231); },
            [](PatientRecord& p) { p.setHeight(231); } },
        { "weight", [](PatientDataVM& vm, const PatientRecord& p) { vm.setWeight(p.weight()); },
            [](PatientDataVM& vm) { vm.setWeight(201); },
            [](PatientRecord& p) { p.setWeight(201); } },
        { "medication",
            [](PatientDataVM& vm, const PatientRecord& p) { vm.setMedication(p.medication()); },
            [](PatientDataVM& vm) { vm.setMedication("аспирин"); },
            [](PatientRecord& p) { p.setMedication("аспирин"); } },
    };

    for (const FieldEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const ECGDocument loaded = record(23);
        // A fresh record is loaded for each edit, so that the expected patient differs from it in
        // a single field and earlier edits do not pile up.
        load(loaded);
        QSignalSpy writes(&m_editor, &ECGDocumentEditor::documentModified);
        // Loading has just announced all nine fields. The names are cleared after it, or the check
        // for silence below would fail.
        m_order.clear();

        edit.same(m_vm, loaded.patientRecord());
        EXPECT_EQ(writes.count(), 0);
        EXPECT_TRUE(m_order.names().isEmpty());

        edit.edit(m_vm);
        EXPECT_EQ(writes.count(), 1);
        // One field was edited, yet all nine are announced, because the write changes the document
        // and that refreshes the whole patient.
        EXPECT_EQ(m_order.names(), NineFields);
        PatientRecord expected = loaded.patientRecord();
        edit.expected(expected);
        // The editor holds the written patient and shown() the view model's, so both sides must
        // agree with the expected one.
        EXPECT_EQ(m_editor.patientRecord(), expected);
        EXPECT_EQ(shown(), expected);
    }
}

// The birth-date editor answers a date it is given with a date of its own
// (it clamps dates before 14.09.1752). While the next record's fields are
// announced, such an answer must not write the previous patient's later
// fields into the new record.
TEST_F(PatientDataVMTest, AnAnswerDuringTheRefreshDoesNotMixTwoPatients)
{
    ECGDocument first = record(31);
    PatientRecord a = first.patientRecord();
    // Height and medication are announced after the birth date, so they are the fields that a
    // write in mid-round could carry over. The two heights, 180 and 160, make such a mix visible.
    a.setHeight(180);
    a.setMedication("A");
    first.setPatientRecord(a);
    ECGDocument second = record(32);
    PatientRecord b = second.patientRecord();
    b.setHeight(160);
    b.setBirthDate(QDate(1980, 5, 6));
    second.setPatientRecord(b);
    const QByteArray secondBytes = bytesOf(second);

    // The first patient is loaded before the answering slot is connected, so the slot takes part
    // only in the change to the second.
    load(first);
    const QDate clamped(1752, 9, 14);
    QObject panel;
    // Both objects live in one thread, so the slot runs directly inside the emission and calls the
    // setter while the round is still going on. The panel object serves as a handle for
    // disconnecting it later.
    QObject::connect(&m_vm, &PatientDataVM::birthDateChanged, &panel,
        [this, clamped] { m_vm.setBirthDate(clamped); });
    QSignalSpy writes(&m_editor, &ECGDocumentEditor::documentModified);
    LogCapture log;

    loadBytes(secondBytes);

    // Loading itself is not counted as a modification, so a single write here would come from the
    // answer.
    EXPECT_EQ(writes.count(), 0);
    expectSameRecord(*m_editor.currentDocument(), second);
    EXPECT_EQ(shown(), b);
    // The birth date is announced once in a round, so one ignored call is logged.
    EXPECT_EQ(
        log.count("PatientDataVM::setBirthDate ignored while the patient is being refreshed"), 1);

    // Once the refresh is over, the same answer is an edit of this patient.
    QObject::disconnect(&m_vm, nullptr, &panel, nullptr);
    // The slot was disconnected first because this edit starts a round of its own, in which the
    // slot would call the setter again. The date differs from the stored 1980 one, so it counts as
    // an edit, and the single write shows that setters work again after the round.
    m_vm.setBirthDate(clamped);
    EXPECT_EQ(writes.count(), 1);
    b.setBirthDate(clamped);
    EXPECT_EQ(m_editor.patientRecord(), b);
}

} // namespace
