/*
 * Ties a form of four duration fields, a chooser and three buttons to a view model, leaving most
 * of the work to m_binding. Typed text reaches the binding through readInputs, and the view
 * model's signals reach it through one-line slots. The buttons call the view model directly.
 */
#include "widgets/ecgglobalparameterswidget.h"

#include "ui_ecgglobalparameterswidget.h"

#include <QDebug>
#include <QEvent>

ECGGlobalParametersWidget::ECGGlobalParametersWidget(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::ECGGlobalParametersWidget)
    , m_binding(this, &ECGGlobalComplexVM::currentParameters)
{
    // Must come first: it creates the widgets whose pointers are handed to the binding below.
    m_ui->setupUi(this);
    m_binding.setChooser(m_ui->cmbNComplex);
    using Type = ECGComplexGlobalParameterTypes;
    auto& inputs = m_binding.inputs();
    inputs.add(m_ui->txtGdP, Type::GdP, 1.0);
    inputs.add(m_ui->txtGdPQ, Type::GdPQ, 1.0);
    inputs.add(m_ui->txtGdQRS, Type::GdQRS, 1.0);
    inputs.add(m_ui->txtGdQT, Type::GdQT, 1.0);

    // textEdited fires for typing but not for setText, so filling a field from code does not call
    // readInputs.
    for (QLineEdit* edit : inputs.edits())
        connect(edit, &QLineEdit::textEdited, this, &ECGGlobalParametersWidget::readInputs);
    // activated reports only the user's choice, so an index set from code does not come back here.
    connect(m_ui->cmbNComplex, QOverload<int>::of(&QComboBox::activated), this,
        &ECGGlobalParametersWidget::onComplexIdSet);
    connect(m_ui->btnRemoveComplex, &QToolButton::clicked, this, [this] {
        // Looked up at each click, since the buttons are connected once while the view model may
        // change or be absent.
        if (m_binding.vm())
            m_binding.vm()->removeCurrentComplex();
    });
    connect(m_ui->btnRemoveAll, &QToolButton::clicked, this, [this] {
        if (m_binding.vm())
            m_binding.vm()->removeAll();
    });
    connect(m_ui->btnRevert, &QToolButton::clicked, this, [this] {
        if (m_binding.vm())
            m_binding.vm()->resetCurrentComplex();
    });
    setEnabled(false);
}

ECGGlobalParametersWidget::~ECGGlobalParametersWidget()
{
    // Frees only the structure of pointers; the widgets themselves are children of this widget and
    // go with it.
    delete m_ui;
}

void ECGGlobalParametersWidget::setVM(ECGGlobalComplexVM* pVM)
{
    // Has to run before m_binding.setVM, after which vm() no longer gives the earlier model.
    if (m_binding.vm())
        disconnect(m_binding.vm(), nullptr, this, nullptr);
    m_binding.setVM(pVM);
    if (!pVM)
        return;
    connect(pVM, &ECGGlobalComplexVM::complexParametersChanged, this, &ECGGlobalParametersWidget::fillInputs);
    connect(pVM, &ECGGlobalComplexVM::complexIdChanged, this, &ECGGlobalParametersWidget::onComplexIdChanges);
    connect(pVM, &ECGGlobalComplexVM::complexCountChanged, this,
        &ECGGlobalParametersWidget::onComplexCountChanges);
    connect(pVM, &ECGGlobalComplexVM::editableChanged, this, &ECGGlobalParametersWidget::onEditableChanged);
}

void ECGGlobalParametersWidget::onComplexIdSet(int id) { m_binding.complexIdSet(id); }
void ECGGlobalParametersWidget::onComplexCountChanges() { m_binding.complexCountChanged(); }
void ECGGlobalParametersWidget::onComplexIdChanges(int id) { m_binding.complexIdChanged(id); }
void ECGGlobalParametersWidget::onEditableChanged() { m_binding.editableChanged(); }
void ECGGlobalParametersWidget::fillInputs() { m_binding.fillInputs(); }
void ECGGlobalParametersWidget::readInputs() { m_binding.readInputs(); }

void ECGGlobalParametersWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        qDebug() << "global parameters: language changed\n";
        m_ui->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}
