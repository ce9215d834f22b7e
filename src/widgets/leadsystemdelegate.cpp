/*
 * Gives items one fixed size, whatever their text or font, and draws none of their content.
 */
#include "widgets/leadsystemdelegate.h"

LeadSystemDelegate::LeadSystemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void LeadSystemDelegate::paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const
{
}

QSize LeadSystemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(200, 30);
}
