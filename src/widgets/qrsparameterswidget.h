#pragma once

#include "widgets/localcomplexeditorwidget.h"

namespace Ui {
class QRSParametersWidget;
}

// The amplitudes and durations of the QRS waves of one complex of one lead.
class QRSParametersWidget : public LocalComplexEditorWidget
{
    Q_OBJECT
public:
    explicit QRSParametersWidget(QWidget* parent = nullptr);
    ~QRSParametersWidget() override;

protected:
    void retranslateForm() override;

private:
    Ui::QRSParametersWidget* m_ui = nullptr;
};
