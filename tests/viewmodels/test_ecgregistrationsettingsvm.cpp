/*
 * Exercises the registration settings view model against a settings manager, an account file and a
 * recorder that the base fixture supplies. Values go in through the manager or through the view
 * model's setters. They are read back through the view model's getters and through a second
 * manager that loads the account anew, which separates the live state from what was stored. The
 * manager's settingsChanged signal is counted as a write and the view model's
 * registrationSettingsChanged as an announcement. Recorder states reach the view model's listeners
 * through posted events, so the recorder test must deliver those events before it expects a new
 * count.
 */
#include "viewmodels/ecgregistrationsettingsvm.h"

#include "settings/recorddurationmode.h"
#include "support/logcapture.h"
#include "support/postedevents.h"
#include "support/qtprinters.h"
#include "support/toolbarviewmodeltesting.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>

#include <functional>
#include <limits>
#include <vector>

// Q_INIT_RESOURCE declares an external function in the scope where it is expanded, so Qt requires
// it outside any namespace. That is why this wrapper stands above the anonymous namespace; moved
// inside, it would not link.
static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

using Mode = RecordDurationMode;
using List = ECGRegistrationSettingsVM::ChoiceList;
using Setter = void (ECGRegistrationSettingsVM::*)(const QVariant&);
using Getter = QVariant (ECGRegistrationSettingsVM::*)() const;

class ECGRegistrationSettingsVMTest : public ToolbarViewModelTest
{
protected:
    void SetUp() override
    {
        ToolbarViewModelTest::SetUp();
        // The manager and the recorder exist only once the base has been set up, so the base call
        // comes first.
        m_vm = std::make_unique<ECGRegistrationSettingsVM>(m_manager.get(), nullptr, m_recorder.get());
    }
    void TearDown() override
    {
        // The view model was built on raw pointers to the manager and the recorder, so it goes
        // before the base tears down.
        m_vm.reset();
        ToolbarViewModelTest::TearDown();
    }

    // Replaces the four scale values together and leaves the other settings as they were. It goes
    // straight to the manager, past the checks in the view model's setters, so a test can store
    // values that no list offers, such as a speed of 20.0.
    void storeScales(double speed, double sensitivity, double respCoeff, double distance)
    {
        UserSettings settings = m_manager->userSettings();
        settings.setECGThermalPrinterSettings(
            ECGThermalPrinterSettings(speed, sensitivity, respCoeff, distance));
        m_manager->setUserSettings(settings);
    }
    void storeDuration(Mode mode)
    {
        UserSettings settings = m_manager->userSettings();
        // The record settings are taken out, changed and put back whole, so their other fields
        // survive the change of duration.
        ECGRecordSettings record = settings.ecgRecordSettings();
        record.setRecordDuration(mode);
        settings.setECGRecordSettings(record);
        m_manager->setUserSettings(settings);
    }
    // The settings as the account's file gives them back.
    UserSettings fromFile()
    {
        // A second manager shares none of the first one's memory, so a value seen here has really
        // been through the account's storage.
        UserSettingsManager reader(&m_accounts);
        reader.loadUserSettings(m_accounts.account);
        return reader.userSettings();
    }

    std::unique_ptr<ECGRegistrationSettingsVM> m_vm;
};

TEST_F(ECGRegistrationSettingsVMTest, TheFourListsHoldTheirTextsAndValuesInOrder)
{
    const auto doubles = [](const List& list) {
        std::vector<std::pair<QString, double>> pairs;
        for (const auto& pair : list) {
            EXPECT_EQ(pair.second.userType(), QMetaType::Double) << pair.first.toStdString();
            pairs.emplace_back(pair.first, pair.second.toDouble());
        }
        return pairs;
    };
    using Pairs = std::vector<std::pair<QString, double>>;
    // The vectors compare element by element, so order counts as well as content. The index tests
    // below depend on these positions.
    EXPECT_EQ(doubles(m_vm->speedMap()),
        (Pairs { { "5 мм/с", 5.0 }, { "10 мм/с", 10.0 }, { "12.5 мм/с", 12.5 }, { "25 мм/с", 25.0 },
            { "50 мм/с", 50.0 } }));
    EXPECT_EQ(doubles(m_vm->sensitivityMap()),
        (Pairs { { "2.5 мм/мВ", 2.5 }, { "5 мм/мВ", 5.0 }, { "10 мм/мВ", 10.0 },
            { "20 мм/мВ", 20.0 }, { "40 мм/мВ", 40.0 } }));
    EXPECT_EQ(doubles(m_vm->respCoeffMap()), (Pairs { { "10 мм/Ом", 10.0 }, { "100 мм/Ом", 100.0 } }));

    const QStringList durationTexts { "3 сек", "8 сек", "10 сек", "16 сек", "24 сек", "4 RR", "не огр." };
    const List durations = m_vm->recordDurationModeMap();
    // This is an assertion because the loop takes its bound from one list and indexes the other
    // with it.
    ASSERT_EQ(durations.size(), durationTexts.size());
    for (int i = 0; i < durations.size(); ++i) {
        EXPECT_EQ(durations.at(i).first, durationTexts.at(i));
        // On a variant of an unrelated type, value<Mode>() would give a default value of 0, which
        // the comparison below would accept for the first entry. The type check rules that out.
        ASSERT_EQ(durations.at(i).second.userType(), qMetaTypeId<Mode>());
        // The position of an entry equals the number of its mode: "3 сек" at 0 is mode 0, and "не
        // огр." at 6 is mode 6.
        EXPECT_EQ(static_cast<int>(durations.at(i).second.value<Mode>()), i);
    }
}

TEST_F(ECGRegistrationSettingsVMTest, TheListTextsFollowTheLanguage)
{
    // The translation is read from a ":/" path, so the resource has to be registered before load()
    // is called.
    initViewerResources();
    // Made in Russian, read in English: the lists speak the language of the
    // moment they are read in.
    const ECGRegistrationSettingsVM vm(m_manager.get(), nullptr, m_recorder.get());
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);

    const auto texts = [](const List& list) {
        QStringList result;
        for (const auto& pair : list)
            result.append(pair.first);
        return result;
    };
    EXPECT_EQ(texts(vm.speedMap()), (QStringList { "5 mm/s", "10 mm/s", "12.5 mm/s", "25 mm/s", "50 mm/s" }));
    EXPECT_EQ(texts(vm.sensitivityMap()),
        (QStringList { "2.5 mm/mV", "5 mm/mV", "10 mm/mV", "20 mm/mV", "40 mm/mV" }));
    EXPECT_EQ(texts(vm.respCoeffMap()), (QStringList { "10 mm/Ohm", "100 mm/Ohm" }));
    EXPECT_EQ(texts(vm.recordDurationModeMap()),
        (QStringList { "3 s", "8 s", "10 s", "16 s", "24 s", "4 RR", "unlimited" }));

    // The same object gives the source texts again once the translator is gone, so the lists are
    // not fixed at the first reading either. Position 3 is the sensitivity of 20 and position 0
    // the shortest duration.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(texts(vm.sensitivityMap()).at(3), QStringLiteral("20 мм/мВ"));
    EXPECT_EQ(texts(vm.recordDurationModeMap()).at(0), QStringLiteral("3 сек"));
}

TEST_F(ECGRegistrationSettingsVMTest, IndexesFindTheStoredValueAsAVariant)
{
    // One row holds the stored values and the positions expected for them, with -1 for a value
    // that its list lacks.
    struct Case
    {
        double speed, sensitivity, respCoeff;
        Mode duration;
        int speedIndex, sensitivityIndex, respIndex, durationIndex;
    };
    // In the second row 12.5 is the third speed, hence 2; 40.0 is the fifth sensitivity, hence 4;
    // 100.0 is the second coefficient, hence 1; and the 4 RR mode is the sixth duration, hence 5.
    const std::vector<Case> cases {
        { 5.0, 2.5, 10.0, Mode::Duration3Sec, 0, 0, 0, 0 },
        { 12.5, 40.0, 100.0, Mode::Duration4RR, 2, 4, 1, 5 },
        // Values that the lists lack are still given, at index -1.
        { 20.0, 7.0, 50.0, Mode::Duration24Sec, -1, -1, -1, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // The values change behind the view model, which was made in SetUp. The getters must
        // therefore follow the manager's present settings and not a copy taken at construction.
        storeScales(c.speed, c.sensitivity, c.respCoeff, 15.0);
        storeDuration(c.duration);
        EXPECT_EQ(m_vm->speed(), QVariant(c.speed));
        EXPECT_EQ(m_vm->sensitivity(), QVariant(c.sensitivity));
        EXPECT_EQ(m_vm->respCoeff(), QVariant(c.respCoeff));
        EXPECT_EQ(m_vm->recordDurationMode().value<Mode>(), c.duration);
        EXPECT_EQ(m_vm->speedIndex(), c.speedIndex);
        EXPECT_EQ(m_vm->sensitivityIndex(), c.sensitivityIndex);
        EXPECT_EQ(m_vm->respIndex(), c.respIndex);
        EXPECT_EQ(m_vm->recordDurationIndex(), c.durationIndex);
    }
    EXPECT_EQ(m_vm->speed().userType(), QMetaType::Double);
    // An int finds the double entry.
    EXPECT_EQ(ECGRegistrationSettingsVM::findIndex(m_vm->speedMap(), QVariant(25)), 3);
    // The lookup neither rounds nor picks the nearest entry: 24.9 lies close to 25.0 and still
    // gives -1.
    EXPECT_EQ(ECGRegistrationSettingsVM::findIndex(m_vm->speedMap(), QVariant(24.9)), -1);
}

// A row ties a setter to its getter and to the place where its value is stored, so that one loop
// can put all four scales through the same checks.
struct ScaleSetter
{
    const char* name;
    Setter setter;
    Getter getter;
    // Reads from a UserSettings and not from the view model, so it can be applied to what
    // fromFile() returns.
    std::function<double(const UserSettings&)> stored;
};

const std::vector<ScaleSetter>& scaleSetters()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Note that the graph distance of the view model is stored as plotDistance.
    static const std::vector<ScaleSetter> setters {
        { "setSpeed", &ECGRegistrationSettingsVM::setSpeed, &ECGRegistrationSettingsVM::speed,
            [](const UserSettings& s) { return s.ecgThermalPrinterSettings().speed(); } },
        { "setSensitivity", &ECGRegistrationSettingsVM::setSensitivity,
            &ECGRegistrationSettingsVM::sensitivity,
            [](const UserSettings& s) { return s.ecgThermalPrinterSettings().sensitivity(); } },
        { "setRespCoeff", &ECGRegistrationSettingsVM::setRespCoeff, &ECGRegistrationSettingsVM::respCoeff,
            [](const UserSettings& s) { return s.ecgThermalPrinterSettings().respCoeff(); } },
        { "setGraphDistance", &ECGRegistrationSettingsVM::setGraphDistance,
            &ECGRegistrationSettingsVM::graphDistance,
            [](const UserSettings& s) { return s.ecgThermalPrinterSettings().plotDistance(); } },
    };
    return setters;
}

TEST_F(ECGRegistrationSettingsVMTest, AnEqualValueWritesNothingAndANewOneIsStoredOnce)
{
    // All four starting values are whole, which the int round below needs. A start of 12.5 would
    // be cut to 12, a different value, and would count as a write.
    storeScales(25.0, 10.0, 100.0, 15.0);
    for (const ScaleSetter& s : scaleSetters()) {
        SCOPED_TRACE(s.name);
        // The spies are made anew for each setter, so the counts start from zero and the setters
        // before it do not add to them.
        QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
        QSignalSpy changed(m_vm.get(), &ECGRegistrationSettingsVM::registrationSettingsChanged);
        const QVariant before = (m_vm.get()->*s.getter)();

        // The stored value, as an int where it is whole.
        (m_vm.get()->*s.setter)(before);
        (m_vm.get()->*s.setter)(QVariant(static_cast<int>(before.toDouble())));
        EXPECT_EQ(writes.count(), 0);
        EXPECT_EQ(changed.count(), 0);

        (m_vm.get()->*s.setter)(QVariant(QStringLiteral("33.5")));
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(changed.count(), 1);
        // The setter was given the text "33.5", so numeric text is converted on the way in. The
        // value is also missing from the speed, sensitivity and coefficient lists, which shows
        // that those setters do not limit input to list entries.
        EXPECT_EQ((m_vm.get()->*s.getter)(), QVariant(33.5));
        EXPECT_EQ(s.stored(fromFile()), 33.5);
    }
    // Each setter changed only its own value.
    const ECGThermalPrinterSettings stored = fromFile().ecgThermalPrinterSettings();
    EXPECT_EQ(stored.speed(), 33.5);
    EXPECT_EQ(stored.plotDistance(), 33.5);
}

TEST_F(ECGRegistrationSettingsVMTest, ADurationIsStoredFromAnIntOrFromItsListEntry)
{
    QSignalSpy changed(m_vm.get(), &ECGRegistrationSettingsVM::registrationSettingsChanged);
    // A plain 6 is taken as the number of the mode, here the unrestricted one, which is the last
    // list entry.
    m_vm->setRecordDurationMode(QVariant(6));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fromFile().ecgRecordSettings().recordDurationMode(), Mode::DurationUnrestricted);
    EXPECT_EQ(m_vm->recordDurationIndex(), 6);

    m_vm->setRecordDurationMode(m_vm->recordDurationModeMap().at(5).second);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m_manager->userSettings().ecgRecordSettings().recordDurationMode(), Mode::Duration4RR);
    EXPECT_EQ(m_vm->recordDurationIndex(), 5);

    // This spy starts after the two real changes, so it sees only the repeats. Mode::Duration4RR
    // and the int 5 name the mode already stored, and neither may cause a write.
    QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
    m_vm->setRecordDurationMode(QVariant::fromValue(Mode::Duration4RR));
    m_vm->setRecordDurationMode(QVariant(5));
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(ECGRegistrationSettingsVMTest, BadValuesWriteAndAnnounceNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Known good values are stored before the spies exist. They do not add to the counts, and the
    // last checks can tell that nothing replaced them.
    storeScales(25.0, 10.0, 100.0, 15.0);
    storeDuration(Mode::Duration10Sec);
    QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
    QSignalSpy changed(m_vm.get(), &ECGRegistrationSettingsVM::registrationSettingsChanged);

    // A scale must be a finite number above zero. The empty variant and "abc" give no number, 0
    // and -5 lie outside the range, and NaN and the infinities are not finite.
    const std::vector<QVariant> badScales { QVariant(), QVariant(QStringLiteral("abc")), QVariant(0),
        QVariant(0.0), QVariant(-5), QVariant(nan), QVariant(inf), QVariant(-inf) };
    for (const ScaleSetter& s : scaleSetters()) {
        for (const QVariant& value : badScales) {
            SCOPED_TRACE(std::string(s.name) + " " + value.toString().toStdString());
            // A new capture for each value makes one line mean one refusal of this very call.
            LogCapture log;
            (m_vm.get()->*s.setter)(value);
            // This has to stop the test on failure, because first() must not be called on an empty
            // list.
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_TRUE(log.lines().first().startsWith(
                QStringLiteral("ECGRegistrationSettingsVM::%1 refuses").arg(s.name)));
        }
    }
    // Modes run from 0 to 6, so -1 and 7 sit just outside. 2.5 shows that a fraction is not
    // rounded to a mode, and the cast 9 shows that the right type alone is not enough.
    const std::vector<QVariant> badDurations { QVariant(), QVariant(-1), QVariant(7),
        QVariant(QStringLiteral("x")), QVariant(2.5), QVariant(nan),
        QVariant::fromValue(static_cast<Mode>(9)) };
    for (const QVariant& value : badDurations) {
        SCOPED_TRACE(value.toString().toStdString());
        LogCapture log;
        m_vm->setRecordDurationMode(value);
        EXPECT_EQ(log.lines().size(), 1);
    }

    // Both spies cover the two loops, so zero here speaks for all 32 scale calls and 7 duration
    // calls.
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    const UserSettings stored = fromFile();
    EXPECT_EQ(stored.ecgThermalPrinterSettings().speed(), 25.0);
    EXPECT_EQ(stored.ecgThermalPrinterSettings().sensitivity(), 10.0);
    EXPECT_EQ(stored.ecgThermalPrinterSettings().respCoeff(), 100.0);
    EXPECT_EQ(stored.ecgThermalPrinterSettings().plotDistance(), 15.0);
    EXPECT_EQ(stored.ecgRecordSettings().recordDurationMode(), Mode::Duration10Sec);
}

TEST_F(ECGRegistrationSettingsVMTest, RecorderStatesAreAnnouncedOneTurnLaterAndRecordingLocksTheDuration)
{
    connectDevice();
    // Whatever connecting has posted is delivered before the spy exists, so that the counts below
    // start at zero.
    deliverPostedEvents();
    QSignalSpy changed(m_vm.get(), &ECGRegistrationSettingsVM::registrationSettingsChanged);
    EXPECT_TRUE(m_vm->recordDurationControlEnabled());

    m_recorder->startMonitoring();
    ASSERT_TRUE(m_recorder->isMonitoring());
    // The announcement is posted and not sent from within the state change, so nothing has arrived
    // yet.
    EXPECT_EQ(changed.count(), 0);
    deliverPostedEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m_vm->recordDurationControlEnabled());

    m_recorder->startRecord();
    ASSERT_TRUE(m_recorder->isRecording());
    // The lock already holds before the announcement is delivered, so a caller that asks early
    // gets the new answer.
    EXPECT_FALSE(m_vm->recordDurationControlEnabled());
    EXPECT_EQ(changed.count(), 1);
    deliverPostedEvents();
    EXPECT_EQ(changed.count(), 2);

    // The device stops; monitoring and the recording end together, and
    // their announcements come after the recorder's.
    int whenFinished = -1;
    QObject context;
    QObject::connect(m_recorder.get(), &SampleRecorder::monitoringFinished, &context,
        [&] { whenFinished = changed.count(); });
    ASSERT_TRUE(m_recorder->stopMonitoring());
    // Stopping finishes later, so the event loop runs until monitoring has ended or ten seconds
    // have passed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_recorder->isMonitoring(); }, 10000));
    deliverPostedEvents();
    // The count is still the 2 from before the stop, so listeners of the recorder are told first.
    // The end of monitoring and the end of the recording then add one each, giving 4.
    EXPECT_EQ(whenFinished, 2);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_TRUE(m_vm->recordDurationControlEnabled());
}

} // namespace
