#include "widgets/stparameterswidget.h"

#include "ui_stparameterswidget.h"

#include <QEvent>

STParametersWidget::STParametersWidget(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::STParametersWidget)
    , m_binding(this, &ECGLocalComplexVM::currentComplex)
{
    m_ui->setupUi(this);
    m_binding.setChooser(m_ui->cmbNComplex);
    using Type = ECGComplexLocalParameterTypes;
    // From the shown unit to the held one: amplitudes are held in microvolts.
    constexpr double mV = 1000.0;
    constexpr double ms = 1.0;
    auto& inputs = m_binding.inputs();
    inputs.add(m_ui->txtaST20, Type::aST1, mV);
    inputs.add(m_ui->txtaST60, Type::aST3, mV);
    inputs.add(m_ui->txtaST80, Type::aST4, mV);
    inputs.add(m_ui->txtaT, Type::aT, mV);
    inputs.add(m_ui->txtaTh, Type::aT2, mV);
    inputs.add(m_ui->txtaTp, Type::aTp, mV);
    inputs.add(m_ui->txtaTm, Type::aTm, mV);
    inputs.add(m_ui->txtdT, Type::dT, ms);
    inputs.add(m_ui->txtdTh, Type::dT2, ms);
    inputs.add(m_ui->txtQT, Type::QT, ms);
    for (QLineEdit* edit : inputs.edits())
        connect(edit, &QLineEdit::textEdited, this, &STParametersWidget::readInputs);
    connect(m_ui->cmbNComplex, QOverload<int>::of(&QComboBox::activated), this, &STParametersWidget::onComplexIdSet);
    connect(m_ui->btnClean, &QToolButton::clicked, this, &STParametersWidget::onResetParameters);
    connect(m_ui->btnRemoveComplex, &QToolButton::clicked, this, &STParametersWidget::onRemoveComplex);
    setEnabled(false);
}

STParametersWidget::~STParametersWidget()
{
    delete m_ui;
}

void STParametersWidget::setVM(ECGLocalComplexVM* pVM)
{
    if (m_binding.vm())
        disconnect(m_binding.vm(), nullptr, this, nullptr);
    m_binding.setVM(pVM);
    if (!pVM)
        return;
    connect(pVM, &ECGLocalComplexVM::complexParametersChanged, this, &STParametersWidget::fillInputs);
    connect(pVM, &ECGLocalComplexVM::complexIdChanged, this, &STParametersWidget::onComplexIdChanges);
    connect(pVM, &ECGLocalComplexVM::complexCountChanged, this, &STParametersWidget::onComplexCountChanges);
    connect(pVM, &ECGLocalComplexVM::editableChanged, this, &STParametersWidget::onEditableChanged);
}

void STParametersWidget::onComplexIdSet(int id) { m_binding.complexIdSet(id); }
void STParametersWidget::onComplexCountChanges() { m_binding.complexCountChanged(); }
void STParametersWidget::onComplexIdChanges(int id) { m_binding.complexIdChanged(id); }
void STParametersWidget::onEditableChanged() { m_binding.editableChanged(); }
void STParametersWidget::onLeadListChanges() { }
void STParametersWidget::fillInputs() { m_binding.fillInputs(); }
void STParametersWidget::readInputs() { m_binding.readInputs(); }

void STParametersWidget::onRemoveComplex()
{
    if (m_binding.vm())
        m_binding.vm()->removeCurrentComplex();
}

void STParametersWidget::onResetParameters()
{
    if (m_binding.vm())
        m_binding.vm()->resetParameters(m_binding.inputs().types());
}

void STParametersWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
