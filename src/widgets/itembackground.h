#pragma once

#include <QColor>
#include <QPainter>
#include <QStyleOptionViewItem>

// The background of a picture list item: light blue while selected or under
// the mouse, white otherwise.
inline void fillItemBackground(QPainter* painter, const QStyleOptionViewItem& option)
{
    const bool marked = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    painter->fillRect(option.rect, marked ? QColor(146, 194, 232) : QColor(Qt::white));
}
