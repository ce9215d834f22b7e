#pragma once

#include <QComboBox>

// A combo box that shows its current item's line width (item data role
// Qt::UserRole + 1, in pixels) as a black bar of that height and the number,
// instead of the item text.
class LineWidthComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LineWidthComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
