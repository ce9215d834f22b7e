/*
 * Lays out the toolbar grid and ties its controls to three view models that can be swapped at run
 * time. A user's change goes from a box or the slider through a TrySet slot, or straight from a
 * clicked button, to the view model; the view model's change signal comes back through an
 * On...Changed slot that updates the controls. The view models are held by QPointer, so a
 * destroyed one reads as null and the slots test for that. The constructor creates all controls
 * first, because the set...VM methods use them unchecked.
 */
#include "widgets/mainviewertoolbar.h"

#include "devices/defaultdevicemanager.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/devicefiltersettingsvm.h"
#include "viewmodels/ecgregistrationsettingsvm.h"
#include "viewmodels/maingraphvm.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

// Marked for translation here and translated by tr() at use, so the context string must stay equal
// to the class name. The order is that of m_groupLabels: retranslate() pairs the two by index.
const char* const kGroupTexts[] = {
    QT_TRANSLATE_NOOP("MainViewerToolbar", "Усиление"),
    QT_TRANSLATE_NOOP("MainViewerToolbar", "Скорость ленты"),
    QT_TRANSLATE_NOOP("MainViewerToolbar", "Коэфф. resp"),
    QT_TRANSLATE_NOOP("MainViewerToolbar", "Длит. записи"),
    QT_TRANSLATE_NOOP("MainViewerToolbar", "Зазор"),
    QT_TRANSLATE_NOOP("MainViewerToolbar", "Фильтры"),
};

// Widens `combo` to its items after they changed. The box spans columns of
// fixed-size tool buttons, which hold it to its first width unless its
// minimum says otherwise.
void fitToItems(QComboBox* combo)
{
    // sizeHint() follows the items because the constructor sets AdjustToContents on the boxes.
    combo->setMinimumWidth(combo->sizeHint().width());
}

// Replaces the items of `combo` by the list, selects `index` (-1: none).
void fillCombo(QComboBox* combo, const ECGRegistrationSettingsVM::ChoiceList& choices, int index,
    bool logItems)
{
    // Clearing, adding and selecting can each move the current index and emit currentIndexChanged,
    // so the caller blocks the combo's signals around this function.
    combo->clear();
    for (const auto& choice : choices) {
        if (logItems)
            qDebug().noquote() << QStringLiteral("item: %1").arg(choice.first);
        combo->addItem(choice.first, choice.second);
    }
    // Needed even for -1: adding the first item to an empty combo box selects it by itself.
    combo->setCurrentIndex(index);
    fitToItems(combo);
}

// The stored gap as the slider's integer: truncated toward zero; a value
// that is no number counts as 0.
int distanceOf(const QVariant& value)
{
    // Examples: 12.9 gives 12, -3.7 gives -3, a text such as "abc" gives 0. The slider applies its
    // own range afterwards.
    bool ok = false;
    const double distance = value.toDouble(&ok);
    if (!ok || !std::isfinite(distance))
        return 0;
    // The limits are tested before the cast, because converting a double outside the range of int
    // is undefined behaviour.
    if (distance >= 2147483647.0)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    if (distance <= -2147483648.0)
        return -2147483647 - 1;
    return int(std::trunc(distance));
}

// Gives the items of `combo` the texts of the list, in place: the selection
// and the items' values stay.
void retitleCombo(QComboBox* combo, const ECGRegistrationSettingsVM::ChoiceList& choices)
{
    // Items and choices are paired by position, so the list must keep the order it had when the
    // box was filled. The shorter of the two ends the loop.
    for (int i = 0; i < combo->count() && i < choices.size(); ++i)
        combo->setItemText(i, choices.at(i).first);
    fitToItems(combo);
}

// A real change emits currentIndexChanged and so runs the box's TrySet slot; an equal index leaves
// the box alone.
void setCurrentIndexIfChanged(QComboBox* combo, int index)
{
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
}

} // namespace

MainViewerToolbar::MainViewerToolbar(
    ApplicationCommandVM* commands, QWidget* parent, DefaultDeviceManager* devices)
    : QWidget(parent)
    , m_commands(commands)
{
    m_sensitivity = new QComboBox(this);
    m_speed = new QComboBox(this);
    m_respCoeff = new QComboBox(this);
    m_recordDuration = new QComboBox(this);
    m_graphDistance = new QSlider(this);
    // The boxes measure their items anew whenever they change (renamed on a
    // language change, refilled by another view model).
    for (QComboBox* combo : { m_sensitivity, m_speed, m_respCoeff, m_recordDuration })
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_layout = new QGridLayout(this);
    m_layout->setSpacing(4);

    // Without a command registry the action is null, and addToolButton then makes a button with no
    // action that still holds its grid cell.
    const auto action = [commands](commandtype_s type) -> QAction* {
        return commands ? commands->GetCommandAction(type) : nullptr;
    };
    using C = commandtype_s;
    // Position in this array is the grid column, 0 to 16. Moving an entry moves its button; the
    // ruler and zoom buttons are found by type, so they may move freely, but both must stay in the
    // list because setMainGraphVM uses their pointers unchecked.
    const C topRow[] = {C::CommandOpenFile, C::CommandSaveFile, C::CommandShowDatabase,
        C::CommandFinishStudy, C::CommandExportPDF, C::CommandUndo, C::CommandRedo,
        C::CommandRulerTool, C::CommandZoomTool, C::CommandStudyData, C::CommandPatientData,
        C::CommandRecalculation, C::CommandVSR, C::CommandRhytmogram, C::CommandScatterChart,
        C::CommandHistogram, C::CommandSettings};
    int column = 0;
    for (C type : topRow) {
        QToolButton* button = addToolButton(0, column++, action(type));
        if (type == C::CommandRulerTool)
            m_rulerButton = button;
        else if (type == C::CommandZoomTool)
            m_magnifierButton = button;
    }

    // The order must match kGroupTexts. Each label spans the same columns as the control below it
    // in row 2: the first covers columns 5 to 7 like m_sensitivity, and the last covers 20 to 23,
    // the four filter buttons.
    m_groupLabels << addGroupLabel(tr(kGroupTexts[0]), 1, 5, 1, 3, 0)
                  << addGroupLabel(tr(kGroupTexts[1]), 1, 8, 1, 3, 0)
                  << addGroupLabel(tr(kGroupTexts[2]), 1, 11, 1, 3, 0)
                  << addGroupLabel(tr(kGroupTexts[3]), 1, 14, 1, 3, 0)
                  << addGroupLabel(tr(kGroupTexts[4]), 1, 17, 1, 3, 64)
                  << addGroupLabel(tr(kGroupTexts[5]), 1, 20, 1, 4, 0);

    m_layout->addWidget(m_sensitivity, 2, 5, 1, 3);
    m_layout->addWidget(m_speed, 2, 8, 1, 3);
    m_layout->addWidget(m_respCoeff, 2, 11, 1, 3);
    m_layout->addWidget(m_recordDuration, 2, 14, 1, 3);
    m_layout->addWidget(m_graphDistance, 2, 17, 1, 3);

    // These five take columns 0 to 4 of row 2, directly left of the sensitivity box at column 5.
    const C bottomRow[] = {C::CommandConnection, C::CommandDeviceSearch, C::CommandPlay,
        C::CommandRecord, C::CommandRemoveAll};
    column = 0;
    for (C type : bottomRow)
        addToolButton(2, column++, action(type));

    m_mains50Button = addToolButton(2, 20, action(C::CommandFilter50));
    m_mains60Button = addToolButton(2, 21, action(C::CommandFilter60));
    m_atButton = addToolButton(2, 22, action(C::CommandFilterAT));
    m_adButton = addToolButton(2, 23, action(C::CommandFilterAD));
    // The buttons already have their default actions here; from now on, later changes of those
    // actions pass through eventFilter() before the button sees them.
    for (QToolButton* button : filterButtons()) {
        button->setMaximumSize(30, 30);
        button->installEventFilter(this);
    }

    m_graphDistance->setOrientation(Qt::Horizontal);
    // QSlider clamps setValue to this range, so a stored gap of 45 is shown as 40 and one of 0 as
    // 10.
    m_graphDistance->setMinimum(10);
    m_graphDistance->setMaximum(40);
    m_graphDistance->setTickInterval(5);
    // With tracking on, valueChanged fires while the handle is dragged, so the view model receives
    // the intermediate gaps and not just the final one.
    m_graphDistance->setTracking(true);
    m_graphDistance->setTickPosition(QSlider::NoTicks);

    // The connections are queued: the slots run from this widget's event loop and not inside the
    // manager's emit.
    DefaultDeviceManager* manager = devices ? devices : DefaultDeviceManager::instance();
    connect(manager, &DefaultDeviceManager::deviceConnected, this,
        &MainViewerToolbar::onDeviceConnected, Qt::QueuedConnection);
    connect(manager, &DefaultDeviceManager::deviceDisconnected, this,
        &MainViewerToolbar::onDeviceDisconnected, Qt::QueuedConnection);
}

// The order is a contract with OnFilterSettingsChanged(), which matches its list of states to
// these buttons by position.
QList<QToolButton*> MainViewerToolbar::filterButtons() const
{
    return {m_mains50Button, m_mains60Button, m_atButton, m_adButton};
}

QString MainViewerToolbar::greenSheet()
{
    return QStringLiteral("QToolButton { background-color: lightGreen; border: 2px solid lightGreen; }");
}

QString MainViewerToolbar::graySheet()
{
    return QStringLiteral("QToolButton { background-color: lightGray; border: 2px solid lightGray; }");
}

QToolButton* MainViewerToolbar::addToolButton(int row, int column, QAction* action)
{
    // The action stays its registry's child: the registry keeps a pointer to
    // it for as long as it lives, and the button only shows it.
    auto* button = new QToolButton(this);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (action)
        button->setDefaultAction(action);
    m_layout->addWidget(button, row, column);
    return button;
}

QLabel* MainViewerToolbar::addGroupLabel(
    const QString& text, int row, int column, int rowSpan, int columnSpan, int minimumWidth)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Zero means the label sets no minimum of its own and the layout decides its width.
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
    m_layout->addWidget(label, row, column, rowSpan, columnSpan);
    return label;
}

// Swaps the view model in a fixed order: cut the old connections, store the pointer, fill the
// controls with signals blocked, then connect them. After a null the boxes keep their items and
// selection, but changing them no longer reaches a view model.
void MainViewerToolbar::setRegistrationSettingsVM(ECGRegistrationSettingsVM* pVM)
{
    if (m_registrationVM)
        disconnect(m_registrationVM, nullptr, this, nullptr);
    // The controls are connected to this widget and not to the view model, so these links outlive
    // it. Left in place, a second bind would connect each slot again and one change would be
    // written twice.
    for (QComboBox* combo : {m_speed, m_sensitivity, m_respCoeff, m_recordDuration})
        disconnect(combo, nullptr, this, nullptr);
    disconnect(m_graphDistance, nullptr, this, nullptr);

    m_registrationVM = pVM;
    if (!pVM)
        return;
    connect(pVM, &ECGRegistrationSettingsVM::registrationSettingsChanged, this,
        &MainViewerToolbar::OnRegistrationSettingsChanged);

    // Filling moves the selection: no signal may hand that to the view model.
    const auto bindCombo = [this](QComboBox* combo, const ECGRegistrationSettingsVM::ChoiceList& list,
                               int index, void (MainViewerToolbar::*slot)(int), bool logItems) {
        {
            // The inner block ends the signal blocking before the slot is connected, so the box is
            // live again when bindCombo returns.
            const QSignalBlocker blocker(combo);
            fillCombo(combo, list, index, logItems);
        }
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, slot);
    };
    bindCombo(m_speed, pVM->speedMap(), pVM->speedIndex(), &MainViewerToolbar::TrySetSpeed, true);
    bindCombo(m_sensitivity, pVM->sensitivityMap(), pVM->sensitivityIndex(),
        &MainViewerToolbar::TrySetSensitivity, false);
    bindCombo(m_respCoeff, pVM->respCoeffMap(), pVM->respIndex(),
        &MainViewerToolbar::TrySetRespCoeff, false);
    bindCombo(m_recordDuration, pVM->recordDurationModeMap(), pVM->recordDurationIndex(),
        &MainViewerToolbar::TrySetRecordMode, false);

    {
        // With signals blocked, a value that was truncated or clamped for display is not written
        // back by the bind. A stored 12.9 shows as 12 and stays 12.9 until something moves the
        // slider.
        const QSignalBlocker blocker(m_graphDistance);
        m_graphDistance->setValue(distanceOf(pVM->graphDistance()));
    }
    connect(m_graphDistance, &QSlider::valueChanged, this, &MainViewerToolbar::TrySetGraphDistance);
}

// Here the buttons' clicked signals go straight to the view model, so both directions are cut on a
// swap. A null leaves the buttons with their last colours and enabled state.
void MainViewerToolbar::setDeviceFilterSettingsVM(DeviceFilterSettingsVM* pVM)
{
    // A null QPointer means nothing was bound or the view model was destroyed; in the latter case
    // Qt has already dropped its connections.
    if (m_filterVM)
        disconnect(m_filterVM, nullptr, this, nullptr);
    for (QToolButton* button : filterButtons()) {
        // Names the old view model as receiver, so the button's other connections stay.
        if (m_filterVM)
            disconnect(button, &QToolButton::clicked, m_filterVM, nullptr);
    }
    m_filterVM = pVM;
    if (!pVM)
        return;
    connect(pVM, &DeviceFilterSettingsVM::settingsChanged, this,
        &MainViewerToolbar::OnFilterSettingsChanged);
    connect(m_mains50Button, &QToolButton::clicked, pVM, &DeviceFilterSettingsVM::toggleMains50Filter);
    connect(m_mains60Button, &QToolButton::clicked, pVM, &DeviceFilterSettingsVM::toggleMains60Filter);
    connect(m_atButton, &QToolButton::clicked, pVM, &DeviceFilterSettingsVM::toggleATFilter);
    connect(m_adButton, &QToolButton::clicked, pVM, &DeviceFilterSettingsVM::toggleADFilter);
    // The new view model may differ from the old one without emitting anything, so its state is
    // pulled at once.
    OnFilterSettingsChanged();
}

void MainViewerToolbar::setMainGraphVM(MainGraphVM* pVM)
{
    // The ruler and zoom buttons also carry command actions; just their links to the old graph
    // view model are cut.
    if (m_graphVM) {
        disconnect(m_graphVM, nullptr, this, nullptr);
        disconnect(m_rulerButton, &QToolButton::clicked, m_graphVM, nullptr);
        disconnect(m_magnifierButton, &QToolButton::clicked, m_graphVM, nullptr);
    }
    m_graphVM = pVM;
    if (!pVM)
        return;
    connect(pVM, &MainGraphVM::toolSettingsChanged, this,
        &MainViewerToolbar::OnGraphToolSettingsChanged);
    connect(m_rulerButton, &QToolButton::clicked, pVM, &MainGraphVM::toggleRuler);
    connect(m_magnifierButton, &QToolButton::clicked, pVM, &MainGraphVM::toggleMagnifier);
    // Coloured at once, as the filter buttons are.
    OnGraphToolSettingsChanged();
}

void MainViewerToolbar::OnRegistrationSettingsChanged()
{
    ECGRegistrationSettingsVM* vm = m_registrationVM;
    if (!vm)
        return;
    // All values are read before any control moves. Moving one emits its signal, which calls a
    // TrySet slot and may change the view model or unbind it, so reading in between could mix old
    // and new state.
    const int speed = vm->speedIndex();
    const int sensitivity = vm->sensitivityIndex();
    const int resp = vm->respIndex();
    const int duration = vm->recordDurationIndex();
    const int distance = distanceOf(vm->graphDistance());

    setCurrentIndexIfChanged(m_speed, speed);
    setCurrentIndexIfChanged(m_sensitivity, sensitivity);
    setCurrentIndexIfChanged(m_respCoeff, resp);
    setCurrentIndexIfChanged(m_recordDuration, duration);
    if (m_graphDistance->value() != distance)
        m_graphDistance->setValue(distance);
    // The signals above may have reached a slot that unbound the view model.
    if (m_registrationVM)
        m_recordDuration->setEnabled(m_registrationVM->recordDurationControlEnabled());
}

void MainViewerToolbar::OnFilterSettingsChanged()
{
    DeviceFilterSettingsVM* vm = m_filterVM;
    if (!vm)
        return;
    // Same order as filterButtons(): 50 Hz, 60 Hz, AT, AD. A button added there needs its state
    // added here, as the loop below indexes this array once per button.
    const bool states[] = {
        vm->mains50Enabled(), vm->mains60Enabled(), vm->atFilterEnabled(), vm->adFilterEnabled()};
    const bool enabled = vm->filterControlEnabled();
    int i = 0;
    for (QToolButton* button : filterButtons()) {
        button->setEnabled(enabled);
        // The colour comes from the view model's flag, not from the button's checked state.
        button->setStyleSheet(states[i++] ? greenSheet() : graySheet());
    }
}

void MainViewerToolbar::OnGraphToolSettingsChanged()
{
    if (!m_graphVM)
        return;
    m_rulerButton->setStyleSheet(m_graphVM->rulerActive() ? greenSheet() : graySheet());
    m_magnifierButton->setStyleSheet(m_graphVM->magnifierActive() ? greenSheet() : graySheet());
}

// The index is turned into the item's stored value, the second half of the choice put there by
// fillCombo. The index is -1 when the selection is cleared, and then nothing is written.
void MainViewerToolbar::TrySetSpeed(int itemIdx)
{
    if (m_registrationVM && itemIdx >= 0)
        m_registrationVM->setSpeed(m_speed->itemData(itemIdx, Qt::UserRole));
}

void MainViewerToolbar::TrySetSensitivity(int itemIdx)
{
    if (m_registrationVM && itemIdx >= 0)
        m_registrationVM->setSensitivity(m_sensitivity->itemData(itemIdx, Qt::UserRole));
}

void MainViewerToolbar::TrySetRespCoeff(int itemIdx)
{
    if (m_registrationVM && itemIdx >= 0)
        m_registrationVM->setRespCoeff(m_respCoeff->itemData(itemIdx, Qt::UserRole));
}

void MainViewerToolbar::TrySetRecordMode(int itemIdx)
{
    if (!m_registrationVM || itemIdx < 0)
        return;
    m_registrationVM->setRecordDurationMode(m_recordDuration->itemData(itemIdx, Qt::UserRole));
    // The setter can emit signals whose receivers unbind or destroy the view model, so the pointer
    // is tested again before it is read.
    if (!m_registrationVM)
        return;
    bool ok = false;
    // Read back from the view model, so the log shows the mode it holds after the call. A mode
    // that does not convert to an integer is logged as 0.
    int mode = m_registrationVM->recordDurationMode().toInt(&ok);
    if (!ok)
        mode = 0;
    qDebug().noquote() << QStringLiteral("record mode is: %1").arg(mode);
}

void MainViewerToolbar::TrySetGraphDistance(int distance)
{
    // The gap is handed over as a double inside the QVariant, so slider position 15 is passed as
    // 15.0.
    if (m_registrationVM)
        m_registrationVM->setGraphDistance(QVariant(double(distance)));
}

void MainViewerToolbar::onDeviceConnected(CompoundDevice*)
{
}

void MainViewerToolbar::onDeviceDisconnected(CompoundDevice*)
{
}

bool MainViewerToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // A tool button copies its default action's enabled state on every
    // change of the action; the filter buttons follow the filter view model
    // instead, so the button handles the change first and the view model's
    // state is put back.
    if (event->type() == QEvent::ActionChanged) {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button && filterButtons().contains(button)) {
            // Called through QObject, where event() is public; QToolButton declares it protected,
            // and the virtual call still reaches its version. Returning the result matters: true
            // stops Qt from delivering the same event to the button a second time.
            const bool handled = static_cast<QObject*>(button)->event(event);
            if (m_filterVM)
                button->setEnabled(m_filterVM->filterControlEnabled());
            return handled;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainViewerToolbar::changeEvent(QEvent* event)
{
    // Qt sends LanguageChange when a translator is installed or removed, so texts set once in the
    // constructor have to be set again here.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void MainViewerToolbar::retranslate()
{
    for (int i = 0; i < m_groupLabels.size(); ++i)
        m_groupLabels[i]->setText(tr(kGroupTexts[i]));
    // The view model is asked for its lists again to get the current texts. Without one, the boxes
    // keep the texts they have. Renaming an item does not move the current index, so no TrySet
    // slot runs and no blocking is needed.
    if (ECGRegistrationSettingsVM* vm = m_registrationVM) {
        retitleCombo(m_speed, vm->speedMap());
        retitleCombo(m_sensitivity, vm->sensitivityMap());
        retitleCombo(m_respCoeff, vm->respCoeffMap());
        retitleCombo(m_recordDuration, vm->recordDurationModeMap());
    }
}
