/*
 * Drives a table model over ECG records and checks what it asks of its storage and what it then
 * shows. The path is the same in most tests: a filter, sort or criteria change is noted by the
 * model, onTimer() turns it into a page request, settle() delivers it, the test answers through
 * the request's response, and another settle() brings the answer into the rows. ScriptedDBStorage
 * leaves a request pending until the test answers it, so answers can come late, fail or arrive in
 * another order. Tests on the fixture share its three sample rows, a Russian default locale and a
 * log capture. The last two tests need no storage: they check a placeholder model with a fixed
 * block of empty cells.
 */
#include "database/databasemetatypes.h"
#include "database/ecgdbtablemodel.h"
#include "database/ecgfakedbstorage.h"
#include "database/testfakedatamodel.h"
#include "support/logcapture.h"
#include "support/postedevents.h"
#include "support/qtprinters.h"
#include "support/scripteddbstorage.h"

#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The UUID is fresh on each call, so two calls with equal arguments give two different records.
// Keep the row and compare against its index(); building it again will not match. The ident is the
// serial with a fixed tail: "C021000001" becomes "C021000001000001".
ECGDBMetadata makeRow(const QString& name, const QDateTime& received, const QDate& birthDate,
    const QString& ident, const QString& serial)
{
    const ECGIndex index(QUuid::createUuid(), serial + QStringLiteral("000001"));
    return ECGDBMetadata(ECGDBKeyData(), index.ecgIdent(), name, received, birthDate,
        QStringLiteral("Врач"), ident, serial, index);
}

// Runs the storage's queued operations and the model's queued handlers.
void settle()
{
    deliverPostedEvents();
}

// The three rows differ in all five columns, so a cell taken from the wrong row or column shows up
// as a wrong text.
class ECGDBTableModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDatabaseMetaTypes();
        // QLocale() copies the current default, so it has to be read before the next line replaces
        // that default.
        m_savedLocale = QLocale();
        // The expected date texts, such as "05.03.2021 07:08", hold for this locale and not for
        // whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_rows = {
            makeRow(QStringLiteral("Иванов Иван Иванович"), QDateTime(QDate(2021, 3, 5), QTime(7, 8)),
                QDate(1950, 1, 2), QStringLiteral("111"), QStringLiteral("C021000001")),
            makeRow(QStringLiteral("Петров Пётр Петрович"), QDateTime(QDate(2022, 11, 20), QTime(16, 45)),
                QDate(1961, 10, 11), QStringLiteral("222"), QStringLiteral("C021000002")),
            makeRow(QStringLiteral("Сидоров Сидор Сидорович"), QDateTime(QDate(2023, 6, 1), QTime(0, 0)),
                QDate(1977, 7, 7), QStringLiteral("333"), QStringLiteral("C021000003")),
        };
    }
    // The default locale belongs to the whole process. Google Test runs this also after a failed
    // ASSERT, so a test may change the locale midway without restoring it itself.
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    // Starts a search at the next tick and answers it with the rows.
    void searchAndAnswer(ECGDBTableModel& model, ScriptedDBStorage& storage,
        const QList<ECGDBMetadata>& rows)
    {
        // Comparing with the count before proves that this tick sent one new request, so last()
        // below is that request and not an older one.
        const int before = storage.count(QStringLiteral("page"));
        // Setting criteria counts as a change even when they are empty like the ones before;
        // without a change the tick would not search.
        model.setSearchCriteria(ECGFullSearchCriteria());
        model.onTimer();
        settle();
        // A failed ASSERT leaves just this helper, and the calling test carries on with whatever
        // rows the model has.
        ASSERT_EQ(storage.count(QStringLiteral("page")), before + 1);
        storage.last(QStringLiteral("page"))
            .response->setResponseData(ScriptedDBStorage::searchResult(rows, rows.size()));
        // The answer reaches the model through a queued handler, so the rows are to be read after
        // this second round.
        settle();
    }

    QLocale m_savedLocale;
    QList<ECGDBMetadata> m_rows;
    // Collects from the start of the test; lines of earlier steps stay in it until clear().
    LogCapture m_log;
};

// A fake storage that counts its searches and keeps what they asked.
class CountingFakeStorage : public ECGFakeDBStorage
{
public:
    // With no pause, one settle() is enough for both the request and its answer.
    CountingFakeStorage() { setSearchPauseMs(0); }
    // This list and the two below grow together, so entry i of each belongs to the same search.
    QList<ECGFullSearchCriteria> criteria;
    QList<ECGDBMetadataField> sortFields;
    QList<bool> descending;

protected:
    void doSearchPage(ECGFullSearchCriteria searchCriteria, ECGDBMetadataField sortField,
        bool sortDescending, int offset, int limit, ECGDBStorageResponse* pResponse) override
    {
        criteria.append(searchCriteria);
        sortFields.append(sortField);
        descending.append(sortDescending);
        // The arguments go on unchanged, so the model gets the rows the fake storage finds and the
        // lists above merely watch.
        ECGFakeDBStorage::doSearchPage(
            searchCriteria, sortField, sortDescending, offset, limit, pResponse);
    }
};

} // namespace

// No search is made here: titles, filters and flags have to be there while the table is still
// empty.
TEST_F(ECGDBTableModelTest, ColumnsHeadersFiltersAndFlags)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.rowCount(), 0);

    const QStringList headers { QStringLiteral("Получено"), QStringLiteral("ФИО"),
        QStringLiteral("Дата рождения"), QStringLiteral("Полис"), QStringLiteral("Устройство") };
    for (int section = 0; section < 5; ++section) {
        EXPECT_EQ(model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString(), headers[section]);
        EXPECT_FALSE(model.headerData(section, Qt::Vertical, Qt::DisplayRole).isValid());
        EXPECT_FALSE(model.headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }
    // Valid sections are 0 to 4; one past the end and a negative one both give an invalid
    // QVariant.
    EXPECT_FALSE(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal, Qt::DisplayRole).isValid());

    const QVector<DBFilterDescriptor> filters = model.filters();
    ASSERT_EQ(filters.size(), 5);
    const DBFilterType types[] = { DBFilterType::DateTimeRange, DBFilterType::Text,
        DBFilterType::Date, DBFilterType::Text, DBFilterType::Text };
    // These match the headers except in column 1: the column shows the full name, while its filter
    // takes the family name.
    const QStringList descriptions { QStringLiteral("Получено"), QStringLiteral("Фамилия"),
        QStringLiteral("Дата рождения"), QStringLiteral("Полис"), QStringLiteral("Устройство") };
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(filters[column].column(), column);
        EXPECT_EQ(filters[column].filterType(), types[column]);
        EXPECT_EQ(filters[column].description(), descriptions[column]);
    }
    // The table has no rows yet, so the flags do not depend on a record behind the cell.
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(ECGDBTableModelTest, CellsShowTheRowsWithTheirAlignment)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    searchAndAnswer(model, storage, m_rows);
    ASSERT_EQ(model.rowCount(), 3);
    // A flat table: a cell has no children, so with a cell as parent both counts are zero. Qt
    // views ask this way to find out whether there is a tree below.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);

    const QModelIndex first = model.index(0, 0);
    EXPECT_EQ(model.data(first).toString(), QStringLiteral("05.03.2021 07:08"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("02.01.1950"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("222"));
    EXPECT_EQ(model.data(model.index(2, 4)).toString(), QStringLiteral("C021000003"));

    // The two date columns and the serial are centred; the name and the ident, columns 1 and 3,
    // are left-aligned.
    const uint centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const uint left = Qt::AlignLeft | Qt::AlignVCenter;
    const uint alignments[] = { centred, left, centred, left, centred };
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(model.data(model.index(1, column), Qt::TextAlignmentRole).toUInt(), alignments[column])
            << column;

    EXPECT_FALSE(model.data(first, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(first, Qt::EditRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    // Row 3 is one past the last of the three rows and gives no data.
    EXPECT_FALSE(model.data(model.index(3, 0)).isValid());

    // The column plays no part: a cell anywhere in row 1 leads to that row's record. An invalid
    // index or a row past the end gives an empty ECGIndex, which callers have to check for.
    EXPECT_EQ(model.ecgIndexAt(model.index(1, 2)), m_rows[1].index());
    EXPECT_TRUE(model.ecgIndexAt(QModelIndex()).isEmpty());
    EXPECT_TRUE(model.ecgIndexAt(model.index(7, 0)).isEmpty());
}

TEST_F(ECGDBTableModelTest, SearchesFollowChangesAtTheTicks)
{
    CountingFakeStorage storage;
    // The storage has to be opened first, as it finds nothing before that and the row count
    // checked further down would be zero.
    storage.openAsync();
    settle();
    ECGDBTableModel model(&storage);

    // No change, no search.
    for (int tick = 0; tick < 3; ++tick)
        model.onTimer();
    settle();
    EXPECT_TRUE(storage.criteria.isEmpty());

    // Changes between two ticks make one search that holds them all.
    model.onFilterValueChanged(1, QStringLiteral("Иван"));
    model.onFilterValueChanged(3, QStringLiteral("12"));
    // The text is handed on as typed, in lower case; ignoring the letter case is left to the
    // storage.
    model.onFilterValueChanged(4, QStringLiteral("c02"));
    model.onFilterValueChanged(2, QDate(1950, 1, 2));
    // The null second QDateTime leaves the range open at its upper end.
    const DateTimeRange range(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QDateTime());
    model.onFilterValueChanged(0, QVariant::fromValue(range));
    model.onTimer();
    // The first tick has already taken the changes, so this one has nothing to send and the count
    // below stays at one.
    model.onTimer();
    settle();
    ASSERT_EQ(storage.criteria.size(), 1);
    const ECGFullSearchCriteria asked = storage.criteria.first();
    EXPECT_EQ(asked.patientSearchCriteria().familyName(), QStringLiteral("Иван"));
    EXPECT_EQ(asked.patientSearchCriteria().ident(), QStringLiteral("12"));
    EXPECT_EQ(asked.patientSearchCriteria().birthDate(), QDate(1950, 1, 2));
    EXPECT_EQ(asked.deviceSearchCriteria().serial(), QStringLiteral("c02"));
    EXPECT_EQ(asked.ecgSearchCriteria().received().from(), range.from());
    // The answer has arrived by now, and its arrival does not count as a change either.
    model.onTimer();
    settle();
    EXPECT_EQ(storage.criteria.size(), 1);

    // A change while a search runs brings exactly one more search, after it.
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    model.onFilterValueChanged(4, QStringLiteral("C0"));
    // The search sent by the tick before is still running, so this tick holds the new serial back
    // instead of starting a second search beside it.
    model.onTimer();
    settle();
    EXPECT_EQ(storage.criteria.size(), 2);
    // The serial typed during the search must not slip into the request already made: search two
    // still asks with the empty criteria.
    EXPECT_TRUE(storage.criteria.last().deviceSearchCriteria().serial().isEmpty());
    // The storage holds 1024 rows after one opening and the model took 200 of them, the size of a
    // page when setPageSize() is not called.
    EXPECT_EQ(model.rowCount(), 200) << "the first page";
    // The first of these two ticks sends the change held back; the second shows that it was sent
    // once and then forgotten, so the total is three.
    model.onTimer();
    settle();
    model.onTimer();
    settle();
    ASSERT_EQ(storage.criteria.size(), 3);
    EXPECT_EQ(storage.criteria.last().deviceSearchCriteria().serial(), QStringLiteral("C0"));
}

TEST_F(ECGDBTableModelTest, FilterValuesOfTheWrongKindChangeNothing)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    // Column 0 needs a DateTimeRange and gets a string, column 1 gets an invalid QVariant, and 5
    // and -1 lie outside the columns 0 to 4. None of the four may count as a change, or the tick
    // below would search.
    model.onFilterValueChanged(0, QStringLiteral("not a range"));
    model.onFilterValueChanged(1, QVariant());
    model.onFilterValueChanged(5, QStringLiteral("x"));
    model.onFilterValueChanged(-1, QStringLiteral("x"));
    model.onTimer();
    settle();
    EXPECT_EQ(storage.count(QStringLiteral("page")), 0);
}

TEST_F(ECGDBTableModelTest, SortChoosesTheFieldAndSearchesAgain)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    // Rows are needed first, since the dataChanged signal checked below spans the rows held.
    searchAndAnswer(model, storage, m_rows);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    struct Case
    {
        int column;
        Qt::SortOrder order;
        ECGDBMetadataField field;
        bool descending;
    };
    // The cases build on each other, so their order matters. A column outside 0 to 4 keeps the
    // field of the sort before it but takes the new order: column 7 after column 2 still sorts by
    // BirthDate, now ascending, and -1 after column 4 stays with DeviceSerial.
    const Case cases[] = {
        { 0, Qt::AscendingOrder, ECGDBMetadataField::Received, false },
        { 1, Qt::DescendingOrder, ECGDBMetadataField::PatientName, true },
        { 2, Qt::DescendingOrder, ECGDBMetadataField::BirthDate, true },
        { 7, Qt::AscendingOrder, ECGDBMetadataField::BirthDate, false },
        { 3, Qt::AscendingOrder, ECGDBMetadataField::PatientIdent, false },
        { 4, Qt::DescendingOrder, ECGDBMetadataField::DeviceSerial, true },
        { -1, Qt::DescendingOrder, ECGDBMetadataField::DeviceSerial, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        changed.clear();
        model.sort(c.column, c.order);
        // The signal comes from sort() itself, ahead of the tick, and covers the whole block: rows
        // 0 to 2 and columns 0 to 4.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
        EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), model.index(2, 4));
        model.onTimer();
        settle();
        const ScriptedDBStorage::Request search = storage.last(QStringLiteral("page"));
        EXPECT_EQ(search.sortField, c.field);
        EXPECT_EQ(search.sortDescending, c.descending);
        // Each search has to be answered before the next case. A running one would hold the next
        // search back, and without the three rows the block announced would be a different one.
        search.response->setResponseData(ScriptedDBStorage::searchResult(m_rows, 3));
        settle();
    }
}

TEST_F(ECGDBTableModelTest, ResultsInsertTheirListAndFailuresLeaveTheTableEmpty)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    searchAndAnswer(model, storage, {});
    // An empty result must not announce an insertion, as Qt has no valid row range for zero rows.
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.rowCount(), 0);

    // The total says five, the list holds three: three rows.
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    settle();
    storage.last(QStringLiteral("page")).response->setResponseData(
        ScriptedDBStorage::searchResult(m_rows, 5));
    settle();
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last row, both inclusive, so three rows
    // read as 0 and 2. They follow the list's length, not the total of five.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_EQ(model.rowCount(), 3);

    // Data of another kind: nothing to show.
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    settle();
    // A plain int cannot be read as a result list. The three rows of the search before are gone
    // all the same, since the new search replaced them.
    storage.last(QStringLiteral("page")).response->setResponseData(42);
    settle();
    EXPECT_EQ(model.rowCount(), 0);

    // A failure is logged and announced, the table stays empty, the
    // response goes.
    m_log.clear();
    QSignalSpy failures(&model, &ECGDBTableModel::searchFailed);
    QSignalSpy successes(&model, &ECGDBTableModel::searchSucceeded);
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    settle();
    // A QPointer turns null when its object is deleted, which is how the check further down sees
    // that the model released the response.
    QPointer<ECGDBStorageResponse> failed = storage.last(QStringLiteral("page")).response;
    failed->setError(QStringLiteral("Ошибка при получении данных ЭКГ"));
    settle();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(m_log.lines().contains(QStringLiteral("Ошибка: Ошибка при получении данных ЭКГ")));
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), QStringLiteral("Ошибка при получении данных ЭКГ"));
    // The message stays readable after the signal, for a caller that was not connected when the
    // search failed.
    EXPECT_EQ(model.searchError(), QStringLiteral("Ошибка при получении данных ЭКГ"));
    EXPECT_TRUE(failed.isNull());
    model.onTimer();
    settle();
    // Four requests so far: the empty answer, the three rows, the 42 and the failure. The failed
    // search does not mark itself as a change, so a tick alone does not repeat it.
    EXPECT_EQ(storage.count(QStringLiteral("page")), 4) << "no retry until the next change";

    // The next search that answers clears it.
    searchAndAnswer(model, storage, m_rows);
    EXPECT_EQ(successes.count(), 1);
    EXPECT_TRUE(model.searchError().isEmpty());
    // A later page that fails is announced too; the rows held stay.
    model.setPageSize(3);
    searchAndAnswer(model, storage, m_rows);
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    settle();
    storage.last(QStringLiteral("page")).response->setError(QStringLiteral("Ошибка при получении данных ЭКГ"));
    settle();
    // One from the failed search above and one from this page. The spy has been connected since
    // before the first of them.
    EXPECT_EQ(failures.count(), 2);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(ECGDBTableModelTest, RemovalsAskTheStorageAndDropTheRemovedRecord)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    searchAndAnswer(model, storage, m_rows);

    // Row 3 is past the end, -1 is before the start, a count of 0 asks for nothing, and a cell
    // cannot be a parent. Each is refused with false and sends no request.
    EXPECT_FALSE(model.removeRows(3, 1));
    EXPECT_FALSE(model.removeRows(-1, 1));
    EXPECT_FALSE(model.removeRows(0, 0));
    EXPECT_FALSE(model.removeRows(0, 1, model.index(0, 0)));
    settle();
    EXPECT_EQ(storage.count(QStringLiteral("remove")), 0);

    // The removal of the middle record is answered after a new search put
    // the rows in another order: the record leaves, wherever it is now.
    ASSERT_TRUE(model.removeRows(1, 2));
    settle();
    ASSERT_EQ(storage.count(QStringLiteral("remove")), 1);
    const ScriptedDBStorage::Request removal = storage.last(QStringLiteral("remove"));
    EXPECT_EQ(removal.argument.value<ECGIndex>(), m_rows[1].index());
    model.sort(4, Qt::DescendingOrder);
    // The record is still in the answer because its removal is not confirmed yet. It moves from
    // row 1 to row 0, so a model that remembered the row number would now drop the wrong record.
    searchAndAnswer(model, storage, { m_rows[1], m_rows[2], m_rows[0] });
    // The answer carries the index of the removed record, and the model finds the row by it: row 0
    // goes, leaving records 2 and 0 in their new order.
    removal.response->setResponseData(QVariant::fromValue(m_rows[1].index()));
    settle();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.ecgIndexAt(model.index(0, 0)), m_rows[2].index());
    EXPECT_EQ(model.ecgIndexAt(model.index(1, 0)), m_rows[0].index());
    EXPECT_TRUE(removal.response.isNull());

    // A refused removal keeps the row, logs, announces the storage's
    // message and releases the response.
    QSignalSpy failures(&model, &ECGDBTableModel::removeFailed);
    // Row 0 now holds record 2. The call still returns true, as the refusal comes later with the
    // storage's answer.
    ASSERT_TRUE(model.removeRows(0, 1));
    settle();
    const ScriptedDBStorage::Request refused = storage.last(QStringLiteral("remove"));
    refused.response->setError(QStringLiteral("Не удалось удалить ЭКГ!"));
    settle();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(m_log.lines().contains(QStringLiteral("Ошибка: Не удалось удалить ЭКГ!")));
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().first().toString(), QStringLiteral("Не удалось удалить ЭКГ!"));
    EXPECT_TRUE(refused.response.isNull());
}

// A removal by the record's identity asks for that record wherever its row
// stands now, also while the rows are being refilled, and for nothing when no
// row holds it otherwise or when its removal is on its way.
TEST_F(ECGDBTableModelTest, RemovalByIdentityFindsTheRecordsRowNow)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    searchAndAnswer(model, storage, m_rows);
    // The second search leaves record 1 out and puts record 0 in row 1, so the model has to go by
    // the rows held now and not by those shown before.
    searchAndAnswer(model, storage, { m_rows[2], m_rows[0] });

    // No row holds record 1 any longer and no search is running, so nothing is asked; the same
    // goes for an empty index.
    EXPECT_FALSE(model.removeRecord(m_rows[1].index()));
    EXPECT_FALSE(model.removeRecord(ECGIndex()));
    settle();
    EXPECT_EQ(storage.count(QStringLiteral("remove")), 0);

    ASSERT_TRUE(model.removeRecord(m_rows[0].index()));
    settle();
    ASSERT_EQ(storage.count(QStringLiteral("remove")), 1);
    EXPECT_EQ(storage.last(QStringLiteral("remove")).argument.value<ECGIndex>(), m_rows[0].index());
    // The first removal has no answer yet, so a repeat is reported as OnItsWay and sends nothing.
    EXPECT_EQ(model.requestRemoval(m_rows[0].index()), ECGDBTableModel::RemovalRequest::OnItsWay);

    // This search stays unanswered to keep the model in its refilling state for the checks below.
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    settle();
    ASSERT_TRUE(model.isRefilling());
    // The same record was refused above. While the rows are being refilled, its absence from the
    // table does not show that it is gone, so the request is sent this time.
    EXPECT_EQ(model.requestRemoval(m_rows[1].index()), ECGDBTableModel::RemovalRequest::Sent);
    EXPECT_EQ(model.requestRemoval(m_rows[1].index()), ECGDBTableModel::RemovalRequest::OnItsWay);
    settle();
    // One removal for record 0 and one for record 1; the two calls answered with OnItsWay added
    // none.
    ASSERT_EQ(storage.count(QStringLiteral("remove")), 2);
    EXPECT_EQ(storage.last(QStringLiteral("remove")).argument.value<ECGIndex>(), m_rows[1].index());
}

// Dates read with their whole year in every language: a two-digit one
// cannot tell a birth in 1925 from one in 2025.
TEST_F(ECGDBTableModelTest, DatesShowTheWholeYearInEveryLanguage)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    // The two birth dates differ in the century alone: with two-digit years both would read 6/1/25
    // in the American form.
    const QList<ECGDBMetadata> rows {
        makeRow(QStringLiteral("A"), QDateTime(QDate(2026, 12, 17), QTime(23, 59)),
            QDate(1925, 6, 1), QStringLiteral("1"), QStringLiteral("S1")),
        makeRow(QStringLiteral("B"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDate(2025, 6, 1),
            QStringLiteral("2"), QStringLiteral("S2")),
    };
    searchAndAnswer(model, storage, rows);
    const struct
    {
        QLocale locale;
        QStringList cells; // received and birth date of each row
    } cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates),
            { "12/17/2026 11:59 PM", "6/1/1925", "1/1/2000 12:00 AM", "6/1/2025" } },
        { QLocale(QLocale::Russian, QLocale::Russia),
            { "17.12.2026 23:59", "01.06.1925", "01.01.2000 00:00", "01.06.2025" } },
        { QLocale(QLocale::German, QLocale::Germany),
            { "17.12.2026 23:59", "01.06.1925", "01.01.2000 00:00", "01.06.2025" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The model is kept and no new search is made: the texts are built from the default locale
        // at the time data() is called.
        QLocale::setDefault(c.locale);
        QStringList cells;
        for (int row = 0; row < 2; ++row)
            cells << model.data(model.index(row, 0)).toString()
                  << model.data(model.index(row, 2)).toString();
        EXPECT_EQ(cells, c.cells);
    }
}

namespace {

// Covers first up to, but not including, first + count: numberedRows(100, 3) gives 100, 101 and
// 102. The UUIDs are new on each call, so a test makes its list once and cuts pages out of it with
// mid().
QList<ECGDBMetadata> numberedRows(int first, int count)
{
    QList<ECGDBMetadata> rows;
    for (int i = first; i < first + count; ++i)
        rows.append(makeRow(QStringLiteral("Пациент %1").arg(i), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
            QDate(1970, 1, 1), QString::number(i), QStringLiteral("S%1").arg(i)));
    return rows;
}

// Reads the records in the table's own order, so comparing with indexesOf() catches a missing,
// doubled or misplaced row at once.
QList<ECGIndex> heldIndexes(const ECGDBTableModel& model)
{
    QList<ECGIndex> held;
    for (int row = 0; row < model.rowCount(); ++row)
        held.append(model.ecgIndexAt(model.index(row, 0)));
    return held;
}

QList<ECGIndex> indexesOf(const QList<ECGDBMetadata>& rows)
{
    QList<ECGIndex> indexes;
    for (const ECGDBMetadata& row : rows)
        indexes.append(row.index());
    return indexes;
}

} // namespace

// Later pages ask what the first asked, from the row after the held ones;
// one page at a time; a short page is the last.
TEST_F(ECGDBTableModelTest, PagesFollowTheFirstUntilAShortOne)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    // Seventeen rows in pages of seven make 7, 7 and 3, so the third page is the short one.
    model.setPageSize(7);
    const QList<ECGDBMetadata> rows = numberedRows(0, 17);
    // Nothing has been searched yet, so there is no first page for another to follow.
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));

    model.onFilterValueChanged(1, QStringLiteral("Пац"));
    model.sort(1, Qt::DescendingOrder);
    model.onTimer();
    settle();
    ScriptedDBStorage::Request first = storage.last(QStringLiteral("page"));
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(first.limit, 7);
    EXPECT_FALSE(model.canFetchMore(QModelIndex())) << "the first page is on its way";
    // The total given is the page's own size, 7, and not 17. That there may be more has to be
    // concluded from the page being full.
    first.response->setResponseData(ScriptedDBStorage::searchResult(rows.mid(0, 7), 7));
    settle();
    ASSERT_EQ(model.rowCount(), 7);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    EXPECT_FALSE(model.canFetchMore(model.index(0, 0)));

    // A change typed meanwhile waits for its own search.
    model.onFilterValueChanged(1, QStringLiteral("Иван"));
    model.fetchMore(QModelIndex());
    // The page asked for by the call before is still on its way, so this call does nothing.
    model.fetchMore(QModelIndex());
    settle();
    ASSERT_EQ(storage.count(QStringLiteral("page")), 2) << "one page at a time";
    const ScriptedDBStorage::Request second = storage.last(QStringLiteral("page"));
    // The offset is the number of rows held, 7, so the page starts right behind them.
    EXPECT_EQ(second.offset, 7);
    EXPECT_EQ(second.limit, 7);
    EXPECT_EQ(second.sortField, ECGDBMetadataField::PatientName);
    EXPECT_TRUE(second.sortDescending);
    EXPECT_EQ(second.argument.value<ECGFullSearchCriteria>().patientSearchCriteria().familyName(),
        QStringLiteral("Пац"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    second.response->setResponseData(ScriptedDBStorage::searchResult(rows.mid(7, 7), 7));
    settle();
    ASSERT_EQ(inserted.count(), 1);
    // The new rows are appended as 7 to 13, and the seven already shown are not inserted again.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 7);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 13);

    model.fetchMore(QModelIndex());
    settle();
    const ScriptedDBStorage::Request third = storage.last(QStringLiteral("page"));
    EXPECT_EQ(third.offset, 14);
    // mid(14) gives rows 14, 15 and 16. Three is less than the page size of seven, which ends the
    // paging.
    third.response->setResponseData(ScriptedDBStorage::searchResult(rows.mid(14), 3));
    settle();
    EXPECT_EQ(heldIndexes(model), indexesOf(rows));
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    settle();
    // fetchMore() guards itself and does not rely on the caller having asked canFetchMore() first.
    EXPECT_EQ(storage.count(QStringLiteral("page")), 3);
    EXPECT_TRUE(third.response.isNull());

    // A failed page is logged and not asked again until the next search.
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    settle();
    storage.last(QStringLiteral("page")).response->setResponseData(
        ScriptedDBStorage::searchResult(rows.mid(0, 7), 7));
    settle();
    model.fetchMore(QModelIndex());
    settle();
    QPointer<ECGDBStorageResponse> failed = storage.last(QStringLiteral("page")).response;
    failed->setError(QStringLiteral("Ошибка при получении данных ЭКГ"));
    settle();
    EXPECT_TRUE(failed.isNull());
    EXPECT_EQ(model.rowCount(), 7);
    // The seven rows held are a full page, yet the failure closes the paging; otherwise a view
    // would ask for the failing page again and again.
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_TRUE(m_log.lines().contains(QStringLiteral("Ошибка: Ошибка при получении данных ЭКГ")));
}

// A page of a search that a newer search replaced never reaches the table,
// and its response is released when it settles.
TEST_F(ECGDBTableModelTest, APageOfAReplacedSearchIsDropped)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    model.setPageSize(7);
    const QList<ECGDBMetadata> rows = numberedRows(0, 14);
    const QList<ECGDBMetadata> others = numberedRows(100, 3);
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    settle();
    storage.last(QStringLiteral("page")).response->setResponseData(
        ScriptedDBStorage::searchResult(rows.mid(0, 7), 7));
    settle();
    model.fetchMore(QModelIndex());
    settle();
    // Left unanswered on purpose, so that its answer can come after the newer search has filled
    // the table.
    QPointer<ECGDBStorageResponse> stale = storage.last(QStringLiteral("page")).response;

    model.onFilterValueChanged(3, QStringLiteral("10"));
    model.onTimer();
    settle();
    // Unlike a running first page, a later page on its way does not hold a new search back: the
    // third request goes out at this tick and starts at offset 0 again.
    ASSERT_EQ(storage.count(QStringLiteral("page")), 3);
    EXPECT_EQ(storage.last(QStringLiteral("page")).offset, 0);
    storage.last(QStringLiteral("page")).response->setResponseData(
        ScriptedDBStorage::searchResult(others, 3));
    settle();
    // The answer is well formed and would fit behind seven rows, so the model has to tell by the
    // search it belongs to that it is not wanted.
    stale->setResponseData(ScriptedDBStorage::searchResult(rows.mid(7), 7));
    settle();
    EXPECT_EQ(heldIndexes(model), indexesOf(others));
    // Dropping the rows does not excuse the model from releasing the response.
    EXPECT_TRUE(stale.isNull());
}

// The storage runs a removal asked before a page ahead of it: the page starts
// one row earlier. A removal that then fails leaves its row in the database,
// and the page's repeat of it is not shown twice.
TEST_F(ECGDBTableModelTest, PagesAskedDuringRemovalsJoinUp)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    model.setPageSize(7);
    const QList<ECGDBMetadata> rows = numberedRows(0, 20);
    model.setSearchCriteria(ECGFullSearchCriteria());
    model.onTimer();
    settle();
    storage.last(QStringLiteral("page")).response->setResponseData(
        ScriptedDBStorage::searchResult(rows.mid(0, 7), 7));
    settle();

    // The rows stay in place until the removals are confirmed, so 5 in the next call still means
    // rows[5].
    ASSERT_TRUE(model.removeRows(2, 1));
    ASSERT_TRUE(model.removeRows(5, 1));
    model.fetchMore(QModelIndex());
    settle();
    const QList<ScriptedDBStorage::Request> removals = storage.requests(QStringLiteral("remove"));
    ASSERT_EQ(removals.size(), 2);
    const ScriptedDBStorage::Request page = storage.last(QStringLiteral("page"));
    // Seven rows held less two removals pending gives 5.
    EXPECT_EQ(page.offset, 5);
    // The database after the removals of rows 2 and 5 holds row 6 at position
    // 4 and row 7 at 5; the second removal failed, so row 5 is still there:
    // the page read from position 5 then starts with row 6 again.
    removals[0].response->setResponseData(QVariant::fromValue(rows[2].index()));
    // All three answers are given before one settle(), so the model deals with them in a single
    // round.
    removals[1].response->setError(QStringLiteral("Не удалось удалить ЭКГ!"));
    // With just row 2 gone the database reads 0, 1, 3, 4, 5, 6, 7 and so on, so position 5 holds
    // row 6 and the page is rows 6 to 12.
    QList<ECGDBMetadata> answer = rows.mid(6, 7);
    page.response->setResponseData(ScriptedDBStorage::searchResult(answer, 7));
    settle();
    // Rows 0 to 12 without row 2, twelve in all. Row 6 came twice, from the first page and from
    // this one, and is shown once.
    QList<ECGDBMetadata> expected = rows.mid(0, 13);
    expected.removeAt(2);
    EXPECT_EQ(heldIndexes(model), indexesOf(expected));
    // The page brought seven rows although just six were new. Whether more may follow depends on
    // the size of the page received, not on the number of rows added.
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    settle();
    EXPECT_EQ(storage.last(QStringLiteral("page")).offset, 12) << "no removal is pending now";
}

TEST_F(ECGDBTableModelTest, LoadsGoThroughTheStorage)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    ECGDBStorageResponse* response = model.loadDocumentAsync(m_rows[0].index());
    settle();
    ASSERT_EQ(storage.count(QStringLiteral("load")), 1);
    // The caller gets the same response object that the storage will settle, with no wrapper of
    // the model's in between.
    EXPECT_EQ(storage.last(QStringLiteral("load")).response.data(), response);
    EXPECT_EQ(storage.last(QStringLiteral("load")).argument.value<ECGIndex>(), m_rows[0].index());
}

// A model that goes during a search or a removal leaves no response behind.
TEST_F(ECGDBTableModelTest, ResponsesAreReleasedWhenTheModelGoes)
{
    ScriptedDBStorage storage;
    // Created on the heap so that it can be deleted while the storage lives on with two requests
    // pending.
    auto* model = new ECGDBTableModel(&storage);
    searchAndAnswer(*model, storage, m_rows);
    model->removeRows(0, 1);
    model->setSearchCriteria(ECGFullSearchCriteria());
    model->onTimer();
    settle();
    QPointer<ECGDBStorageResponse> search = storage.last(QStringLiteral("page")).response;
    QPointer<ECGDBStorageResponse> removal = storage.last(QStringLiteral("remove")).response;
    ASSERT_FALSE(search.isNull());
    ASSERT_FALSE(removal.isNull());
    delete model;
    settle();
    // Deleting the model must not delete the responses, as the storage still has to settle them.
    ASSERT_FALSE(search.isNull()) << "the storage still owns a pending response";
    // Both are settled with no model left to handle them, one with data and one with an error, and
    // both have to be freed.
    search->setResponseData(ScriptedDBStorage::searchResult(m_rows, 3));
    removal->setError(QStringLiteral("late"));
    settle();
    EXPECT_TRUE(search.isNull());
    EXPECT_TRUE(removal.isNull());
}

TEST_F(ECGDBTableModelTest, TheTimerTicksEveryHalfSecond)
{
    ScriptedDBStorage storage;
    ECGDBTableModel model(&storage);
    model.setSearchCriteria(ECGFullSearchCriteria());
    // onTimer() is not called here: the model's own timer has to do it while qWaitFor() runs the
    // event loop. The 3000 ms are the limit of the wait, and it ends as soon as the request is
    // seen.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return storage.count(QStringLiteral("page")) == 1; }, 3000));
}

TEST(TestFakeDataModel, SixteenEmptyRowsUnderTheBrowsersTitles)
{
    TestFakeDataModel model;
    EXPECT_EQ(model.rowCount(), 16);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    const QStringList titles { QStringLiteral("Получено"), QStringLiteral("ФИО"),
        QStringLiteral("Дата рождения"), QStringLiteral("Полис"), QStringLiteral("Устройство") };
    for (int section = 0; section < 5; ++section)
        EXPECT_EQ(model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString(), titles[section]);
    EXPECT_FALSE(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
    for (int role : { int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::TextAlignmentRole) })
        EXPECT_FALSE(model.data(model.index(15, 4), role).isValid());
    // 33 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32).
    EXPECT_EQ(int(model.flags(model.index(3, 2))), 33);
}

TEST(TestFakeDataModel, SortAnnouncesTheWholeBlockAndFiltersOnlyLog)
{
    TestFakeDataModel model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.sort(3, Qt::DescendingOrder);
    // A column outside the table is announced like any other, hence two signals below.
    model.sort(-4, Qt::AscendingOrder);
    ASSERT_EQ(changed.count(), 2);
    for (const QList<QVariant>& signal : changed) {
        EXPECT_EQ(signal.at(0).value<QModelIndex>(), model.index(0, 0));
        EXPECT_EQ(signal.at(1).value<QModelIndex>(), model.index(15, 4));
        // The signal names the display role alone, so a view need not read the other roles again.
        EXPECT_EQ(signal.at(2).value<QVector<int>>(), QVector<int> { Qt::DisplayRole });
    }

    LogCapture log;
    model.onFilterValueChanged(1, QStringLiteral("Иванов"));
    // Neither the column nor the value is checked: column 9 with an invalid QVariant is logged
    // just like a proper filter.
    model.onFilterValueChanged(9, QVariant());
    EXPECT_EQ(log.count(QStringLiteral("filter values changed!\n")), 2);
    EXPECT_EQ(model.rowCount(), 16);
}
