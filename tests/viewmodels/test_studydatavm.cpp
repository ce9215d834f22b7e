/*
 * Checks how the study view model follows the editor: a change of the open record is announced as
 * editable first and conclusion second, while a modification inside a record is not announced. The
 * fixture logs both signals by name in the order they arrive, so the tests compare whole
 * sequences. Writing is checked from the other side, by counting the editor's documentModified.
 */
#include "viewmodels/studydatavm.h"

#include "model/recordedsamplearray.h"
#include "support/recordviewmodeltesting.h"

#include <QSignalSpy>
#include <QVector>

#include <functional>

namespace {

class StudyDataVMTest : public RecordViewModelTest
{
protected:
    void SetUp() override
    {
        RecordViewModelTest::SetUp();
        m_order.watch(&m_vm, &StudyDataVM::editableChanged, "editable");
        m_order.watch(&m_vm, &StudyDataVM::conclusionTextChanged, "conclusion");
    }

    StudyDataVM m_vm { nullptr, &m_editor };
    SignalOrder m_order;
};

TEST_F(StudyDataVMTest, CreatedLoadedAndClosedRecordsAnnounceEditableThenTheConclusion)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
        QStringList announced;
        bool editable;
    };
    const ECGDocument loaded = record(5);
    const QStringList both { "editable", "conclusion" };
    // The cases run in this order on one editor, each starting from the state the last one left.
    // The first load finds no record open and gives one round of signals; each NewDocument call
    // closes an open record first and so gives two.
    const std::vector<Case> cases {
        { "load", [&] { load(loaded); }, both, true },
        // Closing, then the new empty record.
        { "new empty record", [&] { m_editor.NewDocument(); }, both + both, false },
        { "new record of samples",
            [&] {
                m_editor.NewDocument(
                    RecordedSampleArray(leads(), QVector<RecordedSample>(10), 500, 1),
                    DeviceRecord());
            },
            both + both, true },
        { "close", [&] { m_editor.CloseDocument(); }, both, false },
        // Its own edits, and every other modification, are not followed.
        { "modification", [&] { m_editor.setPatientRecord(PatientRecord()); }, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_order.clear();
        c.change();
        EXPECT_EQ(m_order.names(), c.announced);
        EXPECT_EQ(m_vm.isEditable(), c.editable);
        EXPECT_EQ(m_vm.conclusionText(), m_editor.ecgStudy().conclusion());
    }
}

TEST_F(StudyDataVMTest, ANewConclusionIsWrittenWithTheAcquisitionTimeAndNothingIsAnnounced)
{
    const ECGDocument loaded = record(6);
    load(loaded);
    const ECGStudy before = m_editor.ecgStudy();
    QSignalSpy writes(&m_editor, &ECGDocumentEditor::documentModified);
    // Loading has already announced both signals; without this the final check for silence would
    // fail.
    m_order.clear();

    m_vm.setConclusionText(before.conclusion());
    EXPECT_EQ(writes.count(), 0);

    m_vm.setConclusionText("Ритм синусовый.");
    EXPECT_EQ(writes.count(), 1);
    // Comparing the whole study shows that the acquisition time survives a write of the text.
    EXPECT_EQ(m_editor.ecgStudy(), ECGStudy(before.acquired(), "Ритм синусовый."));
    EXPECT_EQ(m_vm.conclusionText(), "Ритм синусовый.");
    EXPECT_TRUE(m_order.names().isEmpty());
}

} // namespace
