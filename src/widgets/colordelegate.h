#pragma once

#include <QStyledItemDelegate>

// Draws a colour list item (item data role Qt::UserRole + 1) as a framed
// swatch; every item is 200 x 30 px.
class ColorDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ColorDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
