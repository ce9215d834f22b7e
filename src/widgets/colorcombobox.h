#pragma once

#include <QComboBox>

// A combo box that shows its current item's colour (item data role
// Qt::UserRole + 1) as a swatch over the edit field instead of text.
class ColorComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ColorComboBox(QWidget* parent = nullptr);

    static constexpr int ValueRole = Qt::UserRole + 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};
