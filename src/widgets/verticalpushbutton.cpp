/*
 * Swaps the text's width and height for the size hint, and paints the text turned clockwise about
 * the button's centre in place of the base class's painting.
 */
#include "widgets/verticalpushbutton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>

VerticalPushButton::VerticalPushButton(QWidget* parent)
    : QPushButton(parent)
{
}

VerticalPushButton::VerticalPushButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
}

QSize VerticalPushButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const QMargins margins = contentsMargins();
    // A text 60 wide and 14 high, without margins, asks for 30 by 76.
    return QSize(metrics.height() + margins.left() + margins.right() + 16,
        textWidth + margins.top() + margins.bottom() + 16);
}

void VerticalPushButton::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    painter.setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int fontHeight = metrics.height();
    painter.save();
    painter.translate((width() - 1) / 2, (height() - 1) / 2);
    painter.rotate(90);
    // In the turned axes x runs down the screen and y to the left, so this moves the baseline's
    // start up half a text length and left half a font height.
    painter.translate(-(textWidth / 2), fontHeight / 2);
    painter.drawText(0, 0, text());
    painter.restore();
}
