#pragma once

#include <QStyledItemDelegate>

// Draws a line width list item (item data role Qt::UserRole + 1, in pixels)
// as a black bar of that height and the number; every item is 200 x 30 px.
class LineWidthDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit LineWidthDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
