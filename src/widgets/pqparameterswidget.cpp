#include "widgets/pqparameterswidget.h"

#include "ui_pqparameterswidget.h"

#include <QEvent>

PQParametersWidget::PQParametersWidget(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::PQParametersWidget)
    , m_binding(this, &ECGLocalComplexVM::currentComplex)
{
    m_ui->setupUi(this);
    m_binding.setChooser(m_ui->comboBox);
    using Type = ECGComplexLocalParameterTypes;
    // From the shown unit to the held one: amplitudes are held in microvolts.
    constexpr double mV = 1000.0;
    constexpr double ms = 1.0;
    auto& inputs = m_binding.inputs();
    inputs.add(m_ui->txtaP, Type::aP, mV);
    inputs.add(m_ui->txtaPh, Type::aP2, mV);
    inputs.add(m_ui->txtdP, Type::dP, ms);
    inputs.add(m_ui->txtdPh, Type::dP2, ms);
    inputs.add(m_ui->txtPQInt, Type::PQint, ms);
    inputs.add(m_ui->txtPQSeg, Type::PQseg, ms);
    for (QLineEdit* edit : inputs.edits())
        connect(edit, &QLineEdit::textEdited, this, &PQParametersWidget::readInputs);
    connect(m_ui->comboBox, QOverload<int>::of(&QComboBox::activated), this, &PQParametersWidget::onComplexIdSet);
    connect(m_ui->btnClearParameters, &QToolButton::clicked, this, &PQParametersWidget::onResetParameters);
    connect(m_ui->btnRemoveComplex, &QToolButton::clicked, this, &PQParametersWidget::onRemoveComplex);
    setEnabled(false);
}

PQParametersWidget::~PQParametersWidget()
{
    delete m_ui;
}

void PQParametersWidget::setVM(ECGLocalComplexVM* pVM)
{
    if (m_binding.vm())
        disconnect(m_binding.vm(), nullptr, this, nullptr);
    m_binding.setVM(pVM);
    if (!pVM)
        return;
    connect(pVM, &ECGLocalComplexVM::complexParametersChanged, this, &PQParametersWidget::fillInputs);
    connect(pVM, &ECGLocalComplexVM::complexIdChanged, this, &PQParametersWidget::onComplexIdChanges);
    connect(pVM, &ECGLocalComplexVM::complexCountChanged, this, &PQParametersWidget::onComplexCountChanges);
    connect(pVM, &ECGLocalComplexVM::editableChanged, this, &PQParametersWidget::onEditableChanged);
}

void PQParametersWidget::onComplexIdSet(int id) { m_binding.complexIdSet(id); }
void PQParametersWidget::onComplexCountChanges() { m_binding.complexCountChanged(); }
void PQParametersWidget::onComplexIdChanges(int id) { m_binding.complexIdChanged(id); }
void PQParametersWidget::onEditableChanged() { m_binding.editableChanged(); }
void PQParametersWidget::onLeadListChanges() { }
void PQParametersWidget::fillInputs() { m_binding.fillInputs(); }
void PQParametersWidget::readInputs() { m_binding.readInputs(); }

void PQParametersWidget::onRemoveComplex()
{
    if (m_binding.vm())
        m_binding.vm()->removeCurrentComplex();
}

void PQParametersWidget::onResetParameters()
{
    if (m_binding.vm())
        m_binding.vm()->resetParameters(m_binding.inputs().types());
}

void PQParametersWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
