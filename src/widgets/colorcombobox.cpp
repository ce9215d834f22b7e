/*
 * Paints the combo box through the current style, then covers its edit field with the current
 * item's colour and a thin frame.
 */
#include "widgets/colorcombobox.h"

#include <QPainter>
#include <QStyleOptionComboBox>

ColorComboBox::ColorComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void ColorComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Kept because the style draws with the same painter and may leave another pen behind.
    const QPen initialPen = painter.pen();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    // Without a current item, or without a valid colour below, only the empty combo box is drawn.
    if (currentIndex() < 0)
        return;

    const QVariant value = model()->index(currentIndex(), 0, rootModelIndex()).data(ValueRole);
    const QColor colour = value.canConvert<QColor>() ? value.value<QColor>() : QColor();
    if (!colour.isValid())
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QRect swatch(QPoint(field.left(), field.top()), QPoint(field.right() + 5, field.bottom() - 2));
    painter.fillRect(swatch, colour);
    painter.setPen(initialPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
