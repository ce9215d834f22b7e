#pragma once

#include "widgets/localcomplexeditorwidget.h"

namespace Ui {
class STParametersWidget;
}

// ST amplitudes 20, 60 and 80 ms after J, T amplitudes, T durations and QT of one complex of one lead.
class STParametersWidget : public LocalComplexEditorWidget
{
    Q_OBJECT
public:
    explicit STParametersWidget(QWidget* parent = nullptr);
    ~STParametersWidget() override;

protected:
    void retranslateForm() override;

private:
    Ui::STParametersWidget* m_ui = nullptr;
};
