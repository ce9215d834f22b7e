#pragma once

#include "widgets/localcomplexeditorwidget.h"

namespace Ui {
class PQParametersWidget;
}

// P amplitudes and durations, and the PQ interval and segment, of one complex of one lead.
class PQParametersWidget : public LocalComplexEditorWidget
{
    Q_OBJECT
public:
    explicit PQParametersWidget(QWidget* parent = nullptr);
    ~PQParametersWidget() override;

protected:
    void retranslateForm() override;

private:
    Ui::PQParametersWidget* m_ui = nullptr;
};
