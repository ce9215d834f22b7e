#include "widgets/qrsparameterswidget.h"

#include "ui_qrsparameterswidget.h"

#include <QEvent>

QRSParametersWidget::QRSParametersWidget(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::QRSParametersWidget)
    , m_binding(this, &ECGLocalComplexVM::currentComplex)
{
    m_ui->setupUi(this);
    m_binding.setChooser(m_ui->cmbNComplex);
    using Type = ECGComplexLocalParameterTypes;
    // From the shown unit to the held one: amplitudes are held in microvolts.
    constexpr double mV = 1000.0;
    constexpr double ms = 1.0;
    auto& inputs = m_binding.inputs();
    inputs.add(m_ui->txtaQ, Type::aQ, mV);
    inputs.add(m_ui->txtar, Type::ar, mV);
    inputs.add(m_ui->txtarh, Type::arh, mV);
    inputs.add(m_ui->txtaR0, Type::aR, mV);
    inputs.add(m_ui->txtash, Type::ash, mV);
    inputs.add(m_ui->txtaS, Type::aS, mV);
    inputs.add(m_ui->txtdQ, Type::dQ, ms);
    inputs.add(m_ui->txtQRS, Type::QRS, ms);
    inputs.add(m_ui->txtdr, Type::dr, ms);
    inputs.add(m_ui->txtdrh, Type::drh, ms);
    inputs.add(m_ui->txtds, Type::ds, ms);
    inputs.add(m_ui->txtdsh, Type::dsh, ms);
    inputs.add(m_ui->txtdS, Type::dS, ms);
    for (QLineEdit* edit : inputs.edits())
        connect(edit, &QLineEdit::textEdited, this, &QRSParametersWidget::readInputs);
    connect(m_ui->cmbNComplex, QOverload<int>::of(&QComboBox::activated), this, &QRSParametersWidget::onComplexIdSet);
    connect(m_ui->btnClean, &QToolButton::clicked, this, &QRSParametersWidget::onResetParameters);
    connect(m_ui->btnRemoveComplex, &QToolButton::clicked, this, &QRSParametersWidget::onRemoveComplex);
    setEnabled(false);
}

QRSParametersWidget::~QRSParametersWidget()
{
    delete m_ui;
}

void QRSParametersWidget::setVM(ECGLocalComplexVM* pVM)
{
    if (m_binding.vm())
        disconnect(m_binding.vm(), nullptr, this, nullptr);
    m_binding.setVM(pVM);
    if (!pVM)
        return;
    connect(pVM, &ECGLocalComplexVM::complexParametersChanged, this, &QRSParametersWidget::fillInputs);
    connect(pVM, &ECGLocalComplexVM::complexIdChanged, this, &QRSParametersWidget::onComplexIdChanges);
    connect(pVM, &ECGLocalComplexVM::complexCountChanged, this, &QRSParametersWidget::onComplexCountChanges);
    connect(pVM, &ECGLocalComplexVM::editableChanged, this, &QRSParametersWidget::onEditableChanged);
}

void QRSParametersWidget::onComplexIdSet(int id) { m_binding.complexIdSet(id); }
void QRSParametersWidget::onComplexCountChanges() { m_binding.complexCountChanged(); }
void QRSParametersWidget::onComplexIdChanges(int id) { m_binding.complexIdChanged(id); }
void QRSParametersWidget::onEditableChanged() { m_binding.editableChanged(); }
void QRSParametersWidget::onLeadListChanges() { }
void QRSParametersWidget::fillInputs() { m_binding.fillInputs(); }
void QRSParametersWidget::readInputs() { m_binding.readInputs(); }

void QRSParametersWidget::onRemoveComplex()
{
    if (m_binding.vm())
        m_binding.vm()->removeCurrentComplex();
}

void QRSParametersWidget::onResetParameters()
{
    if (m_binding.vm())
        m_binding.vm()->resetParameters(m_binding.inputs().types());
}

void QRSParametersWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
