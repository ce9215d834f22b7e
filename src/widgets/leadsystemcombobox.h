#pragma once

#include <QComboBox>

// A combo box that paints nothing.
class LeadSystemComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LeadSystemComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
