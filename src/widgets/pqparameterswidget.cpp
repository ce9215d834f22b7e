/*
 * Ties the form's P and PQ fields to complex parameters, amplitudes in millivolts and times in
 * milliseconds, then hands the combo box and both buttons to the base class.
 */
#include "widgets/pqparameterswidget.h"

#include "ui_pqparameterswidget.h"

PQParametersWidget::PQParametersWidget(QWidget* parent)
    : LocalComplexEditorWidget(parent)
    , m_ui(new Ui::PQParametersWidget)
{
    // Creates the fields, so it has to run before any of them is bound below.
    m_ui->setupUi(this);
    using Type = ECGComplexLocalParameterTypes;
    auto& inputs = binding().inputs();
    inputs.add(m_ui->txtaP, Type::aP, kMillivolt);
    inputs.add(m_ui->txtaPh, Type::aP2, kMillivolt);
    inputs.add(m_ui->txtdP, Type::dP, kMillisecond);
    inputs.add(m_ui->txtdPh, Type::dP2, kMillisecond);
    inputs.add(m_ui->txtPQInt, Type::PQint, kMillisecond);
    inputs.add(m_ui->txtPQSeg, Type::PQseg, kMillisecond);
    connectForm(m_ui->comboBox, m_ui->btnClearParameters, m_ui->btnRemoveComplex);
}

PQParametersWidget::~PQParametersWidget()
{
    delete m_ui;
}

void PQParametersWidget::retranslateForm()
{
    m_ui->retranslateUi(this);
}
