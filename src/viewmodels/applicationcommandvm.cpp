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

#include <functional>

namespace {

using C = commandtype_s;
using Announce = std::function<void(ApplicationCommandVM*, const QAction*)>;

// A functor that emits a signal without arguments.
Announce plain(void (ApplicationCommandVM::*signal)())
{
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
    return [signal](ApplicationCommandVM* vm, const QAction* action) {
        emit(vm->*signal)(action->isChecked());
    };
}

struct CommandRow
{
    C number;
    const char* text;
    // The picture stem; the pictures are ":/buttons/<stem>-normal" and
    // ":/buttons/<stem>-disabled" unless `normal` names both.
    const char* stem;
    bool enabled;
    bool visible;
    Announce announce;
    const char* normal = nullptr;
};

const char kSettingsText[] = QT_TRANSLATE_NOOP("ApplicationCommandVM", "Настройки");

// In the order of registration.
const std::vector<CommandRow>& commandRows()
{
    using VM = ApplicationCommandVM;
    static const std::vector<CommandRow> rows {
        { C::CommandNewFile, "Новый", "newfile", true, true, plain(&VM::newFileRequested) },
        { C::CommandOpenFile, "Открыть", "open", true, true, plain(&VM::openFileRequested) },
        { C::CommandSaveFile, "Сохранить", "save", true, true, plain(&VM::saveFileRequested) },
        { C::CommandSaveFileAs, "Сохранить как", "save", false, true,
            plain(&VM::saveFileAsRequested) },
        { C::CommandTestFile, "Тест файла", "clipboard", true, true,
            plain(&VM::testFileRequested) },
        { C::CommandShowDatabase, "База данных", "db", true, true,
            plain(&VM::showDatabaseRequested) },
        { C::CommandDeviceMemory, "Память устройства", "sd", false, true,
            plain(&VM::deviceMemoryRequested) },
        { C::CommandDeviceFilesSync, "Синхронизация файлов устройства", "sd", false, true,
            plain(&VM::deviceFilesSyncRequested) },
        { C::CommandFinishStudy, "Завершить обследование", "finish", false, true,
            plain(&VM::finishStudyRequested) },
        { C::CommandExportPDF, "Экспорт в PDF", "pdf", true, true,
            plain(&VM::exportPDFRequested) },
        { C::CommandExportMITBIH, "Экспорт в MITBIH", "clipboard", true, true,
            plain(&VM::exportMITBIHRequested) },
        { C::CommandExportDICOM, "Экспорт в DICOM", "clipboard", true, true,
            plain(&VM::exportDICOMRequested) },
        { C::CommandUndo, "Отменить", "undo", false, true, plain(&VM::undoRequested) },
        { C::CommandRedo, "Повторить", "redo", false, true, plain(&VM::redoRequested) },
        { C::CommandRulerTool, "Линейка", "measure", false, true,
            checkedState(&VM::rulerToolToggled) },
        { C::CommandZoomTool, "Масштаб", "zoom", false, true,
            checkedState(&VM::zoomToolToggled) },
        { C::CommandCalculatedParams, "Параметры", "clipboard", false, true,
            plain(&VM::showCalculatedParams) },
        { C::CommandPatientData, "Данные пациента", "patient", false, true,
            plain(&VM::showPatientData) },
        { C::CommandStudyData, "Заключение", "clipboard", false, true,
            plain(&VM::showStudyData) },
        { C::CommandRecalculation, "Перерасчёт", "recalculate", true, true,
            plain(&VM::recalculationRequested) },
        { C::CommandVSR, "ВСР", "vsr", false, true, plain(&VM::showVSRRequested) },
        { C::CommandRhytmogram, "Ритмограмма", "rhytmogram", false, true,
            plain(&VM::showRhytmogramRequested) },
        { C::CommandScatterChart, "Скатерограмма", "scatterchart", false, true,
            plain(&VM::showScatterChartRequested) },
        { C::CommandHistogram, "Гистограмма", "histogram", false, true,
            plain(&VM::showHistogramRequested) },
        { C::CommandScreenCalibration, "Калибровка экрана", "calibrate", true, true,
            plain(&VM::showScreenCalibration) },
        { C::CommandAbout, "О программе", "info", true, true, plain(&VM::showAboutDialog) },
        { C::CommandConnection, "Подключение", nullptr, true, true,
            toggled(&VM::connectionToggled), ":/buttons/unconnected-normal" },
        { C::CommandSettings, kSettingsText, "cog", true, true, plain(&VM::showSettings) },
        { C::CommandDeviceSearch, "Поиск устройств", "wifi-lookup", true, true,
            plain(&VM::showDeviceSearchRequested) },
        { C::CommandPlay, "Регистрация", "play", false, true, toggled(&VM::playToggled) },
        { C::CommandRecord, "Запись", "record", false, true, plain(&VM::recordRequested) },
        { C::CommandStop, "Остановить", "stop", false, false, plain(&VM::stopRequested) },
        { C::CommandRemoveAll, "Очистить всё", "trash", false, true,
            plain(&VM::removeAllRequested) },
        { C::CommandFilter50, "Фильтр 50 Гц", "f50", true, true, toggled(&VM::filter50Toggled) },
        { C::CommandFilter60, "Фильтр 60 Гц", "f60", true, true, toggled(&VM::filter60Toggled) },
        { C::CommandFilterAT, "Антитреморный фильтр", "t", true, true,
            toggled(&VM::filterATToggled) },
        { C::CommandFilterAD, "Антидрейфовый фильтр", "zero", true, true,
            toggled(&VM::filterADToggled) },
    };
    return rows;
}

const char kConnectedPicture[] = ":/buttons/connect-normal";
const char kUnconnectedPicture[] = ":/buttons/unconnected-normal";
const char kPlayPicture[] = ":/buttons/play-normal";
const char kStopPicture[] = ":/buttons/stop-normal";

} // namespace

ApplicationCommandVM::ApplicationCommandVM(DefaultDeviceManager* manager, QObject* parent,
    ECGDocumentEditor* editor, SampleRecorder* recorder)
    : QObject(parent)
    , d(new ApplicationCommandVMPrivate(this))
{
    registerSessionMetaTypes();
    // SetActionActive may be invoked queued, by either name of the type.
    static const bool registered = [] {
        qRegisterMetaType<commandtype_s>("commandtype_s");
        qRegisterMetaType<commandtype_t>("commandtype_t");
        return true;
    }();
    Q_UNUSED(registered)
    d->manager = manager;
    d->editor = editor ? editor : ECGDocumentEditor::Instance();
    d->recorder = recorder ? recorder : SampleRecorder::instance();

    for (const CommandRow& row : commandRows()) {
        const bool translated = row.number == C::CommandSettings;
        auto* action = new QAction(
            translated ? tr(row.text) : QString::fromUtf8(row.text), this);
        const QString normal = row.normal ? QString::fromLatin1(row.normal)
                                          : QStringLiteral(":/buttons/%1-normal").arg(row.stem);
        const QString disabled = row.normal
            ? normal
            : QStringLiteral(":/buttons/%1-disabled").arg(row.stem);
        d->AddAction(row.number, action, normal, disabled, row.enabled, row.visible);
        const Announce announce = row.announce;
        connect(action, &QAction::changed, this, [this, action, announce]() {
            announce(this, action);
        });
    }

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
        connect(d->manager, &DefaultDeviceManager::connectionStateChanged, this,
            [this]() { onConnectionStateChanged(); }, Qt::QueuedConnection);
    }
    if (d->recorder) {
        connect(d->recorder, &SampleRecorder::isMonitoringChanged, this,
            [this]() { onMonitoringChanged(); }, Qt::QueuedConnection);
        connect(d->recorder, &SampleRecorder::isRecordingChanged, this,
            [this]() { onRecordingChanged(); }, Qt::QueuedConnection);
    }
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ApplicationCommandVM::~ApplicationCommandVM()
{
    delete d;
}

QAction* ApplicationCommandVM::GetCommandAction(commandtype_s commandType) const
{
    return d->commands.value(commandType, nullptr);
}

void ApplicationCommandVM::SetActionActive(commandtype_t commandType, bool active)
{
    if (QAction* action = GetCommandAction(commandType))
        action->setEnabled(active);
}

bool ApplicationCommandVM::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        retranslate();
    return QObject::eventFilter(watched, event);
}

void ApplicationCommandVM::retranslate()
{
    if (QAction* action = GetCommandAction(C::CommandSettings))
        action->setText(tr(kSettingsText));
}

void ApplicationCommandVM::onDocumentChanged(ECGDocumentEditor* editor, ECGDocument* document)
{
    Q_UNUSED(document)
    // The editor is read only while it lives: the announcement was queued.
    const bool hasSamples = editor && editor == d->editor && !d->editor->isEmpty();
    setEnabled(C::CommandPlay, d->recorder && d->recorder->canMonitor());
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
    if (device) {
        setPicture(C::CommandConnection, QString::fromLatin1(kConnectedPicture));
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
    setEnabled(C::CommandPlay, d->recorder && d->recorder->canMonitor());
    setVisible(C::CommandStop, d->recorder && d->recorder->isMonitoring());
}

void ApplicationCommandVM::onMonitoringChanged()
{
    const bool monitoring = d->recorder && d->recorder->isMonitoring();
    setPicture(C::CommandPlay, QString::fromLatin1(monitoring ? kStopPicture : kPlayPicture));
    onRecordingChanged();
    setVisible(C::CommandStop, monitoring);
}

void ApplicationCommandVM::onRecordingChanged()
{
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

void ApplicationCommandVM::setPicture(commandtype_s commandType, const QString& picture)
{
    if (QAction* action = GetCommandAction(commandType))
        action->setIcon(QIcon(picture));
}
