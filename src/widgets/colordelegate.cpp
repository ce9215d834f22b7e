/*
 * Paints each list item as its background, a colour swatch inset from the item's edges and a black
 * frame.
 */
#include "widgets/colordelegate.h"

#include "widgets/itembackground.h"

#include <QPainter>

ColorDelegate::ColorDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void ColorDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view's painter is shared between items, so pen and brush are restored at the end.
    painter->save();
    fillItemBackground(painter, option);
    const QVariant value = index.data(Qt::UserRole + 1);
    QColor colour = value.canConvert<QColor>() ? value.value<QColor>() : QColor();
    if (!colour.isValid())
        colour = Qt::black;
    const QRect& r = option.rect;
    // QRect corners are inclusive: an item of 200 x 30 at (0, 0) gets a swatch from (8, 5) to
    // (189, 22), 182 x 18 px.
    const QRect swatch(QPoint(r.left() + 8, r.top() + 5), QPoint(r.right() - 10, r.bottom() - 7));
    painter->fillRect(swatch, colour);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(swatch.adjusted(0, 0, -1, -1));
    painter->restore();
}

QSize ColorDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(200, 30);
}
