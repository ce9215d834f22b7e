/*
 * Tracks unsaved recordings in a pending and a kept list that draw keys from one counter, so a key
 * names the same recording in either. A queued save enters through holdPending() and leaves
 * through dropPending(), which emits, or keepPending(), which moves it across. The editor's own
 * record is in neither list: it is read from the editor on demand, hidden by a drop flag that the
 * editor's signals clear.
 */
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
    // The first key is 1, so 0 stays the value of a Kept that was not filled.
    m_kept.append(Kept { ++m_lastKey, record });
    return m_lastKey;
}

namespace {

// Takes the entry of `key` out of `list`; false when there is none.
bool takeOut(QList<UnsavedRecords::Kept>& list, quint64 key, UnsavedRecords::Kept* taken = nullptr)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).key == key) {
            if (taken)
                *taken = list.at(i);
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

bool UnsavedRecords::release(quint64 key)
{
    return takeOut(m_kept, key);
}

quint64 UnsavedRecords::holdPending(const ECGDocument& record)
{
    m_pending.append(Kept { ++m_lastKey, record });
    return m_lastKey;
}

bool UnsavedRecords::dropPending(quint64 key)
{
    if (!takeOut(m_pending, key))
        return false;
    // Emitted after the entry has left the list, so a slot that calls pending() no longer finds
    // it.
    emit pendingStored(key);
    return true;
}

bool UnsavedRecords::keepPending(quint64 key)
{
    Kept refused;
    if (!takeOut(m_pending, key, &refused))
        return false;
    m_kept.append(refused);
    return true;
}

bool UnsavedRecords::holds(quint64 key) const
{
    for (const Kept& kept : m_kept) {
        if (kept.key == key)
            return true;
    }
    return false;
}

std::optional<ECGDocument> UnsavedRecords::record(quint64 key) const
{
    for (const Kept& kept : m_kept) {
        if (kept.key == key)
            return kept.record;
    }
    return std::nullopt;
}

bool UnsavedRecords::editorRecordUnsaved() const
{
    // The QPointer turns null when the editor is destroyed, which makes this false.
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
