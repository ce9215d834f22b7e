/*
 * Binds the form's ST, T and QT fields to complex parameters, amplitudes in millivolts and times
 * in milliseconds, then hands the combo box and both buttons to the base class.
 */
#include "widgets/stparameterswidget.h"

#include "ui_stparameterswidget.h"

STParametersWidget::STParametersWidget(QWidget* parent)
    : LocalComplexEditorWidget(parent)
    , m_ui(new Ui::STParametersWidget)
{
    m_ui->setupUi(this);
    using Type = ECGComplexLocalParameterTypes;
    auto& inputs = binding().inputs();
    // The field names carry 20, 60 and 80 but the parameters an index: they go to aST1, aST3 and
    // aST4, and aST2 has no field here.
    inputs.add(m_ui->txtaST20, Type::aST1, kMillivolt);
    inputs.add(m_ui->txtaST60, Type::aST3, kMillivolt);
    inputs.add(m_ui->txtaST80, Type::aST4, kMillivolt);
    inputs.add(m_ui->txtaT, Type::aT, kMillivolt);
    inputs.add(m_ui->txtaTh, Type::aT2, kMillivolt);
    inputs.add(m_ui->txtaTp, Type::aTp, kMillivolt);
    inputs.add(m_ui->txtaTm, Type::aTm, kMillivolt);
    inputs.add(m_ui->txtdT, Type::dT, kMillisecond);
    inputs.add(m_ui->txtdTh, Type::dT2, kMillisecond);
    inputs.add(m_ui->txtQT, Type::QT, kMillisecond);
    connectForm(m_ui->cmbNComplex, m_ui->btnClean, m_ui->btnRemoveComplex);
}

STParametersWidget::~STParametersWidget()
{
    delete m_ui;
}

void STParametersWidget::retranslateForm()
{
    m_ui->retranslateUi(this);
}
