/*
 * Shows stored ECGs as a table filled page by page from the storage. Changes of filter, criteria
 * or sorting only mark the model dirty; at the next free timer tick the rows are cleared and one
 * new search starts. fetchMore() then appends further pages with the criteria and sorting that
 * search began with. Removals run beside this, and a row goes only when the storage confirms. The
 * generation counter and the list of records removed during a refill keep late answers from mixing
 * searches or bringing removed rows back.
 */
#include "database/ecgdbtablemodel.h"

#include "database/datetimerange.h"
#include "database/dblistresult.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "model/recorddateformat.h"
#include "model/responsesettle.h"

#include <QDebug>
#include <QLocale>
#include <QTimer>

namespace {

// Must agree with the headers, the switch in data() and the sort fields, which share one column
// order.
constexpr int kColumnCount = 5;
// Several changes made within one tick cost a single search.
constexpr int kTickMs = 500;

// The patient's name and ident are left-aligned, the dates and the serial centred.
Qt::Alignment columnAlignment(int column)
{
    if (column == 1 || column == 3)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return Qt::AlignHCenter | Qt::AlignVCenter;
}

} // namespace

ECGDBTableModel::ECGDBTableModel(ECGDBStorage* storage, QObject* parent)
    : QAbstractTableModel(parent)
    , m_storage(storage)
    , m_timer(new QTimer(this))
{
    // The header's and the filters' source texts; they are handed out in the
    // current interface language.
    m_headers = QStringList { QStringLiteral(QT_TR_NOOP("Получено")),
        QStringLiteral(QT_TR_NOOP("ФИО")), QStringLiteral(QT_TR_NOOP("Дата рождения")),
        QStringLiteral(QT_TR_NOOP("Полис")), QStringLiteral(QT_TR_NOOP("Устройство")) };
    // The first number is the column onFilterValueChanged() switches on. Column 1 shows the full
    // name but filters by family name alone.
    m_filters = {
        DBFilterDescriptor(0, DBFilterType::DateTimeRange, QStringLiteral(QT_TR_NOOP("Получено"))),
        DBFilterDescriptor(1, DBFilterType::Text, QStringLiteral(QT_TR_NOOP("Фамилия"))),
        DBFilterDescriptor(2, DBFilterType::Date, QStringLiteral(QT_TR_NOOP("Дата рождения"))),
        DBFilterDescriptor(3, DBFilterType::Text, QStringLiteral(QT_TR_NOOP("Полис"))),
        DBFilterDescriptor(4, DBFilterType::Text, QStringLiteral(QT_TR_NOOP("Устройство"))),
    };
    connect(m_timer, &QTimer::timeout, this, &ECGDBTableModel::onTimer);
    // Runs for the model's whole life; a tick with nothing to do returns at once in onTimer().
    m_timer->start(kTickMs);
}

ECGDBTableModel::~ECGDBTableModel()
{
    // Nobody will hear these answers any more; the responses go once the
    // storage has settled them.
    if (m_searchResponse)
        m_searchResponse->releaseWhenSettled();
    if (m_pageResponse)
        m_pageResponse->releaseWhenSettled();
    // Removals already sent are not cancelled, only their answers go unheard.
    for (const Removal& removal : qAsConst(m_removals)) {
        if (removal.response)
            removal.response->releaseWhenSettled();
    }
}

int ECGDBTableModel::rowCount(const QModelIndex& parent) const
{
    // Zero under a valid parent, because the rows of a table have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int ECGDBTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ECGDBTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0
        || index.column() >= kColumnCount)
        return QVariant();

    if (role == Qt::TextAlignmentRole)
        return static_cast<uint>(columnAlignment(index.column()));
    if (role != Qt::DisplayRole)
        return QVariant();

    const ECGDBMetadata& row = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        // Formatted at each read, so a changed default locale shows when the view next asks for
        // the cell.
        return QLocale().toString(row.received(), dateTimeFormat());
    case 1:
        return row.patientFullName();
    case 2:
        return QLocale().toString(row.patientBirthDate(), dateFormat());
    case 3:
        return row.patientIdent();
    case 4:
        return row.deviceSerial();
    default:
        return QVariant();
    }
}

QVariant ECGDBTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_headers.size())
        return QVariant();
    // The stored header stays the source text, since tr() finds the translation by it.
    return tr(m_headers.at(section).toUtf8().constData());
}

Qt::ItemFlags ECGDBTableModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Sorting is left to the database, because the held rows may be only the first pages of the
// result. A column out of range, such as -1, keeps the previous field, but the direction is still
// taken and a new search follows.
void ECGDBTableModel::sort(int column, Qt::SortOrder order)
{
    static const ECGDBMetadataField fields[kColumnCount] = { ECGDBMetadataField::Received,
        ECGDBMetadataField::PatientName, ECGDBMetadataField::BirthDate,
        ECGDBMetadataField::PatientIdent, ECGDBMetadataField::DeviceSerial };
    if (column >= 0 && column < kColumnCount)
        m_sortField = fields[column];
    m_sortDescending = order == Qt::DescendingOrder;
    m_dirty = true;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, kColumnCount - 1));
}

QString ECGDBTableModel::dateFormat()
{
    return RecordDateFormat::date();
}

QString ECGDBTableModel::dateTimeFormat()
{
    return RecordDateFormat::dateTime();
}

bool ECGDBTableModel::isRemoving(const ECGIndex& index) const
{
    for (const Removal& removal : m_removals) {
        if (removal.response && removal.index == index)
            return true;
    }
    return false;
}

// Sent means only that the removal was queued; the outcome comes later through onRemoveComplete()
// or onRemoveError().
ECGDBTableModel::RemovalRequest ECGDBTableModel::requestRemoval(const ECGIndex& index)
{
    if (index.isEmpty() || !m_storage)
        return RemovalRequest::NotListed;
    // A second request would only hear that the record does not exist.
    if (isRemoving(index))
        return RemovalRequest::OnItsWay;
    bool held = false;
    for (int row = 0; row < m_rows.size() && !held; ++row)
        held = m_rows.at(row).index() == index;
    // During a refill a missing row proves nothing, as its page may not have arrived yet, so the
    // request is sent all the same.
    if (!held && !isRefilling())
        return RemovalRequest::NotListed;
    sendRemoval(index);
    return RemovalRequest::Sent;
}

bool ECGDBTableModel::removeRecord(const ECGIndex& index)
{
    return requestRemoval(index) == RemovalRequest::Sent;
}

bool ECGDBTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || count < 1 || !m_storage)
        return false;
    const ECGIndex removed = m_rows.at(row).index();
    // A record already on its way out is not sent twice; the answer is true for it as well.
    if (!isRemoving(removed))
        sendRemoval(removed);
    return true;
}

void ECGDBTableModel::sendRemoval(const ECGIndex& removed)
{
    ECGDBStorageResponse* response = m_storage->removeDocumentAsync(removed);
    // Entered before listening starts, so forgetRemoval() finds the entry however soon the answer
    // comes. The generation tells fetchMore() which search the removal belongs to.
    m_removals.append(Removal { response, m_generation, removed });
    onResponseSettled(
        response, this, [this, response, removed]() { onRemoveComplete(response, removed); },
        [this, response](const QString& message) { onRemoveError(response, message); });
}

void ECGDBTableModel::forgetRemoval(ECGDBStorageResponse* response)
{
    for (int i = 0; i < m_removals.size(); ++i) {
        if (m_removals.at(i).response == response) {
            m_removals.removeAt(i);
            return;
        }
    }
}

void ECGDBTableModel::onRemoveComplete(ECGDBStorageResponse* response, const ECGIndex& removed)
{
    forgetRemoval(response);
    response->deleteLater();
    // The rows may have been searched again meanwhile: the row to drop is
    // the one with the removed record, wherever it is now.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).index() == removed) {
            // The removal must be bracketed by the begin and end calls, or the views' selections
            // and persistent indexes would no longer fit the rows.
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
            return;
        }
    }
    // A search under way may still deliver the record, so its index is kept for onSearchComplete()
    // to drop.
    if (isRefilling())
        m_removedDuringRefill.append(removed);
}

// The row was never taken out of the list, so there is nothing to put back.
void ECGDBTableModel::onRemoveError(ECGDBStorageResponse* response, const QString& errorMessage)
{
    forgetRemoval(response);
    response->deleteLater();
    qDebug().noquote() << "Ошибка: " + errorMessage;
    emit removeFailed(errorMessage);
}

// Gives an empty index for a position outside the list; requestRemoval() turns such an index down
// as NotListed.
ECGIndex ECGDBTableModel::ecgIndexAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return ECGIndex();
    return m_rows.at(index.row()).index();
}

// Null without a storage, so the caller must check. The response is not tracked here; the caller
// has to handle and delete it.
ECGDBStorageResponse* ECGDBTableModel::loadDocumentAsync(const ECGIndex& index)
{
    return m_storage ? m_storage->loadDocumentAsync(index) : nullptr;
}

QVector<DBFilterDescriptor> ECGDBTableModel::filters() const
{
    QVector<DBFilterDescriptor> filters;
    for (const DBFilterDescriptor& filter : m_filters) {
        filters.append(DBFilterDescriptor(filter.column(), filter.filterType(),
            tr(filter.description().toUtf8().constData())));
    }
    return filters;
}

// Each case reads out one part of the criteria, changes one field and sets the part back, so the
// other conditions stay. A value of the wrong type or an unknown column returns before the model
// is marked dirty and causes no search.
void ECGDBTableModel::onFilterValueChanged(int column, const QVariant& value)
{
    switch (column) {
    case 0: {
        if (!value.canConvert<DateTimeRange>())
            return;
        ECGDBSearchCriteria ecg = m_criteria.ecgSearchCriteria();
        ecg.setReceived(value.value<DateTimeRange>());
        m_criteria.setECGSearchCriteria(ecg);
        break;
    }
    case 1: {
        if (!value.canConvert<QString>())
            return;
        PatientDBSearchCriteria patient = m_criteria.patientSearchCriteria();
        patient.setFamilyName(value.toString());
        m_criteria.setPatientSearchCriteria(patient);
        break;
    }
    case 2: {
        if (!value.canConvert<QDate>())
            return;
        PatientDBSearchCriteria patient = m_criteria.patientSearchCriteria();
        patient.setBirthDate(value.toDate());
        m_criteria.setPatientSearchCriteria(patient);
        break;
    }
    case 3: {
        if (!value.canConvert<QString>())
            return;
        PatientDBSearchCriteria patient = m_criteria.patientSearchCriteria();
        patient.setIdent(value.toString());
        m_criteria.setPatientSearchCriteria(patient);
        break;
    }
    case 4: {
        if (!value.canConvert<QString>())
            return;
        DeviceDBSearchCriteria device = m_criteria.deviceSearchCriteria();
        device.setSerial(value.toString());
        m_criteria.setDeviceSearchCriteria(device);
        break;
    }
    default:
        return;
    }
    m_dirty = true;
}

void ECGDBTableModel::setSearchCriteria(const ECGFullSearchCriteria& searchCriteria)
{
    // Replaces every condition, including those set through the filters.
    m_criteria = searchCriteria;
    m_dirty = true;
}

void ECGDBTableModel::setPageSize(int rows)
{
    // At least 1: with 0 even an empty page would count as full, and the view would be told
    // without end that more rows follow.
    m_pageSize = qMax(1, rows);
}

bool ECGDBTableModel::canFetchMore(const QModelIndex& parent) const
{
    // While the first page is still on its way there is no position to continue from.
    return !parent.isValid() && m_moreRows && !m_searchResponse;
}

void ECGDBTableModel::fetchMore(const QModelIndex& parent)
{
    // One page at a time: a second request now would start at the same offset and bring the same
    // rows.
    if (!canFetchMore(parent) || m_pageResponse || !m_storage)
        return;
    // Held rows whose removal is queued ahead of this page are gone from the
    // database by the time the page is read.
    int removing = 0;
    // Removals from an earlier generation were queued before this search, which therefore read the
    // database without those records; they must not be subtracted.
    for (const Removal& removal : qAsConst(m_removals)) {
        if (removal.response && removal.generation == m_generation)
            ++removing;
    }
    // With 200 rows held and 3 removals pending, the page starts at 197; starting at 200 would
    // skip three records.
    requestPage(qMax(0, m_rows.size() - removing));
}

void ECGDBTableModel::onTimer()
{
    // A running search is left to finish. The dirty mark stays set, so a tick after its answer
    // starts the next search.
    if (!m_dirty || m_searchResponse || !m_storage)
        return;
    // A page of the search this one replaces is no longer wanted.
    if (m_pageResponse) {
        m_pageResponse->releaseWhenSettled();
        m_pageResponse = nullptr;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
    startSearch();
}

void ECGDBTableModel::startSearch()
{
    // Cleared before the request goes out, so a change made while the search runs marks the model
    // again.
    m_dirty = false;
    ++m_generation;
    // Asked after every removal answered so far: it cannot hold them.
    m_removedDuringRefill.clear();
    m_moreRows = false;
    // Later pages of this search ask with what the first one asked, whatever
    // changes meanwhile (a change brings a new search at the next tick).
    m_searchCriteria = m_criteria;
    m_searchSortField = m_sortField;
    m_searchDescending = m_sortDescending;
    ECGDBStorageResponse* response = m_storage->searchPageAsync(
        m_searchCriteria, m_searchSortField, m_searchDescending, 0, m_pageSize);
    // Set before listening starts, because both callbacks ignore a response that is not the
    // current one.
    m_searchResponse = response;
    onResponseSettled(
        response, this,
        [this, response]() {
            if (response == m_searchResponse)
                onSearchComplete();
        },
        [this, response](const QString& message) {
            if (response == m_searchResponse)
                onStorageError(message);
        });
}

void ECGDBTableModel::requestPage(int offset)
{
    ECGDBStorageResponse* response = m_storage->searchPageAsync(
        m_searchCriteria, m_searchSortField, m_searchDescending, offset, m_pageSize);
    m_pageResponse = response;
    // Captured by value, as the counter may have moved on when the answer comes. The pointer alone
    // is not enough: a new response may get the address of a deleted one.
    const quint64 generation = m_generation;
    onResponseSettled(
        response, this, [this, response, generation]() { onPageComplete(response, generation); },
        [this, response, generation](const QString& message) {
            onPageError(response, generation, message);
        });
}

namespace {

// Data of another type, or none, gives an empty list, which the callers treat as the end of the
// result.
QList<ECGDBMetadata> rowsOf(const QVariant& data)
{
    return data.userType() == qMetaTypeId<DBListResult<ECGDBMetadata>>()
        ? data.value<DBListResult<ECGDBMetadata>>().list()
        : QList<ECGDBMetadata>();
}

} // namespace

void ECGDBTableModel::onPageComplete(ECGDBStorageResponse* response, quint64 generation)
{
    // A page of a replaced search was released when it was replaced and may
    // be gone already.
    if (response != m_pageResponse || generation != m_generation)
        return;
    m_pageResponse = nullptr;
    // Read before the deletion is asked: it runs in the storage's thread.
    const QList<ECGDBMetadata> page = rowsOf(response->responseData());
    response->deleteLater();
    // With a page size of 100, a page of 100 rows leaves the way open for more and one of 99 ends
    // the list. A result of exactly 200 rows takes a third, empty page to find its end.
    m_moreRows = page.size() >= m_pageSize;

    // A removal that failed after this page was asked for leaves its row held
    // and in the database: the page then starts with rows already held, at
    // the end of the list.
    const int tail = qMax(0, m_rows.size() - m_pageSize);
    QList<ECGDBMetadata> fresh;
    // With 100 rows held and one removal pending, the page was asked from 99. If that removal
    // failed, the page's first row is the last one held and is left out here.
    for (const ECGDBMetadata& row : page) {
        bool held = false;
        for (int i = m_rows.size() - 1; i >= tail && !held; --i)
            held = m_rows.at(i).index() == row.index();
        if (!held)
            fresh.append(row);
    }
    if (fresh.isEmpty())
        return;
    // The last row number is inclusive: 100 rows held and 40 new ones announce 100 to 139. An
    // empty insertion cannot be announced this way, hence the return above.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + fresh.size() - 1);
    m_rows.append(fresh);
    endInsertRows();
}

// The rows already shown stay; only the fetching of further pages stops.
void ECGDBTableModel::onPageError(
    ECGDBStorageResponse* response, quint64 generation, const QString& message)
{
    if (response != m_pageResponse || generation != m_generation)
        return;
    m_pageResponse = nullptr;
    response->deleteLater();
    // No retry until the next search: the view would ask again at once.
    m_moreRows = false;
    qDebug().noquote() << "Ошибка: " + message;
    reportSearchFailure(message);
}

void ECGDBTableModel::reportSearchFailure(const QString& message)
{
    // Kept until a search succeeds, and set before the signal so that a listener already finds it.
    m_searchError = message;
    emit searchFailed(message);
}

void ECGDBTableModel::finishSearch()
{
    if (m_searchResponse)
        m_searchResponse->deleteLater();
    // Lets onTimer() start the next search and canFetchMore() offer further pages again.
    m_searchResponse = nullptr;
}

void ECGDBTableModel::onSearchComplete()
{
    if (!m_searchResponse)
        return;
    // As many rows as the list holds: the count can differ from it, and the
    // view must never read past the list.
    QList<ECGDBMetadata> rows = rowsOf(m_searchResponse->responseData());
    finishSearch();
    // A full page may have more behind it, whatever is dropped from it.
    m_moreRows = rows.size() >= m_pageSize;
    for (const ECGIndex& removed : qAsConst(m_removedDuringRefill)) {
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).index() == removed) {
                rows.removeAt(row);
                break;
            }
        }
    }
    m_removedDuringRefill.clear();
    m_searchError.clear();
    // Goes out for an empty result too, and before the rows are inserted, so a directly connected
    // slot still sees the old row count.
    emit searchSucceeded();
    if (rows.isEmpty())
        return;
    if (!m_rows.isEmpty()) {
        // Not reached through the timer, which clears the rows first.
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    beginInsertRows(QModelIndex(), 0, rows.size() - 1);
    m_rows = rows;
    endInsertRows();
}

// The dirty mark is not set, so a failed search is not repeated until a filter, the criteria or
// the sorting changes.
void ECGDBTableModel::onStorageError(const QString& errorMessage)
{
    qDebug().noquote() << "Ошибка: " + errorMessage;
    // Done before the failure is reported, so a listener finds no search pending.
    finishSearch();
    reportSearchFailure(errorMessage);
}
