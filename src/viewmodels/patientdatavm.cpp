/*
 * Carries the patient both ways between the record and the panel. An edit goes from a setter
 * through edit() to UpdateDocument(), which builds one PatientRecord from the copy; the editor's
 * signals lead back to OnDocumentChanges(), which rewrites the copy and announces it. m_refreshing
 * covers the announcing, so a different value set in reply does not start another round.
 */
#include "viewmodels/patientdatavm.h"

#include "model/patientrecord.h"
#include "session/ecgdocumenteditor.h"

#include <QDebug>
#include <QScopedValueRollback>

// The record is not read here: until the first document signal the copy holds its initial values,
// with today as the birth date.
PatientDataVM::PatientDataVM(QObject* parent, ECGDocumentEditor* editor)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
    , m_birthDate(QDate::currentDate())
{
    for (const auto documentSignal :
        { &ECGDocumentEditor::documentClosed, &ECGDocumentEditor::documentLoaded,
            &ECGDocumentEditor::documentCreated, &ECGDocumentEditor::documentModified }) {
        connect(m_editor, documentSignal, this, &PatientDataVM::OnDocumentChanges);
    }
}

void PatientDataVM::OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    if (!m_editor)
        return;
    // The fields are all stored before the first signal, so a slot that reads several getters sees
    // one patient, not a mix of two.
    const PatientRecord patient = m_editor->patientRecord();
    m_givenName = patient.givenName();
    m_familyName = patient.familyName();
    m_middleName = patient.middleName();
    m_ident = patient.ident();
    m_sex = patient.sex();
    m_birthDate = patient.birthDate();
    m_height = patient.height();
    m_weight = patient.weight();
    m_medication = patient.medication();

    // A panel may answer an announcement with a setter (an editor that
    // corrects the value it was given); the record must not take it while
    // the later fields are still unannounced.
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);
    emit givenNameChanged();
    emit familyNameChanged();
    emit middleNameChanged();
    emit identChanged();
    emit sexChanged();
    emit birthDateChanged();
    emit heightChanged();
    emit weightChanged();
    emit medicationChanged();
}

void PatientDataVM::UpdateDocument()
{
    if (!m_editor)
        return;
    // The order of the arguments matters: the first four are all strings, and height and weight
    // are both int, so a swapped pair would compile and fill the wrong fields.
    m_editor->setPatientRecord(PatientRecord(m_givenName, m_familyName, m_middleName, m_ident,
        m_sex, m_birthDate, m_height, m_weight, m_medication));
}

template <typename T> void PatientDataVM::edit(T& field, const T& value, const char* setter)
{
    // Tested before m_refreshing, so a panel that merely echoes the value just announced returns
    // here without a debug line.
    if (field == value)
        return;
    if (m_refreshing) {
        qDebug().nospace() << "PatientDataVM::" << setter
                           << " ignored while the patient is being refreshed";
        return;
    }
    // Stored first, because UpdateDocument() reads the members and would otherwise write the old
    // value.
    field = value;
    UpdateDocument();
}

void PatientDataVM::setGivenName(const QString& value)
{
    edit(m_givenName, value, "setGivenName");
}

void PatientDataVM::setFamilyName(const QString& value)
{
    edit(m_familyName, value, "setFamilyName");
}

void PatientDataVM::setMiddleName(const QString& value)
{
    edit(m_middleName, value, "setMiddleName");
}

void PatientDataVM::setIdent(const QString& value)
{
    edit(m_ident, value, "setIdent");
}

void PatientDataVM::setSex(int value)
{
    edit(m_sex, value, "setSex");
}

void PatientDataVM::setBirthDate(const QDate& value)
{
    edit(m_birthDate, value, "setBirthDate");
}

void PatientDataVM::setHeight(int value)
{
    edit(m_height, value, "setHeight");
}

void PatientDataVM::setWeight(int value)
{
    edit(m_weight, value, "setWeight");
}

void PatientDataVM::setMedication(const QString& value)
{
    edit(m_medication, value, "setMedication");
}
