/*
 * Checks the list of found devices as a grid built from a view model: a header in grid row 0, then
 * one row per device, with widgets named by a row number that starts at 0. The fixture shows the
 * list and binds a view model; the tests change that model and read labels and buttons back by
 * name. Connect clicks are observed as the view model's deviceConnected signal. Widgets of a
 * replaced row live on until events are flushed, so tests flush before they count widgets or
 * expect a row to be gone.
 */
#include "dialogs/founddeviceswidget.h"

#include "devices/devicemetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/objectthread.h"
#include "support/offscreenwidgetfixture.h"
#include "support/plaintextlabel.h"
#include "viewmodels/founddevicesvm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

static void initPictures()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// The list view model with its additions open to the test, as a search
// makes them.
class TestListVM : public FoundDevicesVM
{
public:
    using FoundDevicesVM::addDevice;
    using FoundDevicesVM::removeDevice;
};

// The caller owns the device: the tests hold it in a unique_ptr or, where it lives in another
// thread, delete it there.
FakeCompoundDevice* makeDevice(const QString& name, const QString& model, const QString& address)
{
    auto* device = new FakeCompoundDevice;
    device->setName(name);
    device->setModelName(model);
    device->setAddress(address);
    return device;
}

class FoundDevicesWidgetTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        // QSignalSpy keeps signal arguments as QVariant, so the device types are registered before
        // a test makes a spy.
        registerDeviceMetaTypes();
        initPictures();
        list = showWidget(new FoundDevicesWidget, QSize(500, 200));
        list->setViewModel(&vm);
    }

    QStringList rowTexts(int row) const
    {
        QStringList texts;
        for (const char* name : { "lblName", "lblModel", "lblAddress" }) {
            auto* label = list->findChild<QLabel*>(QLatin1String(name) + QString::number(row));
            texts << (label ? label->text() : QStringLiteral("<none>"));
        }
        return texts;
    }
    QToolButton* connectButton(int row) const
    {
        // Null when the row does not exist, which the tests use to see that a row is gone.
        return list->findChild<QToolButton*>(QStringLiteral("btnConnect%1").arg(row));
    }

    TestListVM vm;
    FoundDevicesWidget* list = nullptr;
};

} // namespace

// A device reports its own name, model and address: text that looks like
// markup is shown as it stands.
TEST_F(FoundDevicesWidgetTest, NamesThatLookLikeMarkupAreShownAsTheyStand)
{
    const QStringList texts = { QStringLiteral("<b>Кардиограф</b>"), QStringLiteral("<i>Модель</i> 12"),
        QStringLiteral("<img src=x>127.0.0.2") };
    std::unique_ptr<FakeCompoundDevice> device(makeDevice(texts[0], texts[1], texts[2]));
    vm.addDevice(device.get());
    ASSERT_EQ(rowTexts(0), texts);
    // text() returns the string that was set even when the label renders it as markup, so the way
    // each label shows it is checked as well.
    for (const char* name : { "lblName0", "lblModel0", "lblAddress0" }) {
        auto* label = list->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(showsTextAsItStands(*label)) << name;
    }
    // Taken out of the list before the unique_ptr destroys the device at the end of the test.
    vm.removeDevice(device.get());
}

TEST_F(FoundDevicesWidgetTest, EveryChangeRebuildsAllRowsFromTheDevices)
{
    std::unique_ptr<FakeCompoundDevice> first(
        makeDevice(QStringLiteral("Кардиограф"), QStringLiteral("К-12"), QStringLiteral("127.0.0.2")));
    std::unique_ptr<FakeCompoundDevice> second(
        makeDevice(QStringLiteral("Монитор"), QStringLiteral("М-3"), QStringLiteral("/dev/ttyS0")));
    vm.addDevice(first.get());
    EXPECT_EQ(rowTexts(0), (QStringList { "Кардиограф", "К-12", "127.0.0.2" }));

    // A changed name shows with the next change of the list, for every row.
    first->setName(QStringLiteral("Кардиограф 2"));
    vm.addDevice(second.get());
    flushEvents();
    EXPECT_EQ(rowTexts(0), (QStringList { "Кардиограф 2", "К-12", "127.0.0.2" }));
    EXPECT_EQ(rowTexts(1), (QStringList { "Монитор", "М-3", "/dev/ttyS0" }));
    // Two devices with a connect and a remove button each make 4, and one check box each makes 2.
    // Had the row from the first addDevice() stayed, there would be 6 and 3.
    EXPECT_EQ(list->findChildren<QToolButton*>().size(), 4); // the old rows are gone
    EXPECT_EQ(list->findChildren<QCheckBox*>().size(), 2);

    // Header, then the devices in order; model and address take the spare width.
    auto* grid = qobject_cast<QGridLayout*>(list->layout());
    ASSERT_NE(grid, nullptr);
    QStringList header;
    for (int column = 0; column < 6; ++column)
        header << qobject_cast<QLabel*>(grid->itemAtPosition(0, column)->widget())->text();
    EXPECT_EQ(header,
        (QStringList { "Подключить", "Удалить", "Название", "Модель", "Адрес", "Авто" }));
    // The second device, row number 1 in the names, sits in grid row 2 because the header takes
    // row 0.
    EXPECT_EQ(grid->itemAtPosition(2, 2)->widget()->objectName(), QStringLiteral("lblName1"));
    EXPECT_GT(connectButton(1)->width(), 0);
    // "М-3" is shorter than "Монитор", so the wider model label must get its width from the
    // column's stretch and not from its text.
    EXPECT_GT(list->findChild<QLabel*>(QStringLiteral("lblModel1"))->width(),
        list->findChild<QLabel*>(QStringLiteral("lblName1"))->width());
    // The remove button and the check box have no action and say so.
    EXPECT_FALSE(list->findChild<QToolButton*>(QStringLiteral("btnRemove1"))->isEnabled());
    EXPECT_FALSE(list->findChild<QCheckBox*>(QStringLiteral("chkAuto1"))->isEnabled());
    EXPECT_FALSE(connectButton(1)->icon().isNull());

    vm.clear();
    flushEvents();
    EXPECT_EQ(connectButton(0), nullptr);
    // The six header labels remain; two rows left behind would add three each and give 12.
    EXPECT_EQ(list->findChildren<QLabel*>().size(), 6);
}

TEST_F(FoundDevicesWidgetTest, AConnectClickAsksForItsRowsDeviceEvenWhenItRebuildsTheList)
{
    std::unique_ptr<FakeCompoundDevice> first(makeDevice("a", "", ""));
    std::unique_ptr<FakeCompoundDevice> second(makeDevice("b", "", ""));
    std::unique_ptr<FakeCompoundDevice> third(makeDevice("c", "", ""));
    vm.addDevice(first.get());
    vm.addDevice(second.get());
    QSignalSpy requests(&vm, &FoundDevicesVM::deviceConnected);
    // A request that changes the list rebuilds it inside the button's click.
    QObject::connect(&vm, &FoundDevicesVM::deviceConnected, &vm,
        [&](CompoundDevice*) { vm.addDevice(third.get()); });
    // The QPointer turns null when the button is deleted, which tells a deletion during the click
    // from one that comes later.
    QPointer<QToolButton> clicked = connectButton(1);
    clicked->click();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<CompoundDevice*>(), second.get());
    // The button must outlive its own click: deleted by the rebuild, it would be gone while
    // click() is still running in it. So the old row is hidden at once and deleted when events are
    // flushed.
    EXPECT_FALSE(clicked.isNull());
    EXPECT_FALSE(clicked->isVisible());
    flushEvents();
    EXPECT_TRUE(clicked.isNull());
    EXPECT_EQ(rowTexts(2).first(), QStringLiteral("c"));
}

TEST_F(FoundDevicesWidgetTest, ADeviceDestroyedInItsThreadLeavesTheListAndItsOldRowDoesNothing)
{
    ObjectThread<QObject> deviceThread(new QObject);
    // Held by a plain pointer because the device is deleted in the thread it is moved to, not at
    // the end of this scope.
    auto* device = makeDevice(QStringLiteral("Кардиограф"), QString(), QString());
    device->moveToThread(deviceThread.thread());
    vm.addDevice(device);
    QPointer<QToolButton> oldRow = connectButton(0);
    ASSERT_FALSE(oldRow.isNull());
    QSignalSpy requests(&vm, &FoundDevicesVM::deviceConnected);

    deviceThread.run([device] { delete device; });
    // The queued removal has not arrived yet: the row is still there.
    ASSERT_FALSE(oldRow.isNull());
    // At this point the device is destroyed but its row still exists. A request now would hand out
    // a dangling pointer, so the click must emit nothing.
    oldRow->click();
    EXPECT_EQ(requests.count(), 0);
    flushEvents();
    EXPECT_TRUE(vm.allDevices().isEmpty());
    EXPECT_EQ(connectButton(0), nullptr);
}

TEST_F(FoundDevicesWidgetTest, ShowingAndHidingTheListActivatesItsViewModel)
{
    // The spies are made after SetUp() has shown and bound the list, so that first activation is
    // not counted.
    QSignalSpy activated(&vm, &FoundDevicesVM::activated);
    QSignalSpy deactivated(&vm, &FoundDevicesVM::deactivated);
    list->hide();
    list->show();
    EXPECT_EQ(deactivated.count(), 1);
    EXPECT_EQ(activated.count(), 1);

    // Bound while shown: activated at once. The old one is no longer heard.
    TestListVM other;
    QSignalSpy otherActivated(&other, &FoundDevicesVM::activated);
    list->setViewModel(&other);
    EXPECT_EQ(otherActivated.count(), 1);
    EXPECT_EQ(list->viewModel(), &other);
    std::unique_ptr<FakeCompoundDevice> device(makeDevice("a", "", ""));
    vm.addDevice(device.get());
    // The list rebuilds inside addDevice(), as the first tests show, so a row from the old view
    // model would already be here without a flush.
    EXPECT_EQ(connectButton(0), nullptr);
}
