#pragma once

// What the suites of the record panels share: the offscreen widget fixture
// over a real editor and its seeded random records, the viewer resources
// (pictures, style sheet, translations), and a spy on the editor's
// documentModified, which counts every write into the open record.

#include "support/offscreenwidgetfixture.h"
#include "support/recordviewmodeltesting.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTranslator>

#include <memory>

inline void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

class RecordPanelTest : public RecordEditorTest<OffscreenWidgetFixture>
{
protected:
    void SetUp() override
    {
        RecordEditorTest<OffscreenWidgetFixture>::SetUp();
        initViewerResources();
        m_writes = std::make_unique<QSignalSpy>(&m_editor, &ECGDocumentEditor::documentModified);
    }
    void TearDown() override
    {
        if (m_english) {
            QCoreApplication::removeTranslator(m_english.get());
            m_english.reset();
        }
        RecordEditorTest<OffscreenWidgetFixture>::TearDown();
    }

    ECGDocument& document() { return *m_editor.currentDocument(); }
    int writes() const { return m_writes->count(); }
    void clearWrites() { m_writes->clear(); }

    // Replaces the whole text as one user change, as a paste does.
    static void pasteText(QLineEdit* edit, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        edit->selectAll();
        edit->paste();
    }

    // Installs the English catalogue; every widget gets the language change.
    void switchToEnglish()
    {
        m_english = std::make_unique<QTranslator>();
        ASSERT_TRUE(m_english->load(QStringLiteral(":/viewer_en.qm")));
        QCoreApplication::installTranslator(m_english.get());
        flushEvents();
    }

    std::unique_ptr<QSignalSpy> m_writes;
    std::unique_ptr<QTranslator> m_english;
};
