#pragma once

#include <QStyledItemDelegate>

// A list item delegate that paints nothing; every item is 200 x 30 px.
class LeadSystemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit LeadSystemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
