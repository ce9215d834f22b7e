/*
 * Reads and writes the conclusion straight through the editor and keeps no copy; when a record is
 * created, loaded or closed, two signals tell the panel to read again.
 */
#include "viewmodels/studydatavm.h"

#include "model/ecgstudy.h"
#include "session/ecgdocumenteditor.h"

StudyDataVM::StudyDataVM(QObject* parent, ECGDocumentEditor* editor)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
{
    // A modification is not followed: the panel itself made it.
    for (const auto documentSignal : { &ECGDocumentEditor::documentClosed,
             &ECGDocumentEditor::documentLoaded, &ECGDocumentEditor::documentCreated }) {
        connect(m_editor, documentSignal, this, &StudyDataVM::OnDocumentChanges);
    }
}

QString StudyDataVM::conclusionText() const
{
    return m_editor ? m_editor->ecgStudy().conclusion() : QString();
}

bool StudyDataVM::isEditable() const
{
    return m_editor && !m_editor->isEmpty();
}

void StudyDataVM::setConclusionText(const QString& text)
{
    if (!m_editor)
        return;
    // The study is fetched whole, changed in one field and set whole, so its other fields are
    // kept.
    ECGStudy study = m_editor->ecgStudy();
    // A panel that writes back the text it was just shown stops here and leaves the record
    // unmodified.
    if (study.conclusion() == text)
        return;
    study.setConclusion(text);
    m_editor->setEcgStudy(study);
}

void StudyDataVM::OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    emit editableChanged();
    emit conclusionTextChanged();
}
