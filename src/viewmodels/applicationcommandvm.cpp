/*
 * Builds one QAction for each row of a static command table and passes a change of an action on as
 * the signal named in its row. Signals of the document editor, the device manager and the recorder
 * arrive queued at the on...Changed() handlers, which ask those objects for their present state
 * and set the enabled state, visibility and picture of the commands concerned. An event filter on
 * the application renews the texts when the language changes. Handlers and helpers reach an action
 * through GetCommandAction(), by its command number.
 */
#include "viewmodels/applicationcommandvm.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "viewmodels/applicationcommandvmprivate.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QSignalBlocker>

#include <functional>

namespace {

using C = commandtype_s;
using Announce = std::function<void(ApplicationCommandVM*, const QAction*)>;

// A functor that emits a signal without arguments.
Announce plain(void (ApplicationCommandVM::*signal)())
{
    // The view model is passed in at the call and not captured, so one table of functors serves
    // every instance.
    return [signal](ApplicationCommandVM* vm, const QAction*) { emit(vm->*signal)(); };
}
// A functor that emits a toggle signal with true.
Announce toggled(void (ApplicationCommandVM::*signal)(bool))
{
    return [signal](ApplicationCommandVM* vm, const QAction*) { emit(vm->*signal)(true); };
}
// A functor that emits a toggle signal with the action's checked state.
Announce checkedState(void (ApplicationCommandVM::*signal)(bool))
{
    // The checked state is read when the announcement runs, not when the functor is made, so the
    // signal carries the state after the change.
    return [signal](ApplicationCommandVM* vm, const QAction* action) {
        emit(vm->*signal)(action->isChecked());
    };
}

// One command: its key, its source text, its pictures, its state at registration and the signal it
// announces.
struct CommandRow
{
    // The key under which GetCommandAction() finds the action again, so a number must not appear
    // in two rows.
    C number;
    // The untranslated source text. It stays in the table because retranslate() needs it for each
    // new language; the action itself holds only the translated result.
    const char* text;
    // The picture stem; the pictures are ":/buttons/<stem>-normal" and
    // ":/buttons/<stem>-disabled" unless `normal` names both.
    const char* stem;
    // The starting state only: the handlers and SetActionActive() change it later.
    bool enabled;
    bool visible;
    Announce announce;
    // When set, it serves as the picture for both states and the stem is not read, which is why
    // the connection row can leave its stem null.
    const char* normal = nullptr;
};

// In the order of registration.
const std::vector<CommandRow>& commandRows()
{
    using VM = ApplicationCommandVM;
    // Built at the first call and shared by all instances afterwards. QT_TRANSLATE_NOOP only marks
    // a text for extraction; the lookup happens in tr(), whose context is the class name, so the
    // context written in each row must stay "ApplicationCommandVM" or the translation is not
    // found.
    static const std::vector<CommandRow> rows {
        { C::CommandNewFile, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Новый"), "newfile", true,
            true, plain(&VM::newFileRequested) },
        { C::CommandOpenFile, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Открыть"), "open", true,
            true, plain(&VM::openFileRequested) },
        { C::CommandSaveFile, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Сохранить"), "save", true,
            true, plain(&VM::saveFileRequested) },
        { C::CommandSaveFileAs, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Сохранить как"), "save",
            false, true, plain(&VM::saveFileAsRequested) },
        { C::CommandTestFile, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Тест файла"), "clipboard",
            true, true, plain(&VM::testFileRequested) },
        { C::CommandShowDatabase, QT_TRANSLATE_NOOP("ApplicationCommandVM", "База данных"), "db",
            true, true, plain(&VM::showDatabaseRequested) },
        { C::CommandDeviceMemory, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Память устройства"),
            "sd", false, true, plain(&VM::deviceMemoryRequested) },
        { C::CommandDeviceFilesSync,
            QT_TRANSLATE_NOOP("ApplicationCommandVM", "Синхронизация файлов устройства"), "sd",
            false, true, plain(&VM::deviceFilesSyncRequested) },
        { C::CommandFinishStudy,
            QT_TRANSLATE_NOOP("ApplicationCommandVM", "Завершить обследование"), "finish", false,
            true, plain(&VM::finishStudyRequested) },
        { C::CommandExportPDF, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Экспорт в PDF"), "pdf",
            true, true, plain(&VM::exportPDFRequested) },
        { C::CommandExportMITBIH, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Экспорт в MITBIH"),
            "clipboard", true, true, plain(&VM::exportMITBIHRequested) },
        { C::CommandExportDICOM, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Экспорт в DICOM"),
            "clipboard", true, true, plain(&VM::exportDICOMRequested) },
        { C::CommandUndo, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Отменить"), "undo", false,
            true, plain(&VM::undoRequested) },
        { C::CommandRedo, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Повторить"), "redo", false,
            true, plain(&VM::redoRequested) },
        { C::CommandRulerTool, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Линейка"), "measure",
            false, true, checkedState(&VM::rulerToolToggled) },
        { C::CommandZoomTool, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Масштаб"), "zoom", false,
            true, checkedState(&VM::zoomToolToggled) },
        { C::CommandCalculatedParams, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Параметры"),
            "clipboard", false, true, plain(&VM::showCalculatedParams) },
        { C::CommandPatientData, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Данные пациента"),
            "patient", false, true, plain(&VM::showPatientData) },
        { C::CommandStudyData, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Заключение"), "clipboard",
            false, true, plain(&VM::showStudyData) },
        { C::CommandRecalculation, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Перерасчёт"),
            "recalculate", true, true, plain(&VM::recalculationRequested) },
        { C::CommandVSR, QT_TRANSLATE_NOOP("ApplicationCommandVM", "ВСР"), "vsr", false, true,
            plain(&VM::showVSRRequested) },
        { C::CommandRhytmogram, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Ритмограмма"),
            "rhytmogram", false, true, plain(&VM::showRhytmogramRequested) },
        { C::CommandScatterChart, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Скатерограмма"),
            "scatterchart", false, true, plain(&VM::showScatterChartRequested) },
        { C::CommandHistogram, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Гистограмма"),
            "histogram", false, true, plain(&VM::showHistogramRequested) },
        { C::CommandScreenCalibration,
            QT_TRANSLATE_NOOP("ApplicationCommandVM", "Калибровка экрана"), "calibrate", true, true,
            plain(&VM::showScreenCalibration) },
        { C::CommandAbout, QT_TRANSLATE_NOOP("ApplicationCommandVM", "О программе"), "info", true,
            true, plain(&VM::showAboutDialog) },
        { C::CommandConnection, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Подключение"), nullptr,
            true, true, toggled(&VM::connectionToggled), ":/buttons/unconnected-normal" },
        { C::CommandSettings, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Настройки"), "cog", true,
            true, plain(&VM::showSettings) },
        { C::CommandDeviceSearch, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Поиск устройств"),
            "wifi-lookup", true, true, plain(&VM::showDeviceSearchRequested) },
        { C::CommandPlay, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Регистрация"), "play", false,
            true, toggled(&VM::playToggled) },
        { C::CommandRecord, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Запись"), "record", false,
            true, plain(&VM::recordRequested) },
        { C::CommandStop, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Остановить"), "stop", false,
            false, plain(&VM::stopRequested) },
        { C::CommandRemoveAll, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Очистить всё"), "trash",
            false, true, plain(&VM::removeAllRequested) },
        { C::CommandFilter50, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Фильтр 50 Гц"), "f50",
            true, true, toggled(&VM::filter50Toggled) },
        { C::CommandFilter60, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Фильтр 60 Гц"), "f60",
            true, true, toggled(&VM::filter60Toggled) },
        { C::CommandFilterAT, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Антитреморный фильтр"),
            "t", true, true, toggled(&VM::filterATToggled) },
        { C::CommandFilterAD, QT_TRANSLATE_NOOP("ApplicationCommandVM", "Антидрейфовый фильтр"),
            "zero", true, true, toggled(&VM::filterADToggled) },
    };
    return rows;
}

const char kConnectedPicture[] = ":/buttons/connect-normal";
// The same picture as in the connection row of the table, so losing a device brings back the look
// the command started with.
const char kUnconnectedPicture[] = ":/buttons/unconnected-normal";
const char kPlayPicture[] = ":/buttons/play-normal";
// Shown on the play command while monitoring runs; see onMonitoringChanged().
const char kStopPicture[] = ":/buttons/stop-normal";

} // namespace

// A null editor or recorder selects the shared instance, while a null manager stays null and its
// connection is left out. No handler is called here, so the states from the table hold until the
// first queued signal is delivered.
ApplicationCommandVM::ApplicationCommandVM(DefaultDeviceManager* manager, QObject* parent,
    ECGDocumentEditor* editor, SampleRecorder* recorder)
    : QObject(parent)
    , d(new ApplicationCommandVMPrivate(this))
{
    registerSessionMetaTypes();
    // SetActionActive may be invoked queued, by either name of the type.
    static const bool registered = [] {
        // The initializer of a function-local static runs once, so later view models skip the
        // registration.
        qRegisterMetaType<commandtype_s>("commandtype_s");
        qRegisterMetaType<commandtype_t>("commandtype_t");
        return true;
    }();
    Q_UNUSED(registered)
    d->manager = manager;
    // The pointers are still tested for null after this fallback, here and in the handlers; new
    // code that uses them should keep to that.
    d->editor = editor ? editor : ECGDocumentEditor::Instance();
    d->recorder = recorder ? recorder : SampleRecorder::instance();

    for (const CommandRow& row : commandRows()) {
        auto* action = new QAction(tr(row.text), this);
        // The stem "open" gives ":/buttons/open-normal" and ":/buttons/open-disabled". Rows may
        // share a stem, as the two save commands do.
        const QString normal = row.normal ? QString::fromLatin1(row.normal)
                                          : QStringLiteral(":/buttons/%1-normal").arg(row.stem);
        const QString disabled = row.normal
            ? normal
            : QStringLiteral(":/buttons/%1-disabled").arg(row.stem);
        // Registered before the connection below is made, so whatever this call sets on the action
        // is not announced.
        d->AddAction(row.number, action, normal, disabled, row.enabled, row.visible);
        const Announce announce = row.announce;
        // The action is captured as a plain pointer, which holds because the functor runs only on
        // that action's own signal. With this object as the context, the connection ends when the
        // view model is destroyed.
        connect(action, &QAction::changed, this, [this, action, announce]() {
            announce(this, action);
        });
    }

    // One functor serves created, loaded and closed alike: the handler looks at what the editor
    // holds at delivery, so it need not know which of the three happened.
    const auto documentChanged = [this](ECGDocumentEditor* changed, ECGDocument* document) {
        onDocumentChanged(changed, document);
    };
    if (d->editor) {
        connect(d->editor, &ECGDocumentEditor::documentCreated, this, documentChanged,
            Qt::QueuedConnection);
        connect(d->editor, &ECGDocumentEditor::documentLoaded, this, documentChanged,
            Qt::QueuedConnection);
        connect(d->editor, &ECGDocumentEditor::documentClosed, this, documentChanged,
            Qt::QueuedConnection);
    }
    if (d->manager) {
        // Queued, so the handler runs in this object's thread even when the signal comes from
        // another one. It takes no arguments and reads the state at delivery: after two quick
        // changes both calls see the latest state.
        connect(d->manager, &DefaultDeviceManager::connectionStateChanged, this,
            [this]() { onConnectionStateChanged(); }, Qt::QueuedConnection);
    }
    if (d->recorder) {
        connect(d->recorder, &SampleRecorder::isMonitoringChanged, this,
            [this]() { onMonitoringChanged(); }, Qt::QueuedConnection);
        connect(d->recorder, &SampleRecorder::isRecordingChanged, this,
            [this]() { onRecordingChanged(); }, Qt::QueuedConnection);
    }
    // Qt sends LanguageChange to the application object when a translator is installed or removed.
    // Without an application object the texts keep the language they were created with.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ApplicationCommandVM::~ApplicationCommandVM()
{
    // The actions were created as children of this object, so ~QObject deletes them after d is
    // gone.
    delete d;
}

QAction* ApplicationCommandVM::GetCommandAction(commandtype_s commandType) const
{
    // An unregistered number gives null, which the callers here take as "nothing to do".
    return d->commands.value(commandType, nullptr);
}

// Holds only until a handler recomputes the same command: a state set here for CommandPlay, for
// example, is replaced at the next document or connection change.
void ApplicationCommandVM::SetActionActive(commandtype_t commandType, bool active)
{
    if (QAction* action = GetCommandAction(commandType))
        action->setEnabled(active);
}

bool ApplicationCommandVM::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object also sees the events of other objects, and widgets
    // receive a LanguageChange of their own. Comparing the watched object keeps it to one
    // retranslation for each change.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        retranslate();
    // The base returns false, which lets the event travel on; returning true here would swallow
    // events across the whole application.
    return QObject::eventFilter(watched, event);
}

void ApplicationCommandVM::retranslate()
{
    // A new text is no command: the announcements stay silent. The menus and
    // buttons showing the action still follow it (they watch its events).
    for (const CommandRow& row : commandRows()) {
        if (QAction* action = GetCommandAction(row.number)) {
            // setText() emits changed(), to which the constructor tied the announcement. The
            // blocker lasts for one pass of the loop, so the action can announce again right
            // after.
            const QSignalBlocker blocker(action);
            action->setText(tr(row.text));
        }
    }
}

void ApplicationCommandVM::onDocumentChanged(ECGDocumentEditor* editor, ECGDocument* document)
{
    // The pointer is not followed, since the document may have been closed before the queued call
    // runs.
    Q_UNUSED(document)
    // The editor is read only while it lives: the announcement was queued.
    const bool hasSamples = editor && editor == d->editor && !d->editor->isEmpty();
    // Depends on the recorder alone, not on the samples: monitoring can be possible while the
    // document is empty.
    setEnabled(C::CommandPlay, d->recorder && d->recorder->canMonitor());
    // These commands work on recorded samples, so they are switched together. An announcement from
    // an editor other than the current one counts as no samples and disables them all.
    for (C command : { C::CommandRulerTool, C::CommandZoomTool, C::CommandRecalculation,
             C::CommandSaveFile, C::CommandSaveFileAs, C::CommandExportPDF,
             C::CommandExportDICOM, C::CommandExportMITBIH })
        setEnabled(command, hasSamples);
}

void ApplicationCommandVM::onConnectionStateChanged()
{
    // The device thread may drop the device between the two reads: the
    // device is read once, and a device gone in between counts as none.
    QPointer<CompoundDevice> device;
    if (d->manager && d->manager->isDeviceConnected())
        device = d->manager->connectedDevice();
    // Both branches set the same four commands, so a change in either direction leaves none of
    // them with the state of the earlier connection.
    if (device) {
        setPicture(C::CommandConnection, QString::fromLatin1(kConnectedPicture));
        // Asked once so that the two file commands agree with each other.
        const bool files = device->hasFileAPI();
        setEnabled(C::CommandDeviceMemory, files);
        setEnabled(C::CommandDeviceFilesSync, files);
        setEnabled(C::CommandDeviceSearch, false);
    } else {
        setPicture(C::CommandConnection, QString::fromLatin1(kUnconnectedPicture));
        setEnabled(C::CommandDeviceMemory, false);
        setEnabled(C::CommandDeviceFilesSync, false);
        setEnabled(C::CommandDeviceSearch, true);
    }
    // Asked again in both cases, since the recorder and not the device pointer decides whether
    // monitoring can start. A missing recorder counts as no.
    setEnabled(C::CommandPlay, d->recorder && d->recorder->canMonitor());
    setVisible(C::CommandStop, d->recorder && d->recorder->isMonitoring());
}

void ApplicationCommandVM::onMonitoringChanged()
{
    const bool monitoring = d->recorder && d->recorder->isMonitoring();
    setPicture(C::CommandPlay, QString::fromLatin1(monitoring ? kStopPicture : kPlayPicture));
    // Recomputes the record command too, so that it follows a change of monitoring even when
    // isRecordingChanged is not emitted.
    onRecordingChanged();
    setVisible(C::CommandStop, monitoring);
}

void ApplicationCommandVM::onRecordingChanged()
{
    // Enabled only when recording is possible and not already running: with canRecord() true, a
    // running recording still gives false, and its end gives true again.
    setEnabled(C::CommandRecord,
        d->recorder && d->recorder->canRecord() && !d->recorder->isRecording());
}

void ApplicationCommandVM::setEnabled(commandtype_s commandType, bool enabled)
{
    if (QAction* action = GetCommandAction(commandType))
        action->setEnabled(enabled);
}

void ApplicationCommandVM::setVisible(commandtype_s commandType, bool visible)
{
    if (QAction* action = GetCommandAction(commandType))
        action->setVisible(visible);
}

// Replaces the whole icon, a separate disabled picture included; for a disabled action Qt then
// derives a greyed version from the one picture given here.
void ApplicationCommandVM::setPicture(commandtype_s commandType, const QString& picture)
{
    if (QAction* action = GetCommandAction(commandType))
        action->setIcon(QIcon(picture));
}
