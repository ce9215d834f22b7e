/*
 * Checks the conclusion editor against a StudyDataVM bound to the fixture's editor. A text travels
 * both ways: loading a record fills the QTextEdit, and typing or pasting goes back through the
 * view model into the document, where stored() reads it. The writes() count separates the two,
 * since loading must not write and each typed character must write once.
 */
#include "widgets/studydatawidget.h"

#include "recordpaneltesting.h"
#include "support/guievents.h"
#include "viewmodels/studydatavm.h"

#include <QLabel>
#include <QMimeData>
#include <QTextCursor>
#include <QTextEdit>

namespace {

class StudyDataWidgetTest : public RecordPanelTest
{
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        m_panel = showWidget(new StudyDataWidget, QSize(360, 300));
        m_panel->setViewModel(&m_vm);
        m_edit = m_panel->findChild<QTextEdit*>("conclusionEdit");
    }

    // study() is edited as a local copy, so the conclusion reaches the document only through
    // setStudy.
    ECGDocument recordWithConclusion(quint32 seed, const QString& conclusion)
    {
        ECGDocument document = record(seed);
        ECGStudy study = document.study();
        study.setConclusion(conclusion);
        document.setStudy(study);
        return document;
    }
    QString stored() { return document().study().conclusion(); }

    StudyDataVM m_vm { nullptr, &m_editor };
    StudyDataWidget* m_panel = nullptr;
    QTextEdit* m_edit = nullptr;
};

TEST_F(StudyDataWidgetTest, EnabledOnlyForARecordWithSamples)
{
    EXPECT_TRUE(m_edit->isEnabled());
    m_editor.NewDocument();
    EXPECT_FALSE(m_edit->isEnabled());
    load(recordWithConclusion(3, QStringLiteral("Ритм синусовый")));
    EXPECT_TRUE(m_edit->isEnabled());
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("Ритм синусовый"));
    m_editor.CloseDocument();
    EXPECT_FALSE(m_edit->isEnabled());
    EXPECT_EQ(writes(), 0);
}

TEST_F(StudyDataWidgetTest, ATextTheEditorWouldChangeLoadsUnmodified)
{
    // QTextEdit hands such characters back changed: line endings and U+2028 as "\n", and the
    // no-break space as a plain space. Writing its text back on load would therefore alter the
    // record, so the stored text must stay exactly as it was.
    const QString conclusion = QStringLiteral("Ритм\r\nсинусовый\rЧСС\u00a072\u2028норма");
    load(recordWithConclusion(4, conclusion));
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(m_editor.hasUnsavedChanged());
    EXPECT_EQ(stored(), conclusion);
}

TEST_F(StudyDataWidgetTest, EachTypedCharacterWritesTheWholeTextOnceAndKeepsTheCursor)
{
    load(recordWithConclusion(5, QStringLiteral("Ритм синусовый")));
    m_edit->setFocus();
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(4);
    m_edit->setTextCursor(cursor);
    guievents::typeText(m_edit, QStringLiteral(" —"));
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("Ритм — синусовый"));
    EXPECT_EQ(stored(), QStringLiteral("Ритм — синусовый"));
    // Two characters typed at position 4 leave the cursor at 6; refilling the editor after a write
    // would have moved it.
    EXPECT_EQ(m_edit->textCursor().position(), 6);
    EXPECT_EQ(writes(), 2);
}

TEST_F(StudyDataWidgetTest, PastedRichTextArrivesPlain)
{
    load(recordWithConclusion(6, QString()));
    auto* mime = new QMimeData;
    // The clipboard offers the same words in both forms, so only the missing bold and italic show
    // that the plain one was taken.
    mime->setHtml(QStringLiteral("<b>Синусовая</b> <i>тахикардия</i>"));
    mime->setText(QStringLiteral("Синусовая тахикардия"));
    QApplication::clipboard()->setMimeData(mime);
    m_edit->setFocus();
    m_edit->paste();
    EXPECT_EQ(stored(), QStringLiteral("Синусовая тахикардия"));
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("Синусовая тахикардия"));
    EXPECT_FALSE(m_edit->toHtml().contains(QStringLiteral("font-weight:600")));
    EXPECT_FALSE(m_edit->toHtml().contains(QStringLiteral("font-style:italic")));
}

TEST_F(StudyDataWidgetTest, WithoutAModelTypingChangesOnlyTheEditorAndTheTitleFollowsTheLanguage)
{
    load(recordWithConclusion(7, QStringLiteral("A")));
    m_panel->setViewModel(nullptr);
    // Clears the count from before, so the zero below speaks only of typing without a model.
    clearWrites();
    guievents::typeText(m_edit, QStringLiteral("б"));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(stored(), "A");
    switchToEnglish();
    EXPECT_EQ(m_panel->findChild<QLabel*>()->text(), QStringLiteral("Conclusion"));
}

} // namespace
