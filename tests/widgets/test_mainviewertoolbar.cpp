/*
 * Checks a toolbar widget against real view models and stored user settings: the grid cells of its
 * controls, the scales it shows and stores, the colours of its filter and tool buttons, and its
 * texts after a language switch. The fixture creates the command view model and then the toolbar
 * on top of it; a test binds the further view models it needs. A pick in a combo or a move of the
 * slider passes through the bound view model into the settings, whose change signal is counted to
 * tell a write from a mere refresh. Part of the effects travel as posted events, so these are
 * delivered before the results are read.
 */
#include "widgets/mainviewertoolbar.h"

#include "settings/recorddurationmode.h"
#include "support/logcapture.h"
#include "support/offscreenwidgetfixture.h"
#include "support/postedevents.h"
#include "support/toolbarviewmodeltesting.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/devicefiltersettingsvm.h"
#include "viewmodels/ecgregistrationsettingsvm.h"
#include "viewmodels/maingraphvm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <memory>

// Q_INIT_RESOURCE declares an external function in the scope where it is expanded, so it cannot be
// used inside a namespace. That is why this helper stands before the anonymous one.
static void initToolbarResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

using C = commandtype_s;
using M = MainsFilterMode;
using T = AntiTremorFilterMode;
using D = AntiDriftFilterMode;

// A position in a grid layout. The defaults, -1 for the position and 0 for the spans, stand for a
// widget that is in no grid and equal no real cell.
struct Cell
{
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
    bool operator==(const Cell& other) const
    {
        return row == other.row && column == other.column && rowSpan == other.rowSpan
            && columnSpan == other.columnSpan;
    }
};

// Lets a failed comparison print the four numbers. It has to stay in the namespace of Cell, where
// the test library looks it up by argument type.
std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << "(" << cell.row << ", " << cell.column << ", " << cell.rowSpan << ", "
               << cell.columnSpan << ")";
}

// Looks in the layout of the widget's direct parent, so the widget needs a parent. If that layout
// is not a grid or does not hold the widget itself, the default Cell comes back and the comparison
// fails without a crash.
Cell cellOf(QWidget* widget)
{
    auto* grid = qobject_cast<QGridLayout*>(widget->parentWidget()->layout());
    Cell cell;
    const int index = grid ? grid->indexOf(widget) : -1;
    if (index >= 0)
        grid->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
    return cell;
}

// Adds the toolbar and its view models to the base fixture, which supplies the settings manager,
// devices, editor and recorder. Registration, filter and graph view models stay null until a test
// makes them.
class MainViewerToolbarTest : public ToolbarViewModelTest
{
protected:
    void SetUp() override
    {
        ToolbarViewModelTest::SetUp();
        OffscreenWidgetFixture::applyTestLook();
        initToolbarResources();
        m_commands = std::make_unique<ApplicationCommandVM>(
            m_devices->get(), nullptr, m_editor.get(), m_recorder.get());
        m_toolbar = std::make_unique<MainViewerToolbar>(m_commands.get(), nullptr, m_devices->get());
    }
    void TearDown() override
    {
        // The toolbar goes first because it was given raw pointers to the view models. These
        // follow, and the base class then takes down the objects that they in turn point to.
        m_toolbar.reset();
        m_graph.reset();
        m_filterVM.reset();
        m_registration.reset();
        m_commands.reset();
        ToolbarViewModelTest::TearDown();
    }

    // Meant to be called once in a test: the assignment deletes an earlier view model before the
    // toolbar is handed the new one.
    ECGRegistrationSettingsVM* bindRegistration()
    {
        m_registration =
            std::make_unique<ECGRegistrationSettingsVM>(m_manager.get(), nullptr, m_recorder.get());
        m_toolbar->setRegistrationSettingsVM(m_registration.get());
        return m_registration.get();
    }
    // Replaces the four scale values together and keeps the other settings, as it starts from a
    // copy of the current ones. It is a write too, so the tests that count writes call it before
    // creating their spy or after taking their last count.
    void storeScales(double speed, double sensitivity, double respCoeff, double distance)
    {
        UserSettings settings = m_manager->userSettings();
        settings.setECGThermalPrinterSettings(
            ECGThermalPrinterSettings(speed, sensitivity, respCoeff, distance));
        m_manager->setUserSettings(settings);
    }
    ECGThermalPrinterSettings storedScales() const
    {
        return m_manager->userSettings().ecgThermalPrinterSettings();
    }
    // Finds a button by the action it carries, which ties the check to the command and not to a
    // position or an icon. Null means that the toolbar has no button for the command.
    QToolButton* buttonOf(C command) const
    {
        QAction* action = m_commands->GetCommandAction(command);
        for (QToolButton* button : m_toolbar->findChildren<QToolButton*>()) {
            if (button->defaultAction() == action)
                return button;
        }
        return nullptr;
    }
    // Matches the text currently shown, so the result depends on the language: after a switch to
    // English the Russian text finds nothing.
    QLabel* labelOf(const QString& text) const
    {
        for (QLabel* label : m_toolbar->findChildren<QLabel*>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    }

    std::unique_ptr<ApplicationCommandVM> m_commands;
    std::unique_ptr<ECGRegistrationSettingsVM> m_registration;
    std::unique_ptr<DeviceFilterSettingsVM> m_filterVM;
    std::unique_ptr<MainGraphVM> m_graph;
    // Declared last so that it would be destroyed first even without TearDown, ahead of the view
    // models it points to.
    std::unique_ptr<MainViewerToolbar> m_toolbar;
};

TEST_F(MainViewerToolbarTest, PlacesEveryControlAtItsCell)
{
    const C topRow[] = {C::CommandOpenFile, C::CommandSaveFile, C::CommandShowDatabase,
        C::CommandFinishStudy, C::CommandExportPDF, C::CommandUndo, C::CommandRedo,
        C::CommandRulerTool, C::CommandZoomTool, C::CommandStudyData, C::CommandPatientData,
        C::CommandRecalculation, C::CommandVSR, C::CommandRhytmogram, C::CommandScatterChart,
        C::CommandHistogram, C::CommandSettings};
    struct Placed
    {
        C command;
        Cell cell;
    };
    std::vector<Placed> buttons;
    // The position in topRow is the expected column, so the order of that array is the order on
    // screen.
    for (int i = 0; i < 17; ++i)
        buttons.push_back({topRow[i], {0, i, 1, 1}});
    const C bottomRow[] = {C::CommandConnection, C::CommandDeviceSearch, C::CommandPlay,
        C::CommandRecord, C::CommandRemoveAll, C::CommandFilter50, C::CommandFilter60,
        C::CommandFilterAT, C::CommandFilterAD};
    // Columns 5 to 19 are left to the four combos and the slider, which take three columns apiece.
    const int bottomColumns[] = {0, 1, 2, 3, 4, 20, 21, 22, 23};
    for (int i = 0; i < 9; ++i)
        buttons.push_back({bottomRow[i], {2, bottomColumns[i], 1, 1}});

    const auto toolButtons = m_toolbar->findChildren<QToolButton*>();
    // Catches a button that the toolbar has and the two lists lack; the loop below covers the
    // opposite case.
    EXPECT_EQ(toolButtons.size(), int(buttons.size()));
    for (const Placed& placed : buttons) {
        QAction* action = m_commands->GetCommandAction(placed.command);
        ASSERT_NE(action, nullptr);
        SCOPED_TRACE(action->text().toStdString());
        QToolButton* button = buttonOf(placed.command);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(cellOf(button), placed.cell);
        EXPECT_EQ(button->iconSize(), QSize(24, 24));
        EXPECT_EQ(button->toolTip(), action->text());
        // The registry keeps its actions.
        EXPECT_EQ(action->parent(), m_commands.get());
    }
    EXPECT_EQ(m_toolbar->rulerButton(), buttonOf(C::CommandRulerTool));
    EXPECT_EQ(m_toolbar->magnifierButton(), buttonOf(C::CommandZoomTool));
    for (QToolButton* button : m_toolbar->filterButtons())
        EXPECT_EQ(button->maximumSize(), QSize(30, 30));

    // A group caption in row 1. Its column and span repeat those of the control under it in row 2;
    // the one for the filters spans the four buttons in columns 20 to 23.
    struct LabelRow
    {
        const char* text;
        Cell cell;
        int minimumWidth;
    };
    const LabelRow labels[] = {
        {"Усиление", {1, 5, 1, 3}, 0},
        {"Скорость ленты", {1, 8, 1, 3}, 0},
        {"Коэфф. resp", {1, 11, 1, 3}, 0},
        {"Длит. записи", {1, 14, 1, 3}, 0},
        {"Зазор", {1, 17, 1, 3}, 64},
        {"Фильтры", {1, 20, 1, 4}, 0},
    };
    EXPECT_EQ(m_toolbar->findChildren<QLabel*>().size(), 6);
    for (const LabelRow& row : labels) {
        QLabel* label = labelOf(QString::fromUtf8(row.text));
        ASSERT_NE(label, nullptr) << row.text;
        EXPECT_EQ(cellOf(label), row.cell) << row.text;
        EXPECT_EQ(label->minimumWidth(), row.minimumWidth) << row.text;
        EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignBottom) << row.text;
    }

    // The extra parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the cell at its commas into further macro arguments.
    EXPECT_EQ(cellOf(m_toolbar->sensitivityCombo()), (Cell {2, 5, 1, 3}));
    EXPECT_EQ(cellOf(m_toolbar->speedCombo()), (Cell {2, 8, 1, 3}));
    EXPECT_EQ(cellOf(m_toolbar->respCoeffCombo()), (Cell {2, 11, 1, 3}));
    EXPECT_EQ(cellOf(m_toolbar->recordDurationCombo()), (Cell {2, 14, 1, 3}));
    QSlider* slider = m_toolbar->graphDistanceSlider();
    EXPECT_EQ(cellOf(slider), (Cell {2, 17, 1, 3}));
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    // These bounds also decide what happens to a stored gap outside 10 to 40, which the slider
    // test below relies on.
    EXPECT_EQ(slider->minimum(), 10);
    EXPECT_EQ(slider->maximum(), 40);
    EXPECT_EQ(slider->tickInterval(), 5);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 10);
    EXPECT_TRUE(slider->hasTracking());
    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(m_toolbar->layout()->spacing(), 4);
}

TEST_F(MainViewerToolbarTest, BindingFillsTheCombosAndSelectsTheStoredValuesWithoutWriting)
{
    storeScales(25.0, 10.0, 100.0, 20.0);
    // Created after storeScales, so that the preparing write is not counted and zero really means
    // that binding wrote nothing.
    QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
    // Has to exist before the binding, since the item lines counted further down are logged while
    // the combos are being filled.
    LogCapture log;
    bindRegistration();
    EXPECT_EQ(writes.count(), 0);

    using Items = std::vector<std::pair<QString, QVariant>>;
    // Reads a combo back as pairs of text and user data, and checks on the way that no item has an
    // icon.
    const auto itemsOf = [](QComboBox* combo) {
        Items items;
        for (int i = 0; i < combo->count(); ++i) {
            EXPECT_TRUE(combo->itemIcon(i).isNull());
            items.emplace_back(combo->itemText(i), combo->itemData(i, Qt::UserRole));
        }
        return items;
    };
    const auto doubles = [](std::initializer_list<std::pair<const char*, double>> list) {
        Items items;
        for (const auto& item : list)
            items.emplace_back(QString::fromUtf8(item.first), QVariant(item.second));
        return items;
    };
    EXPECT_EQ(itemsOf(m_toolbar->sensitivityCombo()),
        doubles({{"2.5 мм/мВ", 2.5}, {"5 мм/мВ", 5.0}, {"10 мм/мВ", 10.0}, {"20 мм/мВ", 20.0},
            {"40 мм/мВ", 40.0}}));
    EXPECT_EQ(itemsOf(m_toolbar->speedCombo()),
        doubles({{"5 мм/с", 5.0}, {"10 мм/с", 10.0}, {"12.5 мм/с", 12.5}, {"25 мм/с", 25.0},
            {"50 мм/с", 50.0}}));
    EXPECT_EQ(itemsOf(m_toolbar->respCoeffCombo()), doubles({{"10 мм/Ом", 10.0}, {"100 мм/Ом", 100.0}}));
    for (QComboBox* combo : {m_toolbar->sensitivityCombo(), m_toolbar->speedCombo(),
             m_toolbar->respCoeffCombo()}) {
        // The type is checked on its own because QVariant converts between number types when it
        // compares: an int 5 would equal the double 5.0 above.
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_EQ(combo->itemData(i, Qt::UserRole).userType(), QMetaType::Double);
    }
    QComboBox* duration = m_toolbar->recordDurationCombo();
    const char* durationTexts[] = {"3 сек", "8 сек", "10 сек", "16 сек", "24 сек", "4 RR", "не огр."};
    ASSERT_EQ(duration->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(duration->itemText(i), QString::fromUtf8(durationTexts[i]));
        const QVariant value = duration->itemData(i, Qt::UserRole);
        EXPECT_EQ(value.userType(), qMetaTypeId<RecordDurationMode>());
        // The modes are numbered in list order, so item i has to carry the mode with value i.
        EXPECT_EQ(int(value.value<RecordDurationMode>()), i);
    }

    EXPECT_EQ(m_toolbar->speedCombo()->currentText(), QStringLiteral("25 мм/с"));
    EXPECT_EQ(m_toolbar->sensitivityCombo()->currentText(), QStringLiteral("10 мм/мВ"));
    EXPECT_EQ(m_toolbar->respCoeffCombo()->currentText(), QStringLiteral("100 мм/Ом"));
    EXPECT_EQ(m_toolbar->graphDistanceSlider()->value(), 20);
    // One line per paper speed item.
    EXPECT_EQ(log.lines().filter(QStringLiteral("item: ")).size(), 5);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("item: 12.5 мм/с")));
    // A write could also come late through a queued call, so the count is taken once more after
    // these have run.
    deliverPostedEvents();
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(MainViewerToolbarTest, AStoredValueNoItemMatchesSelectsNothingUntilTheUserPicks)
{
    // 20 mm/s is not among the speed items 5, 10, 12.5, 25 and 50, whereas the other stored values
    // have a match.
    storeScales(20.0, 10.0, 10.0, 20.0);
    QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
    bindRegistration();
    QComboBox* speed = m_toolbar->speedCombo();
    EXPECT_EQ(speed->currentIndex(), -1);
    EXPECT_EQ(writes.count(), 0);
    // Showing no selection must not touch the settings: the unmatched 20 stays stored until a pick
    // replaces it.
    EXPECT_EQ(storedScales().speed(), 20.0);

    // Changing the index from code emits the same change signal as a pick by hand. Item 4 is 50
    // mm/s.
    speed->setCurrentIndex(4);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(storedScales().speed(), 50.0);
    EXPECT_EQ(speed->currentIndex(), 4);

    // A gain pick travels the same road and comes back as a refresh that
    // moves nothing.
    m_toolbar->sensitivityCombo()->setCurrentIndex(0);
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(storedScales().sensitivity(), 2.5);
    m_toolbar->respCoeffCombo()->setCurrentIndex(1);
    EXPECT_EQ(storedScales().respCoeff(), 100.0);
    // Three picks, three writes: a refresh that set off another write would push this count
    // higher.
    EXPECT_EQ(writes.count(), 3);
}

TEST_F(MainViewerToolbarTest, RebindingWritesNothingAndDeliversEachSignalOnce)
{
    storeScales(25.0, 10.0, 100.0, 20.0);
    ECGRegistrationSettingsVM* first = bindRegistration();
    auto second =
        std::make_unique<ECGRegistrationSettingsVM>(m_manager.get(), nullptr, m_recorder.get());
    QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
    // Bound twice on purpose. If connections piled up, or the first view model's were kept, the
    // single pick below would be logged or written more than once.
    m_toolbar->setRegistrationSettingsVM(second.get());
    m_toolbar->setRegistrationSettingsVM(second.get());
    deliverPostedEvents();
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(storedScales().speed(), 25.0);
    EXPECT_EQ(storedScales().sensitivity(), 10.0);
    EXPECT_EQ(storedScales().respCoeff(), 100.0);
    EXPECT_EQ(m_toolbar->speedCombo()->count(), 5);

    {
        LogCapture log;
        // The last item, mode 6, is the unrestricted length. One pick has to give one log line and
        // one write.
        m_toolbar->recordDurationCombo()->setCurrentIndex(6);
        EXPECT_EQ(log.lines().filter(QStringLiteral("record mode is: ")),
            QStringList {QStringLiteral("record mode is: 6")});
    }
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(m_manager->userSettings().ecgRecordSettings().recordDurationMode(),
        RecordDurationMode::DurationUnrestricted);

    // The first view model no longer refreshes the toolbar.
    m_toolbar->setRegistrationSettingsVM(nullptr);
    // With nothing bound the combo still moves, but the pick reaches no settings and the count
    // stays at 1.
    m_toolbar->speedCombo()->setCurrentIndex(0);
    EXPECT_EQ(writes.count(), 1);
    storeScales(50.0, 10.0, 100.0, 30.0);
    // Emitted by hand on the view model that was replaced. A toolbar still listening to it would
    // jump to the stored 50 mm/s, item 4, and move the slider to 30.
    emit first->registrationSettingsChanged();
    EXPECT_EQ(m_toolbar->speedCombo()->currentIndex(), 0);
    EXPECT_EQ(m_toolbar->graphDistanceSlider()->value(), 20);
    second.reset();
}

TEST_F(MainViewerToolbarTest, ARecordingDisablesTheDurationComboUntilItEnds)
{
    bindRegistration();
    QComboBox* duration = m_toolbar->recordDurationCombo();
    connectDevice();
    deliverPostedEvents();
    EXPECT_TRUE(duration->isEnabled());
    // Monitoring is started before the recording, and the assert makes sure that the recording
    // really runs; otherwise the check for a disabled combo would say nothing.
    m_recorder->startMonitoring();
    m_recorder->startRecord();
    ASSERT_TRUE(m_recorder->isRecording());
    deliverPostedEvents();
    EXPECT_FALSE(duration->isEnabled());

    ASSERT_TRUE(m_recorder->stopMonitoring());
    // stopMonitoring can return before the monitoring has ended, so the test waits up to ten
    // seconds and then delivers the events that update the combo.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_recorder->isMonitoring(); }, 10000));
    deliverPostedEvents();
    EXPECT_TRUE(duration->isEnabled());
}

TEST_F(MainViewerToolbarTest, TheGapSliderHandsOnEveryValueAndShowsTheStoredGapTruncated)
{
    storeScales(25.0, 10.0, 100.0, 12.5);
    QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
    bindRegistration();
    QSlider* slider = m_toolbar->graphDistanceSlider();
    EXPECT_EQ(slider->value(), 12);
    EXPECT_EQ(writes.count(), 0);
    // The slider holds whole numbers and shows 12, yet binding must not store that rounding: the
    // settings keep 12.5.
    EXPECT_EQ(storedScales().plotDistance(), 12.5);

    // Every value of a drag is stored as it passes.
    slider->setSliderDown(true);
    // While the slider is held down with tracking on, each new position becomes its value at once.
    // From 12 the steps 13 to 17 make five changes and therefore five writes; letting go adds
    // none.
    for (int value = 13; value <= 17; ++value) {
        slider->setSliderPosition(value);
        EXPECT_EQ(storedScales().plotDistance(), double(value));
    }
    slider->setSliderDown(false);
    EXPECT_EQ(writes.count(), 5);

    // A gap stored elsewhere moves the slider, which stores its integer.
    storeScales(25.0, 10.0, 100.0, 30.5);
    EXPECT_EQ(slider->value(), 30);
    // The move from 17 to 30 is handed on like a user's, so the stored 30.5 loses its fraction,
    // unlike at binding.
    EXPECT_EQ(storedScales().plotDistance(), 30.0);
    // Outside the slider's range the stored gap becomes the slider's bound.
    storeScales(25.0, 10.0, 100.0, 55.0);
    EXPECT_EQ(slider->value(), 40);
    EXPECT_EQ(storedScales().plotDistance(), 40.0);
}

TEST_F(MainViewerToolbarTest, FilterButtonsFollowTheViewModelAndStayDisabledWhenTheirActionChanges)
{
    storeFilters(DeviceFilterState(M::M50Hz, T::ATDisabled, D::AD050));
    m_filterVM = std::make_unique<DeviceFilterSettingsVM>(nullptr, m_filters.get());
    m_toolbar->setDeviceFilterSettingsVM(m_filterVM.get());
    const auto buttons = m_toolbar->filterButtons();
    // The sheets are spelled out here and not taken from the toolbar's own functions, so a change
    // of colour there fails this test.
    const QString green =
        QStringLiteral("QToolButton { background-color: lightGreen; border: 2px solid lightGreen; }");
    const QString gray =
        QStringLiteral("QToolButton { background-color: lightGray; border: 2px solid lightGray; }");
    // Reads the sheets anew at each call and shortens them to words, in the order 50 Hz, 60 Hz,
    // AT, AD. A sheet that is neither of the two becomes a question mark.
    const auto sheets = [&] {
        QStringList list;
        for (QToolButton* button : buttons)
            list << (button->styleSheet() == green ? "green" : button->styleSheet() == gray ? "gray" : "?");
        return list;
    };

    // Without a device the filters are the user's to set; the colours show
    // the state at once.
    ASSERT_TRUE(m_filterVM->filterControlEnabled());
    // The stored state has 50 Hz on, AT off and AD050, which colours the AD button green.
    EXPECT_EQ(sheets(), QStringList({"green", "gray", "gray", "green"}));
    for (QToolButton* button : buttons)
        EXPECT_TRUE(button->isEnabled());

    // A click toggles its filter and comes back coloured.
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    deliverPostedEvents();
    EXPECT_TRUE(m_filterVM->atFilterEnabled());
    EXPECT_EQ(sheets(), QStringList({"green", "gray", "green", "green"}));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    deliverPostedEvents();
    // The mains filter is a single mode, so switching 60 Hz on takes the colour from the 50 Hz
    // button.
    EXPECT_EQ(sheets(), QStringList({"gray", "green", "green", "green"}));

    // A device without a sampler takes the control away: the buttons are
    // disabled but coloured by the device's state.
    m_device->setFilter(DeviceFilterState(M::M50Hz, T::AT35Hz, D::AD005));
    m_device->setSampler(false);
    m_devices->get()->connectDevice(m_device);
    // The connection is completed in the background. The condition delivers posted events at each
    // check, so that the view model gets to hear of the device while the test waits.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            deliverPostedEvents();
            return !m_filterVM->filterControlEnabled();
        },
        10000));
    deliverPostedEvents();
    // The colours now come from the device: 50 Hz instead of the user's 60 Hz, AT35Hz as on, and
    // AD005, which leaves the AD button gray.
    EXPECT_EQ(sheets(), QStringList({"green", "gray", "green", "gray"}));
    for (QToolButton* button : buttons) {
        EXPECT_FALSE(button->isEnabled());
        // A change of the action (its text here) would enable the button.
        QAction* action = button->defaultAction();
        ASSERT_NE(action, nullptr);
        // A QToolButton copies the enabled state of its default action whenever the action reports
        // a change. If the action was enabled already, this call reports nothing; the new text
        // then makes sure that a change is sent.
        action->setEnabled(true);
        action->setText(action->text() + QStringLiteral(" "));
        EXPECT_FALSE(button->isEnabled());
    }
    // A click on a disabled button has to leave the state as it is, even though its action was
    // enabled in the loop above.
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    deliverPostedEvents();
    EXPECT_EQ(sheets(), QStringList({"green", "gray", "green", "gray"}));

    // Unbound, the buttons no longer reach the view model.
    m_toolbar->setDeviceFilterSettingsVM(nullptr);
    const DeviceFilterState before = m_manager->userSettings().deviceFilterState();
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    deliverPostedEvents();
    EXPECT_EQ(m_manager->userSettings().deviceFilterState(), before);
}

TEST_F(MainViewerToolbarTest, RulerAndMagnifierSheetsAlternate)
{
    // The tool commands are enabled while a record with samples is shown.
    m_editor->NewDocument(
        RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
        DeviceRecord());
    // The tool buttons become enabled through queued handlers; without this call they could still
    // be disabled and would ignore the clicks below.
    deliverPostedEvents();
    m_graph = std::make_unique<MainGraphVM>();
    m_toolbar->setMainGraphVM(m_graph.get());
    ASSERT_TRUE(m_toolbar->rulerButton()->isEnabled());
    QToolButton* ruler = m_toolbar->rulerButton();
    QToolButton* magnifier = m_toolbar->magnifierButton();
    const QString green = MainViewerToolbar::greenSheet();
    const QString gray = MainViewerToolbar::graySheet();
    EXPECT_EQ(ruler->styleSheet(), gray);
    EXPECT_EQ(magnifier->styleSheet(), gray);

    QTest::mouseClick(ruler, Qt::LeftButton);
    EXPECT_TRUE(m_graph->rulerActive());
    EXPECT_EQ(ruler->styleSheet(), green);
    EXPECT_EQ(magnifier->styleSheet(), gray);
    // One tool excludes the other: choosing the magnifier switches the ruler off, and a second
    // click on the magnifier leaves both off.
    QTest::mouseClick(magnifier, Qt::LeftButton);
    EXPECT_EQ(ruler->styleSheet(), gray);
    EXPECT_EQ(magnifier->styleSheet(), green);
    QTest::mouseClick(magnifier, Qt::LeftButton);
    EXPECT_EQ(ruler->styleSheet(), gray);
    EXPECT_EQ(magnifier->styleSheet(), gray);

    // A second view model takes over; the first one's changes are ignored.
    MainGraphVM second;
    m_toolbar->setMainGraphVM(&second);
    // Switches the ruler on in the view model that was replaced. The button must stay gray,
    // because it now follows the second one.
    m_graph->toggleRuler();
    EXPECT_EQ(ruler->styleSheet(), gray);
    QTest::mouseClick(ruler, Qt::LeftButton);
    EXPECT_TRUE(second.rulerActive());
    // The old ruler was on before the click. Had the click reached this view model as well, it
    // would have been toggled off.
    EXPECT_TRUE(m_graph->rulerActive());
    // The second view model is a local that dies before TearDown removes the toolbar, so it is
    // unbound first.
    m_toolbar->setMainGraphVM(nullptr);
}

TEST_F(MainViewerToolbarTest, TheRegistryOutlivesTheToolbarWithItsActions)
{
    // Collected while the buttons still exist; the pointers are used after the toolbar is gone and
    // are valid only because the registry owns the actions.
    const QList<QAction*> actions = [this] {
        QList<QAction*> list;
        for (QToolButton* button : m_toolbar->findChildren<QToolButton*>())
            list << button->defaultAction();
        return list;
    }();
    m_toolbar.reset();
    QAction* save = m_commands->GetCommandAction(C::CommandSaveFile);
    EXPECT_TRUE(actions.contains(save));

    // The registry's queued enabling handlers still reach every action.
    connectDevice();
    deliverPostedEvents();
    m_editor->NewDocument(
        RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
        DeviceRecord());
    deliverPostedEvents();
    EXPECT_TRUE(m_commands->GetCommandAction(C::CommandRulerTool)->isEnabled());
    for (QAction* action : actions) {
        ASSERT_NE(action, nullptr);
        // Reads the parent and text of each action after the buttons were deleted, so an action
        // that had been deleted along with them would be touched here.
        EXPECT_EQ(action->parent(), m_commands.get());
        action->setText(action->text());
    }
    EXPECT_EQ(m_commands->GetCommandAction(C::CommandSaveFile), save);
}

TEST_F(MainViewerToolbarTest, GroupLabelsFollowTheInterfaceLanguage)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    // The widgets learn of a new translator through posted language change events, so the labels
    // keep their old text until these are delivered.
    deliverPostedEvents();
    QStringList texts;
    for (const char* text : {"Gain", "Paper speed", "Resp. coeff.", "Rec. length", "Gap", "Filters"})
        EXPECT_NE(labelOf(QString::fromLatin1(text)), nullptr) << text;

    // Without a translator the texts fall back to the Russian ones in the source; one label is
    // enough to show that the way back works too.
    QCoreApplication::removeTranslator(&english);
    deliverPostedEvents();
    EXPECT_NE(labelOf(QStringLiteral("Зазор")), nullptr);
}

// The toolbar as the window holds it, in a tool bar of the window's width.
// After a switch of language every item of each box fits the box's text
// field, in the tests' font and in the program's monospaced one.
TEST_F(MainViewerToolbarTest, RenamedComboItemsFitTheirBoxesAfterALanguageSwitch)
{
    // Puts the application font back on leaving the test, including the early return of a failed
    // assert. The font belongs to the whole application and would otherwise carry over into later
    // tests.
    struct FontBack
    {
        QFont font = QApplication::font();
        ~FontBack() { QApplication::setFont(font); }
    } fontBack;
    // Creates the registration view model that the toolbars made in the loop are bound to as well.
    bindRegistration();
    // The items of each box that do not fit its text field.
    const auto clippedItems = [](MainViewerToolbar* toolbar) {
        QStringList clipped;
        for (QComboBox* box : { toolbar->sensitivityCombo(), toolbar->speedCombo(),
                 toolbar->respCoeffCombo(), toolbar->recordDurationCombo() }) {
            // Asks the style for the part of the box left for text, without frame and arrow.
            // Comparing with the full width of the box would let clipped items pass.
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.subControls = QStyle::SC_All;
            const QRect field = box->style()->subControlRect(
                QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            for (int i = 0; i < box->count(); ++i) {
                // Measured with the font the box has at this moment. An item as wide as the field
                // still counts as fitting.
                const int width = box->fontMetrics().horizontalAdvance(box->itemText(i));
                if (width > field.width())
                    clipped << QStringLiteral("%1: %2 px in %3")
                                   .arg(box->itemText(i))
                                   .arg(width)
                                   .arg(field.width());
            }
        }
        return clipped;
    };
    for (const QFont& font : { fontBack.font, QFont(QStringLiteral("DejaVu Sans Mono"), 12) }) {
        SCOPED_TRACE(font.family().toStdString());
        QApplication::setFont(font);
        QMainWindow window;
        // Has no delete of its own: addWidget makes it part of the tool bar, which belongs to the
        // window, so it goes with the window at the end of each pass.
        auto* toolbar = new MainViewerToolbar(m_commands.get(), nullptr, m_devices->get());
        toolbar->setRegistrationSettingsVM(m_registration.get());
        QToolBar* holder = window.addToolBar(QStringLiteral("tools"));
        holder->addWidget(toolbar);
        // Caps the tool bar at 964 pixels inside a window of 1280, so the boxes cannot pass the
        // check by growing into the spare width.
        holder->setMaximumWidth(964);
        holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        window.resize(1280, 800);
        window.show();
        // The boxes get their final size when the window is laid out and shown; widths read before
        // that would mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        deliverPostedEvents();
        // The clipped items are joined into one string, so a failure names them with their widths.
        // An empty string means that the items of the four boxes fit.
        EXPECT_EQ(clippedItems(toolbar).join(QStringLiteral("; ")).toStdString(), "");
        ASSERT_GE(toolbar->respCoeffCombo()->findText(QStringLiteral("100 мм/Ом")), 0);

        QTranslator english;
        ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
        QCoreApplication::installTranslator(&english);
        deliverPostedEvents();
        // Makes sure that the items were renamed. Without it the next check could pass by
        // measuring the Russian texts a second time.
        ASSERT_GE(toolbar->respCoeffCombo()->findText(QStringLiteral("100 mm/Ohm")), 0);
        EXPECT_EQ(clippedItems(toolbar).join(QStringLiteral("; ")).toStdString(), "");

        // Measures the return to the Russian texts too, and lets the pass with the second font
        // start in the same language as the first.
        QCoreApplication::removeTranslator(&english);
        deliverPostedEvents();
        EXPECT_EQ(clippedItems(toolbar).join(QStringLiteral("; ")).toStdString(), "");
    }
}

} // namespace
