/*
 * Paints a closed combo box as a black bar and a number for the current item's line width. The
 * style draws the frame and arrow first, without the item text, then the bar and number are placed
 * relative to the style's edit field rectangle.
 */
#include "widgets/linewidthcombobox.h"

#include "widgets/linewidthvalue.h"

#include <QPainter>
#include <QStyleOptionComboBox>

LineWidthComboBox::LineWidthComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void LineWidthComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPen initialPen = painter.pen();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    if (currentIndex() < 0)
        return;

    const double w = lineWidthValue(model()->index(currentIndex(), 0, rootModelIndex()).data(Qt::UserRole + 1));
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // No bar taller than the widget, whatever the item holds.
    const int barHeight = lineWidthBarHeight(w, height());
    if (barHeight > 0) {
        // Both corners belong to the rectangle, hence the - 1: top 4 and barHeight 3 cover rows 4
        // to 6.
        const QRect bar(QPoint(field.left() - 3, field.top()),
            QPoint(field.right() - 3, field.top() + barHeight - 1));
        painter.fillRect(bar, Qt::black);
        painter.setPen(initialPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
    }
    painter.setPen(initialPen);
    const QRect numberRect(QPoint(field.right() - 25, field.top()), QPoint(field.right() + 9, field.bottom()));
    painter.drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, lineWidthText(w));
}
