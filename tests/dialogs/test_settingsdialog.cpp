// The settings dialog over the real user settings: navigation and device
// following, the one store of OK and Apply, the retranslation after a save,
// the ECG page's lists and combos, and the form-only pages.

#include "settingsdialogrig.h"

#include "dialogs/passwordchangedialog.h"
#include "model/recordedsamplearray.h"
#include "model/devicerecord.h"
#include "support/imageprobe.h"
#include "widgets/colorcombobox.h"
#include "widgets/linewidthcombobox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>

#include <cmath>
#include <limits>

// Q_INIT_RESOURCE declares an external function where it is expanded, so it has to run in a
// function at global scope. Moved into the unnamed namespace below, the declared name would no
// longer match the registered one and the link would fail.
void initSettingsDialogResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

using C = ECGChannelNames;

// Object names in page order. checkedNavigation() walks them in this order, so its result lists
// checked buttons the same way.
const char* const NavigationButtons[] = { "mainSettingsButton", "networkSettingsButton",
    "ecgSettingsButton", "additionalDeviceSettingsButton", "accountSettingsButton",
    "deviceStatusButton" };

// Endings of the object names of the line controls: "V3" gives leadLineWidthComboBox_V3 and
// leadLineColorComboBox_V3. There are thirteen, twelve leads and Resp, which is why a dialog with
// every line changed is expected to store 13 plot settings.
const char* const LineSuffixes[]
    = { "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "Resp" };

// Everything the dialog can store, as one readable text.
QString describe(const UserSettings& settings)
{
    // Two settings count as equal in these tests when their texts match, so a value left out here
    // could change without any comparison noticing. A new setting the dialog stores needs its own
    // part in this text.
    const ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
    QStringList parts;
    parts << "language " + settings.uiSettings().language();
    parts << QString("resp %1 demo %2 system %3")
                 .arg(preferences.enableResp())
                 .arg(preferences.enableDemoMode())
                 .arg(static_cast<int>(preferences.leadSystem()));
    QStringList custom;
    for (const C lead : preferences.customLeads())
        custom << QString::number(static_cast<int>(lead));
    parts << "custom [" + custom.join(',') + "]";
    // Goes through the leads that have settings of their own. A lead without an entry adds no
    // line, so writing a default entry for it shows up as a difference.
    const auto lines = preferences.ecgPlotSettings();
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        const ColorSettings color = it.value().color();
        parts << QString("lead %1: %2 %3 %4 %5 width %6")
                     .arg(static_cast<int>(it.key()))
                     .arg(color.red())
                     .arg(color.green())
                     .arg(color.blue())
                     .arg(color.alpha())
                     .arg(it.value().thickness());
    }
    parts << QString("read-ahead %1").arg(settings.ecgRecordSettings().readAhead());
    return parts.join('\n');
}

// A file that cannot be opened gives a marker instead of an empty array, so a missing file and an
// empty one compare as different. Two unreadable files compare as equal.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Where a widget draws its text, in its own coordinates, and the box the
// text is clipped to; an empty text gives an empty rectangle.
struct TextPlace {
    QRect text;
    QRect room;
};

// Works out the geometry by widget kind: labels from their contents rectangle, buttons and combos
// by asking the style for the part that holds the text. Other widgets, and those with nothing to
// measure, give an empty place, which clippedTexts() skips.
TextPlace textPlace(QWidget* widget)
{
    const auto place = [widget](const QRect& room, Qt::Alignment alignment, const QString& text) {
        // TextShowMnemonic leaves the ampersand of a shortcut out of the width. alignedRect() does
        // not shrink the size to the room: a text 120 wide in a room 100 wide stays 120 wide, and
        // that excess is what the caller detects.
        const QSize size = widget->fontMetrics().size(Qt::TextShowMnemonic, text);
        return TextPlace { QStyle::alignedRect(widget->layoutDirection(), alignment, size, room), room };
    };
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Rich text is left out because its markup would be measured as if it were drawn
        // characters.
        if (label->text().isEmpty() || Qt::mightBeRichText(label->text()))
            return {};
        QRect room = label->contentsRect();
        if (label->wordWrap()) {
            // A wrapped text is laid out to the width of the room and grows downwards. Three lines
            // of 15 pixels in a room 40 high give a height of 45, which counts as clipped; a
            // single word wider than the room shows as excess width.
            const QRect wrapped = label->fontMetrics().boundingRect(
                room, int(label->alignment()) | Qt::TextWordWrap, label->text());
            return { wrapped, room };
        }
        return place(room, label->alignment(), label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        // The option is filled by hand because the widgets' own initStyleOption() is protected.
        // initFrom() takes over state, rectangle, font metrics and direction; text and icon belong
        // to the button and are added here.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // Check boxes are told apart first because their text starts left, beside the indicator.
        // The contents rectangle leaves the indicator out, so a text that just fits the whole
        // widget can still be too wide here. Other buttons are measured as push buttons with
        // centred text.
        if (qobject_cast<QCheckBox*>(button)) {
            const QRect room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
            return place(room, Qt::AlignLeft | Qt::AlignVCenter, button->text());
        }
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return place(room, Qt::AlignCenter, button->text());
    }
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // The picture combos draw no item text.
        if (box->currentText().isEmpty() || qobject_cast<ColorComboBox*>(box)
            || qobject_cast<LineWidthComboBox*>(box))
            return {};
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.currentText = box->currentText();
        option.subControls = QStyle::SC_All;
        // The edit field leaves out the drop-down arrow, so a text that would run under the arrow
        // counts as too wide.
        const QRect room
            = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        return place(room, Qt::AlignLeft | Qt::AlignVCenter, box->currentText());
    }
    return {};
}

// The texts of `root`'s visible widgets that do not fit where they are drawn:
// wider or taller than the box the widget clips them to, or reaching outside
// a parent up to `root`.
QStringList clippedTexts(QWidget* root)
{
    QStringList clipped;
    // The search goes through all depths but leaves out `root` itself, so a caller that wants one
    // combo measured has to pass its parent, which measures the siblings too.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const TextPlace at = textPlace(widget);
        if (at.text.isEmpty())
            continue;
        QString what;
        // The size against the widget's own room comes first. The walk through the parents below
        // runs only if this finds nothing, so a text is reported once, with the first reason
        // found.
        if (at.text.width() > at.room.width() || at.text.height() > at.room.height())
            what = QString("%1x%2 text in %3x%4")
                       .arg(at.text.width())
                       .arg(at.text.height())
                       .arg(at.room.width())
                       .arg(at.room.height());
        // Starts at the widget and tests the text against each parent in turn. The step whose
        // parent is a direct child of `root` still tests `root`, and the next one ends the loop,
        // so nothing above `root` matters. The first parent that cuts the text off stops the walk.
        for (QWidget* parent = widget; what.isEmpty() && parent && parent != root;
             parent = parent->parentWidget()) {
            QWidget* outer = parent->parentWidget();
            if (!outer)
                break;
            // Moves the text's rectangle into the parent's coordinates. A text 20 wide starting at
            // x 90 covers 90 to 109, which a parent 100 wide, covering 0 to 99, does not contain.
            const QRect inOuter(widget->mapTo(outer, at.text.topLeft()), at.text.size());
            if (!outer->rect().contains(inOuter))
                what = QString("outside %1").arg(outer->objectName());
        }
        if (!what.isEmpty()) {
            // textPlace() gives a text only for labels, buttons and combos, so after the first two
            // casts fail the last one cannot be null. A new widget kind in textPlace() needs a
            // branch here as well.
            const QString text = qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text()
                : qobject_cast<QAbstractButton*>(widget)         ? qobject_cast<QAbstractButton*>(widget)->text()
                                                                 : qobject_cast<QComboBox*>(widget)->currentText();
            clipped << QString("%1 \"%2\": %3").arg(widget->objectName(), text, what);
        }
    }
    return clipped;
}

// Relative luminance of a pixel, 0 (black) to 1 (white), as screens show
// sRGB.
double luminance(QRgb pixel)
{
    // Undoes the sRGB transfer curve, since luminance adds up linear light and not stored channel
    // values. Near black the curve is a straight line, above it a power. 0 maps to 0 and 255 to 1.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black 0. Green counts most and blue least,
    // which is why pure blue on black reads badly although its channel is at full value.
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel))
        + 0.0722 * channel(qBlue(pixel));
}

// The contrast ratio of the web accessibility guidelines. The order of the arguments does not
// matter, as the lighter one goes on top. It runs from 1 for equal luminances to 21 for white on
// black: 1.05 / 0.05.
double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text as drawn on `image` within `rect`: its background is the rect's most
// common colour, its colour the pixel that stands out most from that.
struct DrawnText
{
    QRgb background = 0;
    QRgb text = 0;
    // 1 is the ratio of a colour to itself. A rectangle of a single colour keeps it, so a text
    // drawn in its background's colour fails any limit above 1.
    double contrast = 1.0;
};

// Counts the colours in the rectangle, then picks background and text in two passes, as the second
// needs the final background. `rect` must lie within the image, since pixel() cannot read outside
// it. An empty rectangle counts nothing and returns the defaults with contrast 1.
DrawnText drawnText(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    DrawnText drawn;
    // Starting below zero lets the first colour counted become the background. On a tie the colour
    // met first in the hash stays, and that order is not fixed.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            drawn.background = it.key();
        }
    }
    drawn.text = drawn.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Smoothed edges of letters mix text and background and so stand out less than the full
        // strokes. Taking the strongest contrast finds the stroke colour and passes over the mixed
        // ones. Anything else in the rectangle that stands out more would be taken for the text.
        const double contrast = contrastRatio(it.key(), drawn.background);
        if (contrast > drawn.contrast) {
            drawn.contrast = contrast;
            drawn.text = it.key();
        }
    }
    return drawn;
}

// Reaches the dialog's controls by object name through the inherited helpers. What it adds reads
// the navigation state, drives many controls at once and reads the stored file back.
class SettingsDialogTest : public SettingsDialogRig
{
protected:
    // The page index the tests compare with: 0 is main, 1 network, 2 ECG, 3 additional device
    // settings and 5 device status.
    int shownPage() const { return child<QStackedWidget>("settingsPanel")->currentIndex(); }
    QStringList checkedNavigation() const
    {
        // The names are collected in a list, so comparing with a list of one name proves both that
        // this button is checked and that no other one is.
        QStringList checked;
        for (const char* name : NavigationButtons) {
            if (button(name)->isChecked())
                checked << name;
        }
        return checked;
    }

    // Changes every control of the main and ECG pages away from a fresh
    // dialog's state.
    void changeEveryControl()
    {
        // The items are picked by their Russian texts, so this has to run on a dialog that still
        // shows Russian. Choosing English here does not translate anything until the dialog is
        // saved.
        choose("uiLanguageComboBox", "Английский");
        child<QCheckBox>("useRespCheckBox")->setChecked(false);
        child<QCheckBox>("enableDemoModeCheckBox")->setChecked(true);
        // The custom set has to be chosen before the click below, because the move buttons are
        // enabled for that set alone. The click then empties the user list, so a save stores an
        // empty custom list.
        choose("chooseLeadSetComboBox", "Пользовательская");
        click(button("moveAllToLeft"));
        choose("ecgOffsetComboBox", "3");
        for (const char* suffix : LineSuffixes) {
            // The joined name is a temporary that lives until the call returns, so the pointer
            // from c_str() is valid inside chooseValue() but must not be kept.
            chooseValue(("leadLineWidthComboBox_" + std::string(suffix)).c_str(), 4);
            chooseValue(("leadLineColorComboBox_" + std::string(suffix)).c_str(), QColor(0, 0, 255));
        }
        // Background and grid are changed as well although they are not stored, so that a save
        // which wrote them would be noticed.
        combo("backgroudColorComboBox")->setCurrentIndex(3);
        combo("gridColorComboBox")->setCurrentIndex(4);
        choose("sipheringTypeComboBox", "WEP");
    }

    // Picks an item by the value behind it, kept in the role after Qt::UserRole, so it works
    // whatever text or picture the item shows. When the value is missing the assertion leaves this
    // helper only; the calling test goes on with the box unchanged.
    void chooseValue(const char* comboName, const QVariant& value)
    {
        QComboBox* box = combo(comboName);
        const int index = box->findData(value, Qt::UserRole + 1);
        ASSERT_GE(index, 0) << comboName << " has no " << value.toString().toStdString();
        box->setCurrentIndex(index);
    }

    // What the file holds, read by a manager of its own.
    UserSettings reread()
    {
        // A second manager has no copy in memory from the dialog's saves, so it can only return
        // what was written to the file. Comparing it with m_manager shows that file and memory
        // agree.
        UserSettingsManager other(&m_accounts);
        other.loadUserSettings(m_accounts.account);
        return other.userSettings();
    }
};

// Goes through three states in one dialog: no device, a device connected while the dialog is open,
// and the device gone again. The expected page carries over from step to step, so the order of the
// clicks matters.
TEST_F(SettingsDialogTest, OpensOnTheMainPageAndReachesDevicePagesOnlyWhileADeviceIsConnected)
{
    SettingsDialog* dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки"));
    EXPECT_EQ(dialog->size(), QSize(1024, 600));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(shownPage(), 0);
    EXPECT_EQ(checkedNavigation(), QStringList { "mainSettingsButton" });

    // A second click on the checked button must not uncheck it, which would leave no button marked
    // for the page shown.
    click(button("mainSettingsButton"));
    EXPECT_EQ(checkedNavigation(), QStringList { "mainSettingsButton" });

    // Without a device only the main and ECG buttons respond.
    for (const char* name : { "networkSettingsButton", "additionalDeviceSettingsButton",
             "accountSettingsButton", "deviceStatusButton" }) {
        click(button(name));
        EXPECT_EQ(shownPage(), 0) << name;
    }
    click(button("ecgSettingsButton"));
    EXPECT_EQ(shownPage(), 2);
    EXPECT_EQ(checkedNavigation(), QStringList { "ecgSettingsButton" });

    // Connected after open() on purpose: a device that was there before the dialog opened does not
    // enable these buttons.
    FakeCompoundDevice device;
    connectDevice(device);
    // Button and the page it opens. The account button is left out, as it stays disabled with a
    // device too. The last entry leaves page 5 on show, which the checks after the loop rely on.
    const QList<QPair<const char*, int>> reachable { { "networkSettingsButton", 1 },
        { "additionalDeviceSettingsButton", 3 }, { "deviceStatusButton", 5 } };
    for (const auto& entry : reachable) {
        click(button(entry.first));
        EXPECT_EQ(shownPage(), entry.second) << entry.first;
        EXPECT_EQ(checkedNavigation(), QStringList { entry.first });
    }
    click(button("accountSettingsButton"));
    EXPECT_EQ(shownPage(), 5);
    EXPECT_FALSE(button("accountSettingsButton")->isEnabled());

    // A disconnect disables the buttons and keeps the page on show.
    m_devices->disconnectDevice();
    // Lets events queued by the disconnect run, so that the checks see the dialog after it has
    // settled.
    deliverPostedEvents();
    EXPECT_EQ(shownPage(), 5);
    for (const auto& entry : reachable)
        EXPECT_FALSE(button(entry.first)->isEnabled()) << entry.first;
}

// Opens four dialogs, two fonts by two languages, and in each measures six pages and then each
// item of the combos visible there. The dialog has a fixed size, so a longer translation cannot
// make room for itself.
TEST_F(SettingsDialogTest, NoTextIsClippedOnAnyPageAtTheDialogsSizeInEitherLanguage)
{
    // Every set in the lead-set box, the longest ones included.
    changePreferences([](ECGPreferenceSettings& p) { p.setLeadSystem(ECGLeadSystems::Slopak); });
    followLanguage();
    FakeCompoundDevice device;
    struct FontBack {
        QFont font = QApplication::font();
        // Puts the application font back when the test ends, also when an ASSERT leaves it early.
        // Without this the changed font would carry over into later tests.
        ~FontBack() { QApplication::setFont(font); }
    } fontBack;
    const QFont testFont = fontBack.font;
    // The tests' font, and the monospaced one of the program at its size.
    for (const QFont& font : { testFont, QFont(QStringLiteral("DejaVu Sans Mono"), 12) })
    for (const char* language : { "Русский", "Английский" }) {
        SCOPED_TRACE(language);
        SCOPED_TRACE(font.family().toStdString());
        // Set before open(), so that the dialog is built and laid out with this font.
        QApplication::setFont(font);
        SettingsDialog* dialog = open();
        // Connected while the dialog is open: every page is reachable.
        if (m_devices->connectedDevice())
            m_devices->disconnectDevice();
        // From the second pass on, the device of the pass before is still connected. It is
        // disconnected and connected again because the dialog enables its device pages only for a
        // connection made while it is open.
        connectDevice(device);
        choose("uiLanguageComboBox", QString::fromUtf8(language));
        apply();
        deliverPostedEvents();
        ASSERT_EQ(dialog->size(), QSize(1024, 600));
        // Calls the dialog's slot directly instead of clicking, which also covers the account
        // page, whose button stays disabled.
        for (int page = 0; page < 6; ++page) {
            dialog->onNavigationButton(static_cast<SettingsDialog::NavigationButton>(page));
            deliverPostedEvents();
            EXPECT_EQ(clippedTexts(dialog), QStringList()) << "page " << page;
            // The longest item of each text combo fits too.
            for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
                if (!box->isVisible())
                    continue;
                // Remembered so that the box can be put back after its items were tried; otherwise
                // the next box would be measured with this one on its last item.
                const int shown = box->currentIndex();
                for (int i = 0; i < box->count(); ++i) {
                    box->setCurrentIndex(i);
                    // The parent is passed because clippedTexts() looks at children and not at the
                    // widget it is given.
                    EXPECT_EQ(clippedTexts(box->parentWidget()), QStringList()) << "item " << i;
                }
                box->setCurrentIndex(shown);
            }
        }
        // The language is chosen afresh in the next dialog.
        changeSettings([](UserSettings& settings) { settings.setUISettings(UISettings("ru")); });
    }
}

// The counterpart of the first test: only the order of connecting and opening differs, and with
// the device first the buttons stay disabled.
TEST_F(SettingsDialogTest, ADeviceConnectedBeforeOpeningLeavesTheDevicePagesDisabled)
{
    FakeCompoundDevice device;
    connectDevice(device);
    open();
    EXPECT_FALSE(button("networkSettingsButton")->isEnabled());
    EXPECT_FALSE(button("additionalDeviceSettingsButton")->isEnabled());
    EXPECT_FALSE(button("deviceStatusButton")->isEnabled());
}

TEST_F(SettingsDialogTest, MainPageShowsItsFixedStateAndApplyTwiceKeepsTheComboItems)
{
    // followLanguage() is not called here, so the stored "en" selects the second item while the
    // texts stay Russian. This keeps the selection apart from the translation.
    changeSettings([](UserSettings& settings) { settings.setUISettings(UISettings("en")); });
    open();
    QComboBox* languages = combo("uiLanguageComboBox");
    ASSERT_EQ(languages->count(), 2);
    EXPECT_EQ(languages->itemText(0), QStringLiteral("Русский"));
    EXPECT_EQ(languages->itemData(1, Qt::UserRole + 1).toString(), QStringLiteral("en"));
    EXPECT_EQ(languages->currentIndex(), 1);
    EXPECT_FALSE(combo("autosavePeriodComboBox")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("saveEcgOnThisComputerCheckBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("saveEcgOnThisComputerCheckBox")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("loadEcgOnStartCheckBox")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("ecgFolderSavingPathLineEdit")->isEnabled());
    EXPECT_FALSE(button("selectEcgSavingFolderPath")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("databaseAddressLineEdit")->isHidden());
    EXPECT_TRUE(child<QLabel>("organizationLabel")->isHidden());

    // Created after the setup, so the change of language above is not counted.
    QSignalSpy changes(m_manager.get(), &UserSettingsManager::settingsChanged);
    apply();
    const QByteArray first = fileBytes(filePath());
    apply();
    // Each Apply announces one change, also when it stores the same values again, and the second
    // leaves the file as it was byte for byte.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(fileBytes(filePath()), first);
    // A save fills the combos again. The unchanged counts show that the refill replaces the items
    // instead of adding to them, and that the selection and the disabled state survive it.
    EXPECT_EQ(languages->count(), 2);
    EXPECT_EQ(languages->currentIndex(), 1);
    QComboBox* autosave = combo("autosavePeriodComboBox");
    ASSERT_EQ(autosave->count(), 3);
    EXPECT_EQ(autosave->itemText(2), QStringLiteral("30"));
    EXPECT_EQ(autosave->currentIndex(), 0);
    EXPECT_FALSE(autosave->isEnabled());
    EXPECT_EQ(combo("databaseLocationComboBox")->count(), 2);
}

// "de" matches neither item, so the box shows Russian. A save stores what the box shows, so a
// plain Apply turns "de" into "ru" although the user chose nothing.
TEST_F(SettingsDialogTest, AnUnknownStoredLanguageShowsRussianAndIsStoredAsRussian)
{
    changeSettings([](UserSettings& settings) { settings.setUISettings(UISettings("de")); });
    open();
    EXPECT_EQ(combo("uiLanguageComboBox")->currentText(), QStringLiteral("Русский"));
    apply();
    EXPECT_EQ(m_manager->userSettings().uiSettings().language(), QStringLiteral("ru"));
}

// The texts are checked twice: right after Apply, while the translator's event is still queued,
// and again once it was delivered. The second translation must not undo the first or lose a
// selection.
TEST_F(SettingsDialogTest, ApplyingEnglishTranslatesAtOnceAndAgainOnThePostedLanguageChange)
{
    followLanguage();
    SettingsDialog* dialog = open();
    // Chosen but not yet saved when the language changes, so the refilled box has to find the set
    // by its value: the item reads "По Кабрера" before and "Cabrera" after.
    choose("chooseLeadSetComboBox", "По Кабрера");
    choose("uiLanguageComboBox", "Английский");
    apply();

    EXPECT_EQ(m_manager->userSettings().uiSettings().language(), QStringLiteral("en"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(button("ecgSettingsButton")->text(), QStringLiteral("ECG Settings"));
    EXPECT_EQ(combo("chooseLeadSetComboBox")->currentText(), QStringLiteral("Cabrera"));

    // The translator's language-change event arrives later.
    deliverPostedEvents();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(button("ecgSettingsButton")->text(), QStringLiteral("ECG Settings"));
    EXPECT_EQ(child<QLabel>("currentPanelLabel")->text(), QStringLiteral("General program settings"));
    EXPECT_EQ(combo("chooseLeadSetComboBox")->currentText(), QStringLiteral("Cabrera"));
    EXPECT_EQ(combo("sipheringTypeComboBox")->itemText(0), QStringLiteral("Without password"));
    EXPECT_EQ(combo("databaseLocationComboBox")->itemText(1), QStringLiteral("Remote"));
    // The language names follow the language too.
    EXPECT_EQ(combo("uiLanguageComboBox")->itemText(0), QStringLiteral("Russian"));
    EXPECT_EQ(combo("uiLanguageComboBox")->itemText(1), QStringLiteral("English"));
    // The names changed from Russian to English, yet the second item is still the selected one.
    EXPECT_EQ(combo("uiLanguageComboBox")->currentIndex(), 1);
    EXPECT_EQ(static_cast<int>(m_manager->userSettings().ecgPreferenceSettings().leadSystem()),
        static_cast<int>(ECGLeadSystems::Cabrera));
}

TEST_F(SettingsDialogTest, OkAndApplyStoreEveryValueInOneWriteAndControlChangesStoreNothing)
{
    // The same steps for Apply and then for OK, which should differ only in whether the dialog
    // stays open.
    for (const bool ok : { false, true }) {
        SCOPED_TRACE(ok ? "OK" : "Apply");
        // Starts each pass from default settings. Without it the second pass would open with the
        // first one's values, in English, and changeEveryControl() would change nothing.
        changeSettings([](UserSettings& settings) { settings = UserSettings(); });
        SettingsDialog* dialog = open();
        QSignalSpy changes(m_manager.get(), &UserSettingsManager::settingsChanged);
        changeEveryControl();
        EXPECT_EQ(changes.count(), 0);

        click(buttonOf(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Apply));
        // One signal for the whole dialog shows that language, ECG preferences and read-ahead are
        // stored together and not one after the other.
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(dialog->isVisible(), !ok);
        if (ok) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
        }

        const UserSettings stored = reread();
        EXPECT_EQ(describe(stored), describe(m_manager->userSettings()));
        const ECGPreferenceSettings preferences = stored.ecgPreferenceSettings();
        EXPECT_EQ(stored.uiSettings().language(), QStringLiteral("en"));
        EXPECT_FALSE(preferences.enableResp());
        EXPECT_TRUE(preferences.enableDemoMode());
        EXPECT_EQ(preferences.leadSystem(), ECGLeadSystems::Custom);
        // Empty because changeEveryControl() moved the leads out of the user list while the custom
        // set was chosen.
        EXPECT_TRUE(preferences.customLeads().isEmpty());
        EXPECT_EQ(stored.ecgRecordSettings().readAhead(), 3);
        // Three leads stand for the thirteen: a limb lead, a chest lead and Resp. The size checked
        // below shows that the others have an entry too.
        for (const C lead : { C::I, C::V3, C::Resp }) {
            const PlotLineSettings line = preferences.ecgPlotSettings(lead);
            EXPECT_EQ(line.thickness(), 4.0) << static_cast<int>(lead);
            EXPECT_EQ(line.color(), ColorSettings(0, 0, 255, 255)) << static_cast<int>(lead);
        }
        EXPECT_EQ(preferences.ecgPlotSettings().size(), 13);
    }
}

TEST_F(SettingsDialogTest, CancelEscapeAndCloseStoreNothing)
{
    // Stored values that differ from what changeEveryControl() chooses, so that a write from any
    // of the three ways out would show.
    changePreferences([](ECGPreferenceSettings& preferences) {
        preferences.setLeadSystem(ECGLeadSystems::Nab);
        preferences.setCustomLeads({ C::V2 });
    });
    const QByteArray before = fileBytes(filePath());
    const QString settingsBefore = describe(m_manager->userSettings());
    // Each way out is a name for the trace and a function that leaves the dialog. They share one
    // set of checks, so a further way needs just one more entry.
    const QList<QPair<const char*, std::function<void(SettingsDialog*)>>> ways {
        { "Cancel", [this](SettingsDialog*) { click(buttonOf(QDialogButtonBox::Cancel)); } },
        { "Escape", [](SettingsDialog* d) { QTest::keyClick(d, Qt::Key_Escape); } },
        { "close", [](SettingsDialog* d) { d->close(); } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        SettingsDialog* dialog = open();
        QSignalSpy changes(m_manager.get(), &UserSettingsManager::settingsChanged);
        changeEveryControl();
        way.second(dialog);
        // Lets whatever closing the dialog has queued run first, so that a late write would also
        // be caught by the checks below.
        deliverPostedEvents();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(fileBytes(filePath()), before);
        EXPECT_EQ(describe(m_manager->userSettings()), settingsBefore);
    }
}

TEST_F(SettingsDialogTest, AFailedWriteKeepsEveryPreviousValue)
{
    changePreferences([](ECGPreferenceSettings& preferences) {
        preferences.setLeadSystem(ECGLeadSystems::Cabrera);
        preferences.setEnableDemoMode(true);
    });
    const QString before = describe(m_manager->userSettings());
    // A directory takes the place of the settings file. It cannot be opened for writing as a file
    // whatever the user's permissions are, so the save fails reliably.
    ASSERT_TRUE(QFile::remove(filePath()));
    ASSERT_TRUE(QDir().mkpath(filePath()));

    open();
    QSignalSpy changes(m_manager.get(), &UserSettingsManager::settingsChanged);
    changeEveryControl();
    apply();
    // The change is announced even though the write failed. What listeners then read are the
    // previous values, as the next check shows.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(describe(m_manager->userSettings()), before);
    // After the failed save the language box is back on the stored language, unlike the edits of
    // the ECG page, which are kept for the next save.
    EXPECT_EQ(combo("uiLanguageComboBox")->currentText(), QStringLiteral("Русский"));

    // The changes that did not reach the file are still the user's: the
    // next save, once the file can be written, stores them.
    ASSERT_TRUE(QDir(filePath()).removeRecursively());
    // Only the language is chosen again. The custom set and the thirteen lines checked below come
    // from the edits made before the failed save.
    choose("uiLanguageComboBox", "Английский");
    apply();
    const ECGPreferenceSettings stored = reread().ecgPreferenceSettings();
    EXPECT_EQ(stored.leadSystem(), ECGLeadSystems::Custom);
    EXPECT_EQ(stored.ecgPlotSettings().size(), 13);
    EXPECT_EQ(stored.ecgPlotSettings(C::V4), PlotLineSettings(ColorSettings(0, 0, 255, 255), 4.0));
}

// One stored lead set with what the dialog makes of it. `saved` is what an untouched dialog writes
// back, and in each row it equals `stored`: opening and saving must not turn an unlisted set into
// a listed one.
struct StoredSystemCase {
    ECGLeadSystems stored;
    const char* shown;
    bool listsEnabled;
    ECGLeadSystems saved;
    int count; // the four sets of the list, and the stored one when it is none of them
};

TEST_F(SettingsDialogTest, TheStoredLeadSystemSelectsItsItemAndEnablesTheListsOnlyForCustom)
{
    const StoredSystemCase cases[] = {
        { ECGLeadSystems::Standard, "Стандартная", false, ECGLeadSystems::Standard, 4 },
        { ECGLeadSystems::Cabrera, "По Кабрера", false, ECGLeadSystems::Cabrera, 4 },
        { ECGLeadSystems::Nab, "По Небу", false, ECGLeadSystems::Nab, 4 },
        { ECGLeadSystems::Custom, "Пользовательская", true, ECGLeadSystems::Custom, 4 },
        // A set the list does not offer is shown as itself and kept.
        { ECGLeadSystems::Frank, "По Франку", false, ECGLeadSystems::Frank, 5 },
        { ECGLeadSystems::Slopak, "По Слопаку", false, ECGLeadSystems::Slopak, 5 },
        { ECGLeadSystems::Unknown, "Не указана", false, ECGLeadSystems::Unknown, 5 },
    };
    for (const StoredSystemCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        changePreferences([&](ECGPreferenceSettings& p) { p.setLeadSystem(c.stored); });
        open();
        QComboBox* sets = combo("chooseLeadSetComboBox");
        EXPECT_EQ(sets->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(sets->count(), c.count);
        for (const char* name : { "templateLeadSetList", "userLeadSetList" })
            EXPECT_EQ(child<QListView>(name)->isEnabled(), c.listsEnabled) << name;
        for (const char* name : { "moveSelectedToRight", "moveSelectedToLeft", "moveAllToRight",
                 "moveAllToLeft" })
            EXPECT_EQ(button(name)->isEnabled(), c.listsEnabled) << name;
        // Saved without touching anything. The save refills the box, so the item of an unlisted
        // set has to be added again from the stored value.
        apply();
        EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().leadSystem(), c.saved);
        // Still shown after the save's refill, and kept by a second save.
        EXPECT_EQ(sets->currentText(), QString::fromUtf8(c.shown));
        // The second save starts from the refilled box. It also closes the dialog before the next
        // case opens its own.
        click(buttonOf(QDialogButtonBox::Ok));
        EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().leadSystem(), c.saved);
    }

    // Chosen away from a set outside the list, the chosen one is stored.
    changePreferences([&](ECGPreferenceSettings& p) { p.setLeadSystem(ECGLeadSystems::Frank); });
    open();
    choose("chooseLeadSetComboBox", "По Кабрера");
    apply();
    EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().leadSystem(), ECGLeadSystems::Cabrera);
    // Once a listed set is stored, the fifth item for Frank has gone after the refill, and the box
    // is back to its four.
    EXPECT_EQ(combo("chooseLeadSetComboBox")->count(), 4);
}

TEST_F(SettingsDialogTest, LeavingTheCustomLeadSetDisablesTheListsAndClearsTheirSelections)
{
    open();
    for (const char* other : { "Стандартная", "По Кабрера", "По Небу" }) {
        SCOPED_TRACE(other);
        // Each pass goes back to the custom set first, as a disabled list is what the pass before
        // left behind.
        choose("chooseLeadSetComboBox", "Пользовательская");
        auto* templates = child<QListView>("templateLeadSetList");
        auto* users = child<QListView>("userLeadSetList");
        ASSERT_TRUE(templates->isEnabled());
        EXPECT_TRUE(button("moveAllToLeft")->isEnabled());
        // Both lists get a current item, the left one in row 0 and the right one in row 1, so that
        // there is something to clear in each.
        templates->setCurrentIndex(templates->model()->index(0, 0));
        users->setCurrentIndex(users->model()->index(1, 0));
        ASSERT_TRUE(templates->selectionModel()->hasSelection());

        choose("chooseLeadSetComboBox", QString::fromUtf8(other));
        EXPECT_FALSE(templates->isEnabled());
        EXPECT_FALSE(users->isEnabled());
        EXPECT_FALSE(button("moveSelectedToRight")->isEnabled());
        EXPECT_FALSE(templates->selectionModel()->hasSelection());
        EXPECT_FALSE(users->selectionModel()->hasSelection());
        // Checked apart from the selection because the move buttons work on the current item. One
        // left behind could be moved after a return to the custom set without being marked in the
        // list.
        EXPECT_FALSE(templates->currentIndex().isValid());
        EXPECT_FALSE(users->currentIndex().isValid());
    }
}

TEST_F(SettingsDialogTest, MovingLeadsAppendsToTheOtherListAndTheUserOrderIsStored)
{
    // Hiding V1 makes the graphs' leads differ from the full list, so the lists show that they
    // follow the graphs and V1 heads the other list.
    m_plots->setVisibility(C::V1, false);
    // The stored custom list, which the custom set shows, holds the same
    // leads as the graphs.
    changePreferences([](ECGPreferenceSettings& p) {
        p.setCustomLeads({ C::I, C::II, C::III, C::aVR, C::aVL, C::aVF, C::V2, C::V3, C::V4, C::V5,
            C::V6, C::Resp });
    });
    open();
    const QStringList standard { "I", "II", "III", "aVR", "aVL", "aVF", "V2", "V3", "V4", "V5",
        "V6", "Resp" };
    // The leads missing from the user list, in lead order. With the twelve above they make 21, and
    // a move never changes that total.
    const QStringList others { "V1", "-aVR", "S1", "S2", "S3", "S4", "Ant", "Dor", "Inf" };
    // The user list holds the leads the graphs show, in lead order.
    EXPECT_EQ(listNames("userLeadSetList"), standard);
    EXPECT_EQ(listNames("templateLeadSetList"), others);

    choose("chooseLeadSetComboBox", "Пользовательская");
    // No current item: nothing moves.
    click(button("moveSelectedToRight"));
    click(button("moveSelectedToLeft"));
    EXPECT_EQ(listNames("userLeadSetList"), standard);
    EXPECT_EQ(listNames("templateLeadSetList"), others);

    auto* templates = child<QListView>("templateLeadSetList");
    // The current item decides what moves. S1 is in the third row here and goes to the end of the
    // user list, not to a place by lead order.
    templates->setCurrentIndex(templates->model()->index(others.indexOf("S1"), 0));
    click(button("moveSelectedToRight"));
    EXPECT_EQ(listNames("userLeadSetList").last(), QStringLiteral("S1"));
    auto* users = child<QListView>("userLeadSetList");
    users->setCurrentIndex(users->model()->index(users->model()->rowCount() - 1, 0));
    click(button("moveSelectedToLeft"));
    // S1 returns to the end of the left list and not to its old row, so the expected order becomes
    // V1, -aVR, S2, S3, S4, Ant, Dor, Inf, S1.
    QStringList othersThenS1 = others;
    othersThenS1.removeAll("S1");
    othersThenS1 << "S1";
    EXPECT_EQ(listNames("templateLeadSetList"), othersThenS1);
    EXPECT_EQ(listNames("userLeadSetList"), standard);

    click(button("moveAllToRight"));
    EXPECT_EQ(listNames("userLeadSetList"), standard + othersThenS1);
    EXPECT_TRUE(listNames("templateLeadSetList").isEmpty());
    click(button("moveAllToLeft"));
    EXPECT_EQ(listNames("templateLeadSetList"), standard + othersThenS1);
    EXPECT_TRUE(listNames("userLeadSetList").isEmpty());

    // The custom set stores the user list in its order.
    users->setCurrentIndex(QModelIndex());
    templates->setCurrentIndex(templates->model()->index(standard.indexOf("V6"), 0));
    click(button("moveSelectedToRight"));
    templates->setCurrentIndex(templates->model()->index(standard.indexOf("I"), 0));
    click(button("moveSelectedToRight"));
    apply();
    ECGPreferenceSettings stored = m_manager->userSettings().ecgPreferenceSettings();
    EXPECT_EQ(stored.leadSystem(), ECGLeadSystems::Custom);
    // The order of the moves, V6 before I, and not the lead order. A list sorted while saving
    // would fail here.
    EXPECT_EQ(stored.customLeads(), (QList<C> { C::V6, C::I }));

    // Another set leaves the stored custom list as it was, whatever the
    // lists show.
    click(button("moveAllToRight"));
    choose("chooseLeadSetComboBox", "Стандартная");
    apply();
    stored = m_manager->userSettings().ecgPreferenceSettings();
    EXPECT_EQ(stored.leadSystem(), ECGLeadSystems::Standard);
    EXPECT_EQ(stored.customLeads(), (QList<C> { C::V6, C::I }));
}

TEST_F(SettingsDialogTest, OnlyTheCustomSetWritesTheCustomList)
{
    // Every way of saving with another set: an untouched dialog over each
    // stored set, a language change, and leaving the custom set.
    const QList<C> mine { C::V5, C::aVL, C::II };
    for (const ECGLeadSystems system : { ECGLeadSystems::Standard, ECGLeadSystems::Cabrera,
             ECGLeadSystems::Nab, ECGLeadSystems::Frank }) {
        SCOPED_TRACE(static_cast<int>(system));
        changePreferences([&](ECGPreferenceSettings& p) {
            p.setLeadSystem(system);
            p.setCustomLeads(mine);
        });
        open();
        // Gives the save a real change to write, so that the custom list is tested in a file that
        // was rewritten.
        choose("uiLanguageComboBox", "Английский");
        click(buttonOf(QDialogButtonBox::Ok));
        EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().customLeads(), mine);
        EXPECT_EQ(reread().ecgPreferenceSettings().customLeads(), mine);
        // The next pass picks the language by its Russian name again.
        changeSettings([](UserSettings& settings) { settings.setUISettings(UISettings("ru")); });
    }

    changePreferences([&](ECGPreferenceSettings& p) {
        p.setLeadSystem(ECGLeadSystems::Custom);
        p.setCustomLeads(mine);
    });
    open();
    // The user empties the list and then leaves the custom set. The emptied list is dropped with
    // it, and the stored three leads remain.
    click(button("moveAllToLeft"));
    choose("chooseLeadSetComboBox", "По Небу");
    apply();
    EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().customLeads(), mine);
    EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().leadSystem(), ECGLeadSystems::Nab);
}

TEST_F(SettingsDialogTest, AStoredCustomListOpensInItsOrderAndSurvivesALanguageChange)
{
    // A document with a lead system other than the stored one is opened, and V1 is hidden further
    // down. Neither may influence the list, which has to come from the stored preferences.
    m_editor->NewDocument(
        RecordedSampleArray(LeadSystemConversion(ECGLeadSystems::Cabrera, true),
            QVector<RecordedSample>(20), 500, 8),
        DeviceRecord());
    changePreferences([](ECGPreferenceSettings& p) {
        p.setLeadSystem(ECGLeadSystems::Custom);
        p.setCustomLeads({ C::V1, C::I, C::II });
    });
    m_plots->setVisibility(C::V1, false);
    followLanguage();
    open();
    EXPECT_EQ(listNames("userLeadSetList"), (QStringList { "V1", "I", "II" }));
    const QStringList templates = listNames("templateLeadSetList");
    EXPECT_EQ(templates.size(), 18);
    EXPECT_EQ(templates.first(), QStringLiteral("III"));
    EXPECT_FALSE(templates.contains("V1"));

    choose("uiLanguageComboBox", "Английский");
    click(buttonOf(QDialogButtonBox::Ok));
    // Delivers the language change after OK has closed the dialog; the stored list must not change
    // through it.
    deliverPostedEvents();
    const ECGPreferenceSettings stored = m_manager->userSettings().ecgPreferenceSettings();
    EXPECT_EQ(stored.leadSystem(), ECGLeadSystems::Custom);
    EXPECT_EQ(stored.customLeads(), (QList<C> { C::V1, C::I, C::II }));
}

TEST_F(SettingsDialogTest, TheStoredCustomListComesBackWheneverTheCustomSetIsChosen)
{
    followLanguage();
    const QList<C> mine { C::V5, C::aVL, C::II };
    const QStringList mineNames { "V5", "aVL", "II" };
    changePreferences([&](ECGPreferenceSettings& p) {
        p.setLeadSystem(ECGLeadSystems::Custom);
        p.setCustomLeads(mine);
    });
    // Fetches the preferences anew on each call, so every check sees the state after the latest
    // save.
    const auto storedLeads = [this] { return m_manager->userSettings().ecgPreferenceSettings(); };

    // Another set chosen and stored: the custom list stays in the file.
    open();
    EXPECT_EQ(listNames("userLeadSetList"), mineNames);
    choose("chooseLeadSetComboBox", "Стандартная");
    click(buttonOf(QDialogButtonBox::Ok));
    ASSERT_EQ(storedLeads().leadSystem(), ECGLeadSystems::Standard);
    ASSERT_EQ(storedLeads().customLeads(), mine);

    // A later opening shows the graphs' leads for the standard set and the
    // stored list as soon as the custom set is chosen, also after a change
    // of language; OK with the list untouched keeps it.
    open();
    // The standard set shows the thirteen leads of the graphs, although the stored custom list has
    // three. Nothing was moved, so this difference must not be taken for an edit.
    EXPECT_EQ(listNames("userLeadSetList"),
        (QStringList {
            "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "Resp" }));
    choose("chooseLeadSetComboBox", "Пользовательская");
    EXPECT_EQ(listNames("userLeadSetList"), mineNames);
    EXPECT_EQ(listNames("templateLeadSetList"),
        (QStringList { "I", "III", "aVR", "aVF", "V1", "V2", "V3", "V4", "V6", "-aVR", "S1", "S2",
            "S3", "S4", "Ant", "Dor", "Inf", "Resp" }));
    choose("uiLanguageComboBox", "Английский");
    apply();
    deliverPostedEvents();
    // The refill for the new language keeps the custom set selected, and the lists keep showing
    // the stored leads.
    ASSERT_EQ(combo("chooseLeadSetComboBox")->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(listNames("userLeadSetList"), mineNames);
    EXPECT_EQ(storedLeads().customLeads(), mine);
    click(buttonOf(QDialogButtonBox::Ok));
    EXPECT_EQ(storedLeads().leadSystem(), ECGLeadSystems::Custom);
    EXPECT_EQ(storedLeads().customLeads(), mine);
    EXPECT_EQ(reread().ecgPreferenceSettings().customLeads(), mine);
    changeSettings([](UserSettings& settings) { settings.setUISettings(UISettings("ru")); });

    // The moves of one opening survive a trip through another set; only
    // they are written.
    changePreferences([](ECGPreferenceSettings& p) { p.setLeadSystem(ECGLeadSystems::Nab); });
    open();
    choose("chooseLeadSetComboBox", "Пользовательская");
    auto* users = child<QListView>("userLeadSetList");
    // Row 1 of V5, aVL, II. Moving aVL out makes the list an edited one, which from then on comes
    // back instead of the stored list.
    users->setCurrentIndex(users->model()->index(mineNames.indexOf("aVL"), 0));
    click(button("moveSelectedToLeft"));
    choose("chooseLeadSetComboBox", "По Небу");
    choose("chooseLeadSetComboBox", "Пользовательская");
    EXPECT_EQ(listNames("userLeadSetList"), (QStringList { "V5", "II" }));
    click(buttonOf(QDialogButtonBox::Ok));
    EXPECT_EQ(storedLeads().customLeads(), (QList<C> { C::V5, C::II }));

    // A stored list with leads the lists cannot show (twice, none) shows
    // what it can and is kept as it is while the user moves nothing.
    const QList<C> odd { C::V1, C::None, C::V1, C::I };
    // V1 twice and None are values the list cannot show as they are. The lists hold each lead
    // once, so four stored entries become the two names checked below.
    changePreferences([&](ECGPreferenceSettings& p) {
        p.setLeadSystem(ECGLeadSystems::Standard);
        p.setCustomLeads(odd);
    });
    open();
    choose("chooseLeadSetComboBox", "Пользовательская");
    EXPECT_EQ(listNames("userLeadSetList"), (QStringList { "V1", "I" }));
    apply();
    EXPECT_EQ(storedLeads().leadSystem(), ECGLeadSystems::Custom);
    // The save changes the set to custom but writes the list as it was loaded, with the duplicate
    // and None, because the user has moved nothing.
    EXPECT_EQ(storedLeads().customLeads(), odd);
    click(button("moveAllToLeft"));
    auto* templates = child<QListView>("templateLeadSetList");
    // The row is looked up in the list's present order, since moving everything to the left has
    // put leads at its end.
    templates->setCurrentIndex(
        templates->model()->index(listNames("templateLeadSetList").indexOf("I"), 0));
    click(button("moveSelectedToRight"));
    apply();
    EXPECT_EQ(storedLeads().customLeads(), (QList<C> { C::I }));
}

// The box offers the widths 1 to 5. `count` is 5 when the stored width is one of them or cannot be
// shown, and 6 when it gets an item of its own.
struct ThicknessCase {
    double stored;
    const char* shown; // nullptr: no current item
    int count;
};

TEST_F(SettingsDialogTest, EachWidthBoxShowsItsStoredThicknessAndKeepsItUntouched)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ThicknessCase cases[] = {
        { 0.3, "0.3", 6 },
        { 1.0, "1", 5 },
        { 2.5, "2.5", 6 },
        { 5.0, "5", 5 },
        { 5.99, "5.99", 6 },
        { 6.0, "6", 6 },
        { 0.0, "0", 6 },
        { -1.0, "-1", 6 },
        { 1e300, "1e+300", 6 },
        { nan, nullptr, 5 },
        { std::numeric_limits<double>::infinity(), nullptr, 5 },
    };
    for (const ThicknessCase& c : cases) {
        SCOPED_TRACE(c.stored);
        changePreferences([&](ECGPreferenceSettings& p) {
            p.setECGPlotSettings(C::V2, PlotLineSettings(ColorSettings(255, 0, 0, 255), c.stored));
        });
        open();
        QComboBox* width = combo("leadLineWidthComboBox_V2");
        EXPECT_EQ(width->count(), c.count);
        if (c.shown) {
            EXPECT_EQ(width->currentText(), QString::fromUtf8(c.shown));
            // The value behind the item has to be exactly the stored one, as the shown text is
            // only a formatted copy of it.
            EXPECT_EQ(width->currentData(Qt::UserRole + 1).toDouble(), c.stored);
        } else {
            EXPECT_EQ(width->currentIndex(), -1);
        }
        // The widths stay in order with the stored one among them.
        for (int i = 1; i < width->count(); ++i)
            EXPECT_LT(width->itemData(i - 1, Qt::UserRole + 1).toDouble(),
                width->itemData(i, Qt::UserRole + 1).toDouble());

        apply();
        const double saved = m_manager->userSettings().ecgPreferenceSettings().ecgPlotSettings(C::V2).thickness();
        // NaN does not compare equal even to itself, so EXPECT_EQ would fail although the value
        // was kept.
        if (std::isnan(c.stored)) {
            EXPECT_TRUE(std::isnan(saved));
        } else {
            EXPECT_EQ(saved, c.stored);
        }

        // A width the user picks is stored, also the stored one picked back.
        chooseValue("leadLineWidthComboBox_V2", 3);
        apply();
        EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().ecgPlotSettings(C::V2).thickness(), 3.0);
        if (c.shown) {
            width->setCurrentIndex(width->findText(QString::fromUtf8(c.shown)));
            apply();
            EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().ecgPlotSettings(C::V2).thickness(),
                c.stored);
        }
    }
}

// The box has 11 colours, at 0 to 10. A colour outside them is added at index 11 and makes the
// count 12.
struct ColourCase {
    ColorSettings stored;
    int shownIndex; // -1: no current item
    int count;
};

TEST_F(SettingsDialogTest, EachColourBoxShowsItsStoredColourAndKeepsItUntouched)
{
    const ColourCase cases[] = {
        { ColorSettings(255, 0, 0, 255), 2, 11 },
        { ColorSettings(128, 0, 0, 255), 10, 11 },
        // Outside the list: an item of its own, after the list.
        { ColorSettings(255, 0, 0, 128), 11, 12 },
        { ColorSettings(1, 2, 3, 255), 11, 12 },
        // No colour at all: nothing to show, and nothing written over it.
        { ColorSettings(511, 0, 0, 255), -1, 11 },
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.shownIndex);
        changePreferences([&](ECGPreferenceSettings& p) {
            p.setECGPlotSettings(C::aVF, PlotLineSettings(c.stored, 2.0));
        });
        open();
        QComboBox* colour = combo("leadLineColorComboBox_aVF");
        EXPECT_EQ(colour->count(), c.count);
        EXPECT_EQ(colour->currentIndex(), c.shownIndex);
        if (c.shownIndex >= 0) {
            const QColor shown = colour->currentData(Qt::UserRole + 1).value<QColor>();
            // Compares the channels one by one, alpha included: red with alpha 128 must not be
            // shown as the opaque red of the list.
            EXPECT_EQ(ColorSettings(shown.red(), shown.green(), shown.blue(), shown.alpha()), c.stored);
            // The item text is its position counted from 1, so index 2 reads "3".
            EXPECT_EQ(colour->currentText(), QString::number(c.shownIndex + 1));
        }
        apply();
        // The line is compared as a whole, so neither a colour the box cannot show nor the width
        // next to it may change on an untouched save.
        EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().ecgPlotSettings(C::aVF),
            PlotLineSettings(c.stored, 2.0));

        // A picked colour is stored and the width stays.
        chooseValue("leadLineColorComboBox_aVF", QColor(0, 255, 0));
        apply();
        EXPECT_EQ(m_manager->userSettings().ecgPreferenceSettings().ecgPlotSettings(C::aVF),
            PlotLineSettings(ColorSettings(0, 255, 0, 255), 2.0));
    }
}

// Each line value is written for itself: changing the width must not bring along the colour, and a
// lead the user did not touch must not get an entry just because its boxes show a default.
TEST_F(SettingsDialogTest, OkWritesOnlyTheLineValuesTheUserChanged)
{
    // A user's stored state that the lists cannot all show: lead set Frank,
    // thin default lines, a colour of an older version, and leads without
    // any line settings.
    changePreferences([](ECGPreferenceSettings& p) {
        p.setLeadSystem(ECGLeadSystems::Frank);
        p.setCustomLeads({ C::V1 });
        p.setECGPlotSettings(C::I, PlotLineSettings(ColorSettings(10, 20, 30, 255), 0.3));
        p.setECGPlotSettings(C::II, PlotLineSettings(ColorSettings(0, 0, 255, 255), 1.5));
        p.setECGPlotSettings(C::V1, PlotLineSettings(ColorSettings(0, 0, 0, 255), 0.3));
    });
    // Taken before the dialog opens, so that the expected result is built from the stored state
    // plus the two edits and nothing else.
    const ECGPreferenceSettings before = m_manager->userSettings().ecgPreferenceSettings();
    open();
    // Leads without settings show the program's default line.
    EXPECT_EQ(combo("leadLineWidthComboBox_V6")->currentText(), QStringLiteral("0.3"));
    EXPECT_EQ(combo("leadLineColorComboBox_V6")->currentData(Qt::UserRole + 1).value<QColor>(),
        QColor(Qt::black));

    // A width alone for a lead that has settings, and a colour alone for one that has none. These
    // are the two ways in which half of a line has to be filled in from elsewhere.
    chooseValue("leadLineWidthComboBox_I", 2);
    chooseValue("leadLineColorComboBox_V6", QColor(255, 0, 0));
    click(buttonOf(QDialogButtonBox::Ok));

    ECGPreferenceSettings expected = before;
    expected.setECGPlotSettings(C::I, PlotLineSettings(ColorSettings(10, 20, 30, 255), 2.0));
    expected.setECGPlotSettings(C::V6, PlotLineSettings(ColorSettings(255, 0, 0, 255), 0.3));
    UserSettings wanted = m_manager->userSettings();
    wanted.setECGPreferenceSettings(expected);
    EXPECT_EQ(describe(reread()), describe(wanted));
    // I, II and V1 from the setup, and V6 through the edit. The other nine leads shown on the page
    // still have no entry.
    EXPECT_EQ(reread().ecgPreferenceSettings().ecgPlotSettings().size(), 4);

    // An untouched second dialog writes nothing new at all.
    const QString once = describe(reread());
    open();
    click(buttonOf(QDialogButtonBox::Ok));
    EXPECT_EQ(describe(reread()), once);
}

TEST_F(SettingsDialogTest, ReadAheadSurvivesAReopenAndBackgroundAndGridAreNeverStored)
{
    open();
    EXPECT_EQ(combo("ecgOffsetComboBox")->currentText(), QStringLiteral("1"));
    EXPECT_EQ(combo("backgroudColorComboBox")->count(), 4);
    EXPECT_EQ(combo("gridColorComboBox")->count(), 5);
    EXPECT_EQ(combo("gridColorComboBox")->itemData(1, Qt::UserRole + 1).value<QColor>(),
        QColor(255, 127, 80));
    choose("ecgOffsetComboBox", "2");
    apply();
    // Taken after a save with the read-ahead already changed, so the next save can differ from it
    // only through the two colour boxes.
    const QByteArray afterFirst = fileBytes(filePath());
    combo("backgroudColorComboBox")->setCurrentIndex(3);
    combo("gridColorComboBox")->setCurrentIndex(2);
    apply();
    EXPECT_EQ(fileBytes(filePath()), afterFirst);

    open();
    EXPECT_EQ(combo("ecgOffsetComboBox")->currentText(), QStringLiteral("2"));
    // Both boxes start at their first item again, since nothing stored could bring the earlier
    // choice back.
    EXPECT_EQ(combo("backgroudColorComboBox")->currentIndex(), 0);
    EXPECT_EQ(combo("gridColorComboBox")->currentIndex(), 0);
}

TEST_F(SettingsDialogTest, TheFormOnlyPagesStoreNothingAndTheirCombosResetOnApply)
{
    FakeCompoundDevice device;
    open();
    // Connected while the dialog is open, so that the device pages are enabled and a button that
    // sent something would have a device to send it to.
    connectDevice(device);
    deliverPostedEvents();
    QSignalSpy changes(m_manager.get(), &UserSettingsManager::settingsChanged);
    const QByteArray before = fileBytes(filePath());
    for (const char* name : { "reloadNetworks", "connectToNetwork", "networkRemove", "pushButton_2",
             "bluetoothNetworkChangeName", "bluetoothNetworkChangePassword",
             "saveNetworkSettingsButton", "writeSettingsToDevice", "restoreToDefaultsButton",
             "pushButton", "changeUserPassword", "removeUser", "requestStatusButton" }) {
        // Clicked directly: the account page is never reachable.
        button(name)->click();
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(fileBytes(filePath()), before);
    EXPECT_TRUE(device.deviceSettingCalls().isEmpty());

    // An ordinary choice on a form-only page. Apply refills the box, so it falls back to its first
    // item, and the count shows that no items were added twice.
    choose("sipheringTypeComboBox", "WEP");
    apply();
    EXPECT_EQ(combo("sipheringTypeComboBox")->currentText(), QStringLiteral("Без пароля"));
    EXPECT_EQ(combo("sipheringTypeComboBox")->count(), 4);
    EXPECT_EQ(combo("lockProgramAfterComboBox")->count(), 4);
    EXPECT_FALSE(combo("lockProgramAfterComboBox")->isEnabled());
    EXPECT_EQ(combo("networkNumberForSaveComboBox")->count(), 1);
    EXPECT_EQ(child<QLineEdit>("networkPasswordLineEdit")->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsDialogTest, ThePasswordButtonOpensThePasswordDialogOverTheSettingsDialog)
{
    FakeCompoundDevice device;
    SettingsDialog* dialog = open();
    connectDevice(device);
    click(button("additionalDeviceSettingsButton"));
    ASSERT_EQ(shownPage(), 3);

    QList<QWidget*> parents;
    QList<QString> kinds;
    // Stands in for the blocking run of a modal dialog, which would hold up the test. It notes the
    // parent and class of the prompt, shows it, rejects it and hands the result back as a modal
    // run would.
    dialog->setModalRunner([&](QDialog* prompt) {
        parents << prompt->parentWidget();
        kinds << prompt->metaObject()->className();
        prompt->show();
        deliverPostedEvents();
        prompt->reject();
        return prompt->result();
    });
    click(button("userPasswordSettingButton"));
    EXPECT_EQ(parents, QList<QWidget*> { dialog });
    EXPECT_EQ(kinds, QList<QString> { "PasswordChangeDialog" });
    EXPECT_EQ(shownPage(), 3);
    EXPECT_TRUE(dialog->isVisible());
}

// The fake device records its calls in order. The list is never cleared, so each check names the
// earlier calls too.
TEST_F(SettingsDialogTest, DeviceSettingsGoToTheConnectedDeviceOrganisationFirst)
{
    FakeCompoundDevice device;
    SettingsDialog* dialog = open();
    auto* organisation = child<QLineEdit>("medicalInstitutionNameLineEdit");
    auto* inventory = child<QLineEdit>("deviceInventoryNumberLineEdit");
    organisation->setText(QStringLiteral("ГБУЗ №5"));
    inventory->setText(QStringLiteral("INV-42"));

    dialog->saveAdditionalDeviceSettingsPage(); // no device: nothing
    connectDevice(device);
    dialog->saveAdditionalDeviceSettingsPage();
    EXPECT_EQ(device.deviceSettingCalls(),
        (QStringList { "organization:ГБУЗ №5", "inventory:INV-42" }));

    // An empty field is not sent. With the organisation cleared only the inventory number goes
    // out, and with the fields the other way round only the organisation, which makes four calls
    // in all.
    organisation->clear();
    dialog->saveAdditionalDeviceSettingsPage();
    inventory->clear();
    organisation->setText(QStringLiteral("Org"));
    dialog->saveAdditionalDeviceSettingsPage();
    EXPECT_EQ(device.deviceSettingCalls(),
        (QStringList { "organization:ГБУЗ №5", "inventory:INV-42", "inventory:INV-42",
            "organization:Org" }));
}

TEST_F(SettingsDialogTest, TheStyleSheetsPaintTheBackgroundAndTheCheckedNavigationBorder)
{
    SettingsDialog* dialog = open();
    // Grabbed while the main page is shown and its button is checked. The border checks at the end
    // use this image again.
    const QImage image = dialog->grab().toImage();
    // Between the navigation frame and the page frame, and under the frames.
    for (const QPoint at : { QPoint(225, 300), QPoint(5, 5), QPoint(600, 596) })
        EXPECT_TRUE(imageprobe::near(image.pixel(at), QColor(40, 51, 63))) << at.x() << "," << at.y();
    // Inside a frame: the frame colour.
    EXPECT_TRUE(imageprobe::near(image.pixel(QPoint(600, 300)), QColor(0x2f, 0x3c, 0x50)));

    // A rule after the list view's nested scroll bar blocks still applies:
    // the disabled lists of the standard lead set are grey.
    click(button("ecgSettingsButton"));
    const QImage ecgPage = dialog->grab().toImage();
    auto* templates = child<QListView>("templateLeadSetList");
    ASSERT_FALSE(templates->isEnabled());
    // The image is of the whole dialog, so the list's rectangle has to be in the dialog's
    // coordinates.
    const QRect list(templates->mapTo(dialog, QPoint(0, 0)), templates->size());
    // More than half of the pixels have to be grey, which leaves room for the frame and the names
    // drawn on it.
    EXPECT_GT(imageprobe::count(ecgPage, list, imageprobe::nearColour(QColor("#acb1b9"))),
        list.width() * list.height() / 2)
        << QColor(ecgPage.pixel(list.center())).name().toStdString();
    click(button("mainSettingsButton"));

    QPushButton* checked = button("mainSettingsButton");
    const QRect area(checked->mapTo(dialog, QPoint(0, 0)), checked->size());
    // More than 50 pixels near the border colour are enough for a drawn border without fixing its
    // exact shape. The unchecked button in the same image must have none at all.
    EXPECT_GT(imageprobe::count(image, area, imageprobe::nearColour(QColor("#add8e6"), 10)), 50);
    QPushButton* unchecked = button("ecgSettingsButton");
    const QRect other(unchecked->mapTo(dialog, QPoint(0, 0)), unchecked->size());
    EXPECT_EQ(imageprobe::count(image, other, imageprobe::nearColour(QColor("#add8e6"), 10)), 0);
}

// Under the application's style sheet, as the program runs it: every
// caption of every page, in both languages, is drawn in a colour that reads
// against the background it stands on.
TEST_F(SettingsDialogTest, EveryCaptionReadsAgainstItsBackgroundOnEveryPageInBothLanguages)
{
    QFile sheet(QStringLiteral(":/stylesheet/palvenor.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    struct Unstyle
    {
        // Takes the style sheet off the application again on each way out of the test, so that
        // later tests run without it.
        ~Unstyle() { qApp->setStyleSheet(QString()); }
    } unstyle;
    followLanguage();

    for (const char* language : { "Русский", "Английский" }) {
        SCOPED_TRACE(language);
        SettingsDialog* dialog = open();
        choose("uiLanguageComboBox", QString::fromUtf8(language));
        apply();
        deliverPostedEvents();
        // Counts the captions that were looked at. Without it the test would also pass if no label
        // were visible and nothing had been measured.
        int measured = 0;
        for (int page = 0; page < 6; ++page) {
            SCOPED_TRACE(page);
            dialog->onNavigationButton(static_cast<SettingsDialog::NavigationButton>(page));
            deliverPostedEvents();
            // In this format each pixel is opaque, so colours that look the same have the same
            // value and are counted together.
            const QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                const QRect rect(label->mapTo(dialog, label->contentsRect().topLeft()),
                    label->contentsRect().size());
                // The part of a label that reaches outside the image is cut off, since drawnText()
                // needs a rectangle within it.
                const DrawnText drawn = drawnText(shot, rect & shot.rect());
                ++measured;
                // 4.5 to 1 is the least contrast the web accessibility guidelines ask for in text
                // of normal size. Black on white has 21, and a caption in its background's colour
                // has 1.
                EXPECT_GE(drawn.contrast, 4.5)
                    << label->objectName().toStdString() << " \"" << label->text().toStdString()
                    << "\": " << QColor(drawn.text).name().toStdString() << " on "
                    << QColor(drawn.background).name().toStdString();
            }
        }
        // The six pages hold some fifty captions.
        EXPECT_GE(measured, 50);
        // Back to Russian, because the next pass finds the language by its Russian name.
        changeSettings([](UserSettings& settings) { settings.setUISettings(UISettings("ru")); });
    }
}

} // namespace
