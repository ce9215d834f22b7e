/*
 * Tests a manager that holds the user settings in memory and in one usersettings.json for each
 * viewer account. setUserSettings() writes the file, and the new value takes force if the write
 * succeeds; the signal is sent either way. When the account manager announces an account, here
 * mostly through LogOut(), the manager reads that account's file over the settings in force,
 * member by member. A test must therefore edit the file after its last store and before the
 * announcement, or the store overwrites the edit.
 */
#include "settings/environmentsettingssource.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"

#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/usersettingsfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVector>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

using C = ECGChannelNames;

using UserSettingsFile = UserSettingsFixture;

// Settings that differ from the defaults in every field.
UserSettings sampleSettings()
{
    ECGPreferenceSettings preferences;
    preferences.setECGPlotSettings(C::V1, PlotLineSettings(ColorSettings(200, 10, 20, 128), 1.5));
    preferences.setECGPlotSettings(C::Resp, PlotLineSettings(ColorSettings(0, 128, 0, 255), 0.7));
    // Components outside 0..255 and a negative thickness are kept as they are.
    preferences.setECGPlotSettings(C::invAVR, PlotLineSettings(ColorSettings(300, -1, 3, 4), -0.1));
    // The repeated V2 shows whether storing keeps duplicates and order, which a set would lose.
    preferences.setCustomLeads({C::V2, C::I, C::V2, C::Resp});
    preferences.setLeadSystem(ECGLeadSystems::Custom);
    preferences.setEnableResp(false);
    preferences.setEnableDemoMode(true);
    // The four printer numbers differ from one another too, so two swapped arguments or file keys
    // would show up. ADUnknown is an ordinary stored value here, with a name of its own in the
    // file.
    return UserSettings(preferences, ECGThermalPrinterSettings(25.0, 20.0, 50.0, 7.5),
                        DeviceFilterState(MainsFilterMode::M60Hz, AntiTremorFilterMode::AT35Hz,
                                          AntiDriftFilterMode::ADUnknown),
                        ECGRecordSettings(4, RecordDurationMode::Duration4RR), UISettings(QStringLiteral("en")));
}

// Compares field by field, so a failure names the field and the rest are still checked. A field
// added to the settings has to be added here as well; until then a lost value would go unnoticed
// by the tests that rely on this helper. Doubles are compared exactly, so storing must not round
// them.
void expectSameSettings(const UserSettings& actual, const UserSettings& expected)
{
    const ECGPreferenceSettings a = actual.ecgPreferenceSettings();
    const ECGPreferenceSettings e = expected.ecgPreferenceSettings();
    EXPECT_EQ(a.ecgPlotSettings(), e.ecgPlotSettings());
    EXPECT_EQ(a.customLeads(), e.customLeads());
    EXPECT_EQ(a.leadSystem(), e.leadSystem());
    EXPECT_EQ(a.enableResp(), e.enableResp());
    EXPECT_EQ(a.enableDemoMode(), e.enableDemoMode());
    EXPECT_EQ(actual.ecgThermalPrinterSettings().speed(), expected.ecgThermalPrinterSettings().speed());
    EXPECT_EQ(actual.ecgThermalPrinterSettings().sensitivity(),
              expected.ecgThermalPrinterSettings().sensitivity());
    EXPECT_EQ(actual.ecgThermalPrinterSettings().respCoeff(), expected.ecgThermalPrinterSettings().respCoeff());
    EXPECT_EQ(actual.ecgThermalPrinterSettings().plotDistance(),
              expected.ecgThermalPrinterSettings().plotDistance());
    EXPECT_EQ(actual.deviceFilterState(), expected.deviceFilterState());
    EXPECT_EQ(actual.ecgRecordSettings().readAhead(), expected.ecgRecordSettings().readAhead());
    EXPECT_EQ(actual.ecgRecordSettings().recordDurationMode(), expected.ecgRecordSettings().recordDurationMode());
    EXPECT_EQ(actual.uiSettings().language(), expected.uiSettings().language());
}

TEST_F(UserSettingsFile, FileOfTheDefaultAccountIsNamedAfterItsUuid)
{
    EXPECT_EQ(m_manager->getSettingsDirectory(), accountDir());
    // Built without an account manager, so it has to find the current account by itself; the equal
    // directory shows that both ways lead to the same account.
    UserSettingsManager followingTheInstance;
    EXPECT_EQ(followingTheInstance.getSettingsDirectory(), accountDir());
}

TEST_F(UserSettingsFile, FirstStartKeepsDefaultsAndFirstStoreWritesTheDefaultFile)
{
    QSignalSpy spy(m_manager.get(), &UserSettingsManager::settingsChanged);
    // LogOut() is used as the trigger for a load. The signal is already counted on the next line,
    // so the load runs within this call, and it is announced although there is no file to read.
    m_accounts.LogOut();
    EXPECT_EQ(spy.count(), 1);
    expectSameSettings(m_manager->userSettings(), UserSettings());
    EXPECT_FALSE(QFileInfo::exists(accountDir())) << "loading creates nothing";

    m_manager->setUserSettings(UserSettings());
    EXPECT_EQ(spy.count(), 2);
    // The whole object is compared, so an extra or missing key fails as well as a wrong value. Key
    // order does not matter, and 10 in the text equals the stored 10.0.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "EcgPreferences": {"PlotSettings": {}, "CustomLeads": [], "LeadSystem": "Standard",
                           "EnableResp": true, "DemoMode": false},
        "Registration": {"Speed": 12.5, "Sensitivity": 10, "Resp": 100, "PlotDistance": 15},
        "Filters": {"Mains": "MDisabled", "AntiTremor": "ATDisabled", "AntiDrift": "ADDisabled"},
        "Recording": {"ReadAhead": 1, "RecordMode": "Duration3Sec"},
        "UserInterface": {"Language": "ru"}
    })").object();
    // A typing error in the literal would give a null document and an empty object; this stops the
    // test before that could be taken for the expected content.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readFile(), expected);

    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing parsed objects cannot see white space, so the raw text is checked for the line
    // break and four spaces.
    EXPECT_TRUE(file.readAll().contains("\n    \"EcgPreferences\"")) << "indented form";
}

TEST_F(UserSettingsFile, StoredSettingsReadBackIntoAFreshManager)
{
    const UserSettings settings = sampleSettings();
    m_manager->setUserSettings(settings);
    expectSameSettings(m_manager->userSettings(), settings);

    const QJsonObject file = readFile();
    const QJsonObject lines = file.value("EcgPreferences").toObject().value("PlotSettings").toObject();
    // keys() returns the names sorted by character code, where capitals come before small letters;
    // that is why invAVR is last.
    EXPECT_EQ(lines.keys(), (QStringList{"Resp", "V1", "invAVR"}));
    EXPECT_EQ(file.value("Filters").toObject().value("AntiDrift").toString(), QStringLiteral("ADUnknown"));

    // This manager has taken no part in the store above, so the sample values can reach it only
    // through the file.
    UserSettingsManager fresh(&m_accounts);
    fresh.loadUserSettings(m_accounts.currentAccount());
    expectSameSettings(fresh.userSettings(), settings);
}

TEST_F(UserSettingsFile, ValuesOutsideTheNameTablesAreNotWrittenAndReadingKeepsTheCurrentOnes)
{
    UserSettings settings = sampleSettings();
    // The numbers lie next to the named ones: -1 is below the first filter mode, 256 is just past
    // the 255 of ADUnknown, record mode 7 follows the last mode 6, and lead system 6 falls in the
    // gap between 5 and 99.
    settings.setDeviceFilterState(DeviceFilterState(static_cast<MainsFilterMode>(7),
                                                    static_cast<AntiTremorFilterMode>(-1),
                                                    static_cast<AntiDriftFilterMode>(256)));
    settings.setECGRecordSettings(ECGRecordSettings(2, static_cast<RecordDurationMode>(7)));
    ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
    preferences.setLeadSystem(static_cast<ECGLeadSystems>(6));
    settings.setECGPreferenceSettings(preferences);
    m_manager->setUserSettings(settings);

    const QJsonObject file = readFile();
    // The section itself is still written, but with all three of its values unnamed it has no
    // members. A value without a name does not stop the store.
    EXPECT_TRUE(file.value("Filters").toObject().isEmpty());
    EXPECT_FALSE(file.value("Recording").toObject().contains("RecordMode"));
    EXPECT_FALSE(file.value("EcgPreferences").toObject().contains("LeadSystem"));

    UserSettingsManager fresh(&m_accounts);
    fresh.setUserSettings(sampleSettings());
    fresh.loadUserSettings(m_accounts.currentAccount());
    EXPECT_EQ(fresh.userSettings().deviceFilterState(), sampleSettings().deviceFilterState());
    EXPECT_EQ(fresh.userSettings().ecgRecordSettings().recordDurationMode(), RecordDurationMode::Duration4RR);
    EXPECT_EQ(fresh.userSettings().ecgPreferenceSettings().leadSystem(), ECGLeadSystems::Custom);
}

// One reading rule: the text put into the file and a check that gets the settings from before and
// after the load.
struct ReadCase {
    const char* name;
    const char* json;
    std::function<void(const UserSettings& before, const UserSettings& after)> check;
};

// Swaps the two arguments, since the helper expects the actual value first; a failure message then
// labels them correctly.
void expectUnchanged(const UserSettings& before, const UserSettings& after)
{
    expectSameSettings(after, before);
}

TEST_F(UserSettingsFile, ReadingRules)
{
    // The rows are read over sampleSettings(), which differs from the defaults. A rejected value
    // is thus told apart from a reset one: a bad ReadAhead must leave the sample's 4, not the
    // default 1. The rows show that a bad member is skipped by itself, while text that does not
    // parse, or whose top level is not an object, is skipped as a whole.
    const ReadCase cases[] = {
        {"ReadAhead drops the fraction", R"({"Recording": {"ReadAhead": 2.9}})",
         [](const UserSettings&, const UserSettings& s) { EXPECT_EQ(s.ecgRecordSettings().readAhead(), 2); }},
        {"negative ReadAhead drops the fraction toward zero", R"({"Recording": {"ReadAhead": -2.9}})",
         [](const UserSettings&, const UserSettings& s) { EXPECT_EQ(s.ecgRecordSettings().readAhead(), -2); }},
        {"ReadAhead beyond int is ignored", R"({"Recording": {"ReadAhead": 3000000000}})",
         [](const UserSettings& b, const UserSettings& s) {
             // 3000000000 is above 2147483647, the largest 32-bit int, so the 4 from before stays
             // instead of a wrapped or cut value.
             EXPECT_EQ(s.ecgRecordSettings().readAhead(), b.ecgRecordSettings().readAhead());
         }},
        {"ReadAhead as text is ignored", R"({"Recording": {"ReadAhead": "3", "RecordMode": "Duration10Sec"}})",
         [](const UserSettings& b, const UserSettings& s) {
             EXPECT_EQ(s.ecgRecordSettings().readAhead(), b.ecgRecordSettings().readAhead());
             // The bad neighbour does not stop this member: Duration4RR gives way to
             // Duration10Sec.
             EXPECT_EQ(s.ecgRecordSettings().recordDurationMode(), RecordDurationMode::Duration10Sec);
         }},
        {"colour components drop the fraction and are not clamped",
         R"({"EcgPreferences": {"PlotSettings": {"V2": {"Color": {"R": 255.7, "G": 300, "B": -1}}}}})",
         [](const UserSettings&, const UserSettings& s) {
             const PlotLineSettings line = s.ecgPreferenceSettings().ecgPlotSettings(C::V2);
             // R drops from 255.7 to 255, while 300 and -1 are kept. Alpha is absent from the text
             // and comes out as 255. The sample has no line for V2, so the thickness is that of a
             // default line.
             EXPECT_EQ(line.color(), ColorSettings(255, 300, -1, 255));
             EXPECT_EQ(line.thickness(), 0.3);
         }},
        {"a colour component beyond int keeps its default",
         R"({"EcgPreferences": {"PlotSettings": {"V2": {"Color": {"R": 1e12, "G": -1e12, "B": 7}}}}})",
         [](const UserSettings&, const UserSettings& s) {
             // R and G do not fit an int and keep the 0 of a default line; B is still taken.
             EXPECT_EQ(s.ecgPreferenceSettings().ecgPlotSettings(C::V2).color(), ColorSettings(0, 0, 7, 255));
         }},
        {"a Thickness-only entry resets the colour",
         R"({"EcgPreferences": {"PlotSettings": {"V1": {"Thickness": 2}}}})",
         [](const UserSettings& b, const UserSettings& s) {
             // The sample's V1 line was (200, 10, 20, 128) with thickness 1.5. An entry in the
             // file is built from a default line and replaces the old one, so the absent colour
             // becomes opaque black and is not carried over.
             EXPECT_EQ(s.ecgPreferenceSettings().ecgPlotSettings(C::V1),
                       PlotLineSettings(ColorSettings(0, 0, 0, 255), 2.0));
             // Leads that the file does not name keep their entries.
             EXPECT_EQ(s.ecgPreferenceSettings().ecgPlotSettings(C::Resp),
                       b.ecgPreferenceSettings().ecgPlotSettings(C::Resp));
         }},
        {"unknown lead keys and non-object members change nothing",
         R"({"EcgPreferences": {"PlotSettings": {"V7": {"Thickness": 2}, "v1": {"Thickness": 3}, "V1": 5,
                                                 "Resp": [1]}}})",
         expectUnchanged},
        {"the inverted aVR lead is keyed invAVR",
         R"({"EcgPreferences": {"PlotSettings": {"invAVR": {"Thickness": 4}, "-aVR": {"Thickness": 5}}}})",
         [](const UserSettings&, const UserSettings& s) {
             // The key "-aVR" is not a known name, so its 5 is dropped and the 4 stands.
             EXPECT_EQ(s.ecgPreferenceSettings().ecgPlotSettings(C::invAVR).thickness(), 4.0);
         }},
        {"custom leads keep named leads in order with repeats",
         R"({"EcgPreferences": {"CustomLeads": ["V1", 5, "V9", "v2", null, "V1", "S1"]}})",
         [](const UserSettings&, const UserSettings& s) {
             // Of seven elements three remain: the number, the null, the unknown V9 and the
             // small-letter v2 are dropped. S1 stays in the list although a conversion later
             // leaves it out.
             EXPECT_EQ(s.ecgPreferenceSettings().customLeads(), (QList<C>{C::V1, C::V1, C::S1}));
         }},
        {"custom leads that are not an array are ignored", R"({"EcgPreferences": {"CustomLeads": "V1"}})",
         expectUnchanged},
        {"lead system names are exact", R"({"EcgPreferences": {"LeadSystem": "standard"}})", expectUnchanged},
        {"an unknown lead system is ignored", R"({"EcgPreferences": {"LeadSystem": "Wilson"}})", expectUnchanged},
        {"Frank is accepted", R"({"EcgPreferences": {"LeadSystem": "Frank"}})",
         [](const UserSettings&, const UserSettings& s) {
             // The setting keeps Frank as read; the fallback to Standard happens in the conversion
             // and does not change what is stored.
             EXPECT_EQ(s.ecgPreferenceSettings().leadSystem(), ECGLeadSystems::Frank);
         }},
        {"flags must be JSON booleans", R"({"EcgPreferences": {"EnableResp": 1, "DemoMode": "false"}})",
         expectUnchanged},
        {"flags are read", R"({"EcgPreferences": {"EnableResp": true, "DemoMode": false}})",
         [](const UserSettings&, const UserSettings& s) {
             // The sample has these flags the other way round, so both must have come from the
             // file.
             EXPECT_TRUE(s.ecgPreferenceSettings().enableResp());
             EXPECT_FALSE(s.ecgPreferenceSettings().enableDemoMode());
         }},
        {"registration numbers", R"({"Registration": {"Speed": 50, "Sensitivity": "5", "PlotDistance": 9.5}})",
         [](const UserSettings& b, const UserSettings& s) {
             EXPECT_EQ(s.ecgThermalPrinterSettings().speed(), 50.0);
             // The text "5" is not converted to a number, so the sample's 20 stays; Resp is absent
             // from the file and keeps its 50.
             EXPECT_EQ(s.ecgThermalPrinterSettings().sensitivity(), b.ecgThermalPrinterSettings().sensitivity());
             EXPECT_EQ(s.ecgThermalPrinterSettings().respCoeff(), b.ecgThermalPrinterSettings().respCoeff());
             EXPECT_EQ(s.ecgThermalPrinterSettings().plotDistance(), 9.5);
         }},
        {"filter names, unknown ones ignored",
         R"({"Filters": {"Mains": "MUnknown", "AntiTremor": "AT50Hz", "AntiDrift": "AD050"}})",
         [](const UserSettings& b, const UserSettings& s) {
             // MUnknown is one of the known names and is therefore taken, whereas AT50Hz is in no
             // table and leaves AT35Hz in force.
             EXPECT_EQ(s.deviceFilterState().mainsFilterMode(), MainsFilterMode::MUnknown);
             EXPECT_EQ(s.deviceFilterState().antiTremorFilterMode(), b.deviceFilterState().antiTremorFilterMode());
             EXPECT_EQ(s.deviceFilterState().antiDriftFilterMode(), AntiDriftFilterMode::AD050);
         }},
        {"any language text", R"({"UserInterface": {"Language": "xx-YY"}})",
         [](const UserSettings&, const UserSettings& s) { EXPECT_EQ(s.uiSettings().language(), "xx-YY"); }},
        {"sections of another type are ignored",
         R"({"EcgPreferences": [], "Registration": 1, "Filters": "M50Hz", "Recording": null,
             "UserInterface": true})",
         expectUnchanged},
        {"text that is not JSON changes nothing", R"({"Recording": {"ReadAhead": 9})", expectUnchanged},
        {"a top level that is not an object changes nothing", R"([{"Recording": {"ReadAhead": 9}}])",
         expectUnchanged},
        {"an empty file changes nothing", "", expectUnchanged},
    };

    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from the same settings, so that rows do not build on one another. This
        // call also writes the file, which is why the row's text is written after it.
        m_manager->setUserSettings(sampleSettings());
        const UserSettings before = m_manager->userSettings();
        writeFile(c.json);
        // Created after the store, so it counts the load alone.
        QSignalSpy spy(m_manager.get(), &UserSettingsManager::settingsChanged);
        m_accounts.LogOut();
        // One announcement is expected in each row, even where the file could not be used.
        EXPECT_EQ(spy.count(), 1);
        c.check(before, m_manager->userSettings());
    }
}

TEST_F(UserSettingsFile, AnotherAccountsFileIsReadOverTheCurrentSettings)
{
    m_manager->setUserSettings(sampleSettings());

    // The account's UUID without its braces is the name of its directory below.
    const ViewerUserAccount second(QStringLiteral("Второй"), QString(),
                                   QUuid(QStringLiteral("{0b7e5a3c-1d2f-4e6a-9b8c-7d6e5f4a3b2c}")), true);
    const QString secondDir = m_dir.path() + QStringLiteral("/accounts/0b7e5a3c-1d2f-4e6a-9b8c-7d6e5f4a3b2c");
    // Created by hand, because loading an account does not create its directory.
    ASSERT_TRUE(QDir().mkpath(secondDir));
    QFile file(secondDir + QStringLiteral("/usersettings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"UserInterface": {"Language": "de"}, "Registration": {"Speed": 5}})");
    file.close();

    m_accounts.announce(second);
    EXPECT_EQ(m_manager->getSettingsDirectory(), secondDir);
    // The file names just two values, and the rest are carried over from the account used before.
    // ReadAhead thus stays 4 and does not fall back to the default 1.
    const UserSettings settings = m_manager->userSettings();
    EXPECT_EQ(settings.uiSettings().language(), QStringLiteral("de"));
    EXPECT_EQ(settings.ecgThermalPrinterSettings().speed(), 5.0);
    EXPECT_EQ(settings.ecgRecordSettings().readAhead(), 4) << "the first account's recording stays";
    EXPECT_EQ(settings.ecgRecordSettings().recordDurationMode(), RecordDurationMode::Duration4RR);
}

TEST_F(UserSettingsFile, UnwritableFileKeepsThePreviousSettingsAndIsStillAnnounced)
{
    m_manager->setUserSettings(sampleSettings());
    // The file has to go first, since mkpath() cannot create a directory where a file of that name
    // exists.
    ASSERT_TRUE(QFile::remove(filePath()));
    // A directory in the file's place: neither permission bits nor root can
    // make it a file.
    ASSERT_TRUE(QDir().mkpath(filePath()));
    // An empty directory could be removed to make room for the file; one with a file in it cannot
    // be removed by a plain rmdir or replaced by a rename.
    QFile marker(filePath() + QStringLiteral("/marker"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    QSignalSpy spy(m_manager.get(), &UserSettingsManager::settingsChanged);
    m_manager->setUserSettings(UserSettings());
    // The signal says that a store was attempted, not that it worked. Receivers have to read
    // userSettings() to learn which values are in force, here still the earlier ones.
    EXPECT_EQ(spy.count(), 1);
    expectSameSettings(m_manager->userSettings(), sampleSettings());
    EXPECT_TRUE(QFileInfo(filePath()).isDir());
    EXPECT_TRUE(QFileInfo::exists(filePath() + QStringLiteral("/marker")));
    // Hidden entries are listed too, so a temporary file whose name begins with a dot would be
    // seen.
    EXPECT_EQ(QDir(accountDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("usersettings.json")})
        << "no temporary file is left behind";

    // Reading that path is refused like a missing file.
    m_accounts.LogOut();
    EXPECT_EQ(spy.count(), 2);
    expectSameSettings(m_manager->userSettings(), sampleSettings());
}

// A settings file that cannot be looked at (here a link to itself) may well
// hold the account's settings: the load says why and keeps the settings in
// force, and no store replaces the file with settings made without it.
TEST_F(UserSettingsFile, AFileThatCannotBeLookedAtIsRefusedAndNotReplaced)
{
    m_manager->setUserSettings(sampleSettings());
    ASSERT_TRUE(QFile::remove(filePath()));
    // The relative target is resolved in the link's own directory, so the link leads back to
    // itself and following it fails with ELOOP. Unlike a missing file, this leaves open whether
    // settings exist.
    ASSERT_EQ(::symlink("usersettings.json", QFile::encodeName(filePath()).constData()), 0);

    // Has to exist before the load, or its message would be missed.
    LogCapture log;
    QSignalSpy spy(m_manager.get(), &UserSettingsManager::settingsChanged);
    m_accounts.LogOut();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("JsonSettingsFile::readObject: cannot look at %1: %2")
                                 .arg(filePath(), QString::fromLocal8Bit(std::strerror(ELOOP)))))
        << log.lines().join('\n').toStdString();
    expectSameSettings(m_manager->userSettings(), sampleSettings());

    // The refusal rests on the earlier failed load, which the manager remembers for its later
    // stores. The refused store is announced like any other, so the count goes to 2.
    m_manager->setUserSettings(UserSettings());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("could not be read when the settings were loaded and is not replaced")));
    expectSameSettings(m_manager->userSettings(), sampleSettings());
    // A store that wrote a new file and renamed it into place would have turned the link into a
    // plain file.
    EXPECT_TRUE(QFileInfo(filePath()).isSymLink());
    // The System flag is needed as well: without it QDir leaves out links whose target cannot be
    // reached, and the list would be empty.
    EXPECT_EQ(QDir(accountDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("usersettings.json")});

    // Once the file reads again, stores write it again.
    ASSERT_TRUE(QFile::remove(filePath()));
    // With the link gone this load finds no file, which counts as a good read with nothing to
    // lose. It lifts the refusal, so the next store creates a plain file; without this load the
    // manager would still hold the earlier failure.
    m_accounts.LogOut();
    m_manager->setUserSettings(UserSettings());
    EXPECT_TRUE(QFileInfo(filePath()).isFile());
}

TEST_F(UserSettingsFile, AFailedWriteLeavesThePreviousFileIntact)
{
    m_manager->setUserSettings(sampleSettings());
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept as raw bytes, so that the later comparison also notices changes in layout that a parsed
    // comparison would miss.
    const QByteArray before = file.readAll();
    file.close();

    QSignalSpy spy(m_manager.get(), &UserSettingsManager::settingsChanged);
    {
        // The limit holds for this inner block and is far below the length of the settings text,
        // so the write starts but cannot finish. The block ends before the checks, which then run
        // without the limit.
        const FileSizeLimit limit(64);
        // If the limit were not in force, the store would succeed and the checks below would fail
        // for a misleading reason.
        ASSERT_TRUE(limit.isActive());
        m_manager->setUserSettings(UserSettings());
    }
    EXPECT_EQ(spy.count(), 1);
    expectSameSettings(m_manager->userSettings(), sampleSettings());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old content is complete, so the failed write cannot have emptied or partly overwritten
    // the file. The listing below shows that what was written elsewhere has been removed again.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(accountDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("usersettings.json")})
        << "no temporary file is left behind";
}

TEST_F(UserSettingsFile, AnAccountDirectoryThatCannotBeCreatedKeepsThePreviousSettings)
{
    m_manager->setUserSettings(sampleSettings());
    // The accounts directory becomes a plain file, so the account directory
    // can be neither found nor created.
    ASSERT_TRUE(QDir(m_dir.path() + QStringLiteral("/accounts")).removeRecursively());
    // A plain file cannot hold entries, so creating the account directory below it fails whatever
    // the permissions are, even for root.
    QFile blocker(m_dir.path() + QStringLiteral("/accounts"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a directory");
    blocker.close();

    QSignalSpy spy(m_manager.get(), &UserSettingsManager::settingsChanged);
    m_manager->setUserSettings(UserSettings());
    // A store that fails this early, before there is a directory to write to, is announced just
    // like one that fails while writing.
    EXPECT_EQ(spy.count(), 1);
    expectSameSettings(m_manager->userSettings(), sampleSettings());
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    // The obstacle must stay as it was: the manager may not delete or overwrite it to make room
    // for its directory.
    EXPECT_EQ(blocker.readAll(), QByteArray("not a directory"));
}

// One enumerated field of the file: where it is stored and how a test sets
// and reads it as a number.
struct NamedField {
    const char* section;
    const char* key;
    // Passing plain numbers hides the enumeration type, so one loop can serve all five fields. The
    // number is cast without a check, which lets the loop also set values that have no name.
    std::function<void(UserSettings&, int)> set;
    std::function<int(const UserSettings&)> get;
    // Each number paired with its exact name in the file. The numbers have gaps, such as 99 for
    // Custom and 255 for the unknown filter modes, so a name cannot be found by its position.
    QVector<QPair<int, const char*>> names;
};

TEST_F(UserSettingsFile, EveryEnumeratedValueIsStoredAndReadByItsExactName)
{
    const NamedField fields[] = {
        {"EcgPreferences", "LeadSystem",
         [](UserSettings& s, int v) {
             // Works on a local copy of the section, so the change takes effect only once it is
             // handed back; the other fields of the section are carried along.
             ECGPreferenceSettings p = s.ecgPreferenceSettings();
             p.setLeadSystem(static_cast<ECGLeadSystems>(v));
             s.setECGPreferenceSettings(p);
         },
         [](const UserSettings& s) { return static_cast<int>(s.ecgPreferenceSettings().leadSystem()); },
         {{0, "Unknown"}, {1, "Standard"}, {2, "Cabrera"}, {3, "Nab"}, {4, "Frank"}, {5, "Slopak"},
          {99, "Custom"}}},
        {"Filters", "Mains",
         [](UserSettings& s, int v) {
             DeviceFilterState f = s.deviceFilterState();
             f.setMainsFilterMode(static_cast<MainsFilterMode>(v));
             s.setDeviceFilterState(f);
         },
         [](const UserSettings& s) { return static_cast<int>(s.deviceFilterState().mainsFilterMode()); },
         {{0, "MDisabled"}, {1, "M50Hz"}, {2, "M60Hz"}, {255, "MUnknown"}}},
        {"Filters", "AntiTremor",
         [](UserSettings& s, int v) {
             DeviceFilterState f = s.deviceFilterState();
             f.setAntiTremorFilterMode(static_cast<AntiTremorFilterMode>(v));
             s.setDeviceFilterState(f);
         },
         [](const UserSettings& s) { return static_cast<int>(s.deviceFilterState().antiTremorFilterMode()); },
         {{0, "ATDisabled"}, {1, "AT25Hz"}, {2, "AT30Hz"}, {3, "AT35Hz"}, {4, "AT40Hz"}, {5, "AT45Hz"},
          {255, "ATUnknown"}}},
        {"Filters", "AntiDrift",
         [](UserSettings& s, int v) {
             DeviceFilterState f = s.deviceFilterState();
             f.setAntiDriftFilterMode(static_cast<AntiDriftFilterMode>(v));
             s.setDeviceFilterState(f);
         },
         [](const UserSettings& s) { return static_cast<int>(s.deviceFilterState().antiDriftFilterMode()); },
         {{0, "ADDisabled"}, {1, "AD005"}, {2, "AD050"}, {255, "ADUnknown"}}},
        {"Recording", "RecordMode",
         [](UserSettings& s, int v) {
             ECGRecordSettings r = s.ecgRecordSettings();
             r.setRecordDuration(static_cast<RecordDurationMode>(v));
             s.setECGRecordSettings(r);
         },
         [](const UserSettings& s) { return static_cast<int>(s.ecgRecordSettings().recordDurationMode()); },
         {{0, "Duration3Sec"}, {1, "Duration8Sec"}, {2, "Duration10Sec"}, {3, "Duration16Sec"},
          {4, "Duration24Sec"}, {5, "Duration4RR"}, {6, "DurationUnrestricted"}}},
    };
    // Serves as a starting value that no name can produce.
    const int kUnnamed = 77; // in none of the tables

    for (const NamedField& field : fields) {
        for (const auto& entry : field.names) {
            SCOPED_TRACE(std::string(field.key) + " " + entry.second);
            UserSettings settings;
            field.set(settings, entry.first);
            m_manager->setUserSettings(settings);
            // A missing key reads as an empty string and so fails against the expected name.
            EXPECT_EQ(readFile().value(field.section).toObject().value(field.key).toString(),
                      QLatin1String(entry.second));

            // Reading the name over a value that has none sets the value.
            field.set(settings, kUnnamed);
            // The store succeeds: the unnamed number is in force in memory, while its key is left
            // out of the file.
            m_manager->setUserSettings(settings);
            // Without this check, a load that ignored the name could still pass if the entry's own
            // value were already in force.
            ASSERT_EQ(field.get(m_manager->userSettings()), kUnnamed);
            QJsonObject section;
            section.insert(QLatin1String(field.key), QLatin1String(entry.second));
            QJsonObject root;
            root.insert(QLatin1String(field.section), section);
            // Replaces what the store has just written with a file holding this one name, so the
            // value read next can have no other source.
            writeFile(QJsonDocument(root).toJson());
            m_accounts.LogOut();
            EXPECT_EQ(field.get(m_manager->userSettings()), entry.first);
        }
    }

    // Leads: the custom list and the per-lead lines of every lead, None to Resp.
    const QStringList leadNames{"None", "I",  "II", "III", "aVR", "aVL", "aVF", "V1",  "V2",  "V3",  "V4",
                                "V5",   "V6", "invAVR", "S1", "S2", "S3", "S4", "Ant", "Dor", "Inf", "Resp"};
    // A lead's position in leadNames is also its number: None is 0, V1 is 7, invAVR is 13 and Resp
    // is 21. The loops below depend on this, so a new lead has to go in at its own number.
    QList<C> allLeads;
    ECGPreferenceSettings preferences;
    for (int value = 0; value < leadNames.size(); ++value) {
        allLeads << static_cast<C>(value);
        // The red component carries the lead's number, so a line stored under the wrong name is
        // noticed: V1 must come back with 7.
        preferences.setECGPlotSettings(static_cast<C>(value),
                                       PlotLineSettings(ColorSettings(value, 0, 0, 255), 1.0));
    }
    preferences.setCustomLeads(allLeads);
    UserSettings settings;
    settings.setECGPreferenceSettings(preferences);
    m_manager->setUserSettings(settings);
    const QJsonObject written = readFile().value("EcgPreferences").toObject();
    // Joined into one string, a mismatch prints the complete list of names.
    EXPECT_EQ(written.value("CustomLeads").toVariant().toStringList().join(' ').toStdString(),
              leadNames.join(' ').toStdString());
    const QJsonObject lines = written.value("PlotSettings").toObject();
    for (int value = 0; value < leadNames.size(); ++value) {
        const QJsonObject color = lines.value(leadNames.at(value)).toObject().value("Color").toObject();
        // The -1 keeps a missing line from passing as None, whose own number is 0.
        EXPECT_EQ(color.value("R").toInt(-1), value) << leadNames.at(value).toStdString();
    }

    // Clears the 22 lines and the custom list from memory, as they would otherwise still be in
    // force after the load and hide a name that was not read.
    m_manager->setUserSettings(UserSettings());
    QJsonObject fileLines;
    // The thickness now carries the number plus one, from 1 for None to 22 for Resp, so that no
    // lead is expected to have 0.
    for (int value = 0; value < leadNames.size(); ++value)
        fileLines.insert(leadNames.at(value), QJsonObject{{"Thickness", value + 1}});
    const QJsonObject file{{"EcgPreferences",
                            QJsonObject{{"CustomLeads", QJsonArray::fromStringList(leadNames)},
                                        {"PlotSettings", fileLines}}}};
    writeFile(QJsonDocument(file).toJson());
    m_accounts.LogOut();
    const ECGPreferenceSettings read = m_manager->userSettings().ecgPreferenceSettings();
    EXPECT_EQ(read.customLeads(), allLeads);
    // 22 lines mean that every name was recognised and no two names fell on the same lead. A
    // lookup for an absent lead gives a default line, so the loop below would not show this as
    // clearly.
    ASSERT_EQ(read.ecgPlotSettings().size(), leadNames.size());
    for (int value = 0; value < leadNames.size(); ++value)
        EXPECT_EQ(read.ecgPlotSettings(static_cast<C>(value)).thickness(), value + 1.0)
            << leadNames.at(value).toStdString();
}

TEST_F(UserSettingsFile, LeadSystemConversionFollowsTheDevicesRespiration)
{
    // One row: the stored preferences, whether the device delivers respiration, and what the
    // conversion should then report.
    struct Case {
        const char* name;
        ECGLeadSystems system;
        QList<C> customLeads;
        bool respFlag;
        bool withResp;
        bool hasResp;
        int ecgChannels;
    };
    const Case cases[] = {
        {"custom I, Resp without device respiration", ECGLeadSystems::Custom, {C::I, C::Resp}, true, false,
         false, 1},
        {"custom I, Resp with device respiration, flag off", ECGLeadSystems::Custom, {C::I, C::Resp}, false,
         true, true, 1},
        {"Standard with the flag off", ECGLeadSystems::Standard, {}, false, true, false, 12},
        {"Standard with the flag on", ECGLeadSystems::Standard, {}, true, true, true, 12},
        {"Nab without device respiration", ECGLeadSystems::Nab, {}, true, false, false, 3},
        {"Slopak read from a file", ECGLeadSystems::Slopak, {}, true, true, true, 12},
        {"custom list from a file with leads lacking a raw channel", ECGLeadSystems::Custom,
         {C::S1, C::V3, C::Inf, C::None}, true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings settings;
        settings.setECGPreferenceSettings(ECGPreferenceSettings({}, c.customLeads, c.system, c.respFlag, false));
        m_manager->setUserSettings(settings);
        // The manager converts the preferences in force, so the store above has to come first; the
        // argument adds what the device can do.
        const LeadSystemConversion conversion = m_manager->getLeadSystemConversion(c.withResp);
        EXPECT_EQ(conversion.hasResp(), c.hasResp);
        EXPECT_EQ(conversion.numECGChannels(), c.ecgChannels);
    }
}

TEST_F(UserSettingsFile, ReadersOnAnotherThreadSeeWholeValues)
{
    // Two values whose fields always agree; a reader must never see a mix.
    UserSettings a;
    // In this value 1.0 goes with "aa", and in the other 2.0 goes with "bb". Numbers from one and
    // a language from the other would show that a read fell into the middle of a store.
    a.setECGThermalPrinterSettings(ECGThermalPrinterSettings(1.0, 1.0, 1.0, 1.0));
    a.setUISettings(UISettings(QStringLiteral("aa")));
    UserSettings b;
    b.setECGThermalPrinterSettings(ECGThermalPrinterSettings(2.0, 2.0, 2.0, 2.0));
    b.setUISettings(UISettings(QStringLiteral("bb")));
    // Stored before the reader starts. The defaults pair a speed of 12.5 with a plot distance of
    // 15, so a reader that still saw them would count them as a mix.
    m_manager->setUserSettings(a);

    // Both are shared by the two threads and therefore atomic. The reader only counts and leaves
    // the check to the main thread.
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    UserSettingsManager* const manager = m_manager.get();
    // The lambda captures by reference, so the thread must be joined before these locals go out of
    // scope.
    std::thread reader([&] {
        while (!stop) {
            // One call fetches the complete value and all comparisons use that copy; separate
            // calls for each field could fall on either side of a store and differ without any
            // fault.
            const UserSettings s = manager->userSettings();
            const double speed = s.ecgThermalPrinterSettings().speed();
            const QString expected = speed == 1.0 ? QStringLiteral("aa") : QStringLiteral("bb");
            if (s.ecgThermalPrinterSettings().plotDistance() != speed || s.uiSettings().language() != expected)
                ++mixed;
            // The result is dropped: the call is there so that this second way of reading the
            // settings also runs while stores are going on.
            manager->getLeadSystemConversion(true);
        }
    });
    // Even passes store b and odd ones store a. Since a is in force at the start, each of the 100
    // stores changes the value.
    for (int i = 0; i < 100; ++i)
        m_manager->setUserSettings(i % 2 ? a : b);
    // The flag has to be set before join(), or the reader would loop for ever. No ASSERT may stand
    // between the start of the thread and join() either: its early return would destroy a running
    // std::thread, which ends the program.
    stop = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
