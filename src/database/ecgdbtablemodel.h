#pragma once

#include "database/databaseenumerations.h"
#include "database/dbfilterdescriptor.h"
#include "database/ecgdbmetadata.h"
#include "database/ecgfullsearchcriteria.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVector>

class ECGDBStorage;
class ECGDBStorageResponse;
class QTimer;

// The rows of the database browser: received, full name, birth date, policy
// and device serial of every stored ECG the current criteria match.
//
// Filter values, whole criteria and sort requests only mark the search dirty;
// a 500 ms tick starts one search for any number of changes, and never while
// another runs (a change during a search brings one more search after it).
// A search clears the rows when it starts and asks the storage for its first
// page; the view asks for the following pages (canFetchMore / fetchMore) as
// it scrolls, so the model holds the rows fetched so far. A page shorter than
// the page size is the last. Answers of a search that a newer one replaced
// are dropped. A failed search leaves the table empty (a failed later page
// keeps the rows held), logs the message and announces it by
// searchFailed(); a search that answers announces searchSucceeded(). A
// removal the storage refuses keeps its row and announces the storage's
// message by removeFailed(). A record is asked to be removed once: a second
// request while its removal is on its way asks nothing. While a new search's
// first page is on its way (the rows are being refilled), a record is
// removed by its identity; the page, asked before the removal, may bring it
// back, and its row leaves when the removal is confirmed.
//
// Dates are shown in the short form of the current locale with the whole
// year (a two-digit one cannot tell 1925 from 2025); the browser's date
// filters take the same forms.
// Lives in the GUI thread; the storage answers from the database thread.
class ECGDBTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ECGDBTableModel(ECGDBStorage* storage, QObject* parent = nullptr);
    ~ECGDBTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Columns 0 to 4 choose the sort field; another column keeps the one
    // chosen before. The rows are reordered by the next search.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Asks the storage to remove the stored record of `row` (one row whatever
    // the count) and answers true at once; the row leaves the table when the
    // storage confirms.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // What asking to remove a record by its identity came to.
    enum class RemovalRequest : quint8 {
        Sent, // the storage was asked
        OnItsWay, // its removal was asked before and is not answered yet
        NotListed, // no row holds it and the rows are not being refilled
    };
    // Asks the storage to remove the record `index` if a row of the table
    // holds it now, wherever that row stands, or while the rows are being
    // refilled; nothing when its removal is on its way or when it has left
    // the list.
    RemovalRequest requestRemoval(const ECGIndex& index);
    // requestRemoval(index) == Sent.
    bool removeRecord(const ECGIndex& index);
    // True while the removal of the record is on its way.
    bool isRemoving(const ECGIndex& index) const;
    // True while a new search's first page is on its way: the rows held are
    // not the list the user saw.
    bool isRefilling() const { return !m_searchResponse.isNull(); }
    // True while the last page of the current search was full.
    bool canFetchMore(const QModelIndex& parent) const override;
    // Asks for the next page, unless one is on its way.
    void fetchMore(const QModelIndex& parent) override;

    // True while a page (the first or a later one) is on its way.
    bool isSearching() const { return m_searchResponse || m_pageResponse; }

    // Rows per page (200).
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows);

    // The record of the row of `index`; an empty index when there is no such row.
    ECGIndex ecgIndexAt(const QModelIndex& index) const;
    // The storage's response to loading the record; the caller listens to it
    // and deletes it.
    ECGDBStorageResponse* loadDocumentAsync(const ECGIndex& index);
    // The five columns' filter inputs.
    QVector<DBFilterDescriptor> filters() const;
    // The short date and date-time forms of the current locale with a
    // four-digit year, as the cells show them (RecordDateFormat's).
    static QString dateFormat();
    static QString dateTimeFormat();
    // The storage's message of the latest failed page of the current search;
    // empty while its pages answered.
    QString searchError() const { return m_searchError; }

signals:
    void searchFailed(const QString& message);
    void searchSucceeded();
    void removeFailed(const QString& message);

public slots:
    void onFilterValueChanged(int column, const QVariant& value);
    void setSearchCriteria(const ECGFullSearchCriteria& searchCriteria);
    void onTimer();
    void onSearchComplete();
    void onStorageError(const QString& errorMessage);

private:
    void startSearch();
    void requestPage(int offset);
    void onPageComplete(ECGDBStorageResponse* response, quint64 generation);
    void onPageError(ECGDBStorageResponse* response, quint64 generation, const QString& message);
    // Forgets the running search and deletes its response later.
    void finishSearch();
    // Keeps the message of a failed page and announces it.
    void reportSearchFailure(const QString& message);
    void sendRemoval(const ECGIndex& index);
    void forgetRemoval(ECGDBStorageResponse* response);
    void onRemoveComplete(ECGDBStorageResponse* response, const ECGIndex& removed);
    void onRemoveError(ECGDBStorageResponse* response, const QString& errorMessage);

    ECGDBStorage* m_storage = nullptr;
    QList<ECGDBMetadata> m_rows;
    QStringList m_headers;
    QVector<DBFilterDescriptor> m_filters;
    ECGFullSearchCriteria m_criteria;
    // What the running search asked; its later pages ask the same.
    ECGFullSearchCriteria m_searchCriteria;
    ECGDBMetadataField m_searchSortField = ECGDBMetadataField::None;
    bool m_searchDescending = false;
    ECGDBMetadataField m_sortField = ECGDBMetadataField::None;
    bool m_sortDescending = false;
    bool m_dirty = false;
    // The first page of the running search.
    QPointer<ECGDBStorageResponse> m_searchResponse;
    // A later page on its way.
    QPointer<ECGDBStorageResponse> m_pageResponse;
    // Counts the searches; a page answer of an earlier one is dropped.
    quint64 m_generation = 0;
    int m_pageSize = 200;
    QString m_searchError;
    bool m_moreRows = false;
    // Removals the storage has not answered yet, with the search they were
    // asked in: the storage runs requests in order, so a page asked after a
    // removal of a held row starts one row earlier.
    struct Removal
    {
        QPointer<ECGDBStorageResponse> response;
        quint64 generation = 0;
        ECGIndex index;
    };
    QList<Removal> m_removals;
    // Records removed while the first page of the running search was on its
    // way: that page, asked before, may still hold them.
    QList<ECGIndex> m_removedDuringRefill;
    QTimer* m_timer = nullptr;
};
