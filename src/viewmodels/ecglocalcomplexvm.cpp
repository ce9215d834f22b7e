/*
 * Tracks a chosen lead and a complex within it, over the user complexes the editor holds for each
 * lead. Reads and edits of a single complex first ask the editor whether lead and id name one;
 * edits of a whole lead need only the editor. The edit slots emit nothing themselves: the editor's
 * signals come back through the private slots. A change of the list or a load makes reset() choose
 * lead and id anew, while a change of values only announces them.
 */
#include "viewmodels/ecglocalcomplexvm.h"

#include "session/ecgdocumenteditor.h"

namespace {

constexpr ECGParameterSource User = ECGParameterSource::USER;

} // namespace

ECGLocalComplexVM::ECGLocalComplexVM(ECGDocumentEditor* editor, QObject* parent)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
{
    connect(m_editor, &ECGDocumentEditor::localComplexArrayChanged, this,
        &ECGLocalComplexVM::onDocumentLocalComplexArrayChanged);
    connect(m_editor, &ECGDocumentEditor::localComplexParametersChanged, this,
        &ECGLocalComplexVM::onDocumentLocalParametersChanged);
    connect(m_editor, &ECGDocumentEditor::complexDataLoaded, this,
        &ECGLocalComplexVM::onComplexDataLoaded);
}

QList<ECGChannelNames> ECGLocalComplexVM::currentLeadList() const
{
    QList<ECGChannelNames> leads;
    if (!m_editor)
        return leads;
    // The record keeps a lead whose last complex was removed; it is not
    // offered.
    for (const ECGChannelNames lead : m_editor->getComplexChannelList(User)) {
        if (m_editor->complexCount(User, lead) > 0)
            leads.append(lead);
    }
    return leads;
}

int ECGLocalComplexVM::complexCount() const
{
    return m_editor ? m_editor->complexCount(User, m_lead) : 0;
}

bool ECGLocalComplexVM::isValid() const
{
    // Asks the editor for this very lead and id instead of comparing with a count. A missing
    // editor gives false, so the callers that check this first need no null test.
    return m_editor && m_editor->hasComplexParameters(User, m_lead, m_complexId);
}

ECGComplexLocalParameters ECGLocalComplexVM::currentComplex() const
{
    if (!isValid())
        return ECGComplexLocalParameters();
    return m_editor->getComplexParameters(User, m_lead, m_complexId);
}

void ECGLocalComplexVM::setLead(ECGChannelNames lead)
{
    m_lead = lead;
    // Read after m_lead is set, as complexCount() counts for the current lead.
    const int count = complexCount();
    emit currentLeadChanged(lead);
    emit complexCountChanged();
    // Changes only after the lead and count signals, so directly connected slots on those two
    // still see the id chosen in the previous lead. A lead with 4 complexes gives id 0, an empty
    // one -1.
    m_complexId = count > 0 ? 0 : -1;
    emit complexIdChanged(m_complexId);
    emit complexParametersChanged();
}

void ECGLocalComplexVM::setComplexId(int id)
{
    m_complexId = id;
    emit complexIdChanged(id);
    emit complexParametersChanged();
}

void ECGLocalComplexVM::setCurrentParameters(const ECGComplexLocalParameters& value)
{
    if (isValid())
        m_editor->setComplexPrameters(User, m_lead, m_complexId, value);
}

void ECGLocalComplexVM::resetParameters(QList<ECGComplexLocalParameterTypes> paramList)
{
    if (isValid())
        m_editor->setComplexParameter(User, m_lead, m_complexId, paramList, 0.0);
}

void ECGLocalComplexVM::removeCurrentComplex()
{
    if (isValid())
        m_editor->removeComplex(User, m_lead, m_complexId);
}

void ECGLocalComplexVM::revertCurrentToAuto()
{
    if (isValid())
        m_editor->revertComplexToAuto(m_lead, m_complexId);
}

void ECGLocalComplexVM::removeCurrentLead()
{
    // The call names no complex id and so addresses the whole lead; it goes ahead even when no
    // complex is chosen.
    if (m_editor)
        m_editor->removeComplex(User, m_lead);
}

void ECGLocalComplexVM::revertCurrentLead()
{
    if (m_editor)
        m_editor->revertComplexToAuto(m_lead);
}

// Drops the present choice even if it still exists: the first lead offered and its first complex
// are chosen. All three fields are set before the first signal, so slots see lead, id and
// editability in agreement, unlike in setLead().
void ECGLocalComplexVM::reset()
{
    const QList<ECGChannelNames> leads = currentLeadList();
    if (leads.isEmpty()) {
        m_lead = ECGChannelNames::None;
        m_editable = false;
        m_complexId = -1;
    } else {
        m_lead = leads.first();
        m_editable = true;
        // Needs m_lead from above, since complexCount() reads it. Listed leads had at least one
        // complex when the list was built, so the id is normally 0; a first entry of None gives
        // -1.
        m_complexId = (m_lead == ECGChannelNames::None || complexCount() <= 0) ? -1 : 0;
    }
    emit leadListChanged();
    emit currentLeadChanged(m_lead);
    emit complexCountChanged();
    emit complexIdChanged(m_complexId);
    emit complexParametersChanged();
    emit editableChanged();
}

void ECGLocalComplexVM::onDocumentLocalComplexArrayChanged(
    ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    reset();
}

// Lead and id stay chosen, so editing a value does not throw the user back to the first complex.
void ECGLocalComplexVM::onDocumentLocalParametersChanged(
    ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    emit complexParametersChanged();
}

void ECGLocalComplexVM::onComplexDataLoaded(ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    reset();
}
