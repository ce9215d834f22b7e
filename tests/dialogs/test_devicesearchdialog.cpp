/*
 * Checks DeviceSearchDialog together with a real MainDeviceSearchVM, while a DeviceSearchRig
 * supplies the searchers and lets their work finish. A click only asks for something; what came of
 * it can be read after rig->settle(), and several tests look at the dialog before that call on
 * purpose. Tab 0 is the serial transport, tab 1 the network and tab 2 Bluetooth, and a network
 * search runs until it is stopped. Counts of searches and stops belong to the rig, so they add up
 * over all the dialogs a test opens.
 */
#include "dialogs/devicesearchdialog.h"

#include "devices/compounddevice.h"
#include "dialogs/founddeviceswidget.h"
#include "dialogs/lanadvancedsearchdialog.h"

#include "devicesearchrig.h"
#include "support/guievents.h"
#include "support/logcapture.h"
#include "support/offscreenwidgetfixture.h"

#include <QHostAddress>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using Type = DeviceConnectionType;

class DeviceSearchDialogTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The path root is in place before the settings manager is made, and the rig is built last
        // because it takes the manager.
        m_root = std::make_unique<EnvironmentSettingsSource::ScopedPathRoot>(m_dir.path());
        m_settings = std::make_unique<UserSettingsManager>(&m_accounts);
        rig = std::make_unique<DeviceSearchRig>(m_settings.get());
        main = rig->makeMain();
        dialog = openDialog(main.get());
    }

    void TearDown() override
    {
        // The base class comes first and its leftover events are flushed while the view model and
        // the rig still exist. The view model then goes before the rig that made it.
        OffscreenWidgetFixture::TearDown();
        flushEvents();
        main.reset();
        rig.reset();
    }

    // Bound before it is shown, as the program does.
    DeviceSearchDialog* openDialog(MainDeviceSearchVM* vm)
    {
        auto* opened = new DeviceSearchDialog;
        opened->setViewModel(vm);
        showWidget(opened, QSize(564, 359));
        // Showing a bound dialog may already start work on another thread, so the caller gets it
        // once things are quiet.
        rig->settle();
        return opened;
    }

    template <typename W> W* find(const QString& name) const
    {
        auto* widget = dialog->findChild<W*>(name);
        // A fatal assertion is not possible in a function that returns a value. The name is
        // reported here, and the caller gets the null.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(QLatin1String(name)); }
    QWidget* page(const char* name) const { return find<QWidget>(QLatin1String(name)); }

    void showTab(int index)
    {
        find<QTabWidget>(QStringLiteral("tabSearchInterface"))->setCurrentIndex(index);
        rig->settle();
    }

    // The list on a page (the one not on its way out).
    FoundDevicesWidget* listOn(QWidget* onPage) const
    {
        // Direct children only, since the lists sit straight on the page.
        for (auto* list :
            onPage->findChildren<FoundDevicesWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // isHidden() is true just for a widget hidden explicitly. isVisible() would be false
            // for a list on a tab that is not in front, and that list would be missed.
            if (!list->isHidden())
                return list;
        }
        return nullptr;
    }

    // Rows count from 0 and are part of the button's name, so row 0 is "btnConnect0". A row
    // without a device has no button and fails here.
    void clickConnect(QWidget* onPage, int row)
    {
        FoundDevicesWidget* list = listOn(onPage);
        ASSERT_NE(list, nullptr);
        auto* connectButton
            = list->findChild<QToolButton*>(QStringLiteral("btnConnect%1").arg(row));
        ASSERT_NE(connectButton, nullptr);
        connectButton->click();
    }

    void startLanSearch()
    {
        showTab(1);
        // Both assertions look at the fixture's own view model, so this helper suits dialogs bound
        // to main and not those bound to another one.
        ASSERT_EQ(main->currentConnectionType(), Type::LAN);
        button("btnSearch")->click();
        rig->settle();
        ASSERT_TRUE(main->searchActive());
    }

    // The order matters for destruction, which runs from the bottom up: the view model, the rig
    // and the settings go before the path root and the temporary folder they were made under.
    QTemporaryDir m_dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> m_root;
    TestAccounts m_accounts;
    std::unique_ptr<UserSettingsManager> m_settings;
    std::unique_ptr<DeviceSearchRig> rig;
    std::unique_ptr<MainDeviceSearchVM> main;
    DeviceSearchDialog* dialog = nullptr;
};

} // namespace

TEST_F(DeviceSearchDialogTest, TheSearchButtonFollowsTheManagerAndStopsARunningSearch)
{
    EXPECT_EQ(main->currentConnectionType(), Type::UART); // the first tab is shown
    startLanSearch();
    EXPECT_EQ(button("btnSearch")->text(), QStringLiteral("Остановить"));
    // The rig tells its searches apart by text: "type 2" is the network, "type 1" the serial
    // transport.
    EXPECT_EQ(rig->searchesOf(QStringLiteral("type 2")), 1);
    FoundDevicesWidget* list = listOn(page("tabLAN"));
    ASSERT_NE(list, nullptr);
    auto* name = list->findChild<QLabel*>(QStringLiteral("lblName0"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Кардиограф"));

    // The click only requests the stop. The button keeps its text until the searcher reports the
    // end, which rig->settle() brings here.
    button("btnSearch")->click();
    EXPECT_EQ(button("btnSearch")->text(), QStringLiteral("Остановить")); // until the end arrives
    rig->settle();
    EXPECT_EQ(button("btnSearch")->text(), QStringLiteral("Поиск"));
    EXPECT_EQ(rig->lanSearcher->stopCalls(), 1);
    EXPECT_FALSE(main->searchActive());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DeviceSearchDialogTest, AConnectClickDuringASearchStopsItAndAcceptsAfterTheEnd)
{
    startLanSearch();
    clickConnect(page("tabLAN"), 0);
    // The dialog may not close yet: a search is still running, and it is accepted when the end of
    // that search arrives.
    EXPECT_TRUE(dialog->isVisible());
    rig->settle();
    EXPECT_EQ(rig->lanSearcher->stopCalls(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(main->requestedDevice(), rig->lanDevice);
    EXPECT_EQ(button("btnSearch")->text(), QStringLiteral("Поиск"));
}

TEST_F(DeviceSearchDialogTest, AConnectClickWhenIdleAcceptsAtOnce)
{
    // The demo search of the serial transport ends by itself.
    button("btnSearch")->click();
    rig->settle();
    ASSERT_FALSE(main->searchActive());
    ASSERT_EQ(main->connectionSearch(Type::UART)->allDevices().size(), 1);
    CompoundDevice* demo = main->connectionSearch(Type::UART)->allDevices().first();
    // The demo device turns up without a real serial search having been started.
    EXPECT_EQ(rig->searchesOf(QStringLiteral("type 1")), 0);

    clickConnect(page("tabUSB"), 0);
    rig->settle();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(main->requestedDevice(), demo);
    // With nothing running, the connect click has nothing to stop, unlike in the test before.
    EXPECT_EQ(rig->lanSearcher->stopCalls(), 0);
}

TEST_F(DeviceSearchDialogTest, EveryRejectionStopsARunningSearchOnceSoTheNextSearchRuns)
{
    const struct
    {
        const char* way;
        std::function<void(DeviceSearchDialog*)> reject;
    } ways[] = {
        { "cancel button",
            [](DeviceSearchDialog* d) {
                d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
            } },
        { "Escape", [](DeviceSearchDialog* d) { guievents::pressKey(d, Qt::Key_Escape); } },
        { "close button", [](DeviceSearchDialog* d) { d->close(); } },
    };
    // The running total over all three ways. The rig is shared, so a second stop in one round
    // would show up as a wrong number.
    int stops = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // The first round takes the dialog from SetUp(); the later ones find null here and open
        // their own.
        if (!dialog)
            dialog = openDialog(main.get());
        startLanSearch();
        way.reject(dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        rig->settle();
        // Raised by one per round: 1, 2, 3. A rejection that stops twice or not at all fails at
        // its own way.
        EXPECT_EQ(rig->lanSearcher->stopCalls(), ++stops);
        EXPECT_FALSE(main->searchActive());
        EXPECT_EQ(main->requestedDevice(), nullptr);
        delete dialog;
        dialog = nullptr;
    }
    // Every dialog's search was started, none swallowed by one left running.
    EXPECT_EQ(rig->searchesOf(QStringLiteral("type 2")), 3);

    // Rejected while idle: nothing to stop.
    dialog = openDialog(main.get());
    // The stop count has to stay at 3.
    button("btnCancel")->click();
    rig->settle();
    EXPECT_EQ(rig->lanSearcher->stopCalls(), stops);
}

// Escape right after "Поиск", before the device thread has reported the
// start: the search is stopped all the same, so the next dialog's search runs.
TEST_F(DeviceSearchDialogTest, ARejectionBeforeTheStartIsReportedStopsTheSearch)
{
    showTab(1);
    button("btnSearch")->click();
    // There is no rig->settle() after the click, so the start is still on its way. This assertion
    // makes sure that the test really meets that moment.
    ASSERT_FALSE(main->searchActive()) << "the start has not come back yet";
    guievents::pressKey(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Start and stop both take effect in here. One search and one stop prove that the search did
    // begin and was then ended.
    rig->settle();
    EXPECT_EQ(rig->searchesOf(QStringLiteral("type 2")), 1);
    EXPECT_EQ(rig->lanSearcher->stopCalls(), 1);
    EXPECT_FALSE(main->searchActive());
    // Asked besides searchActive(), because a request left standing could block the next search
    // even when none is running.
    EXPECT_FALSE(main->searchRequested());
    delete dialog;

    dialog = openDialog(main.get());
    // A fresh start is the real proof: the count of network searches has to go from 1 to 2.
    startLanSearch();
    EXPECT_EQ(rig->searchesOf(QStringLiteral("type 2")), 2) << "the second search was not swallowed";
    button("btnSearch")->click();
    rig->settle();
    EXPECT_EQ(rig->lanSearcher->stopCalls(), 2);
    EXPECT_FALSE(main->searchActive());
}

TEST_F(DeviceSearchDialogTest, TheExtendedSearchIsOfferedOnTheNetworkTabOnlyAndNotDuringASearch)
{
    int rangeDialogs = 0;
    // The runner stands in for showing the range dialog and waiting for the user, so the test
    // never blocks. Here it merely counts how often it is asked.
    dialog->setRangeDialogRunner([&](LANAdvancedSearchDialog*) {
        ++rangeDialogs;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(button("btnExtendedSearch")->isEnabled()); // USB shown
    showTab(2);
    EXPECT_EQ(main->currentConnectionType(), Type::BLE);
    EXPECT_FALSE(button("btnExtendedSearch")->isEnabled());
    showTab(1);
    EXPECT_TRUE(button("btnExtendedSearch")->isEnabled());

    startLanSearch();
    // Clicked without looking at whether it is enabled: what matters is that no range dialog is
    // run while a search is on.
    button("btnExtendedSearch")->click();
    rig->settle();
    EXPECT_EQ(rangeDialogs, 0);

    button("btnSearch")->click();
    rig->settle();
    button("btnExtendedSearch")->click();
    rig->settle();
    EXPECT_EQ(rangeDialogs, 1);
}

TEST_F(DeviceSearchDialogTest, ACancelledRangeStartsNothingAndKeepsTheList)
{
    startLanSearch();
    button("btnSearch")->click();
    rig->settle();
    // Taken after the first search has ended, so the cancelled range is compared with a list of
    // calls that is not empty.
    const int calls = rig->lanSearcher->calls().size();
    dialog->setRangeDialogRunner([](LANAdvancedSearchDialog* range) {
        range->show();
        range->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        // The result is set by the click on the dialog's own cancel button, so the real rejection
        // is passed on and not a constant.
        return range->result();
    });
    button("btnExtendedSearch")->click();
    rig->settle();
    EXPECT_EQ(rig->lanSearcher->calls().size(), calls);
    EXPECT_FALSE(main->searchActive());
    EXPECT_EQ(main->connectionSearch(Type::LAN)->allDevices(),
        QList<CompoundDevice*> { rig->lanDevice });
    EXPECT_NE(listOn(page("tabLAN"))->findChild<QLabel*>(QStringLiteral("lblName0")), nullptr);
}

TEST_F(DeviceSearchDialogTest, AnAcceptedRangeReachesTheSearcherAfterTheListIsEmptied)
{
    startLanSearch();
    button("btnSearch")->click();
    rig->settle();
    ASSERT_EQ(main->connectionSearch(Type::LAN)->allDevices().size(), 1);
    // The first search left one device in the list. As this one finds none, an empty list
    // afterwards can only come from clearing it.
    rig->lanSearcher->setDevices({}); // the range finds nothing
    // Follows the dialog past the runner: it turns null by itself once the dialog is destroyed.
    QPointer<LANAdvancedSearchDialog> shown;
    dialog->setRangeDialogRunner([&](LANAdvancedSearchDialog* range) {
        shown = range;
        range->show();
        auto* end = range->findChild<QLineEdit*>(QStringLiteral("editEndIP"));
        end->setFocus();
        // Selects the old text, so typing replaces it and does not add to it. The start of the
        // range is left as the dialog offers it.
        end->selectAll();
        guievents::typeText(end, QStringLiteral("127.0.0.5"));
        range->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return range->result();
    });
    button("btnExtendedSearch")->click();
    rig->settle();

    using Range = QPair<QHostAddress, QHostAddress>;
    // Compares the whole list, so a second range or a range sent twice would fail too.
    EXPECT_EQ(rig->lanSearcher->ranges(),
        QList<Range> { Range(QHostAddress(QStringLiteral("127.0.0.1")),
            QHostAddress(QStringLiteral("127.0.0.5"))) });
    EXPECT_TRUE(main->searchActive());
    EXPECT_TRUE(main->connectionSearch(Type::LAN)->allDevices().isEmpty());
    EXPECT_EQ(listOn(page("tabLAN"))->findChild<QLabel*>(QStringLiteral("lblName0")), nullptr);
    EXPECT_TRUE(shown.isNull()); // deleted once the run was over
}

TEST_F(DeviceSearchDialogTest, ATransportWithoutASearchLeavesItsPageDisabledAndEmpty)
{
    // The dialog from SetUp() goes first, so just the one bound to the partial view model is left.
    delete dialog;
    auto partial = rig->makeMain({ Type::UART, Type::LAN });
    dialog = openDialog(partial.get());
    EXPECT_FALSE(page("tabBluetooth")->isEnabled());
    EXPECT_TRUE(page("tabBluetooth")->findChildren<FoundDevicesWidget*>().isEmpty());
    EXPECT_TRUE(page("tabUSB")->isEnabled());
    // Tab 2 has no search behind it, so the current type stays at the serial transport, where the
    // first tab had put it.
    showTab(2);
    EXPECT_EQ(partial->currentConnectionType(), Type::UART);
    // The view model is a local of this test and ends with it, before TearDown(), so the dialog
    // bound to it has to go now.
    delete dialog;
    dialog = nullptr;
}

TEST_F(DeviceSearchDialogTest, ARebindPutsTheNewListsInThePagesOwnLayouts)
{
    // Starts before the rebind, because Qt only logs a warning when a widget that has a layout is
    // given another.
    LogCapture log;
    auto other = rig->makeMain();
    dialog->setViewModel(other.get());
    rig->settle();
    const struct
    {
        const char* page;
        Type type;
    } pages[] = { { "tabUSB", Type::UART }, { "tabLAN", Type::LAN }, { "tabBluetooth", Type::BLE } };
    for (const auto& row : pages) {
        SCOPED_TRACE(row.page);
        QWidget* onPage = page(row.page);
        // Searches the whole page and counts hidden lists as well, unlike listOn(). One list means
        // that the old one is really gone and not just out of sight.
        const auto lists = onPage->findChildren<FoundDevicesWidget*>();
        ASSERT_EQ(lists.size(), 1);
        EXPECT_EQ(lists.first()->viewModel(), other->connectionSearch(row.type));
        ASSERT_NE(onPage->layout(), nullptr);
        // One item, and it is the new list: the old one has left no entry behind in the layout.
        ASSERT_EQ(onPage->layout()->count(), 1);
        EXPECT_EQ(onPage->layout()->itemAt(0)->widget(), lists.first());
    }
    EXPECT_FALSE(log.contains(QStringLiteral("QLayout")));
    // The new lists and buttons drive the new view model.
    EXPECT_EQ(other->currentConnectionType(), Type::UART);
    button("btnSearch")->click();
    rig->settle();
    EXPECT_EQ(other->connectionSearch(Type::UART)->allDevices().size(), 1);
    clickConnect(page("tabUSB"), 0);
    rig->settle();
    EXPECT_NE(other->requestedDevice(), nullptr);
    // The first view model still exists but must not hear of the click any more.
    EXPECT_EQ(main->requestedDevice(), nullptr);
    delete dialog;
    dialog = nullptr;
}
