// The device dialogs follow the interface language: English from the
// program's English translation, Russian again without it.

#include "dialogs/devicefilesdialog.h"
#include "dialogs/devicesearchdialog.h"
#include "dialogs/founddeviceswidget.h"
#include "dialogs/lanadvancedsearchdialog.h"

#include "support/offscreenwidgetfixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares the function it calls, and
// inside a namespace that declaration would name a function that does not exist.
static void initTranslations()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

QString buttonText(QWidget* dialog, const char* name)
{
    auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
    return button ? button->text() : QStringLiteral("<none>");
}

// A comparison with the whole list also checks how many labels there are and their order.
QStringList labelTexts(QWidget* widget)
{
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

using DialogTranslationTest = OffscreenWidgetFixture;

} // namespace

TEST_F(DialogTranslationTest, TheDeviceDialogsReadInEnglishWithTheEnglishTranslation)
{
    initTranslations();
    // The four widgets are made before the translator is installed, so their English texts can
    // come only from retranslating widgets that already exist.
    auto* search = showWidget(new DeviceSearchDialog, QSize(564, 359));
    auto* range = showWidget(new LANAdvancedSearchDialog, QSize(421, 100));
    auto* files = showWidget(new DeviceFilesDialog, QSize(460, 406));
    auto* list = showWidget(new FoundDevicesWidget, QSize(500, 100));

    QTranslator english;
    // The path lies in the resource that initTranslations() registers. Without the translation the
    // checks below would fail for a reason that has nothing to do with the dialogs.
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    // Installing a translator posts a language change event to the top-level widgets; it has to be
    // delivered before the texts are read.
    flushEvents();
    EXPECT_EQ(search->windowTitle(), QStringLiteral("Device search"));
    EXPECT_EQ(buttonText(search, "btnSearch"), QStringLiteral("Search"));
    EXPECT_EQ(buttonText(search, "btnExtendedSearch"), QStringLiteral("Advanced search"));
    EXPECT_EQ(buttonText(search, "btnCancel"), QStringLiteral("Cancel"));
    EXPECT_TRUE(labelTexts(search).contains(QStringLiteral("Devices found")));
    EXPECT_EQ(range->windowTitle(), QStringLiteral("Advanced network search"));
    EXPECT_EQ(labelTexts(range), (QStringList { "Start IP address", "End IP address" }));
    EXPECT_EQ(files->windowTitle(), QStringLiteral("Files on the device"));
    EXPECT_EQ(buttonText(files, "btnOpen"), QStringLiteral("Open"));
    EXPECT_EQ(buttonText(files, "btnRefresh"), QStringLiteral("Refresh"));
    EXPECT_EQ(buttonText(files, "btnDelete"), QStringLiteral("Remove"));
    EXPECT_EQ(files->findChild<QLabel*>(QStringLiteral("lblListNote"))->text(),
        QStringLiteral("The device does not send its file list during monitoring. "
                       "Stop monitoring and open this window again."));
    // No view model is bound, so there are no device rows and the header's labels are the whole
    // list.
    EXPECT_EQ(labelTexts(list),
        (QStringList { "Connect", "Remove", "Name", "Model", "Address", "Auto" }));

    // Without a translator tr() returns its source text, which is Russian here.
    QCoreApplication::removeTranslator(&english);
    flushEvents();
    EXPECT_EQ(search->windowTitle(), QStringLiteral("Поиск устройств"));
    EXPECT_EQ(buttonText(files, "btnRefresh"), QStringLiteral("Обновить"));
    EXPECT_EQ(labelTexts(list).first(), QStringLiteral("Подключить"));
}
