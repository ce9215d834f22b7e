/*
 * Holds the current record together with the container it is stored in, and lets callers read,
 * edit, load, save and close it. Reads go straight to the record; an edit changes the record and
 * ends in modified(), which marks it unsaved and sends signals. A save may be answered later, so
 * it captures the numbers of the record, of the last edit and of itself, and the answer is
 * compared with the current numbers before it touches the record's state. Closing or loading
 * raises the record number, which makes answers for the former record recognisable.
 */
#include "session/ecgdocumenteditor.h"

#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorageresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "model/recorddateformat.h"

#include <QDebug>
#include <QLocale>

#include <memory>

ECGDocumentEditor* ECGDocumentEditor::Instance()
{
    static ECGDocumentEditor* const shared = new ECGDocumentEditor(nullptr);
    return shared;
}

ECGDocumentEditor::ECGDocumentEditor(QObject* parent)
    : ECGDocumentEditor(RecordedSampleBuffer::instance(), parent)
{ }

// A null buffer is accepted: creating, loading and closing test for it and then leave out the
// buffer step.
ECGDocumentEditor::ECGDocumentEditor(RecordedSampleBuffer* buffer, QObject* parent)
    : QObject(parent)
    , m_buffer(buffer)
{ }

ECGDocumentEditor::~ECGDocumentEditor() = default;

bool ECGDocumentEditor::canSaveToDefault() const
{
    // After a close or a new recording there is no container, so the answer is false until a load
    // or a save into a given container.
    return m_container != nullptr && m_container->canSave();
}

// ------------------------------------------------------------------- reads

QList<ECGChannelNames> ECGDocumentEditor::getComplexChannelList(ECGParameterSource src) const
{
    return m_document.getComplexChannelList(src);
}

int ECGDocumentEditor::complexCount(ECGParameterSource src, ECGChannelNames lead) const
{
    return m_document.complexCount(src, lead);
}

int ECGDocumentEditor::complexCount(ECGParameterSource src) const
{
    return m_document.complexCount(src);
}

ECGComplexLocalParameters ECGDocumentEditor::getComplexParameters(
    ECGParameterSource src, ECGChannelNames lead, int id) const
{
    return m_document.getComplexParameters(src, lead, id);
}

ECGComplexGlobalParameters ECGDocumentEditor::getComplexParameters(ECGParameterSource src, int id) const
{
    return m_document.getComplexParameters(src, id);
}

bool ECGDocumentEditor::hasComplexParameters(ECGParameterSource src, ECGChannelNames lead, int id) const
{
    return m_document.hasComplexParameters(src, lead, id);
}

bool ECGDocumentEditor::hasComplexParameters(ECGParameterSource src, int id) const
{
    return m_document.hasComplexParameters(src, id);
}

int ECGDocumentEditor::getNumR(ECGParameterSource src, ECGChannelNames lead) const
{
    return m_document.getNumR(src, lead);
}

int ECGDocumentEditor::getGlobalNumQRS(ECGParameterSource src) const
{
    return m_document.getGlobalNumQRS(src);
}

QList<ECGGlobalMarkEntry> ECGDocumentEditor::getGlobalMarkEntries(bool includeAuto, bool includeUser) const
{
    return m_document.getGlobalMarkEntries(includeAuto, includeUser);
}

QList<ECGLocalMarkEntry> ECGDocumentEditor::getLocalMarkEntries(bool includeAuto, bool includeUser) const
{
    return m_document.getLocalMarkEntries(includeAuto, includeUser);
}

// ----------------------------------------------------------------- records

void ECGDocumentEditor::takeContainer(ECGDocumentContainer* container)
{
    // Resetting a unique_ptr with the pointer it already holds would delete the container and keep
    // a dangling pointer; this case arises when the record is saved into, or loaded from, its
    // current container again.
    if (container == m_container.get())
        return;
    m_container.reset(container);
}

void ECGDocumentEditor::applySavedIndex(quint64 record, const ECGIndex& index, bool logged)
{
    // The answer can come after another record was loaded or the record was closed; its index
    // would then give the present record a foreign identity.
    if (record != m_recordNumber) {
        qDebug().noquote().nospace() << "ECGDocumentEditor: index " << index.ecgIdent()
                                     << " of a saved record that is no longer current is dropped";
        return;
    }
    if (logged)
        qDebug().noquote().nospace() << "document index changed to: " << index.ecgIdent();
    const QString identBefore = m_document.identCode();
    m_document.setECGIndex(index);
    // A record stored for the first time has its session number now: shown
    // at once, and no edit.
    if (m_document.identCode() != identBefore)
        emit identityChanged(this, &m_document);
}

void ECGDocumentEditor::NewDocument()
{
    // Listeners see the close signals with an empty record before documentCreated, and the raised
    // record number cuts off answers to earlier saves.
    CloseDocument();
    if (m_buffer)
        m_buffer->reset();
    emit documentCreated(this, &m_document);
}

void ECGDocumentEditor::NewDocument(RecordedSampleArray sampleArray, DeviceRecord deviceRecord)
{
    CloseDocument();
    m_document = ECGDocument(sampleArray, DoctorRecord(), PatientRecord(), deviceRecord, ECGStudy(),
        AutoGlobalEcgParameters(), AutoGlobalRheoParameters(), ECGComplexParameters(), ECGIndex(),
        QString(), QList<unsigned short>(), QString());
    if (m_buffer)
        m_buffer->setSampleArray(m_document.constSampleArray());
    emit documentCreated(this, &m_document);
}

void ECGDocumentEditor::LoadDocument(ECGDocumentContainer* container)
{
    if (container == nullptr) {
        qDebug() << "ECGDocumentEditor::LoadDocument no container to load from";
        return;
    }
    // A load that throws leaves everything as it was; the caller keeps the
    // container.
    ECGDocument loaded = container->LoadDocument();

    // From here the editor owns the container and a different former one is deleted, which is why
    // the load has to succeed first.
    takeContainer(container);
    m_document = std::move(loaded);
    // A record of the database without its identity has never been stored
    // (a recording the database refused): it is held as changed, so that
    // nothing closes it without a question.
    m_unsavedChanges = dynamic_cast<ECGDBDocumentContainer*>(container) != nullptr
        && m_document.ecgIndex().isEmpty();
    // Loading does not pass through CloseDocument(), so no close signals are sent and the number
    // has to be raised here.
    ++m_recordNumber;
    if (m_buffer)
        m_buffer->setSampleArray(m_document.constSampleArray());

    emit documentLoaded(this, &m_document);
    emit globalComplexArrayChanged(this, &m_document);
    emit localComplexArrayChanged(this, &m_document);
    emit complexDataLoaded(this, &m_document);
}

QString ECGDocumentEditor::recordName() const
{
    // A record from a file is called by its path; one held in a container of another kind, in
    // none, or in a file without a path gets its listed name.
    if (const auto* file = dynamic_cast<const FileDocumentContainer*>(m_container.get())) {
        if (!file->path().isEmpty())
            return file->path();
    }
    return listedName(m_document);
}

QString ECGDocumentEditor::listedName(const ECGDocument& record)
{
    // simplified() trims and joins blanks, so a name of blanks counts as empty. The choice then
    // goes from patient, with the date if valid, to session number, to date alone, to a fixed
    // text; a record with a session number but no patient does not show its date.
    const QString patient = record.patientRecord().fullName().simplified();
    const QDateTime acquired = record.study().acquired();
    const QString date = acquired.isValid()
        ? QLocale().toString(acquired, RecordDateFormat::dateTime())
        : QString();
    if (!patient.isEmpty())
        return date.isEmpty() ? patient : tr("%1, %2").arg(patient, date);
    if (!record.identCode().isEmpty())
        return tr("сессия № %1").arg(record.identCode());
    return date.isEmpty() ? tr("без имени") : date;
}

void ECGDocumentEditor::saveInto(ECGDocumentContainer* container, bool takeOver)
{
    // Captured by value, because the callbacks may run after further edits, another load or a
    // close. The name is taken now for the same reason: a refusal must name the record that was
    // being saved, not the one shown by then.
    const quint64 record = m_recordNumber;
    const quint64 edits = m_editNumber;
    const quint64 save = ++m_saveNumber;
    const QString name = recordName();
    // A file container has stored the record when its save returns; that is
    // announced only once a new container has been taken, so that listeners
    // see the record where it now lives.
    const auto returned = std::make_shared<bool>(false);
    // The two flags tell whether the stored callback ran inside SaveDocument() or after it. They
    // are shared because the callback can outlive this call; inside the call it merely sets
    // storedAtOnce, and the announcement follows further down.
    const auto storedAtOnce = std::make_shared<bool>(false);
    container->SaveDocument(
        m_document, this,
        [this, record, takeOver](ECGIndex index) { applySavedIndex(record, index, !takeOver); },
        [this, record, name, save](QString message) { saveRefused(record, name, message, save); },
        [this, record, edits, save, returned, storedAtOnce] {
            if (*returned)
                saveStored(record, edits, save);
            else
                *storedAtOnce = true;
        });
    *returned = true;
    // A save that throws does not get here. A refusal reported through the callback does, so the
    // new container is held then as well, with m_unsavedChanges set.
    if (takeOver)
        takeContainer(container);
    if (*storedAtOnce)
        saveStored(record, edits, save);
}

void ECGDocumentEditor::saveStored(quint64 record, quint64 edits, quint64 save)
{
    // documentSaved would hand listeners the wrong record here, so it is left out; saveAnswered
    // still goes out, for whoever waits on that save.
    if (record != m_recordNumber) {
        qDebug() << "ECGDocumentEditor: a record that is no longer current has been saved";
        emit saveAnswered(this, save, true);
        return;
    }
    // An edit made while the save was under way may be missing from the stored data. A save
    // started at edit 5 and answered at edit 6 leaves the record marked as unsaved.
    if (edits == m_editNumber)
        m_unsavedChanges = false;
    emit documentSaved(this, &m_document);
    emit saveAnswered(this, save, true);
}

void ECGDocumentEditor::saveRefused(
    quint64 record, const QString& name, const QString& message, quint64 save)
{
    qDebug().noquote().nospace() << "ECGDocumentEditor: the save of [" << name << "] was refused: " << message;
    // Set even if nothing was edited, since the refused record is not stored in its present form.
    // If that record is no longer current, the flag belongs to another one and stays as it is.
    if (record == m_recordNumber)
        m_unsavedChanges = true;
    emit documentSaveFailed(this, name, message);
    emit saveAnswered(this, save, false);
}

void ECGDocumentEditor::SaveDocument()
{
    if (m_container == nullptr) {
        qDebug() << "ECGDocumentEditor::SaveDocument no current container to save to";
        return;
    }
    qDebug().noquote().nospace() << "current document index is: " << m_document.identCode();
    saveInto(m_container.get(), false);
}

void ECGDocumentEditor::SaveDocument(ECGDocumentContainer* container)
{
    if (container == nullptr) {
        qDebug() << "ECGDocumentEditor::SaveDocument no container to save to";
        return;
    }
    // A save that throws leaves the current container; the caller keeps the
    // new one. The container is taken before a later answer can arrive.
    saveInto(container, true);
}

// Drops the record without a question even when m_unsavedChanges is set, so a caller that wants to
// keep edits must ask before.
void ECGDocumentEditor::CloseDocument()
{
    m_container.reset();
    m_document = ECGDocument();
    m_unsavedChanges = false;
    ++m_recordNumber;
    if (m_buffer)
        m_buffer->reset();

    // All state is cleared by now; the three signals after documentClosed let views of the
    // measurements empty themselves.
    emit documentClosed(this, &m_document);
    emit complexDataLoaded(this, &m_document);
    emit globalComplexArrayChanged(this, &m_document);
    emit localComplexArrayChanged(this, &m_document);
}

void ECGDocumentEditor::UndoChanges() { }

void ECGDocumentEditor::RedoChanges() { }

// ------------------------------------------------------------------- edits

void ECGDocumentEditor::modified(void (ECGDocumentEditor::*part)(ECGDocumentEditor*, ECGDocument*))
{
    // The signal for the changed part goes first. Its listeners see the new values, while
    // m_unsavedChanges and m_editNumber are still those from before the edit.
    emit(this->*part)(this, &m_document);
    modified();
}

void ECGDocumentEditor::modified()
{
    m_unsavedChanges = true;
    // Raised for each edit, even one that sets the same value; saveStored() relies on it to notice
    // edits made during a save.
    ++m_editNumber;
    emit documentModified(this, &m_document);
}

void ECGDocumentEditor::setEcgStudy(ECGStudy study)
{
    m_document.setStudy(study);
    modified();
}

void ECGDocumentEditor::setPatientRecord(PatientRecord patient)
{
    m_document.setPatientRecord(patient);
    modified();
}

void ECGDocumentEditor::setAutoGlobalEcgParameters(AutoGlobalEcgParameters value)
{
    m_document.setAutoGlobalEcgParameters(value);
    modified(&ECGDocumentEditor::globalComplexParametersChanged);
}

void ECGDocumentEditor::setAutoGlobalRheoParameters(AutoGlobalRheoParameters value)
{
    m_document.setAutoGlobalRheoParameters(value);
    modified(&ECGDocumentEditor::globalComplexParametersChanged);
}

void ECGDocumentEditor::setComplexParameters(ECGComplexParameters value)
{
    // A whole set is exchanged here and in the four setters below, so complexDataLoaded goes out,
    // as after a load, in place of a signal for single parts.
    m_document.setComplexParameters(value);
    modified(&ECGDocumentEditor::complexDataLoaded);
}

void ECGDocumentEditor::setAutoComplexParameters(ECGComplexLocalMap newParameters)
{
    m_document.setAutoComplexParameters(newParameters);
    modified(&ECGDocumentEditor::complexDataLoaded);
}

void ECGDocumentEditor::setAutoComplexParameters(ECGComplexGlobalList newParameters)
{
    m_document.setAutoComplexParameters(newParameters);
    modified(&ECGDocumentEditor::complexDataLoaded);
}

void ECGDocumentEditor::setUserComplexParameters(ECGComplexLocalMap newParameters)
{
    m_document.setUserComplexParameters(newParameters);
    modified(&ECGDocumentEditor::complexDataLoaded);
}

void ECGDocumentEditor::setUserComplexParameters(ECGComplexGlobalList newParameters)
{
    m_document.setUserComplexParameters(newParameters);
    modified(&ECGDocumentEditor::complexDataLoaded);
}

void ECGDocumentEditor::insertComplex(
    ECGParameterSource src, ECGChannelNames lead, int id, ECGComplexLocalParameters newParameters)
{
    m_document.insertComplex(src, lead, id, newParameters);
    // Adding or removing a complex is announced as a change of the array, unlike overwriting one
    // in place, which setComplexPrameters() announces by documentModified only.
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::setComplexPrameters(
    ECGParameterSource src, ECGChannelNames lead, int id, ECGComplexLocalParameters newParameters)
{
    m_document.setComplexPrameters(src, lead, id, newParameters);
    modified();
}

void ECGDocumentEditor::removeComplex(ECGParameterSource src, ECGChannelNames lead, int id)
{
    m_document.removeComplex(src, lead, id);
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::removeComplex(ECGParameterSource src, ECGChannelNames lead)
{
    m_document.removeComplex(src, lead);
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::insertComplex(
    ECGParameterSource src, int id, ECGComplexGlobalParameters newParameters)
{
    m_document.insertComplex(src, id, newParameters);
    modified(&ECGDocumentEditor::globalComplexArrayChanged);
}

void ECGDocumentEditor::setComplexParameters(
    ECGParameterSource src, int id, ECGComplexGlobalParameters newParameters)
{
    m_document.setComplexParameters(src, id, newParameters);
    modified();
}

void ECGDocumentEditor::removeComplex(ECGParameterSource src, int id)
{
    m_document.removeComplex(src, id);
    modified(&ECGDocumentEditor::globalComplexArrayChanged);
}

void ECGDocumentEditor::revertComplexToAuto(ECGChannelNames lead, int id)
{
    m_document.revertComplexToAuto(lead, id);
    // Reverting one complex of a lead is announced as changed parameters; reverting a whole lead
    // or all leads goes out as an array change, and reverting one global complex by
    // documentModified alone.
    modified(&ECGDocumentEditor::localComplexParametersChanged);
}

void ECGDocumentEditor::revertComplexToAuto(ECGChannelNames lead)
{
    m_document.revertComplexToAuto(lead);
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::revertComplexToAuto(int id)
{
    m_document.revertComplexToAuto(id);
    modified();
}

void ECGDocumentEditor::revertLocalComplexesToAuto()
{
    m_document.revertLocalComplexesToAuto();
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::revertGlobalComlexesToAuto()
{
    m_document.revertGlobalComlexesToAuto();
    modified(&ECGDocumentEditor::globalComplexArrayChanged);
}

void ECGDocumentEditor::removeAllLocalComplexes(ECGParameterSource src)
{
    m_document.removeAllLocalComplexes(src);
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::removeAllGlobalComplexes(ECGParameterSource src)
{
    m_document.removeAllGlobalComplexes(src);
    modified(&ECGDocumentEditor::globalComplexArrayChanged);
}

void ECGDocumentEditor::setComplexParameter(ECGParameterSource src, ECGChannelNames lead, int id,
    ECGComplexLocalParameterTypes parameter, double value)
{
    m_document.setParameter(src, lead, id, parameter, value);
    modified(&ECGDocumentEditor::localComplexParametersChanged);
}

void ECGDocumentEditor::setComplexParameter(ECGParameterSource src, ECGChannelNames lead, int id,
    QList<ECGComplexLocalParameterTypes> parameters, double value)
{
    // One call counts as a single edit however many parameters are listed: one pair of signals and
    // one step of m_editNumber, where separate calls would send a pair for each.
    m_document.setParameter(src, lead, id, parameters, value);
    modified(&ECGDocumentEditor::localComplexParametersChanged);
}

void ECGDocumentEditor::setComplexParameter(
    ECGParameterSource src, int id, ECGComplexGlobalParameterTypes parameter, double value)
{
    m_document.setParameter(src, id, parameter, value);
    modified(&ECGDocumentEditor::globalComplexParametersChanged);
}

void ECGDocumentEditor::setComplexParameter(
    ECGParameterSource src, int id, QList<ECGComplexGlobalParameterTypes> parameters, double value)
{
    m_document.setParameter(src, id, parameters, value);
    modified(&ECGDocumentEditor::globalComplexParametersChanged);
}

void ECGDocumentEditor::setNumR(ECGParameterSource src, ECGChannelNames lead, int32_t numR)
{
    m_document.setNumR(src, lead, numR);
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::setGlobalNumQRS(ECGParameterSource src, int newValue)
{
    m_document.setGlobalNumQRS(src, newValue);
    modified(&ECGDocumentEditor::globalComplexParametersChanged);
}

void ECGDocumentEditor::setGlobalMarkEntries(
    const QList<ECGGlobalMarkEntry>& entries, bool includeAuto, bool includeUser)
{
    m_document.setGlobalMarkEntries(entries, includeAuto, includeUser);
    // Global marks go out as changed parameters, local marks below as a changed array.
    modified(&ECGDocumentEditor::globalComplexParametersChanged);
}

void ECGDocumentEditor::setLocalMarkEntries(
    const QList<ECGLocalMarkEntry>& entries, bool includeAuto, bool includeUser)
{
    m_document.setLocalMarkEntries(entries, includeAuto, includeUser);
    modified(&ECGDocumentEditor::localComplexArrayChanged);
}

void ECGDocumentEditor::setInterpretationCodes(QList<uint16_t> codes)
{
    m_document.setInterpretaionCodes(codes);
    // Interpretation codes share the signal of the global parameters, so its listeners cannot
    // assume that a measurement has changed.
    modified(&ECGDocumentEditor::globalComplexParametersChanged);
}
