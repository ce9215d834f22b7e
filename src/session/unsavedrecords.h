#pragma once

#include "model/ecgdocument.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class ECGDocumentEditor;

// What the program holds that is not stored: the editor's record while it
// has unsaved changes the user has not chosen to drop, and the recordings the
// database refused that are kept beside it (waiting for monitoring to end, or
// set aside because the editor held other unsaved work). Every exit asks it:
// closing the window asks about each record, a shut-down that can ask nothing
// writes each to a file.
//
// A recording whose save is on its way is held as pending from the moment
// the save is queued until the database answers: stored, it goes (and
// pendingStored() says so); refused, it is kept under the same key. A
// shut-down writes the pending recordings too, so that none is in neither
// place, and removes the file of one the database stores meanwhile.
//
// A kept recording stays here until the editor takes it, it is stored, or
// the user drops it. GUI thread only.
class UnsavedRecords : public QObject
{
    Q_OBJECT
public:
    struct Kept {
        quint64 key = 0;
        ECGDocument record;
    };

    explicit UnsavedRecords(ECGDocumentEditor* editor, QObject* parent = nullptr);

    // Keeps a refused recording beside the editor's record; its key.
    quint64 keep(const ECGDocument& record);
    // Lets the kept recording go (taken by the editor, stored, or dropped by
    // the user); false when it is not kept.
    bool release(quint64 key);
    bool holds(quint64 key) const;
    // A copy of the kept recording of `key`; none when it is not kept.
    std::optional<ECGDocument> record(quint64 key) const;
    // The kept recordings, oldest first.
    QList<Kept> kept() const { return m_kept; }

    // Holds a recording whose save has just been queued; its key, which it
    // keeps when it is refused.
    quint64 holdPending(const ECGDocument& record);
    // The database stored the pending recording: it goes, and
    // pendingStored() is emitted. False when it is not pending.
    bool dropPending(quint64 key);
    // The database refused the pending recording: it is kept under its key.
    // False (and nothing kept) when it is not pending.
    bool keepPending(quint64 key);
    // The recordings whose save has not been answered, oldest first.
    QList<Kept> pending() const { return m_pending; }

    // The editor's record has unsaved changes and the user has not chosen to
    // drop them.
    bool editorRecordUnsaved() const;
    // The user chose to drop the edits of the editor's record; any change of
    // the record, a load or a save ends the choice.
    void dropEditorRecord();

    // The editor's record (when unsaved) and then every kept recording.
    QList<ECGDocument> records() const;
    bool isEmpty() const { return !editorRecordUnsaved() && m_kept.isEmpty(); }

signals:
    // The pending recording of `key` is stored.
    void pendingStored(quint64 key);

private:
    QPointer<ECGDocumentEditor> m_editor;
    QList<Kept> m_kept;
    QList<Kept> m_pending;
    quint64 m_lastKey = 0;
    bool m_editorRecordDropped = false;
};
