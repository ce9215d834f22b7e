/*
 * Connects a complex editor's form to a view model through m_binding, which does the reading and
 * writing. User edits go through readInputs and onComplexIdSet into the binding; the view model's
 * signals come back through fillInputs and the other slots. A derived editor adds its inputs to
 * the binding before it calls connectForm, and setVM attaches or swaps the view model.
 */
#include "widgets/localcomplexeditorwidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

LocalComplexEditorWidget::LocalComplexEditorWidget(QWidget* parent)
    : QWidget(parent)
    , m_binding(this, &ECGLocalComplexVM::currentComplex)
{
}

LocalComplexEditorWidget::~LocalComplexEditorWidget() = default;

void LocalComplexEditorWidget::connectForm(QComboBox* chooser, QAbstractButton* clear,
                                           QAbstractButton* remove)
{
    m_binding.setChooser(chooser);
    // textEdited is emitted for typing but not for setText, so text set from code does not come
    // back into readInputs. An input added after this loop stays unconnected.
    for (QLineEdit* edit : m_binding.inputs().edits())
        connect(edit, &QLineEdit::textEdited, this, &LocalComplexEditorWidget::readInputs);
    // activated, unlike currentIndexChanged, fires on a user's choice only, so moving the chooser
    // from code does not select a complex.
    connect(chooser, QOverload<int>::of(&QComboBox::activated), this,
            &LocalComplexEditorWidget::onComplexIdSet);
    connect(clear, &QAbstractButton::clicked, this, &LocalComplexEditorWidget::onResetParameters);
    connect(remove, &QAbstractButton::clicked, this, &LocalComplexEditorWidget::onRemoveComplex);
    setEnabled(false);
}

void LocalComplexEditorWidget::setVM(ECGLocalComplexVM* pVM)
{
    // The old view model's signals are cut while the binding still holds its pointer.
    if (m_binding.vm())
        disconnect(m_binding.vm(), nullptr, this, nullptr);
    m_binding.setVM(pVM);
    if (!pVM)
        return;
    connect(pVM, &ECGLocalComplexVM::complexParametersChanged, this, &LocalComplexEditorWidget::fillInputs);
    connect(pVM, &ECGLocalComplexVM::complexIdChanged, this, &LocalComplexEditorWidget::onComplexIdChanges);
    connect(pVM, &ECGLocalComplexVM::complexCountChanged, this,
            &LocalComplexEditorWidget::onComplexCountChanges);
    connect(pVM, &ECGLocalComplexVM::editableChanged, this, &LocalComplexEditorWidget::onEditableChanged);
}

void LocalComplexEditorWidget::onComplexIdSet(int id) { m_binding.complexIdSet(id); }
void LocalComplexEditorWidget::onComplexCountChanges() { m_binding.complexCountChanged(); }
void LocalComplexEditorWidget::onComplexIdChanges(int id) { m_binding.complexIdChanged(id); }
void LocalComplexEditorWidget::onEditableChanged() { m_binding.editableChanged(); }
void LocalComplexEditorWidget::onLeadListChanges() { }
void LocalComplexEditorWidget::fillInputs() { m_binding.fillInputs(); }
void LocalComplexEditorWidget::readInputs() { m_binding.readInputs(); }

void LocalComplexEditorWidget::onRemoveComplex()
{
    if (m_binding.vm())
        m_binding.vm()->removeCurrentComplex();
}

void LocalComplexEditorWidget::onResetParameters()
{
    // The types come from this editor's own inputs, which limits the reset to the values it shows.
    if (m_binding.vm())
        m_binding.vm()->resetParameters(m_binding.inputs().types());
}

void LocalComplexEditorWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
    QWidget::changeEvent(event);
}
