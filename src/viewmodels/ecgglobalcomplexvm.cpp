/*
 * Joins the panel's chosen complex to the editor's list of user complexes. The id is checked
 * against a freshly read count before it is used to read or edit, so an id left over from a longer
 * list reads as default values and edits nothing. The edit slots emit nothing themselves: the
 * editor's signals come back through the private slots, which choose anew after a list change or a
 * load, and only announce after a value change.
 */
#include "viewmodels/ecgglobalcomplexvm.h"

#include "model/ecgenumerations.h"
#include "session/ecgdocumenteditor.h"

#include <QList>

namespace {

constexpr ECGParameterSource User = ECGParameterSource::USER;

} // namespace

ECGGlobalComplexVM::ECGGlobalComplexVM(ECGDocumentEditor* editor, QObject* parent)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
{
    connect(m_editor, &ECGDocumentEditor::globalComplexArrayChanged, this,
        &ECGGlobalComplexVM::onDocumentGlobalComplexArrayChanged);
    connect(m_editor, &ECGDocumentEditor::globalComplexParametersChanged, this,
        &ECGGlobalComplexVM::onComplexParametersChanged);
    connect(m_editor, &ECGDocumentEditor::complexDataLoaded, this,
        &ECGGlobalComplexVM::onComplexDataLoaded);
}

int ECGGlobalComplexVM::complexCount() const
{
    return m_editor ? m_editor->complexCount(User) : 0;
}

bool ECGGlobalComplexVM::isEditable() const
{
    return complexCount() != 0;
}

bool ECGGlobalComplexVM::isValidId() const
{
    // Covers a missing editor too: the count is then 0 and no id passes, so callers use m_editor
    // without a null check of their own. With 3 complexes the ids 0 to 2 pass, -1 and 3 do not.
    return m_complexId >= 0 && m_complexId < complexCount();
}

ECGComplexGlobalParameters ECGGlobalComplexVM::currentParameters() const
{
    if (!isValidId())
        return ECGComplexGlobalParameters();
    return m_editor->getComplexParameters(User, m_complexId);
}

void ECGGlobalComplexVM::setComplexId(int id)
{
    // Stored before the signals, so that a slot calling currentParameters() gets the newly chosen
    // complex.
    m_complexId = id;
    emit complexIdChanged(id);
    emit complexParametersChanged();
}

void ECGGlobalComplexVM::setCurrentParameters(const ECGComplexGlobalParameters& value)
{
    if (isValidId())
        m_editor->setComplexParameters(User, m_complexId, value);
}

void ECGGlobalComplexVM::removeCurrentComplex()
{
    if (isValidId())
        m_editor->removeComplex(User, m_complexId);
}

void ECGGlobalComplexVM::revertCurrentToAuto()
{
    if (isValidId())
        m_editor->revertComplexToAuto(m_complexId);
}

void ECGGlobalComplexVM::resetCurrentComplex()
{
    if (!isValidId())
        return;
    const QList<ECGComplexGlobalParameterTypes> durations { ECGComplexGlobalParameterTypes::GdP,
        ECGComplexGlobalParameterTypes::GdPQ, ECGComplexGlobalParameterTypes::GdQRS,
        ECGComplexGlobalParameterTypes::GdQT };
    m_editor->setComplexParameter(User, m_complexId, durations, 0.0);
}

void ECGGlobalComplexVM::removeAll()
{
    // Concerns the whole list, so it needs an editor but no valid id.
    if (m_editor)
        m_editor->removeAllGlobalComplexes(User);
}

void ECGGlobalComplexVM::reset()
{
    emit complexCountChanged();
    // The count was announced while the earlier id still stood; an id set by a directly connected
    // slot at that moment is replaced here. With 3 complexes the id becomes 0, whichever was
    // chosen before; with none it becomes -1.
    m_complexId = complexCount() > 0 ? 0 : -1;
    emit complexIdChanged(m_complexId);
    emit complexParametersChanged();
    emit editableChanged();
}

void ECGGlobalComplexVM::onDocumentGlobalComplexArrayChanged(
    ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    reset();
}

// The list itself is unchanged here, so the chosen id is kept, where reset() would jump back to
// the first complex.
void ECGGlobalComplexVM::onComplexParametersChanged(
    ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    emit complexParametersChanged();
}

void ECGGlobalComplexVM::onComplexDataLoaded(ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    reset();
}
