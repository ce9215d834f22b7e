/*
 * Checks the tool bar panel that combines the heart rate, the battery and the ECG warnings. Each
 * indicator is bound to its own view model from a DeviceIndicatorRig. Some tests set the view
 * models directly, others send reports through the rig's device and call settle() before reading
 * the labels. Battery pictures are identified by comparing pixels with the resources, and warning
 * rows by the hidden flags of their labels. The panel has to be unbound from a view model, or
 * destroyed, before that view model goes.
 */
#include "widgets/toolbarindicationwidget.h"

#include "support/deviceindicatorrig.h"
#include "support/offscreenwidgetfixture.h"
#include "support/usersettingsfixture.h"
#include "widgets/batterychargewidget.h"
#include "widgets/ecgwarningswidget.h"
#include "widgets/heartrateindicatorwidget.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>

#include <memory>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used from inside one.
static void initIndicatorResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Converts to one fixed format, as shownBattery does with the shown picture, so that a comparison
// depends on the pixels and not on the format a pixmap happened to use.
QImage pictureImage(const QString& name)
{
    return QPixmap(name).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The battery picture the widget shows, as the resource index it matches;
// NoPicture when the label shows none, -2 for a picture that matches none.
constexpr int NoPicture = -1;
int shownBattery(BatteryChargeWidget* widget)
{
    // ReturnByValue gives a null pixmap when the label has none, so there is no pointer to check.
    const QPixmap shown = widget->pictureLabel()->pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return NoPicture;
    const QImage image = shown.toImage().convertToFormat(QImage::Format_ARGB32);
    // The first match wins, so the answer is only meaningful while the six pictures differ; the
    // charge test checks that for neighbouring ones.
    for (int i = 0; i < 6; ++i) {
        if (image == pictureImage(QStringLiteral(":/pictures/battery-%1").arg(i)))
            return i;
    }
    return -2;
}

// Row visibility of the warning lines as "icon+text" flags, e.g. "10 00 11".
QString warningRows(EcgWarningsWidget* widget)
{
    QStringList rows;
    for (int row = 0; row < 3; ++row) {
        // isHidden looks at the label's own flag. The panel is never shown in these tests, so
        // isVisible would be false for each label.
        rows << QStringLiteral("%1%2")
                    .arg(widget->iconLabel(row)->isHidden() ? 0 : 1)
                    .arg(widget->textLabel(row)->isHidden() ? 0 : 1);
    }
    return rows.join(QLatin1Char(' '));
}

class ToolbarIndicationWidgetTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        // Called as a static function, since this fixture derives from the settings fixture and
        // not from the widget one.
        OffscreenWidgetFixture::applyTestLook();
        initIndicatorResources();
        DeviceIndicatorRig::registerTypes();
        // The rig comes before the panel because the panel is bound to the view models inside it.
        m_rig = std::make_unique<DeviceIndicatorRig>(m_manager.get(), 40, 0);
        m_panel = std::make_unique<ToolbarIndicationWidget>();
        // The type of the pointer picks the overload, so each call binds a different indicator.
        m_panel->setViewModel(&m_rig->heartRate);
        m_panel->setViewModel(&m_rig->battery);
        m_panel->setViewModel(&m_rig->warnings);
    }
    void TearDown() override
    {
        // The panel goes first, while the view models it is bound to still exist.
        m_panel.reset();
        m_rig.reset();
    }

    std::unique_ptr<DeviceIndicatorRig> m_rig;
    std::unique_ptr<ToolbarIndicationWidget> m_panel;
};

TEST_F(ToolbarIndicationWidgetTest, StartsWithItsGridAndStartingDisplay)
{
    auto* grid = qobject_cast<QGridLayout*>(m_panel->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 0);
    EXPECT_EQ(grid->contentsMargins(), QMargins());
    struct Row
    {
        QWidget* widget;
        int row, column, rowSpan, columnSpan;
        Qt::Alignment alignment;
    };
    const Row rows[] = {
        {m_panel->heartRateIndicator(), 0, 0, 1, 1, Qt::AlignLeft | Qt::AlignTop},
        {m_panel->batteryIndicator(), 0, 1, 1, 1, Qt::AlignRight | Qt::AlignTop},
        {m_panel->warningsIndicator(), 1, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop},
    };
    for (const Row& r : rows) {
        const int index = grid->indexOf(r.widget);
        // indexOf gives -1 for a widget that is not in the grid, and itemAt would then return null
        // below.
        ASSERT_GE(index, 0);
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(QVector<int>({row, column, rowSpan, columnSpan}),
            QVector<int>({r.row, r.column, r.rowSpan, r.columnSpan}));
        EXPECT_EQ(grid->itemAt(index)->alignment(), r.alignment);
        EXPECT_EQ(r.widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(r.widget->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    EXPECT_EQ(m_panel->heartRateIndicator()->minimumHeight(), 48);
    EXPECT_EQ(m_panel->heartRateIndicator()->maximumHeight(), 48);
    EXPECT_EQ(m_panel->batteryIndicator()->maximumHeight(), 48);
    // The spacer below everything.
    ASSERT_EQ(grid->count(), 4);
    // Item 3 follows the three widgets; spacerItem() is null for an item that is not a spacer.
    QSpacerItem* spacer = grid->itemAt(3)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(8, 8));
    EXPECT_EQ(spacer->expandingDirections(), Qt::Horizontal | Qt::Vertical);

    HeartRateIndicatorWidget* heart = m_panel->heartRateIndicator();
    EXPECT_EQ(heart->objectName(), QStringLiteral("heartrate"));
    EXPECT_EQ(heart->valueLabel()->objectName(), QStringLiteral("hrvalue"));
    // The dashes stand until a rate is reported, so a rate of 0 can be told from no rate.
    EXPECT_EQ(heart->valueLabel()->text(), QStringLiteral("---"));
    EXPECT_EQ(heart->iconLabel()->size(), QSize(32, 32));
    EXPECT_EQ(heart->iconLabel()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
        pictureImage(QStringLiteral(":/pictures/heart-icon")));
    EXPECT_EQ(heart->contentsMargins(), QMargins(1, 1, 1, 1));

    EXPECT_EQ(m_panel->batteryIndicator()->pictureLabel()->size(), QSize(68, 32));
    // No device yet: no battery at all.
    EXPECT_EQ(shownBattery(m_panel->batteryIndicator()), NoPicture);

    EcgWarningsWidget* warnings = m_panel->warningsIndicator();
    EXPECT_EQ(warningRows(warnings), QStringLiteral("00 00 00"));
    EXPECT_EQ(warnings->textLabel(0)->text(), QStringLiteral("Обнаружен кардиостимулятор"));
    EXPECT_EQ(warnings->textLabel(1)->text(), QStringLiteral("Обрыв электродов"));
    EXPECT_EQ(warnings->textLabel(2)->text(), QStringLiteral("Обнаружена аритмия"));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(warnings->iconLabel(row)->size(), QSize(16, 16));
        EXPECT_EQ(warnings->textLabel(row)->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The pictures are drawn at the sizes their labels show them.
    EXPECT_EQ(pictureImage(QStringLiteral(":/pictures/heart-icon")).size(), QSize(32, 32));
    EXPECT_EQ(pictureImage(QStringLiteral(":/icons/dialog-warning")).size(), QSize(16, 16));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pictureImage(QStringLiteral(":/pictures/battery-%1").arg(i)).size(), QSize(68, 32));
}

// The charges sit on both sides of each step: 0 has its own picture, 1 to 39 give picture 1, 40 to
// 59 picture 2, 60 to 79 picture 3, 80 to 99 picture 4, and 100 or more picture 5. So 39 still
// shows 1 while 40 shows 2, and 150 stays at 5.
TEST_F(ToolbarIndicationWidgetTest, TheBatteryPictureFollowsTheChargeInSixSteps)
{
    struct Row
    {
        int charge;
        int picture;
    };
    // A negative charge is no known charge: no picture, also after a charge.
    const Row rows[] = {{-1, NoPicture}, {0, 0}, {1, 1}, {19, 1}, {20, 1}, {39, 1}, {40, 2},
        {59, 2}, {60, 3}, {79, 3}, {80, 4}, {99, 4}, {100, 5}, {150, 5}, {-40, NoPicture}, {7, 1},
        {-1, NoPicture}};
    for (const Row& row : rows) {
        m_rig->battery.setPercentCharge(row.charge);
        EXPECT_EQ(shownBattery(m_panel->batteryIndicator()), row.picture) << row.charge;
    }
    // Six different pictures.
    for (int i = 1; i < 6; ++i) {
        // If pictures 3 and 4 were the same, shownBattery would answer 3 for both and the table
        // above could not tell the steps apart.
        EXPECT_NE(pictureImage(QStringLiteral(":/pictures/battery-%1").arg(i)),
            pictureImage(QStringLiteral(":/pictures/battery-%1").arg(i - 1)));
    }
}

TEST_F(ToolbarIndicationWidgetTest, TheHeartRateShowsEveryReportedNumber)
{
    QLabel* value = m_panel->heartRateIndicator()->valueLabel();
    m_rig->connectDevice();
    // Connecting alone reports no rate, so the dashes stay.
    EXPECT_EQ(value->text(), QStringLiteral("---"));
    m_rig->reportHeartRate(72);
    EXPECT_EQ(value->text(), QStringLiteral("72"));
    // A negative rate is shown as the number it is, whereas a negative charge removes the battery
    // picture.
    m_rig->reportHeartRate(-5);
    EXPECT_EQ(value->text(), QStringLiteral("-5"));
    m_rig->reportHeartRate(0);
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    // A record without samples: the rate becomes 0 as the view model says.
    m_rig->reportHeartRate(80);
    // The label already read 0 a few lines earlier; the 80 in between makes the 0 after this call
    // a real change.
    m_rig->showRecord(0, [](int, RecordedSample&) {});
    m_rig->settle();
    EXPECT_EQ(value->text(), QStringLiteral("0"));
}

TEST_F(ToolbarIndicationWidgetTest, WarningRowsAreIndependentAndARebindSilencesTheFirstViewModel)
{
    EcgWarningsWidget* warnings = m_panel->warningsIndicator();
    m_rig->warnings.setPacemaker(true);
    EXPECT_EQ(warningRows(warnings), QStringLiteral("11 00 00"));
    m_rig->warnings.setArrhythmia(true);
    EXPECT_EQ(warningRows(warnings), QStringLiteral("11 00 11"));
    m_rig->warnings.setLeadBreak(true);
    m_rig->warnings.setPacemaker(false);
    // Row 0 went off and row 1 came on without touching row 2, which is still on from before.
    EXPECT_EQ(warningRows(warnings), QStringLiteral("00 11 11"));

    // Built on the same editor, recorder, buffer, plot and devices as the rig's view models, so
    // both sets hear the same device.
    EcgWarningsVM second(nullptr, &m_rig->editor, &m_rig->recorder, &m_rig->buffer, &m_rig->plot, 0);
    HeartRateVM secondRate(nullptr, &m_rig->editor, m_rig->devices.get());
    BatteryChargeVM secondBattery(nullptr, m_rig->devices.get());
    m_panel->setViewModel(&second);
    m_panel->setViewModel(&secondRate);
    m_panel->setViewModel(&secondBattery);
    // These three calls go to the view models that are no longer bound. Had they still been heard,
    // the rows would read "11 00 11" and the battery would show picture 5.
    m_rig->warnings.setPacemaker(true);
    m_rig->warnings.setLeadBreak(false);
    m_rig->battery.setPercentCharge(100);
    m_rig->connectDevice();
    m_rig->reportHeartRate(72);
    // Binding the second view model left the rows as the first one had set them.
    EXPECT_EQ(warningRows(warnings), QStringLiteral("00 11 11"));
    EXPECT_EQ(shownBattery(m_panel->batteryIndicator()), NoPicture);
    // The second view models heard the device too and are shown.
    EXPECT_EQ(m_panel->heartRateIndicator()->valueLabel()->text(), QStringLiteral("72"));
    second.setLeadBreak(false);
    EXPECT_EQ(warningRows(warnings), QStringLiteral("00 00 11"));

    // Unbound, the warnings and the battery stay as they are.
    m_panel->setViewModel(static_cast<EcgWarningsVM*>(nullptr));
    // The cast chooses the overload; a bare nullptr would fit all three and not compile.
    m_panel->setViewModel(static_cast<BatteryChargeVM*>(nullptr));
    // Still bound, this would have cleared row 2, and the charge of 100 would have brought up
    // picture 5.
    second.setArrhythmia(false);
    secondBattery.setPercentCharge(100);
    EXPECT_EQ(warningRows(warnings), QStringLiteral("00 00 11"));
    EXPECT_EQ(shownBattery(m_panel->batteryIndicator()), NoPicture);
    // The second view models are locals and die at the end of this test, before TearDown destroys
    // the panel, so the heart rate is unbound as well.
    m_panel->setViewModel(static_cast<HeartRateVM*>(nullptr));
}

TEST_F(ToolbarIndicationWidgetTest, TheDevicesReportsReachTheIndicators)
{
    m_rig->connectDevice();
    m_rig->reportHeartRate(72);
    FakeCompoundDevice* device = m_rig->device;
    // The charge is set in the device's own thread; settle() then lets the report arrive before
    // the label is read. A charge of 45 lies between 40 and 59 and gives picture 2.
    m_rig->inDeviceThread([device] { device->setChargePercent(45); });
    m_rig->settle();
    EXPECT_EQ(m_panel->heartRateIndicator()->valueLabel()->text(), QStringLiteral("72"));
    EXPECT_EQ(shownBattery(m_panel->batteryIndicator()), 2);
    // Without a device the battery goes away, rather than reading empty.
    m_rig->disconnectDevice();
    EXPECT_EQ(shownBattery(m_panel->batteryIndicator()), NoPicture);
    m_rig->connectDevice();
    m_rig->inDeviceThread([device] { device->setChargePercent(0); });
    m_rig->settle();
    // A charge of 0 shows the empty battery, which is not the same as no picture.
    EXPECT_EQ(shownBattery(m_panel->batteryIndicator()), 0);
}

TEST_F(ToolbarIndicationWidgetTest, TheApplicationStyleSheetStylesTheIndicatorsByClassAndName)
{
    QFile file(QStringLiteral(":/stylesheet/palvenor.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Set on the panel and not on the application, so the style reaches its child widgets and
    // leaves other tests alone.
    m_panel->setStyleSheet(QString::fromUtf8(file.readAll()));
    m_panel->ensurePolished();
    QLabel* value = m_panel->heartRateIndicator()->valueLabel();
    // Style rules take effect when a widget is polished, which normally happens on showing; the
    // panel stays hidden, so it is forced here before the font is read.
    value->ensurePolished();
    EXPECT_EQ(value->font().pointSize(), 16);
    QLabel* caption = m_panel->warningsIndicator()->textLabel(0);
    caption->ensurePolished();
    // A warning text must not get the 16 points as well, which shows that the rule picks out the
    // heart rate value and not labels in general.
    EXPECT_NE(caption->font().pointSize(), 16);
}

} // namespace
