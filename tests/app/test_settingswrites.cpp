// Settings changed in the running window on a disk whose every flush is
// late (a USB disk, a disk busy at logout, a network home folder): the
// window waits for the settings file's own flush and nothing else, and the
// file holds the change.

#include "app/mainwindow.h"
#include "settings/ecgthermalprintersettings.h"
#include "settings/uisettings.h"
#include "settings/usersettings.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/commandtype_s.h"
#include "viewmodels/ecgregistrationsettingsvm.h"

#include "heldsync.h"
#include "scriptedprompts.h"
#include "support/programfixture.h"
#include "support/programsettings.h"

#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs a settings change in the started program while flushes in the settings folder are held
// late, and counts the held ones. Each parameter pairs a name with a function that makes one
// change, either through the speed view model or by accepting the settings dialog. The test body
// starts the program, turns the hold on just around that change, then expects exactly one held
// flush and a file that a second settings manager reads back with the same speed and language.
struct SettingsRoad {
    const char* name;
    // Makes one change of the settings in the window.
    std::function<void(ScriptedPrompts&)> change;
};

// GoogleTest finds this by argument-dependent lookup and shows the name; without it a failure
// would print the struct as raw bytes.
void PrintTo(const SettingsRoad& road, std::ostream* os)
{
    *os << road.name;
}

class SettingsOnALateDisk : public ProgramFixture, public ::testing::WithParamInterface<SettingsRoad>
{
protected:
    void TearDown() override { heldsync::hold({}, 0); }
};

// The speed the toolbar offers that is not the one in force.
QVariant anotherSpeed(const ECGRegistrationSettingsVM& vm)
{
    // Takes the first choice that differs from the speed in force, since setting the same value
    // again would leave nothing to save.
    for (const auto& choice : vm.speedMap()) {
        if (choice.second != vm.speed())
            return choice.second;
    }
    // An invalid QVariant means that no other speed is on offer; the caller must check isValid().
    return {};
}

TEST_P(SettingsOnALateDisk, AChangeWaitsForTheSettingsFilesOwnFlushAlone)
{
    programsettings::storeCalibratedScreen();
    auto* prompts = startProgramWith<ScriptedPrompts>();
    ASSERT_NE(prompts, nullptr);
    const QString file = UserSettingsManager::instance()->getSettingsDirectory() + QStringLiteral("/usersettings.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    // canonicalFilePath() resolves links but gives an empty string for a path that does not exist,
    // so the folder has to be made first.
    const QString folder = QFileInfo(QFileInfo(file).path()).canonicalFilePath();
    ASSERT_FALSE(folder.isEmpty());

    heldsync::hold({ QFile::encodeName(folder).toStdString() }, 200);
    // A failed ASSERT inside the change returns from that function only, so the lines below still
    // run and the hold is still lifted.
    GetParam().change(*prompts);
    // Counted before the checks below open any file, so that only the change itself is measured.
    const int flushes = heldsync::heldCalls();
    heldsync::hold({}, 0);

    EXPECT_EQ(flushes, 1) << "a settings change waits for more than the file's flush";
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Broken JSON parses to a null document whose object is empty, so a cut file fails here just
    // as an empty object does.
    EXPECT_FALSE(QJsonDocument::fromJson(written.readAll()).object().isEmpty()) << "the settings file is not whole";
    // The settings in force are those the file gives back.
    UserSettingsManager reader;
    reader.loadUserSettings(ViewerAccountManager::instance()->currentAccount());
    EXPECT_EQ(reader.userSettings().ecgThermalPrinterSettings().speed(),
        UserSettingsManager::instance()->userSettings().ecgThermalPrinterSettings().speed());
    EXPECT_EQ(reader.userSettings().uiSettings().language(), UserSettingsManager::instance()->userSettings().uiSettings().language());
}

INSTANTIATE_TEST_SUITE_P(Roads, SettingsOnALateDisk,
    ::testing::Values(
        SettingsRoad { "speed",
            [](ScriptedPrompts&) {
                auto* vm = qApp->findChild<ECGRegistrationSettingsVM*>();
                ASSERT_NE(vm, nullptr);
                const QVariant speed = anotherSpeed(*vm);
                ASSERT_TRUE(speed.isValid());
                vm->setSpeed(speed);
                EXPECT_EQ(vm->speed(), speed);
            } },
        SettingsRoad { "settingsDialog",
            [](ScriptedPrompts& prompts) {
                bool accepted = false;
                prompts.modal = [&accepted](QDialog& dialog) {
                    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                    // Rejecting leaves accepted false, so a dialog without an OK button fails the
                    // expectation after the trigger.
                    if (!buttons || !buttons->button(QDialogButtonBox::Ok))
                        return int(QDialog::Rejected);
                    buttons->button(QDialogButtonBox::Ok)->click();
                    accepted = true;
                    return int(QDialog::Accepted);
                };
                QCoreApplication::processEvents();
                ApplicationCommandVM* commands = qApp->findChild<ApplicationCommandVM*>();
                ASSERT_NE(commands, nullptr);
                QAction* settings = commands->GetCommandAction(commandtype_s::CommandSettings);
                ASSERT_NE(settings, nullptr);
                // The handler must be in place by now: the dialog is answered within this call,
                // and accepted is read straight after it.
                settings->trigger();
                EXPECT_TRUE(accepted) << "the settings dialog did not run";
            } }),
    [](const ::testing::TestParamInfo<SettingsRoad>& info) { return std::string(info.param.name); });

} // namespace
