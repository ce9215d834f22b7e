/*
 * Drives the record browser dialog offscreen, against a scripted storage whose answers each test
 * gives by hand. The fixture puts a real table model between the two and swaps the dialog's modal
 * runs, warnings and questions for recorders, so that no test waits for a user. A typical test
 * ticks the model, answers the page it asked for, opens the context menu on a row, chooses an
 * entry, and then checks the storage's requests, the recorded texts and the rows. Because requests
 * stay pending until answered, a test decides what arrives first, and that order is what many of
 * the tests are about.
 */
#include "dialogs/databrowserdialog.h"
#include "dialogs/datetimerangeedit.h"
#include "dialogs/dbextendedsearchdialog.h"
#include "dialogs/dbheaderview.h"

#include "database/databasemetatypes.h"
#include "database/ecgdbtablemodel.h"
#include "reports/printform.h"

#include "support/guievents.h"
#include "support/logcapture.h"
#include "support/offscreenwidgetfixture.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"
#include "support/scripteddbstorage.h"
#include "support/systemwritefailure.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <QVariant>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE declares a function of its own and
// cannot be used inside a namespace.
static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Builds one list row whose visible fields follow from `number`: 5 gives the serial C021000005 and
// the time 09:05, so the number must stay below 60. The index gets a new UUID on each call, so two
// calls with the same number are two different records. Tests that compare identity keep the row
// in a variable.
ECGDBMetadata makeRow(int number)
{
    const ECGIndex index(QUuid::createUuid(), QStringLiteral("C0210000%1").arg(number, 2, 10, QLatin1Char('0')));
    return ECGDBMetadata(ECGDBKeyData(), index.ecgIdent(), QStringLiteral("Пациент %1").arg(number),
        QDateTime(QDate(2024, 3, 5), QTime(9, number)), QDate(1970, 1, 1), QStringLiteral("Врач"),
        QString::number(number), QStringLiteral("S%1").arg(number), index);
}

// Records the URLs the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it has to stay a slot (or be invokable)
    // and keep its name.
    void open(const QUrl& url) { opened.append(url); }
};

// Stands in for the print form: it reports the outcome the test chose.
class StubPrintForm : public QWidget
{
    Q_OBJECT
public:
    // Invokable by name, since the dialog gets this widget as a plain QWidget and does not know
    // its type. The text returns in the warning that the "failed" outcome must show.
    Q_INVOKABLE QString errorText() const { return QStringLiteral("Не удалось записать файл"); }
signals:
    void succeeded();
    void cancelled();
    void failed();
};

// Holds the dialog, model and storage for one test, and the switches that decide how the replaced
// boxes answer. The helpers use fatal assertions, which leave only the helper itself: the test
// body goes on after one fails.
class DataBrowserDialogTest : public OffscreenWidgetFixture
{
protected:
    // The boxes are replaced before the model is attached and the window shown, so nothing can
    // open a real one. Attaching the model already asks the storage for the users and devices
    // lists, and these two requests stay unanswered until a test settles them.
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        initViewerResources();
        registerDatabaseMetaTypes();
        storage = new ScriptedDBStorage;
        model = new ECGDBTableModel(storage);
        model->setPageSize(7);
        dialog = new DataBrowserDialog;
        // Enters no event loop: the dialog to be run is handed to `drive`, or counts as rejected
        // at once when no test has set it.
        dialog->setModalRun([this](QDialog* shown) {
            ++modalRuns;
            return drive ? drive(shown) : int(QDialog::Rejected);
        });
        dialog->setWarningBox([this](QWidget*, const QString& title, const QString& text) {
            warnings.append(title + QLatin1Char('|') + text);
        });
        dialog->setConfirmBox([this](QWidget*, const QString& title, const QString& text) {
            // The order matters: the question is recorded, then `duringQuestion` runs, and only
            // then is the answer read. That lets the callback itself change `confirmAnswer`, as
            // the "user says No" case does.
            confirmations.append(title + QLatin1Char('|') + text);
            if (duringQuestion)
                duringQuestion();
            return confirmAnswer;
        });
        dialog->setDataModel(model, storage);
        showWidget(dialog, QSize(912, 470));
        table = dialog->findChild<QTableView*>(QStringLiteral("tblMain"));
        ASSERT_NE(table, nullptr);
    }

    void TearDown() override
    {
        // The model was built on the storage pointer, so it is deleted before the storage.
        OffscreenWidgetFixture::TearDown();
        delete model;
        delete storage;
        flushEvents();
    }

    // Runs the model's tick and answers its first page with `rows`.
    void showRows(const QList<ECGDBMetadata>& rows)
    {
        // The tick sends the search that is waiting, so one must be due. A test that shows a
        // second list first calls sort() or setSearchCriteria(); otherwise the last page request
        // would be the one already answered.
        model->onTimer();
        flushEvents();
        const ScriptedDBStorage::Request page = storage->last(QStringLiteral("page"));
        ASSERT_TRUE(page.response);
        ASSERT_EQ(page.offset, 0);
        // The total equals the number of rows handed over, so this one page is the whole list.
        page.response->setResponseData(ScriptedDBStorage::searchResult(rows, rows.size()));
        flushEvents();
        ASSERT_EQ(model->rowCount(), rows.size());
    }

    // A right click at the centre of `row` (below the last row when past it).
    void openMenuAt(int row)
    {
        QPoint pos;
        // Needs at least one row, as the point below the list is measured from the last one. A
        // number past the end always gives the same point, three row heights under the last row:
        // in a list of three, rows 5 and 9 would both land there.
        if (row < model->rowCount()) {
            pos = table->visualRect(model->index(row, 1)).center();
        } else {
            const QRect last = table->visualRect(model->index(model->rowCount() - 1, 1));
            pos = QPoint(last.center().x(), last.bottom() + 3 * last.height());
        }
        // The call returns with the menu still open, which lets a test change the list between the
        // right click and the choice.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(table->viewport(), &event);
        flushEvents();
        ASSERT_TRUE(dialog->menu()->isVisible());
    }

    // Clicks the menu entry with `text`.
    void choose(const QString& text)
    {
        // Clicks at the entry's place in the open menu instead of triggering the action, so the
        // menu handles it and closes as it would for a user. The text must match exactly, and
        // openMenuAt() has to come first.
        QMenu* menu = dialog->menu();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                const QPoint at = menu->actionGeometry(action).center();
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
                flushEvents();
                return;
            }
        }
        FAIL() << "no menu entry " << text.toStdString();
    }

    ScriptedDBStorage* storage = nullptr;
    ECGDBTableModel* model = nullptr;
    DataBrowserDialog* dialog = nullptr;
    QTableView* table = nullptr;
    // Plays the user in a modal run and returns the dialog's result. Tests put in lambdas that
    // hold references to their own locals, so a lambda must not be run after those locals are
    // gone.
    std::function<int(QDialog*)> drive;
    int modalRuns = 0;
    // Both lists keep one entry per box, as "title|text"; a box without a title starts with the
    // bar.
    QStringList warnings;
    QStringList confirmations;
    // Read at the end of each question, so it applies to later ones too until it is set again.
    bool confirmAnswer = true;
    // Runs while the question is open, as its event loop would deliver.
    std::function<void()> duringQuestion;
    LogCapture log;
};

} // namespace

TEST_F(DataBrowserDialogTest, FixedWidthColumnsAndMenu)
{
    EXPECT_EQ(dialog->width(), 912);
    // Equal minimum and maximum widths are what make the width fixed; the current width alone
    // would only repeat the size the fixture asked for.
    EXPECT_EQ(dialog->minimumWidth(), 912);
    EXPECT_EQ(dialog->maximumWidth(), 912);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("База данных"));
    EXPECT_EQ(table->horizontalHeader(), dialog->headerView());
    const int widths[] = { 256, 128, 128, 128, 128 };
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(table->columnWidth(column), widths[column]) << column;
    EXPECT_EQ(dialog->headerView()->inputs().size(), 5);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("btnGenerate"))->isVisible());

    QStringList texts;
    for (QAction* action : dialog->menu()->actions()) {
        texts.append(action->text());
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    // Compares the whole list, so the order of the entries counts as well as their texts.
    EXPECT_EQ(texts, (QStringList { QStringLiteral("Открыть"), QStringLiteral("Отправить"),
                         QStringLiteral("Удалить"), QStringLiteral("Распечатать") }));
}

TEST_F(DataBrowserDialogTest, BelowTheLastRowTheMenuDoesNothing)
{
    showRows({ makeRow(1), makeRow(2), makeRow(3) });
    // The menu closes with each choice, so it is opened anew for every entry.
    for (const char* entry : { "Открыть", "Распечатать", "Удалить", "Отправить" }) {
        openMenuAt(5);
        choose(QString::fromUtf8(entry));
    }
    EXPECT_TRUE(dialog->isVisible());
    // Rejected is also the value of a dialog that has not finished, so it is the visibility check
    // above that shows the browser stayed open.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(storage->count(QStringLiteral("load")), 0);
    EXPECT_EQ(storage->count(QStringLiteral("remove")), 0);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(dialog->selectedECGIndex().isEmpty());
    // The send entry does run, and its log line shows that it was given an invalid index, with row
    // and column -1. Exactly one such line is expected, as it is chosen once.
    EXPECT_EQ(log.count(QStringLiteral("send ecg at: QModelIndex(-1,-1,0x0,QObject(0x0))\n")), 1)
        << log.lines().join(QLatin1Char('|')).toStdString();
}

TEST_F(DataBrowserDialogTest, OpenAcceptsWithTheRowsRecordAndEscapeRejects)
{
    const QList<ECGDBMetadata> rows { makeRow(1), makeRow(2), makeRow(3) };
    showRows(rows);
    openMenuAt(1);
    choose(QStringLiteral("Открыть"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->selectedECGIndex(), rows[1].index());

    dialog->show();
    // Set to Accepted beforehand, so that the Rejected found below can only come from Escape.
    dialog->setResult(QDialog::Accepted);
    guievents::pressKey(dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

// The list is searched again while the menu is open: the record that was
// under the pointer goes, not the one that now fills its row.
TEST_F(DataBrowserDialogTest, DeleteRemovesTheChosenRecordAfterAResort)
{
    const ECGDBMetadata a = makeRow(1), b = makeRow(2), c = makeRow(3);
    showRows({ a, b, c });
    // Row 1 is `b` when the menu opens. After the new sort the rows are c, a, b, so row 1 is `a`
    // and a removal by row number would take the wrong record.
    openMenuAt(1);
    model->sort(1, Qt::DescendingOrder);
    showRows({ c, a, b });
    choose(QStringLiteral("Удалить"));
    ASSERT_EQ(storage->count(QStringLiteral("remove")), 1);
    const ScriptedDBStorage::Request removal = storage->last(QStringLiteral("remove"));
    EXPECT_EQ(removal.argument.value<ECGIndex>(), b.index());
    // The row goes when the storage confirms, not when the removal is asked; the two left keep the
    // new order c, a.
    removal.response->setResponseData(QVariant::fromValue(b.index()));
    flushEvents();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->ecgIndexAt(model->index(0, 0)), c.index());
    EXPECT_EQ(model->ecgIndexAt(model->index(1, 0)), a.index());

    // A record that left the list meanwhile removes nothing, and the user
    // is told so.
    openMenuAt(0);
    // The menu was opened on `c`. The new search leaves only `a`, which now fills row 0 and must
    // not be removed in its place.
    model->setSearchCriteria(ECGFullSearchCriteria());
    showRows({ a });
    choose(QStringLiteral("Удалить"));
    EXPECT_EQ(storage->count(QStringLiteral("remove")), 1);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(warnings,
        QStringList { QStringLiteral("Ошибка|Список записей изменился, запись не удалена.") });
    warnings.clear();

    // In place, once the user said Yes to the question; No removes nothing.
    confirmations.clear();
    // From here the list stays as it is, so only the answer to the question decides. The request
    // count stays at 1 after No and becomes 2 after Yes.
    confirmAnswer = false;
    openMenuAt(0);
    choose(QStringLiteral("Удалить"));
    EXPECT_EQ(confirmations, QStringList { QStringLiteral("|Удалить запись?") });
    EXPECT_EQ(storage->count(QStringLiteral("remove")), 1);
    EXPECT_EQ(model->rowCount(), 1);
    confirmAnswer = true;
    openMenuAt(0);
    choose(QStringLiteral("Удалить"));
    EXPECT_EQ(confirmations.size(), 2);
    // The question goes through the confirm box, never through the modal runner, so nothing in
    // this test may have counted a run.
    EXPECT_EQ(modalRuns, 0);
    ASSERT_EQ(storage->count(QStringLiteral("remove")), 2);
    EXPECT_EQ(storage->last(QStringLiteral("remove")).argument.value<ECGIndex>(), a.index());
}

// The question's event loop delivers what arrives meanwhile: an earlier
// removal's answer or a new search moves the rows, or empties them while the
// list is refilled. Exactly the record the user chose goes, by its identity
// also while the list is refilled (whichever answer comes first), and
// nothing, with a box that says so, when it has left the list.
TEST_F(DataBrowserDialogTest, DeleteRemovesTheChosenRecordWhateverArrivesDuringTheQuestion)
{
    const ECGDBMetadata a = makeRow(1), b = makeRow(2), c = makeRow(3), d = makeRow(4);
    enum class Meanwhile {
        EarlierRemovalAnswered,
        SearchedAgain,
        RefillPageFirst,
        RefillRemovalFirst,
        ChosenLeftTheList,
        UserSaysNo
    };
    const struct
    {
        const char* name;
        Meanwhile meanwhile;
        // Whether a request for the chosen record must reach the storage; if not, none may be sent
        // at all.
        bool removesChosen;
    } cases[] = {
        { "an earlier removal is answered", Meanwhile::EarlierRemovalAnswered, true },
        { "the list is searched again", Meanwhile::SearchedAgain, true },
        { "the list is being refilled, its page answers first", Meanwhile::RefillPageFirst, true },
        { "the list is being refilled, the removal answers first", Meanwhile::RefillRemovalFirst,
            true },
        { "the chosen record left the list", Meanwhile::ChosenLeftTheList, false },
        { "the user says No", Meanwhile::UserSaysNo, false },
    };
    for (const auto& c_ : cases) {
        SCOPED_TRACE(c_.name);
        // Cleared before anything else, as the previous case's callback refers to locals of a
        // finished loop turn, and the first case asks an extra question before it sets its own.
        // The answer is reset because the "No" case leaves it false.
        duringQuestion = {};
        confirmAnswer = true;
        warnings.clear();
        const bool refill = c_.meanwhile == Meanwhile::RefillPageFirst
            || c_.meanwhile == Meanwhile::RefillRemovalFirst;
        // A new search makes showRows() start each case from the same four rows, whatever the case
        // before did to the list.
        model->setSearchCriteria(ECGFullSearchCriteria());
        showRows({ a, b, c, d });
        ScriptedDBStorage::Request earlier;
        if (c_.meanwhile == Meanwhile::EarlierRemovalAnswered) {
            // The first row's removal is asked and not answered yet: its row
            // stays until the storage confirms.
            openMenuAt(0);
            choose(QStringLiteral("Удалить"));
            earlier = storage->last(QStringLiteral("remove"));
            ASSERT_EQ(earlier.argument.value<ECGIndex>(), a.index());
            ASSERT_EQ(model->rowCount(), 4);
        }
        // The storage's counts run on through all cases, so the requests made up to here are
        // skipped later. In the first case that leaves out the removal of `a`, and only the one
        // for `c` is looked at.
        const int removals = storage->count(QStringLiteral("remove"));

        duringQuestion = [&] {
            switch (c_.meanwhile) {
            case Meanwhile::EarlierRemovalAnswered:
                // Takes away row 0, so `c` moves from row 2 to row 1 and row 2 now holds `d`.
                earlier.response->setResponseData(QVariant::fromValue(a.index()));
                flushEvents();
                ASSERT_EQ(model->rowCount(), 3);
                break;
            case Meanwhile::SearchedAgain:
                model->sort(1, Qt::DescendingOrder);
                // Turned round, the list has `c` in row 1 and `b` in row 2, where the menu was
                // opened.
                showRows({ d, c, b, a });
                break;
            case Meanwhile::RefillPageFirst:
            case Meanwhile::RefillRemovalFirst:
                model->setSearchCriteria(ECGFullSearchCriteria());
                // The tick sends the new search and empties the list, and its page is left
                // unanswered on purpose. The chosen record then has no row at all, and only its
                // identity is left to remove it by.
                model->onTimer();
                flushEvents();
                ASSERT_EQ(model->rowCount(), 0);
                ASSERT_TRUE(model->isRefilling());
                break;
            case Meanwhile::ChosenLeftTheList:
                model->setSearchCriteria(ECGFullSearchCriteria());
                // Row 2 still exists but holds `d`, so a check that the row is valid would not
                // notice that `c` has gone.
                showRows({ a, b, d });
                break;
            case Meanwhile::UserSaysNo:
                confirmAnswer = false;
                break;
            }
        };
        openMenuAt(2);
        choose(QStringLiteral("Удалить"));
        flushEvents();
        const QList<ScriptedDBStorage::Request> asked
            = storage->requests(QStringLiteral("remove")).mid(removals);
        // The two cases without a request differ in the box: a list that changed is reported,
        // while the user's own No is not.
        if (!c_.removesChosen) {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_EQ(warnings,
                c_.meanwhile == Meanwhile::ChosenLeftTheList ? QStringList { QStringLiteral(
                    "Ошибка|Список записей изменился, запись не удалена.") }
                                                             : QStringList());
            continue;
        }
        EXPECT_TRUE(warnings.isEmpty());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().argument.value<ECGIndex>(), c.index());
        // The page was asked before the removal and still holds the record.
        const auto answerPage = [&] {
            // The page was put together before the removal, so it still lists `c` and gives a
            // total of 4. Answered first, it fills four rows and the removal takes one out.
            // Answered last, the model has to leave `c` out by itself, since its removal is
            // already confirmed. Both ways end with three rows.
            storage->last(QStringLiteral("page"))
                .response->setResponseData(ScriptedDBStorage::searchResult({ a, b, c, d }, 4));
            flushEvents();
        };
        if (c_.meanwhile == Meanwhile::RefillPageFirst)
            answerPage();
        asked.first().response->setResponseData(QVariant::fromValue(c.index()));
        flushEvents();
        if (c_.meanwhile == Meanwhile::RefillRemovalFirst)
            answerPage();
        // The loop below would also pass on an empty list, so the count shows that the refill
        // really brought the other rows back.
        if (refill) {
            EXPECT_EQ(model->rowCount(), 3);
        }
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_NE(model->ecgIndexAt(model->index(row, 0)), c.index());
    }
}

// "Удалить" chosen again for a record whose removal is on its way asks
// nothing more: no second question, no second request, and so no box saying
// that the record does not exist.
TEST_F(DataBrowserDialogTest, ARecordWhoseRemovalIsOnItsWayIsNotSentAgain)
{
    const ECGDBMetadata a = makeRow(1), b = makeRow(2);
    showRows({ a, b });
    // The first turn asks the question and sends the request. As the storage has not answered, the
    // row is still there for the second turn, which must add neither a question nor a request.
    for (int turn = 0; turn < 2; ++turn) {
        openMenuAt(1);
        choose(QStringLiteral("Удалить"));
    }
    EXPECT_EQ(confirmations.size(), 1);
    ASSERT_EQ(storage->count(QStringLiteral("remove")), 1);
    EXPECT_TRUE(model->isRemoving(b.index()));
    // The table model refuses a second request too, by row or by identity.
    EXPECT_TRUE(model->removeRows(1, 1));
    EXPECT_EQ(model->requestRemoval(b.index()), ECGDBTableModel::RemovalRequest::OnItsWay);
    // removeRows() reported true although it sent nothing, so its result does not tell a new
    // request from a refused one; the unchanged count does.
    EXPECT_EQ(storage->count(QStringLiteral("remove")), 1);
    storage->last(QStringLiteral("remove"))
        .response->setResponseData(QVariant::fromValue(b.index()));
    flushEvents();
    EXPECT_TRUE(warnings.isEmpty());
    // The mark lasts only until the storage answers.
    EXPECT_FALSE(model->isRemoving(b.index()));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->ecgIndexAt(model->index(0, 0)), a.index());
}

// A removal the storage refuses keeps its row and shows the storage's reason.
TEST_F(DataBrowserDialogTest, ARefusedRemovalShowsTheStoragesMessage)
{
    const ECGDBMetadata a = makeRow(1), b = makeRow(2);
    showRows({ a, b });
    openMenuAt(1);
    choose(QStringLiteral("Удалить"));
    ASSERT_EQ(storage->count(QStringLiteral("remove")), 1);
    storage->last(QStringLiteral("remove"))
        .response->setError(QStringLiteral("Не удалось удалить ЭКГ!"));
    flushEvents();
    EXPECT_EQ(warnings, QStringList { QStringLiteral("Ошибка|Не удалось удалить ЭКГ!") });
    // Since a row is taken out only on confirmation, an error leaves the list as it was, with `b`
    // still in row 1.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->ecgIndexAt(model->index(1, 0)), b.index());
}

// Walks the print entry with a stub in place of the form, so each outcome can be chosen. The stub
// writes no file: whether the browser opens the PDF is decided by the signal it receives.
TEST_F(DataBrowserDialogTest, PrintOpensOnlyAWrittenFile)
{
    UrlRecorder urls;
    // File URLs now go to the recorder instead of the desktop's viewer. The handler is
    // process-wide and `urls` is a local, so it is removed again at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    const ECGDBMetadata row = makeRow(4);
    showRows({ row });
    // Called for each request the storage gets; only loads are answered here, and others stay
    // pending.
    storage->answer = [](const ScriptedDBStorage::Request& request) {
        if (request.operation == QLatin1String("load"))
            request.response->setResponseData(QVariant::fromValue(ECGDocument()));
    };

    QString promptAnswer;
    QString caption;
    // Stands for the system's file dialog. It reads `promptAnswer` by reference, so a case changes
    // the answer without installing the prompt again.
    dialog->setSaveFilePrompt(
        [&](QWidget*, const QString& title, const QString& directory, const QString& filter) {
            caption = title + QLatin1Char('|') + directory + QLatin1Char('|') + filter;
            return promptAnswer;
        });
    int forms = 0;
    QString formFile;
    dialog->setPrintFormFactory([&](const ECGDocument&, const QString& fileName) -> QWidget* {
        ++forms;
        formFile = fileName;
        return new StubPrintForm;
    });
    const char* outcome = "";
    // Emits the chosen signal by its name. The direct call means the browser's handlers have run
    // before the result is read. The stub is created without a parent, so finding it here also
    // shows that the browser put it inside the dialog it runs.
    drive = [&](QDialog* shown) {
        auto* form = shown->findChild<StubPrintForm*>();
        EXPECT_NE(form, nullptr);
        if (form)
            QMetaObject::invokeMethod(form, outcome, Qt::DirectConnection);
        return shown->result();
    };

    struct Case
    {
        const char* prompt;
        const char* signal;
        int forms;
        int opened;
        int warnings;
    };
    // An empty file name, as from a prompt that was left, stops before any form is made. With a
    // name there is one form: success opens the file, failure gives one warning, and cancelling
    // does neither.
    const Case cases[] = {
        { "", "succeeded", 0, 0, 0 },
        { "/tmp/report.pdf", "succeeded", 1, 1, 0 },
        { "/tmp/report.pdf", "failed", 1, 0, 1 },
        { "/tmp/report.pdf", "cancelled", 1, 0, 0 },
        { "/tmp/report", "succeeded", 1, 1, 0 }, // the suffix is added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        SCOPED_TRACE(c.prompt);
        forms = 0;
        urls.opened.clear();
        warnings.clear();
        promptAnswer = QString::fromUtf8(c.prompt);
        outcome = c.signal;
        openMenuAt(0);
        choose(QStringLiteral("Распечатать"));
        flushEvents();
        EXPECT_EQ(caption,
            QStringLiteral("Укажите PDF-файл для сохранения|%1|Файлы PDF (*.pdf)").arg(QDir::homePath()));
        EXPECT_EQ(forms, c.forms);
        ASSERT_EQ(urls.opened.size(), c.opened);
        if (c.opened > 0) {
            EXPECT_EQ(urls.opened.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf")));
        }
        ASSERT_EQ(warnings.size(), c.warnings);
        if (c.warnings > 0) {
            EXPECT_EQ(warnings.first(), QStringLiteral("Ошибка|Не удалось записать файл"));
        }
    }
    // The last case was given "/tmp/report", so the suffix is already there when the form is made,
    // not only when the file is opened.
    EXPECT_EQ(formFile, QStringLiteral("/tmp/report.pdf"));

    // A record that cannot be loaded prints nothing; its response goes.
    urls.opened.clear();
    // With no automatic answer the load stays pending, so the test can watch the response object
    // and fail it by hand.
    storage->answer = {};
    forms = 0;
    caption.clear();
    openMenuAt(0);
    choose(QStringLiteral("Распечатать"));
    // The guarded pointer becomes null when the response is deleted, which is how the test sees it
    // go.
    QPointer<ECGDBStorageResponse> load = storage->last(QStringLiteral("load")).response;
    ASSERT_FALSE(load.isNull());
    load->setError(QStringLiteral("Не удалось получить ЭКГ"));
    flushEvents();
    // A second pass, for a deletion that was only posted while the first one delivered the error.
    flushEvents();
    EXPECT_TRUE(load.isNull());
    EXPECT_TRUE(caption.isEmpty());
    EXPECT_EQ(forms, 0);
    EXPECT_TRUE(urls.opened.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The browser's own print form: the loaded record reaches the print dialog,
// and only a PDF that the dialog really wrote is opened. The form's target is
// the PDF file; its printer program is one that does not exist.
TEST_F(DataBrowserDialogTest, ThePrintDialogWritesTheLoadedRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The print dialog keeps its choices in the user's options file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    UrlRecorder urls;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");

    ECGDocument record = randomrecord::makeDocument(11, LeadSystemConversion(), 1000);
    // Known values replace the random ones, so that they can be looked for in the form and in the
    // PDF's text. The other two names are emptied so that the family name stands alone.
    PatientRecord patient = record.patientRecord();
    patient.setFamilyName(QStringLiteral("Печатникова"));
    patient.setGivenName(QString());
    patient.setMiddleName(QString());
    patient.setIdent(QStringLiteral("4455667788"));
    record.setPatientRecord(patient);
    showRows({ makeRow(1) });
    storage->answer = [&](const ScriptedDBStorage::Request& request) {
        if (request.operation == QLatin1String("load"))
            request.response->setResponseData(QVariant::fromValue(record));
    };

    // A regular file where the report's folder should be: nothing can be
    // written below it.
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    {
        // The inner scope closes the file before any case tries to use its path as a folder.
        QFile plain(notAFolder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("not a folder");
    }
    QString target;
    dialog->setSaveFilePrompt([&](QWidget*, const QString&, const QString&, const QString&) { return target; });

    struct Case
    {
        const char* name;
        QString file;
        const char* button; // pressed after choosing the PDF target
        bool opened;
        QString warning;
    };
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    const QString unwritable = notAFolder + QStringLiteral("/report.pdf");
    const Case cases[] = {
        { "written", report, "pushButton_print", true, QString() },
        // The system's reason on a line of its own.
        { "unwritable", unwritable, "pushButton_print", false,
            QStringLiteral("Ошибка|Не удалось записать PDF-файл: ") + unwritable + QLatin1Char('\n')
                + systemWriteFailure(unwritable) },
        { "left", dir.filePath(QStringLiteral("left.pdf")), "pushButton_Cancel", false, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        urls.opened.clear();
        warnings.clear();
        target = c.file;
        QString shownFamily;
        int forms = 0;
        // Set anew for each case, as it refers to that case's locals. A run without a print form
        // leaves `forms` at 0, which the check after the menu choice catches.
        drive = [&](QDialog* shown) {
            auto* form = shown->findChild<printform*>();
            if (!form)
                return int(QDialog::Rejected);
            ++forms;
            // Both are replaced before the dialog is shown, so the result does not depend on the
            // printers or print program of the machine.
            form->setDefaultPrinterSource([] { return QString(); });
            form->setPrintProgram(dir.filePath(QStringLiteral("no-such-print-program")));
            // Shown without an event loop of its own, so the clicks below are made from here and
            // the result can be read straight after them.
            shown->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
            EXPECT_TRUE(form->isVisible());
            shownFamily = form->metaData().getPatientData().getFamilyName();
            EXPECT_EQ(form->selectedPrinter(), 3) << "opened on the PDF file it was given";
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("pushButton_pdf")), Qt::LeftButton);
            auto* button = form->findChild<QPushButton*>(QLatin1String(c.button));
            EXPECT_TRUE(button && button->isEnabled());
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            return shown->result();
        };
        openMenuAt(0);
        choose(QStringLiteral("Распечатать"));
        flushEvents();

        ASSERT_EQ(forms, 1);
        EXPECT_EQ(shownFamily, QStringLiteral("Печатникова"));
        EXPECT_EQ(urls.opened.size(), c.opened ? 1 : 0);
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList() : QStringList { c.warning });
        if (!c.opened) {
            // Neither a failed nor a cancelled run may leave a file at its target.
            EXPECT_FALSE(QFile::exists(c.file));
            continue;
        }
        ASSERT_EQ(urls.opened.size(), 1);
        EXPECT_EQ(urls.opened.first(), QUrl::fromLocalFile(report));
        QFile written(report);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, so an empty or foreign file is caught before
        // its text is read.
        EXPECT_TRUE(written.read(5) == "%PDF-");
        QProcess reader;
        // Needs the pdftotext program on the machine; the argument "-" sends the text to standard
        // output. If it cannot be started, the wait returns false and the test fails.
        reader.start(QStringLiteral("pdftotext"), { report, QStringLiteral("-") });
        ASSERT_TRUE(reader.waitForFinished(30000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QStringLiteral("Печатникова"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("4455667788"))) << text.toStdString();
    }
    // The print dialog goes with its run; nothing is left under the browser.
    EXPECT_EQ(dialog->findChild<printform*>(), nullptr);

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Puts back the folder that Qt uses for native user settings on Unix, since the path set above
    // holds for the whole process and the temporary folder goes with this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// Dates read with their whole year in both languages: the table's received
// and birth dates, the date filters under the header and the extended
// search's dates, in a browser opened in the language and in one that was
// open when the language changed.
TEST_F(DataBrowserDialogTest, DatesShowTheWholeYearInBothLanguages)
{
    // A default-constructed locale is a copy of the current default, kept here so that it can be
    // restored.
    const QLocale savedLocale;
    // The birth filter, the received filter's from and to, then the extended
    // search's birth date, start and end.
    const auto readFilters = [this](DataBrowserDialog* browser) {
        QStringList texts;
        const QList<QWidget*> inputs = browser->headerView()->inputs();
        auto* birth = qobject_cast<QDateEdit*>(inputs.value(2));
        auto* received = qobject_cast<DateTimeRangeEdit*>(inputs.value(0));
        texts << (birth ? birth->text() : QStringLiteral("<none>"))
              << (received ? received->fromEdit()->text() : QStringLiteral("<none>"))
              << (received ? received->toEdit()->text() : QStringLiteral("<none>"));
        drive = [&texts](QDialog* shown) {
            for (const char* name : { "dtBirthDate", "dtStudyStart", "dtStudyEnd" }) {
                auto* edit = shown->findChild<QDateEdit*>(QLatin1String(name));
                texts << (edit ? edit->text() : QStringLiteral("<none>"));
            }
            return int(QDialog::Rejected);
        };
        // The click runs `drive` before it returns, so the three dates of the extended search are
        // already added. The callback refers to the local list, so it is cleared before the
        // function ends.
        browser->findChild<QPushButton*>(QStringLiteral("btnAdvancedSearch"))->click();
        drive = {};
        return texts;
    };

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    // English comes first, with the catalogue installed. Russian follows without one, as the texts
    // in the source are Russian, so the second pass also covers the change back. A two-digit year
    // such as 3/5/24 would fail the comparison.
    const struct
    {
        const char* language;
        QLocale locale;
        bool translated;
        QStringList cells;
        QStringList filters;
    } languages[] = {
        { "English", QLocale(QLocale::English, QLocale::UnitedStates), true,
            { "3/5/2024 9:05 AM", "1/1/1970" },
            { "1/1/2000", "1/1/2000 12:00 AM", "1/1/2000 12:00 AM", "1/1/2000", "1/1/2000",
                "1/1/2000" } },
        { "Russian", QLocale(QLocale::Russian, QLocale::Russia), false,
            { "05.03.2024 09:05", "01.01.1970" },
            { "01.01.2000", "01.01.2000 00:00", "01.01.2000 00:00", "01.01.2000", "01.01.2000",
                "01.01.2000" } },
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        // As the interface translator does: the locale first, then the
        // catalogue, whose change reaches every window.
        QLocale::setDefault(language.locale);
        // Installing or removing a translator sends a language change event to the application,
        // and the flush below lets the open browser handle it.
        if (language.translated)
            QCoreApplication::installTranslator(&english);
        else
            QCoreApplication::removeTranslator(&english);
        flushEvents();
        // A browser opened meanwhile searched again: the row is shown anew.
        model->setSearchCriteria(ECGFullSearchCriteria());
        showRows({ makeRow(5) }); // received 05.03.2024 09:05, born 01.01.1970
        EXPECT_EQ((QStringList { model->data(model->index(0, 0)).toString(),
                      model->data(model->index(0, 2)).toString() }),
            language.cells);
        // This browser stays open through both passes, so it has to follow the change to English
        // and then the one to Russian.
        EXPECT_EQ(readFilters(dialog), language.filters) << "the browser open at the change";

        // Shares the fixture's model, storage and `drive`, but not its boxes for warnings and
        // questions, which reading the dates does not use. It is deleted in the same pass, so the
        // next one starts with only the old browser open.
        auto* opened = new DataBrowserDialog;
        opened->setModalRun(
            [this](QDialog* shown) { return drive ? drive(shown) : int(QDialog::Rejected); });
        opened->setDataModel(model, storage);
        showWidget(opened, QSize(912, 470));
        EXPECT_EQ(readFilters(opened), language.filters) << "the browser opened in the language";
        delete opened;
    }
    QCoreApplication::removeTranslator(&english);
    // The default locale belongs to the whole process and would otherwise change how later tests
    // format dates.
    QLocale::setDefault(savedLocale);
    flushEvents();
}

// Opened before the storage answered the lists, the extended search offers
// only its first entries; an accepted search replaces the model's criteria.
TEST_F(DataBrowserDialogTest, ExtendedSearchOpenedBeforeTheListsArrive)
{
    // Both lists were asked for during set-up and are still unanswered, which is the state this
    // test needs.
    ASSERT_EQ(storage->count(QStringLiteral("users")), 1);
    ASSERT_EQ(storage->count(QStringLiteral("devices")), 1);
    QStringList userItems, deviceItems;
    // Reads the two boxes, types a surname and presses the search button, so the run ends with the
    // dialog's own result and not a made-up one.
    drive = [&](QDialog* shown) {
        auto* search = qobject_cast<DBExtendedSearchDialog*>(shown);
        EXPECT_NE(search, nullptr);
        if (!search)
            return int(QDialog::Rejected);
        auto* users = search->findChild<QComboBox*>(QStringLiteral("cmbUser"));
        auto* devices = search->findChild<QComboBox*>(QStringLiteral("cmdDevice"));
        for (int i = 0; i < users->count(); ++i)
            userItems.append(users->itemText(i));
        for (int i = 0; i < devices->count(); ++i)
            deviceItems.append(devices->itemText(i));
        auto* surname = search->findChild<QLineEdit*>(QStringLiteral("txtSurname"));
        surname->setFocus();
        guievents::typeText(surname, QStringLiteral("Ёлк"));
        search->findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
        return search->result();
    };
    auto* family = qobject_cast<QLineEdit*>(dialog->headerView()->inputs().at(1));
    family->setFocus();
    // Typed into the header first, so that two surnames compete: "Ив" here and "Ёлк" in the
    // extended search.
    guievents::typeText(family, QStringLiteral("Ив"));
    dialog->findChild<QPushButton*>(QStringLiteral("btnAdvancedSearch"))->click();
    EXPECT_EQ(userItems, QStringList { QStringLiteral("Не указан") });
    EXPECT_EQ(deviceItems, QStringList { QStringLiteral("Не указано") });
    EXPECT_EQ(log.count(QStringLiteral("extended search dialog accepted!\n")), 1);

    // The accepted search is sent only at the model's next tick; its request carries the criteria
    // that are checked here.
    model->onTimer();
    flushEvents();
    const auto criteria = storage->last(QStringLiteral("page")).argument.value<ECGFullSearchCriteria>();
    EXPECT_EQ(criteria.patientSearchCriteria().familyName(), QStringLiteral("Ёлк"))
        << "the header's value no longer counts";
    // The header keeps its text on screen although the search no longer uses it.
    EXPECT_EQ(family->text(), QStringLiteral("Ив"));
}

// While a search is held back, typing, the menu and Escape are handled at
// once; the typing makes one more search, after the held one's answer.
TEST_F(DataBrowserDialogTest, AHeldSearchBlocksNothing)
{
    // Sends the first search and leaves it unanswered, which holds it back for most of the test.
    model->onTimer();
    flushEvents();
    ASSERT_EQ(storage->count(QStringLiteral("page")), 1);
    auto* family = qobject_cast<QLineEdit*>(dialog->headerView()->inputs().at(1));
    family->setFocus();
    const QString typed = QStringLiteral("ИвановаПетроваСидоро");
    ASSERT_EQ(typed.size(), 20);
    guievents::typeText(family, typed);
    EXPECT_EQ(family->text(), typed);
    // The twenty typed letters changed the criteria, but no tick may send another page request
    // while one is awaited.
    for (int tick = 0; tick < 3; ++tick)
        model->onTimer();
    flushEvents();
    EXPECT_EQ(storage->count(QStringLiteral("page")), 1);

    // A fixed point, because the list is still empty and openMenuAt() needs a row to measure from.
    // The menu must be visible without any events being flushed first.
    QPoint pos(40, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(table->viewport(), &event);
    EXPECT_TRUE(dialog->menu()->isVisible());
    // This Escape goes to the menu and closes only that; the one at the end of the test goes to
    // the browser.
    guievents::pressKey(dialog->menu(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->menu()->isVisible());

    storage->last(QStringLiteral("page")).response->setResponseData(
        ScriptedDBStorage::searchResult({ makeRow(1) }, 1));
    flushEvents();
    // With the held answer in, one tick sends one search with the full text: two requests in
    // total, not one for each letter.
    model->onTimer();
    flushEvents();
    ASSERT_EQ(storage->count(QStringLiteral("page")), 2);
    EXPECT_EQ(storage->last(QStringLiteral("page"))
                  .argument.value<ECGFullSearchCriteria>()
                  .patientSearchCriteria()
                  .familyName(),
        typed);

    guievents::pressKey(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// The answered lists reach the next extended search; the hidden generator
// asks the dialog's own storage, and its answer searches again and asks for
// the lists again.
TEST_F(DataBrowserDialogTest, ListsReachTheExtendedSearchAndGenerationSearchesAgain)
{
    DBUserAccount user;
    user.Id = QUuid::createUuid();
    user.FullName = QStringLiteral("Доктор Ватсон");
    DBDevice device;
    device.Id = QUuid::createUuid();
    device.DeviceSerial = QStringLiteral("C021000007");
    // Answers the requests made during set-up, so the lists are in place before the extended
    // search opens.
    storage->last(QStringLiteral("users")).response->setResponseData(
        QVariant::fromValue(QList<DBUserAccount> { user }));
    storage->last(QStringLiteral("devices")).response->setResponseData(
        QVariant::fromValue(QList<DBDevice> { device }));
    flushEvents();
    QStringList items;
    drive = [&](QDialog* shown) {
        // Both boxes go into one list, so the comparison below covers their order too: each starts
        // with its "not given" entry, followed by what the storage answered.
        for (const char* name : { "cmbUser", "cmdDevice" }) {
            auto* combo = shown->findChild<QComboBox*>(QLatin1String(name));
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
        }
        return int(QDialog::Rejected);
    };
    dialog->findChild<QPushButton*>(QStringLiteral("btnAdvancedSearch"))->click();
    EXPECT_EQ(items, (QStringList { QStringLiteral("Не указан"), QStringLiteral("Доктор Ватсон"),
                         QStringLiteral("Не указано"), QStringLiteral("C021000007") }));
    EXPECT_EQ(log.count(QStringLiteral("extended search dialog rejected!\n")), 1);

    showRows({ makeRow(1) });
    // Called directly, as the button that belongs to it is hidden.
    dialog->onGenerate();
    flushEvents();
    ASSERT_EQ(storage->count(QStringLiteral("generateRandom")), 1);
    EXPECT_EQ(storage->last(QStringLiteral("generateRandom")).argument.toInt(), 1000000);
    storage->last(QStringLiteral("generateRandom")).response->setResponseData(1000000);
    flushEvents();
    flushEvents();
    // One request came from set-up and one from the generator's answer, for each of the two lists.
    EXPECT_EQ(storage->count(QStringLiteral("users")), 2);
    EXPECT_EQ(storage->count(QStringLiteral("devices")), 2);
    model->onTimer();
    flushEvents();
    // showRows() used the first page request. A second one after the tick means that the
    // generator's answer made a new search due.
    EXPECT_EQ(storage->count(QStringLiteral("page")), 2) << "the criteria were handed over again";
}

// A browser closed while its lists, a record to print and a generation are
// still awaited leaves none of their answers behind (a whole record with
// its samples among them): each goes once it settles, answered or failed.
TEST_F(DataBrowserDialogTest, AnswersStillAwaitedGoWhenTheBrowserCloses)
{
    showRows({ makeRow(1) });
    // No automatic answer is set, so the load stays pending and the print entry gets no further
    // than asking for the record.
    openMenuAt(0);
    choose(QStringLiteral("Распечатать"));
    dialog->onGenerate();
    flushEvents();
    QList<QPointer<ECGDBStorageResponse>> awaited;
    // The order matters: the answers below are given by position in this list.
    for (const char* operation : { "users", "devices", "load", "generateRandom" }) {
        const QPointer<ECGDBStorageResponse> response = storage->last(QLatin1String(operation)).response;
        ASSERT_FALSE(response.isNull()) << operation;
        awaited.append(response);
    }
    delete dialog;
    // Cleared so that the fixture keeps no pointer to a dialog that this test has deleted itself.
    dialog = nullptr;
    flushEvents();
    for (const auto& response : awaited)
        ASSERT_FALSE(response.isNull()) << "nothing goes before it settles";
    // Three are answered and one fails, so that both ways of settling are seen to delete the
    // response.
    awaited[0]->setResponseData(QVariant::fromValue(QList<DBUserAccount>()));
    awaited[1]->setError(QStringLiteral("late"));
    awaited[2]->setResponseData(QVariant::fromValue(ECGDocument()));
    awaited[3]->setResponseData(1000000);
    flushEvents();
    flushEvents();
    for (int k = 0; k < awaited.size(); ++k)
        EXPECT_TRUE(awaited[k].isNull()) << k;
    // In an open browser the generator's answer asks for the lists again, which would make this 2.
    EXPECT_EQ(storage->count(QStringLiteral("users")), 1) << "no handler of the closed browser ran";
}

#include "test_databrowserdialog.moc"
