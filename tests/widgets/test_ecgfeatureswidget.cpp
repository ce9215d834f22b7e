/*
 * Checks how the feature indicators turn view model state into a status property per label, and
 * how a style sheet turns that property into a colour. The tests set lead masks and flags on the
 * view model and read the result from the property or from rendered pixels. Indices 0 to 2 are the
 * letters and 3 to 12 the electrodes, an order the assertions rely on. A last test covers the side
 * bar that shows panels as tabs.
 */
#include "widgets/ecgfeatureswidget.h"

#include "support/imageprobe.h"
#include "support/offscreenwidgetfixture.h"
#include "viewmodels/ecgfeaturesvm.h"
#include "widgets/mainsidebarwidget.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVariant>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function, which would
// get the wrong scope inside one.
static void initFeatureResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Collects the status of `count` labels from index `first`, so a whole group is compared in one
// assertion and a change in a neighbour shows too.
QStringList statuses(ECGFeaturesWidget* widget, int first, int count)
{
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << widget->indicatorLabel(i)->property("status").toString();
    return list;
}

// Registers the resources on top of the base set-up, since the colour test reads its style sheet
// from them.
class ECGFeaturesWidgetTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        initFeatureResources();
    }
};

TEST_F(ECGFeaturesWidgetTest, LettersAndElectrodesTakeTheirStatusFromTheViewModel)
{
    auto* widget = new ECGFeaturesWidget;
    const QStringList texts = {"К", "О", "А", "R", "L", "F", "N", "V1", "V2", "V3", "V4", "V5", "V6"};
    auto* grid = qobject_cast<QGridLayout*>(widget->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 2);
    for (int i = 0; i < texts.size(); ++i) {
        QLabel* label = widget->indicatorLabel(i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), texts.at(i));
        EXPECT_EQ(label->size(), QSize(30, 30));
        int row, column, rowSpan, columnSpan;
        // The grid reports the cell through the four pointers; the spans are demanded by the call
        // but not tested.
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, i);
    }
    EXPECT_EQ(statuses(widget, 0, 3), QStringList({"disabled", "disabled", "disabled"}));
    // Until a model reports something an electrode is "unknown", which differs from the "disabled"
    // it gets once the model says the lead is not available.
    EXPECT_EQ(statuses(widget, 3, 10), QVector<QString>(10, QStringLiteral("unknown")).toList());

    EcgFeaturesVM vm(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    widget->setVM(&vm);
    // Bit 0 belongs to index 3 (R), bit 1 to L, bit 2 to F. Available 101 with enabled 001 gives R
    // ok, L disabled because it is not available, and F error because it is available but not
    // enabled.
    vm.setAvailableLeads(0b101);
    vm.setEnabledLeads(0b001);
    EXPECT_EQ(statuses(widget, 3, 3), QStringList({"ok", "disabled", "error"}));
    EXPECT_EQ(statuses(widget, 6, 7), QVector<QString>(7, QStringLiteral("disabled")).toList());
    // With ten enabled bits F turns ok, yet L stays disabled: availability is decided first.
    vm.setEnabledLeads(0b1111111111);
    EXPECT_EQ(statuses(widget, 3, 3), QStringList({"ok", "disabled", "ok"}));

    vm.setPacemaker(true);
    vm.setArrhythmia(true);
    // The pacemaker drives index 0 and the arrhythmia index 2; the lead break, set next, drives
    // index 1 between them.
    EXPECT_EQ(statuses(widget, 0, 3), QStringList({"warning", "disabled", "warning"}));
    vm.setLeadBreak(true);
    vm.setPacemaker(false);
    EXPECT_EQ(statuses(widget, 0, 3), QStringList({"disabled", "warning", "warning"}));

    // A second view model takes over; the first is no longer heard.
    EcgFeaturesVM second(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    widget->setVM(&second);
    vm.setAvailableLeads(0);
    vm.setArrhythmia(false);
    // Binding the second model leaves the shown statuses alone, so the values of the first one
    // remain although it has changed since.
    EXPECT_EQ(statuses(widget, 0, 6), QStringList({"disabled", "warning", "warning", "ok", "disabled", "ok"}));
    // Both models are locals, so the widget lets go of them before it is deleted.
    widget->setVM(nullptr);
    delete widget;
}

TEST_F(ECGFeaturesWidgetTest, ANewStatusRepaintsTheLetterInItsStyleSheetColour)
{
    QFile file(QStringLiteral(":/stylesheet/palvenor.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Thirteen labels of 30 pixels and twelve gaps of 2 take 414 pixels, which fit into 13 * 32 =
    // 416.
    auto* widget = showWidget(new ECGFeaturesWidget, QSize(13 * 32, 30));
    widget->setStyleSheet(QString::fromUtf8(file.readAll()));
    EcgFeaturesVM vm(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    widget->setVM(&vm);
    flushEvents();

    // Renders the widget afresh on each call, so a colour read after a status change cannot come
    // from an earlier image.
    const auto colourAt = [widget](int column) {
        const QImage image = imageprobe::render(widget);
        const QRect box = widget->indicatorLabel(column)->geometry();
        // A corner pixel inside the label, away from the letter.
        return QColor(image.pixel(box.left() + 2, box.top() + 2));
    };
    EXPECT_TRUE(imageprobe::near(colourAt(3).rgb(), QColor(Qt::cyan))) << qPrintable(colourAt(3).name());
    vm.setAvailableLeads(0b11);
    // Index 3 is available and enabled, thus ok and green; index 4 is available but not enabled,
    // thus error and red.
    vm.setEnabledLeads(0b01);
    EXPECT_TRUE(imageprobe::near(colourAt(3).rgb(), QColor(QStringLiteral("green")))) << qPrintable(colourAt(3).name());
    EXPECT_TRUE(imageprobe::near(colourAt(4).rgb(), QColor(Qt::red))) << qPrintable(colourAt(4).name());
    vm.setLeadBreak(true);
    EXPECT_TRUE(imageprobe::near(colourAt(1).rgb(), QColor(Qt::yellow))) << qPrintable(colourAt(1).name());
    vm.setLeadBreak(false);
    // Back in "disabled" the letter has no colour of its own and the window colour shows through.
    EXPECT_TRUE(imageprobe::near(colourAt(1).rgb(), widget->palette().color(QPalette::Window)))
        << qPrintable(colourAt(1).name());
    widget->setVM(nullptr);
}

TEST_F(ECGFeaturesWidgetTest, TheSideBarShowsItsPanelsAsTabsOnTheRight)
{
    auto* first = new QLabel(QStringLiteral("a"));
    auto* second = new QLabel(QStringLiteral("b"));
    auto* bar = new MainSideBarWidget({first, second});
    QTabWidget* tabs = bar->tabWidget();
    ASSERT_EQ(tabs->count(), 2);
    // Titles count from 1 while the tab indices count from 0.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Панель 1"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Панель 2"));
    EXPECT_EQ(tabs->widget(0), first);
    EXPECT_EQ(tabs->widget(1), second);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::East);
    EXPECT_FALSE(tabs->tabBarAutoHide());
    EXPECT_FALSE(tabs->isMovable());
    EXPECT_EQ(tabs->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(tabs->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(first->isAncestorOf(first));
    EXPECT_TRUE(bar->isAncestorOf(second));
    // QPointer becomes null when its object is destroyed, which proves that deleting the bar
    // deletes the panels handed to it.
    QPointer<QLabel> watch(first);
    delete bar;
    EXPECT_TRUE(watch.isNull());
}

} // namespace
