#pragma once

#include "model/autoglobalecgparameters.h"
#include "model/autoglobalrheoparameters.h"
#include "model/autoglobalrrstatistics.h"
#include "model/devicerecord.h"
#include "model/ecgcomplexparameters.h"
#include "model/ecgdocument.h"
#include "model/ecgenumerations.h"
#include "model/ecgindex.h"
#include "model/ecgstudy.h"
#include "model/leadsystemconversion.h"
#include "model/patientrecord.h"
#include "model/recordedsamplearray.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>

class ECGDocumentContainer;
class RecordedSampleBuffer;

// The one current record of the program and the container it came from.
// Every change of the record goes through a slot here, which changes it and
// announces the change with signals that carry the editor and the record;
// the live sample buffer is kept in step, so that the graph shows the record
// that is loaded. GUI thread only.
//
// The editor owns its container and deletes it when another one replaces it
// and on close. Loads and saves let the container's exception pass to their
// caller and then change nothing; callers in event handlers catch. They are
// never invoked through a queued connection.
//
// Every edit marks the record as changed; a load, a close, a new record and
// a save that stored the record clear the mark. A record of the database
// that has no identity yet (never stored) loads marked. A save is announced by
// documentSaved() once the record is stored: at once for a file, when the
// database answers for a stored record. A save the database refuses is
// announced by documentSaveFailed() instead, and the record stays marked.
// The identity a save gives a record that had none (its session number) is
// announced by identityChanged(), without marking the record, so that what
// shows the session number shows it at once; it is no change of the record's
// contents, so documentModified() does not follow.
class ECGDocumentEditor : public QObject
{
    Q_OBJECT
public:
    // Created on first use without a parent; never destroyed.
    static ECGDocumentEditor* Instance();

    // An empty record, no container, driving the shared live sample buffer.
    explicit ECGDocumentEditor(QObject* parent);
    // The same, driving `buffer` (not owned).
    ECGDocumentEditor(RecordedSampleBuffer* buffer, QObject* parent);
    ~ECGDocumentEditor() override;

    // --- Reads ---
    // Owned by the editor and never null.
    ECGDocument* currentDocument() { return &m_document; }
    ECGDocumentContainer* currentContainer() const { return m_container.get(); }
    bool hasContainer() const { return m_container != nullptr; }
    // A container that can save is held.
    bool canSaveToDefault() const;
    bool hasUnsavedChanged() const { return m_unsavedChanges; }
    // The number of the latest save begun; each save takes the next one and
    // saveAnswered() carries it, so that a caller can tell its own save's
    // answer from a late one of an earlier save.
    quint64 lastSaveNumber() const { return m_saveNumber; }
    // How the user knows the record: the file of a file container, else as
    // listedName() names it.
    QString recordName() const;
    // How the user knows a record that is no file, as the database browser
    // lists it: the patient's full name and the date of the recording, or,
    // without a patient, its session number (its ident), or the date alone
    // when it has neither.
    static QString listedName(const ECGDocument& record);
    bool isEmpty() const { return m_document.isEmpty(); }
    int documentSamplingFrequency() const { return m_document.samplingFrequency(); }
    int documentRheographyStep() const { return m_document.rheographyStep(); }
    LeadSystemConversion documentLeadSystem() const { return m_document.leadSystem(); }
    ECGStudy ecgStudy() const { return m_document.study(); }
    PatientRecord patientRecord() const { return m_document.patientRecord(); }
    AutoGlobalRRStatistics autoGlobalRRStatistics() const { return m_document.rrStatistics(); }
    AutoGlobalEcgParameters autoGlobalEcgParameters() const { return m_document.autoGlobalEcgParameters(); }
    AutoGlobalRheoParameters autoGlobalRheoParameters() const { return m_document.autoGlobalRheoParameters(); }
    QList<ECGChannelNames> getComplexChannelList(ECGParameterSource src) const;
    int complexCount(ECGParameterSource src, ECGChannelNames lead) const;
    int complexCount(ECGParameterSource src) const;
    ECGComplexLocalParameters getComplexParameters(ECGParameterSource src, ECGChannelNames lead, int id) const;
    ECGComplexGlobalParameters getComplexParameters(ECGParameterSource src, int id) const;
    bool hasComplexParameters(ECGParameterSource src, ECGChannelNames lead, int id) const;
    bool hasComplexParameters(ECGParameterSource src, int id) const;
    int getNumR(ECGParameterSource src, ECGChannelNames lead) const;
    int getGlobalNumQRS(ECGParameterSource src) const;
    QList<ECGGlobalMarkEntry> getGlobalMarkEntries(bool includeAuto, bool includeUser) const;
    QList<ECGLocalMarkEntry> getLocalMarkEntries(bool includeAuto, bool includeUser) const;
    QList<unsigned short> getInterpretationCodes() const { return m_document.getInterpretationCodes(); }

public slots:
    // --- Records ---
    // Closes the current record, then starts an empty one.
    void NewDocument();
    // Closes the current record, then starts one of these samples (handed
    // to the live buffer too) without a container.
    void NewDocument(RecordedSampleArray sampleArray, DeviceRecord deviceRecord);
    // Reads the container's record and takes the container. A null
    // container changes nothing.
    void LoadDocument(ECGDocumentContainer* container);
    // Saves into the current container; without one nothing happens.
    void SaveDocument();
    // Saves into `container` and takes it. A null container changes nothing.
    void SaveDocument(ECGDocumentContainer* container);
    void CloseDocument();
    // Nothing is kept to undo or redo.
    void UndoChanges();
    void RedoChanges();

    // --- Edits; each ends by announcing documentModified ---
    void setEcgStudy(ECGStudy study);
    void setPatientRecord(PatientRecord patient);
    void setAutoGlobalEcgParameters(AutoGlobalEcgParameters value);
    void setAutoGlobalRheoParameters(AutoGlobalRheoParameters value);
    void setComplexParameters(ECGComplexParameters value);
    void setAutoComplexParameters(ECGComplexLocalMap newParameters);
    void setAutoComplexParameters(ECGComplexGlobalList newParameters);
    void setUserComplexParameters(ECGComplexLocalMap newParameters);
    void setUserComplexParameters(ECGComplexGlobalList newParameters);
    void insertComplex(ECGParameterSource src, ECGChannelNames lead, int id,
        ECGComplexLocalParameters newParameters);
    void setComplexPrameters(ECGParameterSource src, ECGChannelNames lead, int id,
        ECGComplexLocalParameters newParameters);
    void removeComplex(ECGParameterSource src, ECGChannelNames lead, int id);
    void removeComplex(ECGParameterSource src, ECGChannelNames lead);
    void insertComplex(ECGParameterSource src, int id, ECGComplexGlobalParameters newParameters);
    void setComplexParameters(ECGParameterSource src, int id, ECGComplexGlobalParameters newParameters);
    void removeComplex(ECGParameterSource src, int id);
    void revertComplexToAuto(ECGChannelNames lead, int id);
    void revertComplexToAuto(ECGChannelNames lead);
    void revertComplexToAuto(int id);
    void revertLocalComplexesToAuto();
    void revertGlobalComlexesToAuto();
    void removeAllLocalComplexes(ECGParameterSource src);
    void removeAllGlobalComplexes(ECGParameterSource src);
    void setComplexParameter(ECGParameterSource src, ECGChannelNames lead, int id,
        ECGComplexLocalParameterTypes parameter, double value);
    void setComplexParameter(ECGParameterSource src, ECGChannelNames lead, int id,
        QList<ECGComplexLocalParameterTypes> parameters, double value);
    void setComplexParameter(
        ECGParameterSource src, int id, ECGComplexGlobalParameterTypes parameter, double value);
    void setComplexParameter(ECGParameterSource src, int id,
        QList<ECGComplexGlobalParameterTypes> parameters, double value);
    void setNumR(ECGParameterSource src, ECGChannelNames lead, int32_t numR);
    void setGlobalNumQRS(ECGParameterSource src, int newValue);
    void setGlobalMarkEntries(
        const QList<ECGGlobalMarkEntry>& entries, bool includeAuto, bool includeUser);
    void setLocalMarkEntries(
        const QList<ECGLocalMarkEntry>& entries, bool includeAuto, bool includeUser);
    void setInterpretationCodes(QList<uint16_t> codes);

signals:
    void documentCreated(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void documentLoaded(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void documentModified(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    // The current record got another session number from a save (see above).
    void identityChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void documentSaved(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void documentClosed(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    // A save the storage refused (a record of the database; a file's save
    // throws instead): the name the record had when the save began (see
    // recordName()) and the storage's message.
    void documentSaveFailed(ECGDocumentEditor* pEditor, QString recordName, QString message);
    // Follows documentSaved() or documentSaveFailed() of the save numbered
    // `save` (see lastSaveNumber()), also when the record is no longer the
    // current one; `stored` tells which.
    void saveAnswered(ECGDocumentEditor* pEditor, quint64 save, bool stored);
    void complexDataLoaded(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void globalComplexArrayChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void localComplexArrayChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void localComplexParametersChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void globalComplexParametersChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);

private:
    // Replaces the container, deleting the old one unless it is the new one.
    void takeContainer(ECGDocumentContainer* container);
    // The identity of a save arrives later: it is applied only while the
    // record numbered `record` is still the current one.
    void applySavedIndex(quint64 record, const ECGIndex& index, bool logged);
    // Saves into `container`, which the editor takes over when `takeOver`
    // (a save into a new container); the outcome arrives through the
    // callbacks. The identity a save into the current container brings is
    // logged.
    void saveInto(ECGDocumentContainer* container, bool takeOver);
    void saveStored(quint64 record, quint64 edits, quint64 save);
    void saveRefused(quint64 record, const QString& name, const QString& message, quint64 save);
    // Announces a change of a part of the record, then the change itself.
    void modified(void (ECGDocumentEditor::*part)(ECGDocumentEditor*, ECGDocument*));
    void modified();

    ECGDocument m_document;
    std::unique_ptr<ECGDocumentContainer> m_container;
    bool m_unsavedChanges = false;
    QPointer<RecordedSampleBuffer> m_buffer;
    // Changed by every load, close and new record, so that a late save
    // identity is never applied to another record.
    quint64 m_recordNumber = 0;
    // Counts the edits, so that a save answered later clears the mark only
    // when nothing was edited since it began.
    quint64 m_editNumber = 0;
    // Counts the saves begun (see lastSaveNumber()).
    quint64 m_saveNumber = 0;
};

Q_DECLARE_METATYPE(ECGDocument*)
