/*
 * Binds the form's QRS amplitude fields in millivolts and duration fields in milliseconds to
 * complex parameters, then hands the combo box and both buttons to the base class.
 */
#include "widgets/qrsparameterswidget.h"

#include "ui_qrsparameterswidget.h"

QRSParametersWidget::QRSParametersWidget(QWidget* parent)
    : LocalComplexEditorWidget(parent)
    , m_ui(new Ui::QRSParametersWidget)
{
    m_ui->setupUi(this);
    using Type = ECGComplexLocalParameterTypes;
    auto& inputs = binding().inputs();
    // Case alone tells some parameters apart: ar and aR, or ds and dS, are separate values, so a
    // slip in case still compiles and binds the wrong one.
    inputs.add(m_ui->txtaQ, Type::aQ, kMillivolt);
    inputs.add(m_ui->txtar, Type::ar, kMillivolt);
    inputs.add(m_ui->txtarh, Type::arh, kMillivolt);
    inputs.add(m_ui->txtaR0, Type::aR, kMillivolt);
    inputs.add(m_ui->txtash, Type::ash, kMillivolt);
    inputs.add(m_ui->txtaS, Type::aS, kMillivolt);
    inputs.add(m_ui->txtdQ, Type::dQ, kMillisecond);
    inputs.add(m_ui->txtQRS, Type::QRS, kMillisecond);
    inputs.add(m_ui->txtdr, Type::dr, kMillisecond);
    inputs.add(m_ui->txtdrh, Type::drh, kMillisecond);
    inputs.add(m_ui->txtds, Type::ds, kMillisecond);
    inputs.add(m_ui->txtdsh, Type::dsh, kMillisecond);
    inputs.add(m_ui->txtdS, Type::dS, kMillisecond);
    connectForm(m_ui->cmbNComplex, m_ui->btnClean, m_ui->btnRemoveComplex);
}

QRSParametersWidget::~QRSParametersWidget()
{
    // The Ui object has no Qt parent that would free it.
    delete m_ui;
}

void QRSParametersWidget::retranslateForm()
{
    m_ui->retranslateUi(this);
}
