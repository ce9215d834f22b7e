#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// A table of sixteen empty rows under the database browser's five column
// titles, without a database: lets a browser view and its header filters be
// shown and tried. Sorting only announces that every cell changed; a filter
// change only writes a log line.
class TestFakeDataModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TestFakeDataModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

public slots:
    void onFilterValueChanged(int column, const QVariant& value);

private:
    QStringList m_titles;
};
