/*
 * Caches the record's automatic values and writes edited ones back. On a record signal all fields
 * are filled before the first announcement, so a slot on one signal finds the other values current
 * too. An edit runs the other way: it changes its field, then a new parameter object is built from
 * the fields and handed to the editor. The three angles travel in one object, so the two that were
 * not edited are written again from the cache.
 */
#include "viewmodels/ecgglobalparametersvm.h"

#include "model/autoglobalecgparameters.h"
#include "model/autoglobalrheoparameters.h"
#include "model/autoglobalrrstatistics.h"
#include "session/ecgdocumenteditor.h"

#include <QDebug>

#include <cmath>
#include <limits>

EcgGlobalParametersVM::EcgGlobalParametersVM(QObject* parent, ECGDocumentEditor* editor)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
{
    // The four signals share one signature, which lets one list of member pointers and one slot
    // serve them.
    for (const auto documentSignal : { &ECGDocumentEditor::documentCreated,
             &ECGDocumentEditor::documentClosed, &ECGDocumentEditor::documentLoaded,
             &ECGDocumentEditor::globalComplexParametersChanged }) {
        connect(m_editor, documentSignal, this, &EcgGlobalParametersVM::onDocumentChanges);
    }
}

// With the editor gone, the fields keep the values last read and nothing is announced.
void EcgGlobalParametersVM::onDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    if (!m_editor)
        return;
    const AutoGlobalRRStatistics rr = m_editor->autoGlobalRRStatistics();
    const AutoGlobalEcgParameters axes = m_editor->autoGlobalEcgParameters();
    const AutoGlobalRheoParameters respiration = m_editor->autoGlobalRheoParameters();
    m_autoHR = rr.HR();
    m_autoRRMin = rr.rrMin();
    m_autoRRMax = rr.rrMax();
    m_autoRRAvg = rr.rrAvg();
    m_autoRRDelta = rr.rrDelta();
    m_autoRRMinMax = rr.rrMinMax();
    m_autoAngleP = axes.angleP();
    m_autoAngleQRS = axes.angleQRS();
    m_autoAngleT = axes.angleT();
    m_autoRespRate = respiration.respRate();

    emit autoHRChanged();
    emit autoRRMinChanged();
    emit autoRRMaxChanged();
    emit autoRRAvgChanged();
    emit autoRRDeltaChanged();
    emit autoRRMinMaxChanged();
    emit autoRespRateChanged();
    emit autoAnglePChanged();
    emit autoAngleQRSChanged();
    emit autoAngleTChanged();
}

// `angle` refers to one of the three cached angle fields; `setter` serves only to name the caller
// in the debug line.
void EcgGlobalParametersVM::setAngle(qint16& angle, double value, const char* setter)
{
    // Only a value whose whole part fits the angle converts defined.
    const double whole = std::trunc(value);
    // NaN and the infinities fail the first test. Since the whole part is compared, 32767.9 passes
    // as 32767 and -32768.9 as -32768, while 32768.0 is refused.
    if (!std::isfinite(whole) || whole < std::numeric_limits<qint16>::min()
        || whole > std::numeric_limits<qint16>::max()) {
        qDebug().nospace() << "EcgGlobalParametersVM::" << setter << " refuses " << value;
        // Leaves before the assignment and the write, so both the cached angle and the record stay
        // as they were.
        return;
    }
    // Must precede the update, which builds its object from the fields. 12.9 is stored as 12 and
    // -12.9 as -12.
    angle = static_cast<qint16>(whole);
    updateAutoEcgParameters();
}

void EcgGlobalParametersVM::setAutoAngleP(double value)
{
    setAngle(m_autoAngleP, value, "setAutoAngleP");
}

void EcgGlobalParametersVM::setAutoAngleQRS(double value)
{
    setAngle(m_autoAngleQRS, value, "setAutoAngleQRS");
}

void EcgGlobalParametersVM::setAutoAngleT(double value)
{
    setAngle(m_autoAngleT, value, "setAutoAngleT");
}

void EcgGlobalParametersVM::setAutoRespRate(int value)
{
    // Taken without a range check, unlike the angles: no narrowing conversion happens here.
    m_autoRespRate = value;
    updateAutoRespParameters();
}

void EcgGlobalParametersVM::updateAutoEcgParameters()
{
    if (m_editor)
        m_editor->setAutoGlobalEcgParameters(
            AutoGlobalEcgParameters(m_autoAngleP, m_autoAngleQRS, m_autoAngleT));
}

void EcgGlobalParametersVM::updateAutoRespParameters()
{
    if (m_editor)
        m_editor->setAutoGlobalRheoParameters(AutoGlobalRheoParameters(m_autoRespRate));
}
