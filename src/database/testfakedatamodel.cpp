/*
 * Serves a fixed grid whose cells all answer with an empty QVariant, so a view has only the
 * headers and the grid's size to show. The title list, filled in the constructor, also sets the
 * column count. Sorting and filtering change no state.
 */
#include "database/testfakedatamodel.h"

#include <QDebug>

namespace {

constexpr int kRowCount = 16;

} // namespace

TestFakeDataModel::TestFakeDataModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_titles { QStringLiteral("Получено"), QStringLiteral("ФИО"), QStringLiteral("Дата рождения"),
        QStringLiteral("Полис"), QStringLiteral("Устройство") }
{ }

int TestFakeDataModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; a count under a valid parent would make the table look like a tree.
    return parent.isValid() ? 0 : kRowCount;
}

int TestFakeDataModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_titles.size();
}

QVariant TestFakeDataModel::data(const QModelIndex& index, int role) const
{
    Q_UNUSED(index)
    Q_UNUSED(role)
    return QVariant();
}

QVariant TestFakeDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rejects sections outside 0 to 4 before the list is indexed.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_titles.size())
        return QVariant();
    return m_titles.at(section);
}

Qt::ItemFlags TestFakeDataModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void TestFakeDataModel::sort(int column, Qt::SortOrder order)
{
    // Both corners are inclusive, hence the minus one: the range ends at row 15, column 4.
    Q_UNUSED(column)
    Q_UNUSED(order)
    emit dataChanged(index(0, 0), index(kRowCount - 1, m_titles.size() - 1), { Qt::DisplayRole });
}

void TestFakeDataModel::onFilterValueChanged(int column, const QVariant& value)
{
    Q_UNUSED(column)
    Q_UNUSED(value)
    qDebug().noquote() << "filter values changed!\n";
}
