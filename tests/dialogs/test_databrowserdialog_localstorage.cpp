// The browser over the local storage and its SQLite database: what the user
// types finds what a plain matcher of the test finds and never changes the
// SQL; pages scrolled to the end join up in every sort, also with deletes.

#include "dialogs/databrowserdialog.h"
#include "dialogs/dbextendedsearchdialog.h"
#include "dialogs/dbheaderview.h"

#include "database/ecgdbtablemodel.h"

#include "support/guievents.h"
#include "support/localstoragefakes.h"
#include "support/localstoragefixture.h"
#include "support/offscreenwidgetfixture.h"
#include "support/qtprinters.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// One test row, kept in memory beside the database so that a test works out what it expects
// without asking the database. The strings may be null, as the last name of trickyRecords() is.
struct Record
{
    QString family;
    QString given;
    QString middle;
    QString policy;
    QString serial;
    // One moment for three stored fields: the medical record's creation and the ECG's acquisition
    // and receipt. A test that changes it moves all three.
    QDateTime received;
    QDate birth;
    QString ident; // the ECG's, given by the fixture
};

class BrowserOverLocalStorageTest
    : public LocalStorageFixture<MemoryFileStorage, AbsentAccountSource>
{
protected:
    void SetUp() override
    {
        LocalStorageFixture::SetUp();
        OffscreenWidgetFixture::applyTestLook();
        openService();
        createStorage(new MemoryFileStorage(), new AbsentAccountSource());
    }

    // The dialog goes before the model it was given. The posted DeferredDelete events are then
    // sent, so that objects waiting in deleteLater() are gone before the fixture takes the storage
    // down. A test that never opened the browser has null pointers here, and deleting those does
    // nothing.
    void TearDown() override
    {
        delete dialog;
        delete model;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LocalStorageFixture::TearDown();
    }

    // Writes the records' rows in the database thread, in their order.
    void store(QList<Record>& records)
    {
        // The records are captured by reference because the idents are written back into them. The
        // tests read those idents as soon as store() returns, so this relies on call() having run
        // the lambda to its end.
        call([this, &records] {
            m_service->transaction();
            DBOrganization organization;
            organization.OrganizationName = QStringLiteral("Организация");
            // Each insert returns the row with the Id that the later rows refer to, so the result
            // replaces the local copy before anything uses it. The order runs from the rows
            // referred to down to the ECG that refers to them.
            organization = m_service->insertOrganization(organization);
            DBUserAccount account;
            account.OrganizationId = organization.Id;
            account.AccountName = QStringLiteral("doctor");
            account.FullName = QStringLiteral("Доктор");
            account = m_service->insertUserAccount(account);
            DBOrganizationDivision division;
            division.OrganizationId = organization.Id;
            division.DivisionName = QStringLiteral("Отделение");
            division = m_service->insertOrganizationDivision(division);
            DBDeviceModel deviceModel;
            deviceModel.ModelName = QStringLiteral("Модель");
            deviceModel = m_service->insertDeviceModel(deviceModel);
            // Organization, account, division and device model are shared, while each record gets
            // a device, patient and medical record of its own. A filter on one record's serial or
            // policy therefore cannot reach another record through a shared row.
            for (int i = 0; i < records.size(); ++i) {
                Record& record = records[i];
                DBDevice device;
                device.OrganizationDivisionId = division.Id;
                device.DeviceModelId = deviceModel.Id;
                device.DeviceSerial = record.serial;
                device = m_service->insertDevice(device);
                DBPatient patient;
                patient.Ident = record.policy;
                patient.FamilyName = record.family;
                patient.GivenName = record.given;
                patient.MiddleName = record.middle;
                patient.BirthDate = record.birth;
                patient = m_service->insertPatient(patient);
                DBMedicalRecord medical;
                medical.PatientId = patient.Id;
                medical.OrganizationId = organization.Id;
                medical.AuthorId = account.Id;
                medical.Created = record.received;
                medical = m_service->insertMedicalRecord(medical);
                DBEcg ecg;
                ecg.OrganizationId = organization.Id;
                ecg.MedicalRecordId = medical.Id;
                ecg.DeviceId = device.Id;
                ecg.AuthorId = account.Id;
                // Record 7 becomes "E007". The padding to three digits makes text order equal
                // stored order up to 999 records, which lets the tests sort the shown idents and
                // compare them with a list in stored order.
                record.ident = QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
                ecg.Ident = record.ident;
                ecg.Acquired = record.received;
                ecg.Received = record.received;
                // Path, file name and checksum all come from the ident, so they differ between the
                // records of one store() call.
                ecg.StorageFilePath = record.ident + QStringLiteral(".iecg");
                ecg.OriginalFileName = ecg.StorageFilePath;
                ecg.ImportedFileChecksum = record.ident;
                m_service->insertEcg(ecg);
            }
            m_service->commit();
        });
    }

    // The browser over the local storage, shown, its first search answered.
    void openBrowser(int pageSize = 200)
    {
        model = new ECGDBTableModel(m_storage);
        model->setPageSize(pageSize);
        dialog = new DataBrowserDialog;
        // The lambda looks at drive when a modal dialog is run, not now, so a test may set or
        // replace drive after the browser is open. Without a drive the answer is 0, which is
        // QDialog::Rejected, and no dialog blocks the test.
        dialog->setModalRun([this](QDialog* shown) { return drive ? drive(shown) : 0; });
        dialog->setDataModel(model, m_storage);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        table = dialog->findChild<QTableView*>(QStringLiteral("tblMain"));
        search();
    }

    // Runs the model's tick and waits for the first page.
    void search()
    {
        // Calling the tick directly starts the pending search at once, without waiting for a
        // timer. qWaitFor keeps the event loop turning meanwhile, so the database thread's answer
        // can be delivered.
        model->onTimer();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isSearching(); }, 5000));
    }

    // Scrolls down until the model has no more pages.
    void scrollToTheEnd(const std::function<void(int)>& betweenPages = {})
    {
        // The limit of 100 turns ends the loop if the model keeps promising pages that do not
        // come. The loop also goes on while a page is still being fetched, as that page may reveal
        // another one.
        for (int turn = 0; turn < 100 && (model->canFetchMore(QModelIndex()) || model->isSearching());
             ++turn) {
            table->scrollToBottom();
            QScrollBar* bar = table->verticalScrollBar();
            bar->setValue(bar->maximum());
            // Scrolling may already have made the view ask for the page. The model is asked
            // directly only if it can still fetch, so the loop does not depend on the view's own
            // scrolling.
            if (model->canFetchMore(QModelIndex()))
                model->fetchMore(QModelIndex());
            // The hook runs after the page has been asked for and before any waiting here, so what
            // it does meets a request still on its way.
            if (betweenPages)
                betweenPages(turn);
            ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isSearching(); }, 5000));
        }
        // Tells a table that reached its end from a loop that ran out of turns.
        ASSERT_FALSE(model->canFetchMore(QModelIndex()));
    }

    // Reads only the rows the model has loaded so far, in their shown order; after a partial
    // scroll this is not the whole result.
    QStringList shownIdents() const
    {
        QStringList idents;
        for (int row = 0; row < model->rowCount(); ++row)
            idents.append(model->ecgIndexAt(model->index(row, 0)).ecgIdent());
        return idents;
    }

    // A fingerprint in the form "20|tables|ok". The count notices lost or added ECGs, the list of
    // names notices dropped or created tables, and the last part is SQLite's own check of the file
    // structure. The inner ORDER BY keeps the names in one order, so two fingerprints can be
    // compared as text.
    QString databaseState()
    {
        return sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toString() + QLatin1Char('|')
            + sql(QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                 "WHERE type = 'table' ORDER BY name)"))
                  .toString()
            + QLatin1Char('|') + sql(QStringLiteral("PRAGMA integrity_check")).toString();
    }

    ECGDBTableModel* model = nullptr;
    DataBrowserDialog* dialog = nullptr;
    QTableView* table = nullptr;
    // Plays the user in a modal dialog: it receives the dialog, works its controls and returns the
    // result that running the dialog would have given.
    std::function<int(QDialog*)> drive;
};

// SQLite's LIKE '%' || lower(value) || '%' over lower(field), written out:
// % any run, _ any one character, everything else itself; NULL as empty.
bool likeContains(const QString& field, const QString& typed)
{
    // The pattern is built character by character. "a_b" becomes "a.b" and finds both "a_b" and
    // "aXb"; "100%" becomes "100.*". Everything else is escaped, so a backslash or a bracket
    // stands for itself.
    QString pattern;
    for (const QChar c : typed.toLower()) {
        if (c == QLatin1Char('%'))
            pattern += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    // The pattern is not anchored, which does the work of the outer % on both sides. The option
    // lets the dot match line breaks too, as LIKE's wildcards do. Both sides are lowered by Qt's
    // Unicode rules, so "ёлк" finds "Ёлкина".
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
        .match(field.toLower())
        .hasMatch();
}

// Twenty names with quotes, LIKE wildcards, slashes, SQL fragments and Cyrillic in both cases.
// Each field takes the same list from another offset, so every value turns up in every field but
// in different records. Record 0 has the family name "O'Brien" and the serial "Smith". A filter
// that searched the wrong field would thus find other idents.
QList<Record> trickyRecords()
{
    const QStringList names { QStringLiteral("O'Brien"), QStringLiteral("100%"),
        QStringLiteral("a_b"), QStringLiteral("back\\slash"), QStringLiteral("Ёлкина"),
        QStringLiteral("ИВАНОВА"), QStringLiteral("Иванова-Петрова"), QStringLiteral("ab"),
        QStringLiteral("Say \"hi\""), QStringLiteral("x' OR '1'='1"), QStringLiteral("елкин"),
        QStringLiteral("Smith"), QStringLiteral("'); DROP TABLE Ecg; --"), QStringLiteral("aXb"),
        QStringLiteral("50 _"), QStringLiteral("ёлка"), QStringLiteral("Сидоров"),
        QStringLiteral("back/slash"), QStringLiteral("иванов"), QString() };
    QList<Record> records;
    for (int i = 0; i < names.size(); ++i) {
        Record record;
        record.family = names[i];
        record.given = names[(i + 3) % names.size()];
        record.middle = names[(i + 7) % names.size()];
        record.policy = names[(i + 5) % names.size()];
        // A device always has a serial; a patient may lack a family name.
        record.serial = names[(i + 11) % names.size()];
        // Only record 8 comes here: (8 + 11) % 20 is 19, the index of the null name. Qt tells a
        // null string from an empty one and binds a null one as SQL NULL.
        if (record.serial.isNull())
            record.serial = QStringLiteral("");
        record.received = QDateTime(QDate(2024, 1, 1 + i), QTime(8, 0));
        record.birth = QDate(1950 + i, 1, 1);
        records.append(record);
    }
    return records;
}

// Quotes and SQL fragments try to leave the string literal; % and _ are wildcards in LIKE. "%"
// finds all twenty records, "_" the nineteen whose field is not empty. "ёлк" finds "Ёлкина" and
// "ёлка" but not "елкин", and "иванова" finds "ИВАНОВА" but not "иванов", so case is folded and ё
// is kept apart from е.
const QStringList kProbes { QStringLiteral("'"), QStringLiteral("\""),
    QStringLiteral("' OR '1'='1"), QStringLiteral("'); DROP TABLE Ecg; --"), QStringLiteral("%"),
    QStringLiteral("_"), QStringLiteral("\\"), QStringLiteral("ёлк"), QStringLiteral("иванова") };

// Returns the matches in stored order. With the padded idents that is also sorted order, which is
// why callers sort the shown list first.
QStringList expectedIdents(const QList<Record>& records, const std::function<QString(const Record&)>& field,
    const QString& typed)
{
    QStringList idents;
    for (const Record& record : records) {
        if (likeContains(field(record), typed))
            idents.append(record.ident);
    }
    return idents;
}

} // namespace

TEST_F(BrowserOverLocalStorageTest, TypedTextFindsWhatLikeFindsAndChangesNoSql)
{
    QList<Record> records = trickyRecords();
    store(records);
    // Taken before the browser exists, so the comparison at the end covers all the searches, the
    // first one included.
    const QString before = databaseState();
    ASSERT_TRUE(before.startsWith(QStringLiteral("20|"))) << before.toStdString();
    ASSERT_TRUE(before.endsWith(QStringLiteral("|ok"))) << before.toStdString();
    openBrowser();
    // The default page of 200 holds all twenty records, so one search shows the whole result and
    // no scrolling is needed in this test.
    ASSERT_EQ(model->rowCount(), 20);

    // The header's text filters.
    const struct
    {
        // The index of the input in the header, paired below with the record field that its column
        // filters by.
        int column;
        std::function<QString(const Record&)> field;
    } headerFilters[] = {
        { 1, [](const Record& r) { return r.family; } },
        { 3, [](const Record& r) { return r.policy; } },
        { 4, [](const Record& r) { return r.serial; } },
    };
    for (const auto& filter : headerFilters) {
        auto* edit = qobject_cast<QLineEdit*>(dialog->headerView()->inputs().at(filter.column));
        ASSERT_NE(edit, nullptr);
        for (const QString& probe : kProbes) {
            SCOPED_TRACE(filter.column);
            SCOPED_TRACE(probe.toStdString());
            edit->setFocus();
            // Each probe has to stand alone, as its expectation knows nothing of the text typed
            // before it.
            edit->clear();
            guievents::typeText(edit, probe);
            search();
            QStringList shown = shownIdents();
            shown.sort();
            EXPECT_EQ(shown, expectedIdents(records, filter.field, probe));
        }
        // The next column's expectation looks at one field only, so this filter has to be empty
        // before that column is searched.
        edit->clear();
    }

    // The extended search's text fields.
    const struct
    {
        const char* name;
        std::function<QString(const Record&)> field;
    } fields[] = {
        { "txtSurname", [](const Record& r) { return r.family; } },
        { "txtGivenName", [](const Record& r) { return r.given; } },
        { "txtThirdName", [](const Record& r) { return r.middle; } },
        { "txtIdent", [](const Record& r) { return r.policy; } },
    };
    auto* advanced = dialog->findChild<QPushButton*>(QStringLiteral("btnAdvancedSearch"));
    for (const auto& f : fields) {
        for (const QString& probe : kProbes) {
            SCOPED_TRACE(f.name);
            SCOPED_TRACE(probe.toStdString());
            // The lambda borrows f and probe by reference, so it must not run after this turn of
            // the loop. It is replaced for each probe before the button is clicked.
            drive = [&](QDialog* shown) {
                auto* edit = shown->findChild<QLineEdit*>(QLatin1String(f.name));
                // Reset comes before the typing: it removes what an earlier probe may have left,
                // so that a single field holds text when the search is accepted.
                shown->findChild<QPushButton*>(QStringLiteral("btnReset"))->click();
                edit->setFocus();
                guievents::typeText(edit, probe);
                shown->findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
                return shown->result();
            };
            advanced->click();
            search();
            QStringList shown = shownIdents();
            shown.sort();
            EXPECT_EQ(shown, expectedIdents(records, f.field, probe));
        }
    }
    // One comparison after all the probes: no typed text may have changed the row count, the
    // tables or the file's integrity.
    EXPECT_EQ(databaseState(), before);
}

// "По:" takes the whole of its day, and not the next one.
TEST_F(BrowserOverLocalStorageTest, TheEndDayCountsWhole)
{
    QList<Record> records = trickyRecords().mid(0, 3);
    // One record lies inside 5 March, one at the first instant of 6 March and one in the last
    // second of 4 March. A range from 5 March to 5 March must keep just the first, so an error of
    // a second at either end shows.
    records[0].received = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    records[1].received = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0));
    records[2].received = QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59));
    store(records);
    openBrowser();
    drive = [](QDialog* shown) {
        for (const char* name : { "dtStudyStart", "dtStudyEnd" }) {
            auto* edit = shown->findChild<QDateEdit*>(QLatin1String(name));
            // A date counts only once its editor has been pressed; setDate() alone would leave
            // that end of the range open.
            guievents::mousePress(edit, QPoint(5, 5));
            guievents::mouseRelease(edit, QPoint(5, 5));
            edit->setDate(QDate(2024, 3, 5));
        }
        shown->findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
        return shown->result();
    };
    dialog->findChild<QPushButton*>(QStringLiteral("btnAdvancedSearch"))->click();
    search();
    EXPECT_EQ(shownIdents(), QStringList { records[0].ident });
}

// Scrolled to the end, the table holds every matching row once, in the
// order of the sort (rows equal in it in the order they were stored), for
// every column and direction; deletes while scrolling change only that.
TEST_F(BrowserOverLocalStorageTest, PagesJoinUpInEverySortAlsoWithDeletes)
{
    QList<Record> records;
    for (int i = 0; i < 30; ++i) {
        Record record;
        // Repeats in every column, so the order among equal keys shows.
        record.family = QStringLiteral("Фамилия%1").arg(i % 7);
        record.given = QStringLiteral("Имя");
        record.middle = QStringLiteral("Отчество");
        // Serials are unique to their device.
        record.policy = QStringLiteral("P%1").arg(i % 5);
        // Record 13 gets "S1-13". These keys are compared as text, so "S1-13" comes before "S1-5".
        // With no two serials equal, this column has no ties, unlike the others.
        record.serial = QStringLiteral("S%1-%2").arg(i % 4).arg(i);
        record.received = QDateTime(QDate(2024, 2, 1 + i % 9), QTime(10, 0));
        record.birth = QDate(1960 + i % 6, 5, 17);
        records.append(record);
    }
    store(records);
    // Thirty rows in pages of seven take five pages, the last with two rows. Groups of equal keys
    // then lie across page borders, where a row could be lost or shown twice.
    openBrowser(7);

    // The sort key of each column, indexed by column number. Dates are written with the year
    // first, so that comparing them as text is comparing them in time.
    const std::function<QString(const Record&)> keys[] = {
        [](const Record& r) { return r.received.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); },
        [](const Record& r) { return r.family + QLatin1Char(' ') + r.given + QLatin1Char(' ') + r.middle; },
        [](const Record& r) { return r.birth.toString(QStringLiteral("yyyy-MM-dd")); },
        [](const Record& r) { return r.policy; },
        [](const Record& r) { return r.serial; },
    };
    // Deletions stay in the database from one sort to the next, so this list shrinks along with
    // it: 30 rows for the first pass, 21 for the tenth.
    QList<Record> remaining = records;
    int deletes = 0;
    for (int column = 0; column < 5; ++column) {
        for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            SCOPED_TRACE(column);
            SCOPED_TRACE(int(order));
            table->sortByColumn(column, order);
            search();
            // One deletion of a held row while the next page is on its way.
            QStringList deleted;
            scrollToTheEnd([&](int turn) {
                // Turn 1 comes in every pass: even 21 rows make three pages, the first from
                // search() and the others asked for in turns 0 and 1. The row count guards the use
                // of row 2.
                if (turn != 1 || model->rowCount() < 3)
                    return;
                // The ident is read before the removal, since afterwards another record may stand
                // in row 2.
                deleted.append(model->ecgIndexAt(model->index(2, 0)).ecgIdent());
                ASSERT_TRUE(model->removeRows(2, 1));
            });
            // The removal may be answered later than the last page, so it is waited for
            // separately. value(0) gives a null string if nothing was deleted, where at(0) would
            // be out of range.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shownIdents().contains(deleted.value(0)); }, 5000));
            for (const QString& ident : deleted) {
                // remove_if keeps the order of the rest, so an index in this list still tells
                // which of two records was stored first.
                remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                    [&](const Record& r) { return r.ident == ident; }),
                    remaining.end());
            }
            deletes += deleted.size();

            // The stored order (the row id) breaks ties, in the sort's direction.
            QList<int> positions;
            for (int i = 0; i < remaining.size(); ++i)
                positions.append(i);
            const bool descending = order == Qt::DescendingOrder;
            // Positions are sorted instead of records, so that a tie can be settled by comparing
            // them. Records 0 and 7 share a family name: ascending shows E000 first, descending
            // E007. Two positions are never equal, so the expected order has no free choice left.
            std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
                const int byKey = QString::compare(keys[column](remaining[a]), keys[column](remaining[b]));
                if (byKey != 0)
                    return descending ? byKey > 0 : byKey < 0;
                return descending ? a > b : a < b;
            });
            QStringList expected;
            for (int position : positions)
                expected.append(remaining[position].ident);
            EXPECT_EQ(shownIdents(), expected);
        }
    }
    // Five columns in two directions with one deletion each. This also proves that the hook fired
    // in every pass, and 30 - 10 leaves the 20 rows counted next.
    EXPECT_EQ(deletes, 10);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(), 20);
}

// A search the database cannot answer shows its failure under the table
// instead of an empty table without a word; the next search that answers
// takes the message away.
TEST_F(BrowserOverLocalStorageTest, ASearchTheDatabaseCannotAnswerIsShownUnderTheTable)
{
    QList<Record> records = trickyRecords().mid(0, 3);
    store(records);
    // Renamed after the rows are stored and before the browser opens, so the very first search
    // meets a missing table. The rows are kept and can be brought back by renaming.
    sql(QStringLiteral("ALTER TABLE Ecg RENAME TO EcgAside"));
    openBrowser();
    QLabel* failure = dialog->findChild<QLabel*>(QStringLiteral("lblSearchError"));
    ASSERT_NE(failure, nullptr);
    ASSERT_EQ(failure, dialog->searchFailureLabel());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->searchError(), QStringLiteral("Ошибка при получении данных ЭКГ"));
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), QStringLiteral("Ошибка при получении данных ЭКГ"));
    // It stands below the table.
    EXPECT_GE(failure->mapTo(dialog, QPoint(0, 0)).y(),
        table->mapTo(dialog, QPoint(0, table->height())).y());

    sql(QStringLiteral("ALTER TABLE EcgAside RENAME TO Ecg"));
    // Fresh criteria make the model ask again, and with no restriction in them all three rows must
    // come back.
    model->setSearchCriteria(ECGFullSearchCriteria());
    search();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(failure->isVisible());
}

// Two records deleted one after the other, the second asked while the first
// removal is still on its way: its answer arrives while the question is open
// and moves the rows up. The record the user chose goes, not the one that
// moved into its row.
TEST_F(
    BrowserOverLocalStorageTest, ASecondDeleteRemovesTheChosenRecordWhenTheFirstIsAnsweredMeanwhile)
{
    QList<Record> records = trickyRecords().mid(0, 3);
    store(records);
    openBrowser();
    const QStringList before = shownIdents();
    ASSERT_EQ(before.size(), 3);

    int questions = 0;
    dialog->setConfirmBox([&](QWidget*, const QString&, const QString&) {
        // Waiting inside the second question turns the event loop, so the answer to the first
        // removal arrives while the dialog still holds its second choice. The first question
        // returns at once, leaving its removal unanswered.
        if (++questions == 2) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 2; }, 5000))
                << "the first removal is answered while the second question is open";
        }
        return true;
    });
    // Nothing is delivered between the two: the first removal is unanswered
    // when the second is chosen.
    for (int row : { 0, 1 }) {
        // The request is made at the middle of the row's cell, as a right click there would do.
        // The menu is then hidden, so it is not left open while the delete is called directly.
        dialog->onCustomContextMenuRequested(table->visualRect(model->index(row, 1)).center());
        dialog->menu()->hide();
        dialog->onECGDelete();
    }
    EXPECT_EQ(questions, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 1; }, 5000));
    EXPECT_EQ(shownIdents(), QStringList { before[2] });
    // The model and the database are checked separately. With a single row left, group_concat
    // gives just its ident; a second row would add a comma and another ident.
    EXPECT_EQ(sql(QStringLiteral("SELECT group_concat(Ident) FROM Ecg")).toString(), before[2]);
}

// "Да" answered while the list is being refilled (its new search asked and
// not answered): the chosen record is removed from the database by its
// identity, and the refilled list does not show it.
TEST_F(BrowserOverLocalStorageTest, ADeleteConfirmedDuringARefillRemovesTheChosenRecord)
{
    QList<Record> records = trickyRecords().mid(0, 3);
    store(records);
    openBrowser();
    const QStringList before = shownIdents();
    ASSERT_EQ(before.size(), 3);
    QStringList warnings;
    // Warnings are collected instead of shown, so an unexpected one neither blocks the test nor
    // passes unnoticed.
    dialog->setWarningBox(
        [&](QWidget*, const QString&, const QString& text) { warnings.append(text); });
    dialog->setConfirmBox([&](QWidget*, const QString&, const QString&) {
        // New criteria and a tick start a search while the question is open. No events are
        // processed before the answer is returned, so the list is still empty when the removal is
        // confirmed and no row number can lead to the record.
        model->setSearchCriteria(ECGFullSearchCriteria());
        model->onTimer();
        EXPECT_EQ(model->rowCount(), 0);
        return true;
    });
    dialog->onCustomContextMenuRequested(table->visualRect(model->index(1, 1)).center());
    dialog->menu()->hide();
    dialog->onECGDelete();
    // Both conditions are needed: the list is empty while it is being refilled, and it may hold
    // three rows if the search was answered before the removal.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !model->isSearching() && model->rowCount() == 2; }, 5000));
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(shownIdents(), (QStringList { before[0], before[2] }));
    EXPECT_EQ(
        sql(QStringLiteral("SELECT COUNT(*) FROM Ecg WHERE Ident = '%1'").arg(before[1])).toInt(),
        0);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(), 2);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}
