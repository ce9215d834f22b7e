/*
 * Tests the overlay that lays notification text over the middle of its parent. The rig supplies a
 * simulated device and a notification view model; entries come either from direct inserts or from
 * samples with broken wires, and the overlay shows, resizes or hides itself when the model
 * changes. New text appears at once, while removal takes effect at a later tick, so the tests wait
 * for the model's signal before they expect a hidden overlay.
 */
#include "widgets/ecgnotifierwidget.h"

#include "support/deviceindicatorrig.h"
#include "support/offscreenwidgetfixture.h"
#include "support/usersettingsfixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>

// Kept out of the namespace below, as Q_INIT_RESOURCE requires.
static void initNotifierResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

using Wire = ECGCableFlags::Wire;
// The tick handed to the view models. Waits allow ten of them, 400 ms, so a slow machine does not
// fail the test while a lost tick still does.
constexpr int TickMs = 40;

class ECGNotifierWidgetTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        // This fixture derives from the settings fixture, so the look of the offscreen one is
        // applied by a direct call.
        OffscreenWidgetFixture::applyTestLook();
        initNotifierResources();
        DeviceIndicatorRig::registerTypes();
        m_rig = std::make_unique<DeviceIndicatorRig>(m_manager.get(), TickMs, 0);
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(600, 400);
        m_parent->show();
        // Owned by its parent widget, so the raw pointer is not deleted here.
        m_notifier = new ECGNotifierWidget(m_parent.get());
    }
    void TearDown() override
    {
        // The parent goes first and takes the overlay with it, while the rig's notifications the
        // overlay may be bound to still exist.
        m_parent.reset();
        m_rig.reset();
    }

    // The overlay's geometry computed here from its label.
    QRect expectedGeometry() const
    {
        const QSize hint = m_notifier->label()->minimumSizeHint();
        // The 16 pixels are 8 on each side of the label.
        const int w = hint.width() + 16;
        const int h = hint.height() + 16;
        // The corner may turn negative: a parent 20 wide with an overlay 100 wide gives (20 - 100)
        // / 2 = -40.
        return QRect((m_parent->width() - w) / 2, (m_parent->height() - h) / 2, w, h);
    }

    std::unique_ptr<DeviceIndicatorRig> m_rig;
    std::unique_ptr<QWidget> m_parent;
    ECGNotifierWidget* m_notifier = nullptr;
};

TEST_F(ECGNotifierWidgetTest, StartsWithItsPlaceholderAndHidesWhenBoundToNoNotifications)
{
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("L-A-B-E-L\nLABEL"));
    EXPECT_EQ(m_notifier->label()->alignment(), Qt::AlignCenter);
    m_notifier->show();
    // Binding to an empty model hides a visible overlay but leaves the placeholder text in the
    // label.
    m_notifier->setViewModel(&m_rig->notifications);
    EXPECT_TRUE(m_notifier->isHidden());
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("L-A-B-E-L\nLABEL"));
}

TEST_F(ECGNotifierWidgetTest, ShowsEveryNotificationOnItsLineCentredInTheParent)
{
    m_notifier->setViewModel(&m_rig->notifications);
    // Inserted as 3 and then 1, yet shown with 1 first: the key sets the order of the lines, and
    // the unused 2 leaves no blank line between them.
    m_rig->notifications.insert(3, QStringLiteral("второе"));
    m_rig->notifications.insert(1, QStringLiteral("Первое сообщение"));
    EXPECT_FALSE(m_notifier->isHidden());
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("Первое сообщение\nвторое"));
    EXPECT_EQ(m_notifier->geometry(), expectedGeometry());
    // Two lines: taller than one.
    EXPECT_GT(m_notifier->label()->minimumSizeHint().height(),
        QFontMetrics(m_notifier->label()->font()).height() * 3 / 2);

    // Only the parent changes here, so the overlay has to follow its resizing without a new
    // notification.
    m_parent->resize(300, 700);
    EXPECT_EQ(m_notifier->geometry(), expectedGeometry());
    // A parent smaller than the overlay puts its corner above and left of it.
    m_parent->resize(20, 10);
    EXPECT_EQ(m_notifier->geometry(), expectedGeometry());
    EXPECT_LT(m_notifier->x(), 0);
    EXPECT_LT(m_notifier->y(), 0);

    m_rig->notifications.clear();
    // The spy is created after clear(), so what it waits for is a signal sent later, at a tick.
    QSignalSpy changed(&m_rig->notifications, &ECGNotificationVM::notificationsChanged);
    ASSERT_TRUE(changed.wait(10 * TickMs));
    EXPECT_TRUE(m_notifier->isHidden());
}

TEST_F(ECGNotifierWidgetTest, ABrokenWireOfTheDeviceShowsUntilTheNextTickAfterACleanSample)
{
    m_notifier->setViewModel(&m_rig->notifications);
    m_rig->connectDevice();
    RecordedSample broken = wireSample(true, {Wire::R, Wire::C6});
    m_rig->sendSample(broken);
    EXPECT_FALSE(m_notifier->isHidden());
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("Обрыв R, C6"));
    EXPECT_EQ(m_notifier->geometry(), expectedGeometry());
    m_parent->resize(800, 500);
    EXPECT_EQ(m_notifier->geometry(), expectedGeometry());

    QSignalSpy changed(&m_rig->notifications, &ECGNotificationVM::notificationsChanged);
    // A clean sample does not take the message away at once; the overlay stays until the model's
    // next announcement.
    m_rig->sendSample(wireSample(false, {}));
    EXPECT_FALSE(m_notifier->isHidden());
    ASSERT_TRUE(changed.wait(10 * TickMs));
    EXPECT_TRUE(m_notifier->isHidden());
}

TEST_F(ECGNotifierWidgetTest, ASecondViewModelSilencesTheFirst)
{
    m_notifier->setViewModel(&m_rig->notifications);
    // Declared in the test body but bound to an overlay that lives until TearDown, hence the
    // unbinding before the end.
    ECGNotificationVM second(nullptr, m_rig->devices.get(), &m_rig->recorder, TickMs);
    m_notifier->setViewModel(&second);
    m_rig->notifications.insert(0, QStringLiteral("первая"));
    // The first model has a message now, but the overlay follows the second, which is still empty.
    EXPECT_TRUE(m_notifier->isHidden());
    second.insert(0, QStringLiteral("вторая"));
    EXPECT_FALSE(m_notifier->isHidden());
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("вторая"));
    m_notifier->setViewModel(nullptr);
    second.insert(0, QStringLiteral("третья"));
    // Without a model the last text stays, and the third message does not arrive.
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("вторая"));
}

TEST_F(ECGNotifierWidgetTest, ThePlaceholderHasItsEnglish)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    // Installing a translator posts language change events to the widgets; delivering them here
    // makes the label translate itself before the check.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("NOTIFICATION\nTEXT"));
    // Removal announces a language change as well, so the label returns to its source text.
    QCoreApplication::removeTranslator(&english);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_notifier->label()->text(), QStringLiteral("L-A-B-E-L\nLABEL"));
}

} // namespace
