/*
 * Shows the user's settings in a paged dialog and writes back what was changed. The constructor
 * fills the pages from the settings manager and notes in the m_shown fields what the lead set, the
 * custom list and the line boxes showed. A save copies the stored settings, lets readPagesInto()
 * lay the pages over the copy, stores it in one call, then renews those notes against what was
 * really stored. A language change rebuilds the texts made in code, and device signals switch some
 * navigation buttons on and off.
 */
#include "dialogs/settingsdialog.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "dialogs/passwordchangedialog.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "settings/usersettings.h"
#include "settings/usersettingsmanager.h"
#include "ui_settingsdialog.h"
#include "widgets/colordelegate.h"
#include "widgets/linewidthdelegate.h"

#include <QEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>

#include <cmath>

namespace {

// Combo items carry their values in this role.
constexpr int ValueRole = Qt::UserRole + 1;

// Lead 0, None, lies outside this range, so it is not offered in either lead list. LastLead must
// stay the last index of LeadNames, because the constructor reads that table up to it.
constexpr int FirstLead = 1;
constexpr int LastLead = 21;

// Lead names by lead number 0..21.
const char* const LeadNames[] = {
    QT_TRANSLATE_NOOP("SettingsDialog", "None"),
    QT_TRANSLATE_NOOP("SettingsDialog", "I"),
    QT_TRANSLATE_NOOP("SettingsDialog", "II"),
    QT_TRANSLATE_NOOP("SettingsDialog", "III"),
    QT_TRANSLATE_NOOP("SettingsDialog", "aVR"),
    QT_TRANSLATE_NOOP("SettingsDialog", "aVL"),
    QT_TRANSLATE_NOOP("SettingsDialog", "aVF"),
    QT_TRANSLATE_NOOP("SettingsDialog", "V1"),
    QT_TRANSLATE_NOOP("SettingsDialog", "V2"),
    QT_TRANSLATE_NOOP("SettingsDialog", "V3"),
    QT_TRANSLATE_NOOP("SettingsDialog", "V4"),
    QT_TRANSLATE_NOOP("SettingsDialog", "V5"),
    QT_TRANSLATE_NOOP("SettingsDialog", "V6"),
    QT_TRANSLATE_NOOP("SettingsDialog", "-aVR"),
    QT_TRANSLATE_NOOP("SettingsDialog", "S1"),
    QT_TRANSLATE_NOOP("SettingsDialog", "S2"),
    QT_TRANSLATE_NOOP("SettingsDialog", "S3"),
    QT_TRANSLATE_NOOP("SettingsDialog", "S4"),
    QT_TRANSLATE_NOOP("SettingsDialog", "Ant"),
    QT_TRANSLATE_NOOP("SettingsDialog", "Dor"),
    QT_TRANSLATE_NOOP("SettingsDialog", "Inf"),
    QT_TRANSLATE_NOOP("SettingsDialog", "Resp"),
};

const QList<QColor> LeadColors { QColor(0, 0, 0), QColor(255, 255, 255), QColor(255, 0, 0),
    QColor(0, 255, 0), QColor(0, 255, 255), QColor(255, 255, 0), QColor(255, 0, 255),
    QColor(0, 0, 255), QColor(255, 165, 0), QColor(192, 192, 192), QColor(128, 0, 0) };
const QList<QColor> BackgroundColors { QColor(255, 255, 255), QColor(248, 248, 255),
    QColor(245, 245, 245), QColor(47, 60, 80) };
const QList<QColor> GridColors { QColor(243, 243, 243), QColor(255, 127, 80),
    QColor(211, 211, 211), QColor(128, 128, 128), QColor(0, 0, 0) };

// The resource's text, or an empty text when it cannot be read.
QString readStyleSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Style sheet rules that select on a dynamic property are matched when a widget is polished. A
// property set later does not show until the widget is unpolished and polished again, so this
// follows setProperty().
void reapplyStyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The first item whose value equals `value`, else the first item.
void selectByValue(QComboBox* box, const QVariant& value)
{
    const int index = box->findData(value, ValueRole);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// A QColor built from a component outside 0 to 255 is invalid, so selectColour() checks the stored
// numbers before it builds one.
bool inByteRange(int component)
{
    return component >= 0 && component <= 255;
}

// Selects the width item of a stored thickness. A finite thickness that is
// not one of the listed widths gets an item of its own, in order, so that the
// box shows what is stored; a non-finite one leaves the box without a
// current item.
void selectWidth(QComboBox* box, double thickness)
{
    // NaN must be caught before the loop: it is neither equal to nor less than a listed width, so
    // the search would run to the end and add an item for it.
    if (!std::isfinite(thickness)) {
        box->setCurrentIndex(-1);
        return;
    }
    // The walk relies on items in rising order. For 2.5 it passes 1 and 2, stops at index 2
    // because 3 is greater, and inserts there: 1, 2, 2.5, 3, 4, 5. For 7 it runs to count(), which
    // appends.
    int at = 0;
    for (; at < box->count(); ++at) {
        const double listed = box->itemData(at, ValueRole).toDouble();
        if (listed == thickness) {
            box->setCurrentIndex(at);
            return;
        }
        if (listed > thickness)
            break;
    }
    box->insertItem(at, QString::number(thickness));
    box->setItemData(at, thickness, ValueRole);
    box->setCurrentIndex(at);
}

// Selects the colour item of a stored colour; a colour not in the list gets
// an item of its own at the end. A colour with a component outside 0-255 has
// no picture: the box is left without a current item.
void selectColour(QComboBox* box, const ColorSettings& stored)
{
    if (!inByteRange(stored.red()) || !inByteRange(stored.green()) || !inByteRange(stored.blue())
        || !inByteRange(stored.alpha())) {
        box->setCurrentIndex(-1);
        return;
    }
    const QColor wanted(stored.red(), stored.green(), stored.blue(), stored.alpha());
    for (int i = 0; i < box->count(); ++i) {
        // rgba() includes the alpha, so half-transparent red does not match the listed opaque red.
        if (box->itemData(i, ValueRole).value<QColor>().rgba() == wanted.rgba()) {
            box->setCurrentIndex(i);
            return;
        }
    }
    // With the 11 lead colours, a stored (255, 0, 0, 128) lands at index 11 under the label 12.
    // Adding at the end keeps the indexes of the listed colours.
    const int at = box->count();
    box->addItem(QString::number(at + 1));
    box->setItemData(at, wanted, ValueRole);
    box->setCurrentIndex(at);
}

} // namespace

void fillLineWidthComboBox(QComboBox* box)
{
    for (int width = 1; width <= 5; ++width) {
        box->addItem(QString::number(width));
        box->setItemData(width - 1, width, ValueRole);
    }
    box->setItemDelegate(new LineWidthDelegate(box));
}

// Expects an empty box too, as colour i is written to item i. The first item added becomes the
// current one until something else is selected.
void fillColorComboBox(const QList<QColor>& colors, QComboBox* box)
{
    for (int i = 0; i < colors.size(); ++i) {
        box->addItem(QString::number(i + 1));
        box->setItemData(i, colors.at(i), ValueRole);
    }
    box->setItemDelegate(new ColorDelegate(box));
}

// The order matters. The lead maps must be full before init() builds the lists from them,
// setupUi() must run before the form's widgets are used, and m_ready is set last. A null manager
// argument is replaced by the shared instance.
SettingsDialog::SettingsDialog(QWidget* parent, UserSettingsManager* settings,
    PlotVisualizationSettingsManager* plots, DefaultDeviceManager* devices)
    : QDialog(parent)
    , ui(new Ui::SettingsDialog)
    , m_userLeads(new QStringListModel(this))
    , m_templateLeads(new QStringListModel(this))
    , m_settings(settings ? settings : UserSettingsManager::instance())
    , m_plots(plots ? plots : PlotVisualizationSettingsManager::instance())
    , m_devices(devices ? devices : DefaultDeviceManager::instance())
    , m_runModal([](QDialog* dialog) { return dialog->exec(); })
{
    // The second map lets userListLeads() turn list texts back into leads, so the translated names
    // must differ from one another. retranslate() does not rebuild the maps, so texts already in
    // the lists keep matching them.
    for (int lead = 0; lead <= LastLead; ++lead) {
        const QString name = tr(LeadNames[lead]);
        m_leadNames.insert(static_cast<ECGChannelNames>(lead), name);
        m_nameLeads.insert(name, static_cast<ECGChannelNames>(lead));
    }

    ui->setupUi(this);
    setFixedSize(size());
    setWindowTitle(tr("Настройки"));
    applyStyleSheets();
    init();

    const QList<QPushButton*> buttons = navigationButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        connect(buttons.at(i), &QPushButton::clicked, this,
            [this, i] { onNavigationButton(static_cast<NavigationButton>(i)); });
    }
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Apply needs its own connection: the button box emits accepted() for OK but not for a button
    // with the apply role.
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
        &SettingsDialog::onSave);
    // Slots run in the order they were connected, so the save comes after accept(). A modal exec()
    // still returns only after the save, because its loop ends once the click has been handled.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::onSave);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (m_devices) {
        // Queued, so the slots run later from the dialog's event loop and not inside the manager's
        // emit.
        connect(m_devices, &DefaultDeviceManager::deviceConnected, this,
            &SettingsDialog::onDeviceConnected, Qt::QueuedConnection);
        connect(m_devices, &DefaultDeviceManager::deviceDisconnected, this,
            &SettingsDialog::onDeviceDisconnected, Qt::QueuedConnection);
    }
    connect(ui->userPasswordSettingButton, &QPushButton::clicked, this,
        &SettingsDialog::onUserPasswordSettingButton);
    m_ready = true;
}

SettingsDialog::~SettingsDialog()
{
    delete ui;
}

// Replaces the exec() call installed by the constructor, so the password dialog can be run in
// another way. With an empty runner that dialog is created and dropped without being shown.
void SettingsDialog::setModalRunner(ModalRunner runner)
{
    m_runModal = std::move(runner);
}

// A button's position here is cast to NavigationButton and is also the page index in
// settingsPanel, so the three orders must agree.
QList<QPushButton*> SettingsDialog::navigationButtons() const
{
    return { ui->mainSettingsButton, ui->networkSettingsButton, ui->ecgSettingsButton,
        ui->additionalDeviceSettingsButton, ui->accountSettingsButton, ui->deviceStatusButton };
}

// A sheet that cannot be read comes back empty and is not applied, so any style the form already
// has stays in place.
void SettingsDialog::applyStyleSheets()
{
    const QString dialogSheet = readStyleSheet(QStringLiteral(":/stylesheet/settings.qss"));
    if (!dialogSheet.isEmpty())
        setStyleSheet(dialogSheet);
    const QString navigationSheet
        = readStyleSheet(QStringLiteral(":/stylesheet/settings_main_buttons.qss"));
    if (!navigationSheet.isEmpty())
        ui->verticalLayoutFrame->setStyleSheet(navigationSheet);
    for (const QDialogButtonBox::StandardButton which :
        { QDialogButtonBox::Ok, QDialogButtonBox::Apply, QDialogButtonBox::Cancel }) {
        if (QPushButton* button = ui->buttonBox->button(which)) {
            button->setProperty("class", QStringLiteral("dialog"));
            reapplyStyle(button);
        }
    }
}

// Runs once, from the constructor. buildLeadLists() goes before initECGSettingsPage(), because the
// latter calls the lead set handler, which relies on m_customOnShow and on the selection models
// that setModel() creates. The network, additional device and device status buttons stay disabled
// until onDeviceConnected().
void SettingsDialog::init()
{
    ui->networkSettingsButton->setEnabled(false);
    ui->additionalDeviceSettingsButton->setEnabled(false);
    ui->accountSettingsButton->setEnabled(false);
    ui->deviceStatusButton->setEnabled(false);
    // The buttons must be checkable before onNavigationButton() runs, as setChecked() does nothing
    // on one that is not.
    for (QPushButton* button : navigationButtons())
        button->setCheckable(true);
    onNavigationButton(MainSettings);

    fillDevicePageComboBoxes();
    buildLeadLists();
    initMainSettingsPage();
    initECGSettingsPage();
}

// Of this page only the language is read from the settings and saved; readPagesInto() does not
// read the controls disabled or hidden here.
void SettingsDialog::initMainSettingsPage()
{
    fillLanguageComboBox();
    fillAutosaveComboBox();
    ui->loadEcgOnStartCheckBox->setEnabled(false);
    ui->saveEcgOnThisComputerCheckBox->setChecked(true);
    ui->saveEcgOnThisComputerCheckBox->setEnabled(false);
    ui->databaseLocationComboBox->setEnabled(false);
    ui->ecgFolderSavingPathLineEdit->setEnabled(false);
    ui->selectEcgSavingFolderPath->setEnabled(false);
    ui->organizationLabel->hide();
    ui->databaseAddressLabel->hide();
    ui->databaseAddressLineEdit->hide();
    ui->databasePortLabel->hide();
    ui->databasePortLineEdit->hide();
}

void SettingsDialog::buildLeadLists()
{
    ui->userLeadSetList->setModel(m_userLeads);
    ui->templateLeadSetList->setModel(m_templateLeads);
    const ECGPreferenceSettings preferences = m_settings->userSettings().ecgPreferenceSettings();
    if (preferences.leadSystem() == ECGLeadSystems::Custom) {
        showStoredCustomLeads();
        return;
    }
    // Another set: the leads the graphs show, in lead order, until the
    // custom set is chosen.
    QStringList userNames;
    QStringList templateNames;
    const QList<QPair<ECGChannelNames, bool>> visibility
        = m_plots ? m_plots->currentVisibility() : QList<QPair<ECGChannelNames, bool>>();
    for (int number = FirstLead; number <= LastLead; ++number) {
        const auto lead = static_cast<ECGChannelNames>(number);
        if (visibility.contains(qMakePair(lead, true)))
            userNames.append(m_leadNames.value(lead));
        else
            templateNames.append(m_leadNames.value(lead));
    }
    m_userLeads->setStringList(userNames);
    m_templateLeads->setStringList(templateNames);
    // Marks the user list as not being the custom one, so readPagesInto() does not save it as such
    // and choosing the custom set first loads the stored list.
    m_customOnShow = false;
}

void SettingsDialog::showStoredCustomLeads()
{
    // The stored custom list, in its order, each lead once: a list built
    // from what the graphs show would replace it on the next save.
    QList<ECGChannelNames> custom;
    for (const ECGChannelNames lead :
        m_settings->userSettings().ecgPreferenceSettings().customLeads()) {
        const int number = static_cast<int>(lead);
        if (number >= FirstLead && number <= LastLead && !custom.contains(lead))
            custom.append(lead);
    }
    QStringList userNames;
    QStringList templateNames;
    for (const ECGChannelNames lead : qAsConst(custom))
        userNames.append(m_leadNames.value(lead));
    for (int number = FirstLead; number <= LastLead; ++number) {
        const auto lead = static_cast<ECGChannelNames>(number);
        if (!custom.contains(lead))
            templateNames.append(m_leadNames.value(lead));
    }
    m_userLeads->setStringList(userNames);
    m_templateLeads->setStringList(templateNames);
    // The cleaned list is the baseline, not the stored one. Otherwise a dropped repeat would look
    // like a change by the user, and the next save would rewrite the stored list.
    m_shownCustomLeads = custom;
    m_customOnShow = true;
}

// Keeps the order of the list on show, which is the order that gets stored. A text not found in
// m_nameLeads becomes None; it is not skipped.
QList<ECGChannelNames> SettingsDialog::userListLeads() const
{
    QList<ECGChannelNames> leads;
    for (const QString& name : m_userLeads->stringList())
        leads.append(m_nameLeads.value(name, ECGChannelNames::None));
    return leads;
}

QMap<ECGChannelNames, QComboBox*> SettingsDialog::lineWidthComboBoxes() const
{
    using C = ECGChannelNames;
    return { { C::I, ui->leadLineWidthComboBox_I }, { C::II, ui->leadLineWidthComboBox_II },
        { C::III, ui->leadLineWidthComboBox_III }, { C::aVR, ui->leadLineWidthComboBox_aVR },
        { C::aVL, ui->leadLineWidthComboBox_aVL }, { C::aVF, ui->leadLineWidthComboBox_aVF },
        { C::V1, ui->leadLineWidthComboBox_V1 }, { C::V2, ui->leadLineWidthComboBox_V2 },
        { C::V3, ui->leadLineWidthComboBox_V3 }, { C::V4, ui->leadLineWidthComboBox_V4 },
        { C::V5, ui->leadLineWidthComboBox_V5 }, { C::V6, ui->leadLineWidthComboBox_V6 },
        { C::Resp, ui->leadLineWidthComboBox_Resp } };
}

// The box pointers of both maps are the keys of m_shownIndex, so a box may stand for only one lead
// and only in one of the maps.
QMap<ECGChannelNames, QComboBox*> SettingsDialog::lineColorComboBoxes() const
{
    using C = ECGChannelNames;
    return { { C::I, ui->leadLineColorComboBox_I }, { C::II, ui->leadLineColorComboBox_II },
        { C::III, ui->leadLineColorComboBox_III }, { C::aVR, ui->leadLineColorComboBox_aVR },
        { C::aVL, ui->leadLineColorComboBox_aVL }, { C::aVF, ui->leadLineColorComboBox_aVF },
        { C::V1, ui->leadLineColorComboBox_V1 }, { C::V2, ui->leadLineColorComboBox_V2 },
        { C::V3, ui->leadLineColorComboBox_V3 }, { C::V4, ui->leadLineColorComboBox_V4 },
        { C::V5, ui->leadLineColorComboBox_V5 }, { C::V6, ui->leadLineColorComboBox_V6 },
        { C::Resp, ui->leadLineColorComboBox_Resp } };
}

// Runs once, so each signal is connected a single time; retranslate() refills some boxes without
// coming here. The line widths and colours must be selected before rememberShownValues(false),
// which takes the current indexes as the state the user starts from.
void SettingsDialog::initECGSettingsPage()
{
    const UserSettings settings = m_settings->userSettings();
    const ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();

    ui->useRespCheckBox->setChecked(preferences.enableResp());
    ui->enableDemoModeCheckBox->setChecked(preferences.enableDemoMode());

    connect(ui->moveSelectedToRight, &QPushButton::clicked, this,
        &SettingsDialog::ECGSettingsPage_onMoveSelectedToRightClicked);
    connect(ui->moveSelectedToLeft, &QPushButton::clicked, this,
        &SettingsDialog::ECGSettingsPage_onMoveSelectedToLeftClicked);
    connect(ui->moveAllToRight, &QPushButton::clicked, this,
        &SettingsDialog::ECGSettingsPage_onMoveAllToRightClicked);
    connect(ui->moveAllToLeft, &QPushButton::clicked, this,
        &SettingsDialog::ECGSettingsPage_onMoveAllToLeftClicked);

    fillLeadSetComboBox(static_cast<int>(preferences.leadSystem()));
    connect(ui->chooseLeadSetComboBox, &QComboBox::currentTextChanged, this,
        &SettingsDialog::ECGSettingsPage_onChooseLeadSetComboBoxTextChanged);
    // The fill blocks the box's signals, so the handler is called by hand to bring the lists and
    // move buttons in line. It reads the box and ignores its argument.
    ECGSettingsPage_onChooseLeadSetComboBoxTextChanged(QString());

    fillOffsetComboBox();
    selectByValue(ui->ecgOffsetComboBox, settings.ecgRecordSettings().readAhead());

    const QString sheet
        = readStyleSheet(QStringLiteral(":/stylesheet/settings_ecg_comboboxes.qss"));
    for (QComboBox* box : { ui->backgroudColorComboBox, ui->gridColorComboBox }) {
        box->setStyleSheet(sheet);
        box->setProperty("class", QStringLiteral("backgroundOrGrid"));
        reapplyStyle(box);
    }

    const QMap<ECGChannelNames, QComboBox*> widths = lineWidthComboBoxes();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        QComboBox* box = it.value();
        box->setStyleSheet(sheet);
        fillLineWidthComboBox(box);
        // This may insert an item and shift the ones after it, so it has to come before the index
        // is noted.
        selectWidth(box, preferences.ecgPlotSettings(it.key()).thickness());
    }

    const QMap<ECGChannelNames, QComboBox*> colors = lineColorComboBoxes();
    for (auto it = colors.cbegin(); it != colors.cend(); ++it) {
        QComboBox* box = it.value();
        box->setStyleSheet(sheet);
        fillColorComboBox(LeadColors, box);
        selectColour(box, preferences.ecgPlotSettings(it.key()).color());
    }
    rememberShownValues(false);

    fillColorComboBox(BackgroundColors, ui->backgroudColorComboBox);
    fillColorComboBox(GridColors, ui->gridColorComboBox);
}

// The language code, ru or en, is the stored value; the names are only for show. A stored code
// that is not listed selects the first item.
void SettingsDialog::fillLanguageComboBox()
{
    QComboBox* box = ui->uiLanguageComboBox;
    box->clear();
    // Named in the current interface language.
    m_languages = { qMakePair(tr("Русский"), QStringLiteral("ru")),
        qMakePair(tr("Английский"), QStringLiteral("en")) };
    for (int i = 0; i < m_languages.size(); ++i) {
        box->addItem(m_languages.at(i).first);
        box->setItemData(i, m_languages.at(i).second, ValueRole);
    }
    selectByValue(box, m_settings->userSettings().uiSettings().language());
}

void SettingsDialog::fillAutosaveComboBox()
{
    QComboBox* box = ui->autosavePeriodComboBox;
    box->clear();
    box->addItems({ QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30") });
    box->setCurrentIndex(0);
    box->setEnabled(false);
}

// Called by init() and again by retranslate(), so each box is cleared first; otherwise its items
// would double.
void SettingsDialog::fillDevicePageComboBoxes()
{
    ui->databaseLocationComboBox->clear();
    ui->databaseLocationComboBox->addItems({ tr("Локально"), tr("На сервере") });
    ui->databaseLocationComboBox->setCurrentIndex(0);
    ui->databaseLocationComboBox->setEnabled(false);

    ui->sipheringTypeComboBox->clear();
    ui->sipheringTypeComboBox->addItems({ tr("Без пароля"), QStringLiteral("WEP"),
        QStringLiteral("WPA/WPA2"), QStringLiteral("WPA Enterprise") });
    ui->sipheringTypeComboBox->setCurrentIndex(0);

    ui->lockProgramAfterComboBox->clear();
    ui->lockProgramAfterComboBox->addItems(
        { tr("Никогда"), tr("10 секунд"), tr("20 секунд"), tr("30 секунд") });
    ui->lockProgramAfterComboBox->setCurrentIndex(0);
    ui->lockProgramAfterComboBox->setEnabled(false);

    ui->networkNumberForSaveComboBox->clear();
    ui->networkNumberForSaveComboBox->addItem(QStringLiteral("1"));
    ui->networkNumberForSaveComboBox->setCurrentIndex(0);
    ui->networkNumberForSaveComboBox->setEnabled(false);
}

// selectedValue is a lead system's number, not an index. The blocker keeps the handler from
// running on passing states, such as the box just cleared, so the caller has to run the handler
// afterwards.
void SettingsDialog::fillLeadSetComboBox(int selectedValue)
{
    QComboBox* box = ui->chooseLeadSetComboBox;
    const QSignalBlocker blocker(box);
    box->clear();
    const QList<QPair<QString, ECGLeadSystems>> items {
        qMakePair(tr("Стандартная"), ECGLeadSystems::Standard),
        qMakePair(tr("По Кабрера"), ECGLeadSystems::Cabrera),
        qMakePair(tr("По Небу"), ECGLeadSystems::Nab),
        qMakePair(tr("Пользовательская"), ECGLeadSystems::Custom),
    };
    for (int i = 0; i < items.size(); ++i) {
        box->addItem(items.at(i).first);
        box->setItemData(i, static_cast<int>(items.at(i).second), ValueRole);
    }
    // A stored set the list does not offer is shown as it is, so that the
    // box never stands for a set the user did not choose.
    if (box->findData(selectedValue, ValueRole) < 0) {
        // A stored Frank set becomes a fifth item; a number without a case of its own is shown as
        // digits. The extra item lasts until the box is refilled with a listed value.
        QString name;
        switch (static_cast<ECGLeadSystems>(selectedValue)) {
        case ECGLeadSystems::Frank:
            name = tr("По Франку");
            break;
        case ECGLeadSystems::Slopak:
            name = tr("По Слопаку");
            break;
        case ECGLeadSystems::Unknown:
            name = tr("Не указана");
            break;
        default:
            name = QString::number(selectedValue);
            break;
        }
        box->addItem(name);
        box->setItemData(box->count() - 1, selectedValue, ValueRole);
    }
    selectByValue(box, selectedValue);
}

// Index and value are the same number, 0 to 3; readPagesInto() stores the value as the read-ahead.
void SettingsDialog::fillOffsetComboBox()
{
    QComboBox* box = ui->ecgOffsetComboBox;
    box->clear();
    const QStringList texts { tr("0"), tr("1"), tr("2"), tr("3") };
    for (int seconds = 0; seconds < texts.size(); ++seconds) {
        box->addItem(texts.at(seconds));
        box->setItemData(seconds, seconds, ValueRole);
    }
}

// Rebuilds the item texts that code makes with tr(). It runs on a language change and after a
// save. The lead set is carried over by value even if not yet saved, and the line width and colour
// boxes are not refilled, so the indexes in m_shownIndex stay valid.
void SettingsDialog::retranslate()
{
    // Read before the refill, which clears the box. Without a current item the variant is invalid
    // and the stored lead system is used.
    const QVariant leadSet = ui->chooseLeadSetComboBox->currentData(ValueRole);
    ui->retranslateUi(this);
    setWindowTitle(tr("Настройки"));
    fillDevicePageComboBoxes();
    fillLeadSetComboBox(leadSet.isValid()
            ? leadSet.toInt()
            : static_cast<int>(m_settings->userSettings().ecgPreferenceSettings().leadSystem()));
    // The refill was silent, so the handler is called here too. Leads moved but not yet saved
    // stay, because it reloads the custom list only when that list is not on show.
    ECGSettingsPage_onChooseLeadSetComboBoxTextChanged(QString());
    fillLanguageComboBox();
    fillAutosaveComboBox();
    updateGeometry();
}

// m_ready keeps a LanguageChange event that comes during construction from refilling half-built
// pages. The base class gets the event in either case.
void SettingsDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_ready)
        retranslate();
    QDialog::changeEvent(event);
}

// A click toggles a checkable button, so a second click on the current page's button has just
// unchecked it. Clearing all and checking the chosen one leaves the right button marked.
void SettingsDialog::onNavigationButton(SettingsDialog::NavigationButton button)
{
    ui->settingsPanel->setCurrentIndex(button);
    const QList<QPushButton*> buttons = navigationButtons();
    for (QPushButton* each : buttons)
        each->setChecked(false);
    if (button >= 0 && button < buttons.size())
        buttons.at(button)->setChecked(true);
}

// Only the signal counts; the device pointer is not used, so it does not matter if the device is
// gone when the queued call runs.
void SettingsDialog::onDeviceConnected(CompoundDevice* pDevice)
{
    Q_UNUSED(pDevice)
    ui->networkSettingsButton->setEnabled(true);
    ui->additionalDeviceSettingsButton->setEnabled(true);
    ui->deviceStatusButton->setEnabled(true);
}

// Only the buttons change. A device page that is already open stays on show.
void SettingsDialog::onDeviceDisconnected(CompoundDevice* pDevice)
{
    Q_UNUSED(pDevice)
    ui->networkSettingsButton->setEnabled(false);
    ui->additionalDeviceSettingsButton->setEnabled(false);
    ui->deviceStatusButton->setEnabled(false);
}

// Goes by the box's value, not its text. Values 0 to 5 lock both lists and the four move buttons,
// and the custom set unlocks them. Without a current item the value reads as 0, which locks too.
void SettingsDialog::ECGSettingsPage_onChooseLeadSetComboBoxTextChanged(const QString& text)
{
    Q_UNUSED(text)
    const int value = ui->chooseLeadSetComboBox->currentData(ValueRole).toInt();
    const QList<QPushButton*> moves { ui->moveSelectedToRight, ui->moveSelectedToLeft,
        ui->moveAllToRight, ui->moveAllToLeft };
    if (value >= 0 && value <= 5) {
        for (QListView* list : { ui->templateLeadSetList, ui->userLeadSetList }) {
            list->setEnabled(false);
            // This drops the current index along with the selection. The move buttons act on the
            // current index, so a lead picked before the lists were locked is not moved by a click
            // after they are unlocked.
            if (list->selectionModel())
                list->selectionModel()->clear();
        }
        for (QPushButton* button : moves)
            button->setEnabled(false);
    } else if (value == static_cast<int>(ECGLeadSystems::Custom)) {
        // The user's own list comes back whenever the set is chosen; what
        // was moved since it was shown stays.
        if (!m_customOnShow)
            showStoredCustomLeads();
        ui->templateLeadSetList->setEnabled(true);
        ui->userLeadSetList->setEnabled(true);
        for (QPushButton* button : moves)
            button->setEnabled(true);
    }
}

void SettingsDialog::ECGSettingsPage_moveSelectedFromTo(
    const QModelIndex& index, QStringListModel* from, QStringListModel* to)
{
    const QString name = index.data(Qt::DisplayRole).toString();
    from->removeRow(index.row());
    const int row = to->rowCount();
    to->insertRow(row);
    to->setData(to->index(row), name);
}

void SettingsDialog::ECGSettingsPage_onMoveSelectedToRightClicked()
{
    // One click moves the one current row; with no current row nothing happens.
    const QModelIndex index = ui->templateLeadSetList->currentIndex();
    if (index.isValid())
        ECGSettingsPage_moveSelectedFromTo(index, m_templateLeads, m_userLeads);
}

void SettingsDialog::ECGSettingsPage_onMoveSelectedToLeftClicked()
{
    const QModelIndex index = ui->userLeadSetList->currentIndex();
    if (index.isValid())
        ECGSettingsPage_moveSelectedFromTo(index, m_userLeads, m_templateLeads);
}

// Adds the template leads behind the user's own, both in their present order. The source is
// emptied last, as its names are still needed for the joined list.
void SettingsDialog::ECGSettingsPage_onMoveAllToRightClicked()
{
    m_userLeads->setStringList(m_userLeads->stringList() + m_templateLeads->stringList());
    m_templateLeads->setStringList(QStringList());
}

// The returned leads go behind those already in the template list; lead order is not restored.
void SettingsDialog::ECGSettingsPage_onMoveAllToLeftClicked()
{
    m_templateLeads->setStringList(m_templateLeads->stringList() + m_userLeads->stringList());
    m_userLeads->setStringList(QStringList());
}

// Expects settings to hold the stored values. Each part is taken out as a copy, changed and put
// back, so fields without a control here keep what they had.
void SettingsDialog::readPagesInto(UserSettings& settings) const
{
    UISettings interface = settings.uiSettings();
    interface.setLanguage(ui->uiLanguageComboBox->currentData(ValueRole).toString());
    settings.setUISettings(interface);

    ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
    preferences.setEnableResp(ui->useRespCheckBox->isChecked());
    preferences.setEnableDemoMode(ui->enableDemoModeCheckBox->isChecked());
    const int leadSet = ui->chooseLeadSetComboBox->currentData(ValueRole).toInt();
    if (leadSet != m_shownLeadSet)
        preferences.setLeadSystem(static_cast<ECGLeadSystems>(leadSet));

    // The custom list is the user's own choice: only the custom set edits
    // it, and only where the user moved a lead.
    if (leadSet == static_cast<int>(ECGLeadSystems::Custom) && m_customOnShow) {
        const QList<ECGChannelNames> custom = userListLeads();
        if (custom != m_shownCustomLeads)
            preferences.setCustomLeads(custom);
    }

    // A line value the user left as shown stays as stored, whatever it is.
    const QMap<ECGChannelNames, QComboBox*> widths = lineWidthComboBoxes();
    const QMap<ECGChannelNames, QComboBox*> colors = lineColorComboBoxes();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        const ECGChannelNames lead = it.key();
        QComboBox* width = it.value();
        QComboBox* colour = colors.value(lead);
        // A box without a current item has index -1, the same as a missing note. A box left empty
        // for a NaN thickness thus compares -1 with -1 and the NaN stays stored, while picking
        // width 3 gives 2 against -1 and counts as new.
        const bool newWidth = width->currentIndex() != m_shownIndex.value(width, -1);
        const bool newColour = colour->currentIndex() != m_shownIndex.value(colour, -1);
        if (!newWidth && !newColour)
            continue;
        // Starting from the lead's present line means that a new colour alone keeps the thickness,
        // and a new width alone keeps the colour.
        PlotLineSettings line = preferences.ecgPlotSettings(lead);
        if (newColour) {
            const QColor chosen = colour->currentData(ValueRole).value<QColor>();
            // If the box has no current item, the colour is invalid and opaque black is stored;
            // the width below becomes 0 in the same case.
            line.setColor(chosen.isValid()
                    ? ColorSettings(chosen.red(), chosen.green(), chosen.blue(), chosen.alpha())
                    : ColorSettings(0, 0, 0, 255));
        }
        if (newWidth)
            line.setThickness(width->currentIndex() >= 0 ? width->currentData(ValueRole).toDouble() : 0.0);
        preferences.setECGPlotSettings(lead, line);
    }
    settings.setECGPreferenceSettings(preferences);

    ECGRecordSettings record = settings.ecgRecordSettings();
    record.setReadAhead(ui->ecgOffsetComboBox->currentData(ValueRole).toInt());
    settings.setECGRecordSettings(record);
}

// Serves both Apply and OK. Whether the write worked is not asked here: rememberShownValues(true)
// finds out by reading the settings again. retranslate() comes before it, as it refills the lead
// set box whose value is then noted.
void SettingsDialog::onSave()
{
    if (m_settings) {
        // One store: listeners never see half of a save, and a failed write
        // keeps every previous value.
        UserSettings settings = m_settings->userSettings();
        readPagesInto(settings);
        m_settings->setUserSettings(settings);
    }
    retranslate();
    rememberShownValues(true);
}

// Sets the baseline that readPagesInto() compares with. With false, whatever is on show becomes
// the baseline; with true, a changed value does so only if the settings now hold it.
void SettingsDialog::rememberShownValues(bool onlyStored)
{
    // After a save, a box whose value did not reach the settings (a failed
    // write) keeps its change pending for the next save.
    const ECGPreferenceSettings stored = m_settings->userSettings().ecgPreferenceSettings();
    const int leadSet = ui->chooseLeadSetComboBox->currentData(ValueRole).toInt();
    if (!onlyStored || leadSet == static_cast<int>(stored.leadSystem()))
        m_shownLeadSet = leadSet;
    // A stored list with repeats differs from the cleaned one on show, so the baseline set by
    // showStoredCustomLeads() then stands.
    if (m_customOnShow && userListLeads() == stored.customLeads())
        m_shownCustomLeads = stored.customLeads();
    const QMap<ECGChannelNames, QComboBox*> widths = lineWidthComboBoxes();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        QComboBox* box = it.value();
        // Say a lead goes from width 1, index 0, to width 3, index 2. If the save got through, the
        // stored thickness is 3 and index 2 is noted. If it failed, the stored 1 differs, the note
        // stays 0, and the next save sees 2 against 0 and writes again.
        if (!onlyStored || box->currentIndex() == m_shownIndex.value(box, -1)
            || box->currentData(ValueRole).toDouble() == stored.ecgPlotSettings(it.key()).thickness())
            m_shownIndex.insert(box, box->currentIndex());
    }
    const QMap<ECGChannelNames, QComboBox*> colours = lineColorComboBoxes();
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        QComboBox* box = it.value();
        const QColor shown = box->currentData(ValueRole).value<QColor>();
        // An invalid QColor reads as opaque black, so without isValid() a box with no current item
        // could pass for a stored black.
        if (!onlyStored || box->currentIndex() == m_shownIndex.value(box, -1)
            || (shown.isValid()
                && ColorSettings(shown.red(), shown.green(), shown.blue(), shown.alpha())
                    == stored.ecgPlotSettings(it.key()).color()))
            m_shownIndex.insert(box, box->currentIndex());
    }
}

// The dialog lives on the stack, so the runner must be finished with it when it returns.
void SettingsDialog::onUserPasswordSettingButton()
{
    PasswordChangeDialog dialog(this);
    if (m_runModal)
        m_runModal(&dialog);
}

// Sends the connected device only the fields that were filled in; an empty field is not sent.
void SettingsDialog::saveAdditionalDeviceSettingsPage()
{
    if (!m_devices)
        return;
    const QPointer<CompoundDevice> device = m_devices->connectedDevice();
    if (!device)
        return;
    const QString organization = ui->medicalInstitutionNameLineEdit->text();
    if (!organization.isEmpty())
        device->setDeviceOrganization(organization);
    const QString inventory = ui->deviceInventoryNumberLineEdit->text();
    // The QPointer turns null if the device object is destroyed, so it is tested again in case
    // that happened during the call above.
    if (!inventory.isEmpty() && device)
        device->setDeviceInventory(inventory);
}
