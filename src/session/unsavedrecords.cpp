#include "session/unsavedrecords.h"

#include "session/ecgdocumenteditor.h"

UnsavedRecords::UnsavedRecords(ECGDocumentEditor* editor, QObject* parent)
    : QObject(parent)
    , m_editor(editor)
{
    if (!m_editor)
        return;
    for (const auto change : { &ECGDocumentEditor::documentClosed, &ECGDocumentEditor::documentCreated,
             &ECGDocumentEditor::documentLoaded, &ECGDocumentEditor::documentModified,
             &ECGDocumentEditor::identityChanged, &ECGDocumentEditor::documentSaved })
        connect(m_editor, change, this, [this] { m_editorRecordDropped = false; });
}

quint64 UnsavedRecords::keep(const ECGDocument& record)
{
    m_kept.append(Kept { ++m_lastKey, record });
    return m_lastKey;
}

bool UnsavedRecords::release(quint64 key)
{
    for (int i = 0; i < m_kept.size(); ++i) {
        if (m_kept.at(i).key == key) {
            m_kept.removeAt(i);
            return true;
        }
    }
    return false;
}

const ECGDocument* UnsavedRecords::record(quint64 key) const
{
    for (const Kept& kept : m_kept) {
        if (kept.key == key)
            return &kept.record;
    }
    return nullptr;
}

bool UnsavedRecords::editorRecordUnsaved() const
{
    return m_editor && m_editor->hasUnsavedChanged() && !m_editorRecordDropped;
}

void UnsavedRecords::dropEditorRecord()
{
    m_editorRecordDropped = true;
}

QList<ECGDocument> UnsavedRecords::records() const
{
    QList<ECGDocument> records;
    if (editorRecordUnsaved())
        records.append(*m_editor->currentDocument());
    for (const Kept& kept : m_kept)
        records.append(kept.record);
    return records;
}
