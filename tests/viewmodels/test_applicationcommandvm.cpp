/*
 * Checks a view model that holds one QAction per command number: text, pictures, start state, the
 * signal a change raises, and how a record, a device and the recorder switch the actions. The
 * fixture puts the device manager in a thread of its own, so its announcements reach the view
 * model as queued events, and the editor's are queued too. Tests therefore deliver posted events
 * or wait for a condition before they look at an action. The table of expected start states also
 * serves the tests of order, lookup and SetActionActive. The last test covers the object that
 * merely points to the view model.
 */
#include "viewmodels/applicationcommandvm.h"

#include "database/ecgfakedbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/devicesamplingresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/fakedevicesearcher.h"
#include "support/logcapture.h"
#include "support/objectthread.h"
#include "support/postedevents.h"
#include "support/usersettingsfixture.h"
#include "viewmodels/applicationcommandvmprivate.h"
#include "viewmodels/mainapplicationvm.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

// Stands outside the namespace below because Q_INIT_RESOURCE declares the resource's init function
// where it is used; inside a namespace it would name a different function and fail to link.
static void initCommandPictures()
{
    // Resources linked in from a static library are not registered by themselves, so paths below
    // ":/buttons" might find nothing without this call.
    Q_INIT_RESOURCE(viewer);
}

namespace {

using C = commandtype_s;

// A missing file gives a null image here, not an error, so callers check the size before they
// compare.
QImage picture(const QString& path)
{
    // QImage's comparison treats different formats as different images; this helper and shown()
    // convert to the same one so that the pixels decide.
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The picture the action's icon shows in the mode and state, at 64 by 64.
QImage shown(const QAction* action, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::On)
{
    // When the icon holds no picture for the mode and state, QIcon falls back to another one or
    // derives a look from it, so a result here does not prove that a picture was registered.
    return action->icon()
        .pixmap(QSize(64, 64), mode, state)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A view model over a device manager of its own in a device thread (with a
// searcher that finds the fake device), the real recorder, the editor and a
// fake database storage, with every setting below a temporary directory.
class CommandTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the recorder made below is handed its m_manager.
        UserSettingsFixture::SetUp();
        initCommandPictures();
        // Arguments of queued signals are copied through Qt's metatype system, so the types are
        // registered before an object that could send them exists.
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        m_buffer = std::make_unique<RecordedSampleBuffer>(100000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);

        // Manager, searcher and device are put together before ObjectThread gets the manager, so
        // these setters run while no device thread is using them.
        auto* manager = new DefaultDeviceManager;
        m_searcher = new FakeDeviceSearcher;
        m_searcher->setSupported(DeviceConnectionType::UART);
        m_device = new FakeCompoundDevice(m_searcher);
        // Without the file API a connection leaves the two device file commands disabled; a test
        // that wants them turns it on before it connects.
        m_device->setFileApi(false);
        m_searcher->setDevices({ m_device });
        manager->addSearcher(m_searcher);
        m_devices = std::make_unique<ObjectThread<DefaultDeviceManager>>(manager);

        m_storage = std::make_unique<ECGFakeDBStorage>();
        m_recorder = std::make_unique<SampleRecorder>(
            m_editor.get(), m_devices->get(), m_manager.get(), m_buffer.get(), m_storage.get());
        // Made last, since it is given the manager, the editor and the recorder and follows their
        // changes from here on.
        m_vm = std::make_unique<ApplicationCommandVM>(
            m_devices->get(), nullptr, m_editor.get(), m_recorder.get());
    }

    void TearDown() override
    {
        // Taken down against the order of construction: the view model goes before the recorder
        // and the recorder before the device manager, because each was given pointers to the later
        // ones. What is still queued for this thread is then delivered while the editor, buffer
        // and storage still exist.
        m_vm.reset();
        m_recorder.reset();
        m_devices.reset();
        deliverPostedEvents();
    }

    // Gives null for a number without a command, so tests that dereference the result use numbers
    // from 1 to 37.
    QAction* action(C command) const { return m_vm->GetCommandAction(command); }
    // The cast lets a test ask for numbers that have no enumerator, such as 0 and 38.
    QAction* action(int number) const { return action(static_cast<C>(number)); }

    // Runs the GUI thread's events until the condition holds (or 5 s pass).
    static bool waitUntil(const std::function<bool()>& condition)
    {
        // Returns false on a timeout, so callers assert on it. A condition that already holds
        // returns at once without running events, and one that turns true may leave later events
        // in the queue; tests that need those handled deliver them afterwards.
        return QTest::qWaitFor(condition, 5000);
    }

    // Connects the fake device through a search of the manager.
    void connectDevice()
    {
        m_devices->get()->connectDevice();
        // The search command turning disabled shows that the view model has handled the
        // connection, which is later than the manager making it.
        ASSERT_TRUE(waitUntil([this] { return !action(C::CommandDeviceSearch)->isEnabled(); }));
    }
    void disconnectDevice()
    {
        m_devices->get()->disconnectDevice();
        // The mirror of connectDevice(): the search command comes back once the view model has
        // handled the loss of the device.
        ASSERT_TRUE(waitUntil([this] { return action(C::CommandDeviceSearch)->isEnabled(); }));
    }
    void loadRecordWithSamples()
    {
        // Ten default samples are enough, because the rules tested here depend on whether the
        // record has samples and not on their values.
        m_editor->NewDocument(
            RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
            DeviceRecord());
        deliverPostedEvents();
    }
    void feed(int count)
    {
        // Samples go into the device's latest response, so monitoring must have started and no
        // other request may have followed it; otherwise the cast gives null and the helper stops.
        const auto responses = m_device->responses();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_FALSE(responses.isEmpty());
        auto* sampling = qobject_cast<DeviceSamplingResponse*>(responses.last().data());
        ASSERT_NE(sampling, nullptr);
        for (int i = 0; i < count; ++i)
            sampling->writeSample(RecordedSample());
        // Lets the receivers in this thread take the samples before the caller goes on.
        deliverPostedEvents();
    }

    // Members are destroyed in reverse order, so the buffer outlives the editor that was given a
    // pointer to it.
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    // This pointer and the next are not deleted by the fixture; SetUp hands the searcher to the
    // manager and the device to the searcher.
    FakeDeviceSearcher* m_searcher = nullptr;
    FakeCompoundDevice* m_device = nullptr;
    std::unique_ptr<ObjectThread<DefaultDeviceManager>> m_devices;
    std::unique_ptr<ECGFakeDBStorage> m_storage;
    std::unique_ptr<SampleRecorder> m_recorder;
    std::unique_ptr<ApplicationCommandVM> m_vm;
};

// ---- the command table ------------------------------------------------------

struct Row
{
    // Written out beside the enumerator so that a changed enumerator value is noticed instead of
    // moving along with the table.
    int number;
    C enumerator;
    const char* text;
    const char* normal;
    const char* disabled; // null: the toolkit derives the disabled look
    // The state straight after construction, before a record, device or recorder has announced
    // something.
    bool enabled;
    bool visible;
};

// Rows run from 1 to 37 without a gap, so a list filled by walking the table holds command n at
// index n - 1; keep that order when adding one. Three rows stand out: 26 has no disabled picture,
// 28 uses one picture for both looks, and 32 starts invisible.
const Row kRows[] = {
    { 1, C::CommandNewFile, "Новый", ":/buttons/newfile-normal", ":/buttons/newfile-disabled", true, true },
    { 2, C::CommandOpenFile, "Открыть", ":/buttons/open-normal", ":/buttons/open-disabled", true, true },
    { 3, C::CommandSaveFile, "Сохранить", ":/buttons/save-normal", ":/buttons/save-disabled", true, true },
    { 4, C::CommandSaveFileAs, "Сохранить как", ":/buttons/save-normal", ":/buttons/save-disabled", false, true },
    { 5, C::CommandTestFile, "Тест файла", ":/buttons/clipboard-normal", ":/buttons/clipboard-disabled", true, true },
    { 6, C::CommandShowDatabase, "База данных", ":/buttons/db-normal", ":/buttons/db-disabled", true, true },
    { 7, C::CommandDeviceMemory, "Память устройства", ":/buttons/sd-normal", ":/buttons/sd-disabled", false, true },
    { 8, C::CommandDeviceFilesSync, "Синхронизация файлов устройства", ":/buttons/sd-normal", ":/buttons/sd-disabled", false, true },
    { 9, C::CommandFinishStudy, "Завершить обследование", ":/buttons/finish-normal", ":/buttons/finish-disabled", false, true },
    { 10, C::CommandExportPDF, "Экспорт в PDF", ":/buttons/pdf-normal", ":/buttons/pdf-disabled", true, true },
    { 11, C::CommandExportMITBIH, "Экспорт в MITBIH", ":/buttons/clipboard-normal", ":/buttons/clipboard-disabled", true, true },
    { 12, C::CommandExportDICOM, "Экспорт в DICOM", ":/buttons/clipboard-normal", ":/buttons/clipboard-disabled", true, true },
    { 13, C::CommandUndo, "Отменить", ":/buttons/undo-normal", ":/buttons/undo-disabled", false, true },
    { 14, C::CommandRedo, "Повторить", ":/buttons/redo-normal", ":/buttons/redo-disabled", false, true },
    { 15, C::CommandRulerTool, "Линейка", ":/buttons/measure-normal", ":/buttons/measure-disabled", false, true },
    { 16, C::CommandZoomTool, "Масштаб", ":/buttons/zoom-normal", ":/buttons/zoom-disabled", false, true },
    { 17, C::CommandCalculatedParams, "Параметры", ":/buttons/clipboard-normal", ":/buttons/clipboard-disabled", false, true },
    { 18, C::CommandStudyData, "Заключение", ":/buttons/clipboard-normal", ":/buttons/clipboard-disabled", false, true },
    { 19, C::CommandPatientData, "Данные пациента", ":/buttons/patient-normal", ":/buttons/patient-disabled", false, true },
    { 20, C::CommandRecalculation, "Перерасчёт", ":/buttons/recalculate-normal", ":/buttons/recalculate-disabled", true, true },
    { 21, C::CommandVSR, "ВСР", ":/buttons/vsr-normal", ":/buttons/vsr-disabled", false, true },
    { 22, C::CommandRhytmogram, "Ритмограмма", ":/buttons/rhytmogram-normal", ":/buttons/rhytmogram-disabled", false, true },
    { 23, C::CommandScatterChart, "Скатерограмма", ":/buttons/scatterchart-normal", ":/buttons/scatterchart-disabled", false, true },
    { 24, C::CommandHistogram, "Гистограмма", ":/buttons/histogram-normal", ":/buttons/histogram-disabled", false, true },
    { 25, C::CommandSettings, "Настройки", ":/buttons/cog-normal", ":/buttons/cog-disabled", true, true },
    { 26, C::CommandScreenCalibration, "Калибровка экрана", ":/buttons/calibrate-normal", nullptr, true, true },
    { 27, C::CommandAbout, "О программе", ":/buttons/info-normal", ":/buttons/info-disabled", true, true },
    { 28, C::CommandConnection, "Подключение", ":/buttons/unconnected-normal", ":/buttons/unconnected-normal", true, true },
    { 29, C::CommandDeviceSearch, "Поиск устройств", ":/buttons/wifi-lookup-normal", ":/buttons/wifi-lookup-disabled", true, true },
    { 30, C::CommandPlay, "Регистрация", ":/buttons/play-normal", ":/buttons/play-disabled", false, true },
    { 31, C::CommandRecord, "Запись", ":/buttons/record-normal", ":/buttons/record-disabled", false, true },
    { 32, C::CommandStop, "Остановить", ":/buttons/stop-normal", ":/buttons/stop-disabled", false, false },
    { 33, C::CommandRemoveAll, "Очистить всё", ":/buttons/trash-normal", ":/buttons/trash-disabled", false, true },
    { 34, C::CommandFilter50, "Фильтр 50 Гц", ":/buttons/f50-normal", ":/buttons/f50-disabled", true, true },
    { 35, C::CommandFilter60, "Фильтр 60 Гц", ":/buttons/f60-normal", ":/buttons/f60-disabled", true, true },
    { 36, C::CommandFilterAT, "Антитреморный фильтр", ":/buttons/t-normal", ":/buttons/t-disabled", true, true },
    { 37, C::CommandFilterAD, "Антидрейфовый фильтр", ":/buttons/zero-normal", ":/buttons/zero-disabled", true, true },
};

// Runs no events of its own, so what it reads is the state the constructor left.
TEST_F(CommandTest, EveryCommandHasItsTextPicturesAndStartState)
{
    for (const Row& row : kRows) {
        // Puts the command's number into the failure messages of this round.
        SCOPED_TRACE(row.number);
        EXPECT_EQ(static_cast<int>(row.enumerator), row.number);
        const QAction* command = action(row.enumerator);
        ASSERT_NE(command, nullptr);
        // Being children of the view model, the actions are deleted with it, and the order test
        // below can find them through it.
        EXPECT_EQ(command->parent(), m_vm.get());
        // The texts are Cyrillic and stored as UTF-8, which a Latin-1 conversion would garble.
        EXPECT_EQ(command->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(command->isEnabled(), row.enabled);
        EXPECT_EQ(command->isVisible(), row.visible);
        // This holds for the commands with a "toggled" signal too, so the bool those signals carry
        // cannot be the action's own checked state.
        EXPECT_FALSE(command->isCheckable());
        EXPECT_TRUE(command->shortcut().isEmpty());

        const QImage normal = picture(QString::fromLatin1(row.normal));
        // Guards the comparison that follows: if the file and the icon's picture were both
        // missing, two null images would compare equal and the test would pass.
        ASSERT_EQ(normal.size(), QSize(64, 64)) << row.normal;
        EXPECT_EQ(shown(command, QIcon::Normal, QIcon::On), normal);
        if (row.disabled) {
            const QImage disabled = picture(QString::fromLatin1(row.disabled));
            ASSERT_EQ(disabled.size(), QSize(64, 64)) << row.disabled;
            // Lists the pictures registered for exactly this mode and state, which tells a real
            // disabled picture from one that QIcon derived.
            EXPECT_EQ(command->icon().availableSizes(QIcon::Disabled, QIcon::Off),
                QList<QSize> { QSize(64, 64) });
            EXPECT_EQ(shown(command, QIcon::Disabled, QIcon::Off), disabled);
        } else {
            // For the row without a disabled picture nothing may be registered, yet the icon must
            // still yield a look that differs from the normal one.
            EXPECT_TRUE(command->icon().availableSizes(QIcon::Disabled, QIcon::Off).isEmpty());
            const QImage derived = shown(command, QIcon::Disabled, QIcon::Off);
            EXPECT_FALSE(derived.isNull());
            EXPECT_NE(derived, normal);
        }
    }
    // Ties the null in row 26 to the resources: once such a picture is added, this fails and the
    // row needs its path.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/buttons/calibrate-disabled")));
}

// Rebuilds the order from the view model's children and compares it with the expected numbers.
TEST_F(CommandTest, ActionsAreRegisteredInTheirOrder)
{
    QList<int> order;
    // QObject lists its children in the order they were added, so this is the order in which the
    // actions were given to the view model. Actions nested deeper are left out.
    for (const QAction* child : m_vm->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        for (const Row& row : kRows) {
            // Matching by pointer turns the child back into its number; a child that is no command
            // adds nothing to the list.
            if (action(row.enumerator) == child)
                order << row.number;
        }
    }
    QList<int> expected;
    for (int n = 1; n <= 17; ++n)
        expected << n;
    // The order departs from the numbers in two places: 19 comes before 18, and 25 comes after 28.
    // With 1 to 17 before and 29 to 37 after, that makes 17 + 11 + 9 = 37 entries.
    expected << 19 << 18 << 20 << 21 << 22 << 23 << 24 << 26 << 27 << 28 << 25;
    for (int n = 29; n <= 37; ++n)
        expected << n;
    EXPECT_EQ(order, expected);
}

// Tries the numbers just below and just above the table, for reading and for setting.
TEST_F(CommandTest, NumbersOutsideTheTableGiveNullAndChangeNothing)
{
    EXPECT_EQ(action(0), nullptr);
    EXPECT_EQ(action(38), nullptr);
    for (const Row& row : kRows)
        EXPECT_NE(action(row.number), nullptr) << row.number;

    QList<bool> before;
    for (const Row& row : kRows)
        before << action(row.number)->isEnabled();
    // One call enables and the other disables, and the start states hold both values, so a call
    // that landed on a real command could show up in either direction.
    m_vm->SetActionActive(static_cast<C>(0), true);
    m_vm->SetActionActive(static_cast<C>(38), false);
    // Setting an unknown number must not have created an entry for it.
    EXPECT_EQ(action(0), nullptr);
    EXPECT_EQ(action(38), nullptr);
    QList<bool> after;
    for (const Row& row : kRows)
        after << action(row.number)->isEnabled();
    EXPECT_EQ(after, before);
}

// Command 9 starts disabled and 1 starts enabled, so both rounds make a real change and the two
// directions are covered.
TEST_F(CommandTest, SetActionActiveChangesOnlyThatActionsEnabledState)
{
    for (const auto& [number, active] : { std::pair { 9, true }, std::pair { 1, false } }) {
        SCOPED_TRACE(number);
        QList<bool> enabled;
        QList<bool> visible;
        for (const Row& row : kRows) {
            enabled << action(row.number)->isEnabled();
            visible << action(row.number)->isVisible();
        }
        // Called by name through the event queue, which needs an invokable method and argument
        // types the metatype system knows. The result is false when no method matches, and the
        // change happens when the events are delivered.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_vm.get(), "SetActionActive",
            Qt::QueuedConnection, Q_ARG(commandtype_t, static_cast<C>(number)),
            Q_ARG(bool, active)));
        deliverPostedEvents();
        // Only this entry of the expectation moves: for command 9 it is index 8. Comparing the
        // whole lists then shows that no neighbour and no visibility changed.
        enabled[number - 1] = active;
        for (const Row& row : kRows) {
            EXPECT_EQ(action(row.number)->isEnabled(), enabled[row.number - 1]) << row.number;
            EXPECT_EQ(action(row.number)->isVisible(), visible[row.number - 1]) << row.number;
        }
    }
}

// Shows that a number already taken is refused before the new action or the table is altered.
TEST_F(CommandTest, ASecondRegistrationOfANumberThrowsAndKeepsTheFirst)
{
    // A separate registry with an empty table of its own, so CommandUndo is free in it although
    // the view model has registered that command already.
    ApplicationCommandVMPrivate registry(m_vm.get());
    auto* first = new QAction(m_vm.get());
    registry.AddAction(C::CommandUndo, first, QStringLiteral(":/buttons/undo-normal"),
        QStringLiteral(":/buttons/undo-disabled"), false, true);
    // A fresh action is visible and has no icon; the rejected call asks for the opposite of both,
    // which makes a partial registration visible below.
    auto* second = new QAction(m_vm.get());
    try {
        registry.AddAction(C::CommandUndo, second, QStringLiteral(":/buttons/redo-normal"),
            QStringLiteral(":/buttons/redo-disabled"), true, false);
        // Reached only if AddAction returned normally; FAIL also leaves the test.
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Такая команда уже существует");
    }
    // The first action keeps the number, and the table has not grown.
    EXPECT_EQ(registry.commands.value(C::CommandUndo), first);
    EXPECT_EQ(registry.commands.size(), 1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->icon().isNull());
}

// Each action's change is announced by its command's signal.
TEST_F(CommandTest, EveryActionChangeEmitsItsCommandsSignal)
{
    struct SignalRow
    {
        // Links the entry to the action that is changed in its round.
        int number;
        // Holds the text the SIGNAL macro makes, so that signals with and without an argument fit
        // one field and QSignalSpy can look them up by signature.
        const char* signal;
        int expectedArgument; // -1: none, else the bool carried
    };
    // Among the signals that carry a bool, the two tools (15 and 16) send false, while 28, 30 and
    // 34 to 37 send true.
    const SignalRow signalRows[] = {
        { 1, SIGNAL(newFileRequested()), -1 }, { 2, SIGNAL(openFileRequested()), -1 },
        { 3, SIGNAL(saveFileRequested()), -1 }, { 4, SIGNAL(saveFileAsRequested()), -1 },
        { 5, SIGNAL(testFileRequested()), -1 }, { 6, SIGNAL(showDatabaseRequested()), -1 },
        { 7, SIGNAL(deviceMemoryRequested()), -1 }, { 8, SIGNAL(deviceFilesSyncRequested()), -1 },
        { 9, SIGNAL(finishStudyRequested()), -1 }, { 10, SIGNAL(exportPDFRequested()), -1 },
        { 11, SIGNAL(exportMITBIHRequested()), -1 }, { 12, SIGNAL(exportDICOMRequested()), -1 },
        { 13, SIGNAL(undoRequested()), -1 }, { 14, SIGNAL(redoRequested()), -1 },
        { 15, SIGNAL(rulerToolToggled(bool)), 0 }, { 16, SIGNAL(zoomToolToggled(bool)), 0 },
        { 17, SIGNAL(showCalculatedParams()), -1 }, { 18, SIGNAL(showStudyData()), -1 },
        { 19, SIGNAL(showPatientData()), -1 }, { 20, SIGNAL(recalculationRequested()), -1 },
        { 21, SIGNAL(showVSRRequested()), -1 }, { 22, SIGNAL(showRhytmogramRequested()), -1 },
        { 23, SIGNAL(showScatterChartRequested()), -1 },
        { 24, SIGNAL(showHistogramRequested()), -1 }, { 25, SIGNAL(showSettings()), -1 },
        { 26, SIGNAL(showScreenCalibration()), -1 }, { 27, SIGNAL(showAboutDialog()), -1 },
        { 28, SIGNAL(connectionToggled(bool)), 1 },
        { 29, SIGNAL(showDeviceSearchRequested()), -1 }, { 30, SIGNAL(playToggled(bool)), 1 },
        { 31, SIGNAL(recordRequested()), -1 }, { 32, SIGNAL(stopRequested()), -1 },
        { 33, SIGNAL(removeAllRequested()), -1 }, { 34, SIGNAL(filter50Toggled(bool)), 1 },
        { 35, SIGNAL(filter60Toggled(bool)), 1 }, { 36, SIGNAL(filterATToggled(bool)), 1 },
        { 37, SIGNAL(filterADToggled(bool)), 1 },
    };
    for (const SignalRow& row : signalRows) {
        SCOPED_TRACE(row.number);
        // Shared pointers are used because a QSignalSpy cannot be copied, as elements of a QList
        // must be. New spies in each round start from zero.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (const SignalRow& other : signalRows)
            spies << std::make_shared<QSignalSpy>(m_vm.get(), other.signal);
        QAction* command = action(row.number);
        // Flipping the visibility is a change for hidden and visible actions alike; setting the
        // value it already has would make QAction announce nothing. The action is not triggered.
        command->setVisible(!command->isVisible());
        for (int i = 0; i < spies.size(); ++i) {
            if (signalRows[i].number != row.number) {
                // Spying on the whole set of signals shows that one action does not speak for
                // another, for instance that Save does not also announce Save As.
                EXPECT_EQ(spies[i]->count(), 0) << signalRows[i].signal;
                continue;
            }
            ASSERT_EQ(spies[i]->count(), 1);
            if (row.expectedArgument >= 0) {
                // Turns the int into the expected bool: 0 == 1 is false for row 15, and 1 == 1 is
                // true for row 28. Rows with -1 do not get here.
                EXPECT_EQ(spies[i]->first().value(0).toBool(), row.expectedArgument == 1);
            }
        }
    }
}

// ---- the enabling rules -------------------------------------------------------

const C kRecordCommands[] = { C::CommandSaveFile, C::CommandSaveFileAs, C::CommandExportPDF,
    C::CommandExportMITBIH, C::CommandExportDICOM, C::CommandRulerTool, C::CommandZoomTool,
    C::CommandRecalculation };

// Walks the record commands through a record with samples, an empty one, and a closed one.
TEST_F(CommandTest, ARecordWithSamplesEnablesItsCommandsAndANewOrClosedRecordDisablesThem)
{
    m_editor->NewDocument(
        RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
        DeviceRecord());
    // The announcement is queued: the start states hold until it is handled.
    EXPECT_TRUE(action(C::CommandSaveFile)->isEnabled());
    // Save starts enabled and Save As disabled, so the two differ until the first announcement
    // brings them in line.
    EXPECT_FALSE(action(C::CommandSaveFileAs)->isEnabled());
    deliverPostedEvents();
    for (C command : kRecordCommands)
        EXPECT_TRUE(action(command)->isEnabled()) << static_cast<int>(command);
    // Registration needs an empty record and a device; here there is neither.
    EXPECT_FALSE(action(C::CommandPlay)->isEnabled());

    // A new record without samples also disables the commands that started out enabled, such as
    // Save.
    m_editor->NewDocument();
    deliverPostedEvents();
    for (C command : kRecordCommands)
        EXPECT_FALSE(action(command)->isEnabled()) << static_cast<int>(command);

    // Enables the commands again first, so that closing has something to switch off.
    loadRecordWithSamples();
    m_editor->CloseDocument();
    deliverPostedEvents();
    for (C command : kRecordCommands)
        EXPECT_FALSE(action(command)->isEnabled()) << static_cast<int>(command);

    // Commands no rule touches keep their start state.
    for (int number : { 1, 2, 5, 6, 25, 26, 27, 34, 35, 36, 37 })
        EXPECT_TRUE(action(number)->isEnabled()) << number;
    // Together with the list above and kRecordCommands this leaves out 7, 8 and 28 to 32, which
    // depend on the device and the recorder.
    for (int number : { 9, 13, 14, 17, 18, 19, 21, 22, 23, 24, 33 })
        EXPECT_FALSE(action(number)->isEnabled()) << number;
}

// Runs once with a device without the file API and once with it; each round ends disconnected, so
// the second begins where the first did.
TEST_F(CommandTest, TheConnectedDeviceDecidesTheDeviceCommands)
{
    for (bool files : { false, true }) {
        SCOPED_TRACE(files);
        // Set while the device is disconnected, because the two file commands are judged when the
        // connection is handled.
        m_device->setFileApi(files);
        connectDevice();
        EXPECT_EQ(action(C::CommandDeviceMemory)->isEnabled(), files);
        EXPECT_EQ(action(C::CommandDeviceFilesSync)->isEnabled(), files);
        EXPECT_FALSE(action(C::CommandDeviceSearch)->isEnabled());
        // The connection command shows its state by a swapped picture, as it is not checkable.
        EXPECT_EQ(shown(action(C::CommandConnection)), picture(":/buttons/connect-normal"));
        EXPECT_TRUE(action(C::CommandPlay)->isEnabled());   // an empty record and a device
        // A connection alone does not start monitoring, so Stop stays hidden.
        EXPECT_FALSE(action(C::CommandStop)->isVisible());

        disconnectDevice();
        EXPECT_FALSE(action(C::CommandDeviceMemory)->isEnabled());
        EXPECT_FALSE(action(C::CommandDeviceFilesSync)->isEnabled());
        EXPECT_TRUE(action(C::CommandDeviceSearch)->isEnabled());
        EXPECT_EQ(shown(action(C::CommandConnection)), picture(":/buttons/unconnected-normal"));
        EXPECT_FALSE(action(C::CommandPlay)->isEnabled());
    }
}

// Follows one session from idle through monitoring and recording to the loaded record, checking
// the commands at each stage.
TEST_F(CommandTest, MonitoringAndRecordingDriveTheRecordingCommands)
{
    // Changes one section in a copy of the current settings and hands the whole back, so the other
    // sections keep their values. The unrestricted mode leaves the end of the recording to the
    // stopMonitoring() call below.
    m_manager->setUserSettings([this] {
        UserSettings settings = m_manager->userSettings();
        settings.setECGRecordSettings(ECGRecordSettings(0, RecordDurationMode::DurationUnrestricted));
        return settings;
    }());
    connectDevice();
    m_recorder->startMonitoring();
    // Monitoring involves the device thread, so its start is awaited by its visible effect on
    // Stop.
    ASSERT_TRUE(waitUntil([this] { return action(C::CommandStop)->isVisible(); }));
    // While monitoring runs, the registration command wears the stop picture.
    EXPECT_EQ(shown(action(C::CommandPlay)), picture(":/buttons/stop-normal"));
    EXPECT_TRUE(action(C::CommandRecord)->isEnabled());

    feed(100);
    m_recorder->startRecord();
    ASSERT_TRUE(m_recorder->isRecording());
    deliverPostedEvents();
    // A recording cannot be started twice: Record goes off while Stop stays.
    EXPECT_FALSE(action(C::CommandRecord)->isEnabled());
    EXPECT_TRUE(action(C::CommandStop)->isVisible());

    // The recorder ends monitoring with the recording: the recording is saved
    // and loaded, and the recording commands return to their idle state.
    feed(600);
    ASSERT_TRUE(m_recorder->stopMonitoring());
    // Saving and loading finish after stopMonitoring() has returned, and a filled editor marks
    // their end. The delivery that follows is still needed, since the wait can end before the view
    // model has heard of the new record.
    ASSERT_TRUE(waitUntil([this] { return !m_editor->isEmpty(); }));
    deliverPostedEvents();
    EXPECT_FALSE(m_recorder->isMonitoring());
    EXPECT_FALSE(action(C::CommandRecord)->isEnabled());
    EXPECT_FALSE(action(C::CommandStop)->isVisible());
    EXPECT_EQ(shown(action(C::CommandPlay)), picture(":/buttons/play-normal"));
    // The device is still connected, but registration also needs an empty record.
    EXPECT_FALSE(action(C::CommandPlay)->isEnabled());   // a record is open
    for (C command : kRecordCommands)
        EXPECT_TRUE(action(command)->isEnabled()) << static_cast<int>(command);
}

// Without startRecord() there is nothing to save or load, so the editor stays empty and the
// commands return to idle. The wait is for Stop to vanish, as no record arrives to wait for.
TEST_F(CommandTest, MonitoringWithoutARecordingEndsInTheIdleState)
{
    connectDevice();
    m_recorder->startMonitoring();
    ASSERT_TRUE(waitUntil([this] { return action(C::CommandStop)->isVisible(); }));
    ASSERT_TRUE(m_recorder->stopMonitoring());
    ASSERT_TRUE(waitUntil([this] { return !action(C::CommandStop)->isVisible(); }));
    EXPECT_EQ(shown(action(C::CommandPlay)), picture(":/buttons/play-normal"));
    EXPECT_FALSE(action(C::CommandRecord)->isEnabled());
    EXPECT_TRUE(m_editor->isEmpty());
}

// The device thread connects and disconnects, each step as soon as the last
// one is announced there, while the GUI thread handles the announcements,
// which may find the device gone or changed by the time they read it.
TEST_F(CommandTest, ManyConnectionsInTheDeviceThreadEndDisconnected)
{
    // Has the file API that m_device lacks, so the state the view model reads can change between
    // two announcements.
    auto* other = new FakeCompoundDevice;
    other->setFileApi(true);
    // The manager will use it in the device thread, so it must live there; for the same reason it
    // is deleted there at the end.
    other->moveToThread(m_devices->thread());
    DefaultDeviceManager* manager = m_devices->get();
    constexpr int kRounds = 200;
    LogCapture quiet;   // the manager logs every step
    // Both values are written in the device thread and read in this one.
    std::atomic_int connections { 0 };
    std::atomic_bool finished { false };
    FakeCompoundDevice* device = m_device;
    // One step of the run: disconnect if connected, else connect while rounds remain, else finish.
    // The counter is raised first, so round 1 takes the other device, round 2 the fixture's, and
    // 200 rounds give 100 to each. It captures locals by reference and must not run after this
    // test has returned.
    const auto next = [&, manager, other, device]() {
        if (manager->isDeviceConnected()) {
            manager->disconnectDevice();
        } else if (connections < kRounds) {
            ++connections;
            manager->connectDevice(connections % 2 ? other : device);
        } else {
            finished = true;
        }
    };
    // A direct connection runs the step inside the signal's emission, in the emitting thread,
    // without waiting for this thread to catch up.
    const QMetaObject::Connection stepper = QObject::connect(
        manager, &DefaultDeviceManager::connectionStateChanged, manager, next, Qt::DirectConnection);
    // The manager lives in another thread, so this call is queued there and the first step runs in
    // the device thread like the others.
    QMetaObject::invokeMethod(manager, next);
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }));
    // Cut before the locals that the step refers to go out of scope.
    QObject::disconnect(stepper);
    m_devices->run([] {});   // nothing of the steps is left in the device thread
    deliverPostedEvents();

    EXPECT_EQ(connections, kRounds);
    // One opening per round, counted over both devices, shows that no connection was skipped or
    // doubled.
    EXPECT_EQ(m_device->openCalls() + other->openCalls(), kRounds);
    EXPECT_FALSE(manager->isDeviceConnected());
    // However many announcements came late, the last one handled must leave the commands as they
    // are without a device.
    EXPECT_TRUE(action(C::CommandDeviceSearch)->isEnabled());
    EXPECT_FALSE(action(C::CommandDeviceMemory)->isEnabled());
    EXPECT_FALSE(action(C::CommandDeviceFilesSync)->isEnabled());
    EXPECT_EQ(shown(action(C::CommandConnection)), picture(":/buttons/unconnected-normal"));
    m_devices->run([other] { delete other; });
}

// ---- the holder of the view model ------------------------------------------

TEST_F(CommandTest, TheHolderStartsEmptyAndHoldsWhatItIsGivenWithoutOwningIt)
{
    // The fixture's unique_ptr stays the owner. If the holder deleted the view model, the check
    // after the reset and TearDown would both touch a dead object.
    auto holder = std::make_unique<MainApplicationVM>();
    EXPECT_EQ(holder->commandVM(), nullptr);
    holder->setApplicationCommandVM(m_vm.get());
    EXPECT_EQ(holder->commandVM(), m_vm.get());
    holder.reset();
    // The view model outlives its holder.
    EXPECT_NE(action(C::CommandNewFile), nullptr);
}

} // namespace
