/*
 * Paints one row of a line width list: background, then a black bar, then the width as text, all
 * placed from the item's rectangle. The painter is the caller's, so its state is saved first and
 * restored last.
 */
#include "widgets/linewidthdelegate.h"

#include "widgets/itembackground.h"
#include "widgets/linewidthvalue.h"

#include <QPainter>

LineWidthDelegate::LineWidthDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void LineWidthDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    fillItemBackground(painter, option);
    const double w = lineWidthValue(index.data(Qt::UserRole + 1));
    const QRect& r = option.rect;
    // No bar taller than the item, whatever the item holds.
    const int barHeight = lineWidthBarHeight(w, r.height());
    if (barHeight > 0) {
        // Corners are inclusive, so a barHeight of 2 with r.top() at 0 fills rows 3 and 4.
        const QRect bar(QPoint(r.left() + 5, r.top() + 3), QPoint(r.right() - 32, r.top() + 2 + barHeight));
        painter->fillRect(bar, Qt::black);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bar.adjusted(0, 0, -1, -1));
    }
    const QRect numberRect(QPoint(r.right() - 53, r.top()), QPoint(r.right() - 19, r.bottom()));
    painter->drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, lineWidthText(w));
    painter->restore();
}

QSize LineWidthDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(200, 30);
}
