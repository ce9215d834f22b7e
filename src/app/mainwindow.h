#pragma once

#include "model/ecgenumerations.h"

#include <QList>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ApplicationCommandVM;
class BatteryChargeVM;
class CompoundDevice;
class DefaultDeviceManager;
class DeviceFilterSettingsVM;
class ECGDBStorage;
class ECGDocument;
class ECGDocumentContainer;
class ECGDocumentEditor;
class ECGGlobalComplexVM;
class ECGIndex;
class ECGLocalComplexVM;
class ECGNotificationVM;
class ECGNotifierWidget;
class ECGRegistrationSettingsVM;
class EcgFeaturesVM;
class EcgGlobalParametersVM;
class EcgParametersDataWidget;
class EcgWarningsVM;
class FileDialogFolders;
class GlobalSettingsManager;
class HeartRateVM;
class LeadVisibilityVM;
class MainGraphVM;
class MainViewerToolbar;
class MainWindowDevices;
class MainWindowPrompts;
class PatientDataVM;
class PatientDataWidget;
class PlotVisualizationSettingsManager;
class PrivilegedProcessLauncher;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QWTBufferedECGGraph;
class QwtControlPulseGraph;
class RecordExports;
class RecordFileRoads;
class SampleRecorder;
class SessionInfoWidget;
class StudyDataVM;
class StudyDataWidget;
class ToolbarIndicationWidget;
class UnsavedRecords;
class VerticalPushButton;

namespace Ui {
class MainWindow;
}

// What the main window works with; a null member stands for the program's one.
struct MainWindowServices {
    ECGDocumentEditor* editor = nullptr;
    DefaultDeviceManager* devices = nullptr;
    SampleRecorder* recorder = nullptr;
    // Looked up each time a road needs the database.
    std::function<ECGDBStorage*()> storage;
    PlotVisualizationSettingsManager* plotSettings = nullptr;
    GlobalSettingsManager* globalSettings = nullptr;
    // Runs the configuration offered for a newly connected device.
    PrivilegedProcessLauncher* launcher = nullptr;
};

// The workstation's one top-level window: the recording toolbar with the
// session and indicator bars, the ECG tab with the control-pulse strip and
// the live graph, three side panels of which at most one is open, the status
// bar with the pointer read-out and the scale box, and the menus of the
// numbered commands. Opening, saving, exports, settings and the
// recalculation are done by the record roads the window owns; every record
// reaches the editor through loadContainer().
//
// GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    using Services = MainWindowServices;

    struct SidePanelEntry {
        QDockWidget* dock = nullptr;
        VerticalPushButton* button = nullptr;
    };

    explicit MainWindow(ApplicationCommandVM* commands, QWidget* parent = nullptr, Services services = Services());
    ~MainWindow() override;

    void setRegistrationSettingsVM(ECGRegistrationSettingsVM* pVM);
    void setDeviceFilterSettingsVM(DeviceFilterSettingsVM* pVM);
    void setMainGraphVM(MainGraphVM* pVM);
    void setIndicationVM(HeartRateVM* pVM);
    void setIndicationVM(BatteryChargeVM* pVM);
    void setIndicationVM(EcgWarningsVM* pVM);
    void setIndicationVM(ECGNotificationVM* pVM);
    void setIndicationVM(EcgFeaturesVM* pVM);
    void setMetadataVM(StudyDataVM* pVM);
    void setMetadataVM(PatientDataVM* pVM);
    void setMetadataVM(EcgGlobalParametersVM* pVM);
    void setMetadataVM(ECGGlobalComplexVM* pVM);
    void setMetadataVM(ECGLocalComplexVM* pVM);
    void setLeadVisibilityVM(LeadVisibilityVM* pVM);

    // The questions to the user go through this object (the toolkit's own
    // dialogs unless a test sets another). The window takes it.
    void setPrompts(std::unique_ptr<MainWindowPrompts> prompts);
    MainWindowPrompts* prompts() const { return m_prompts.get(); }
    // The open command's file dialog starts in `folder` (where a notice says
    // record files wait) until a record file is chosen in a file dialog.
    void pointOpenDialogTo(const QString& folder);

    // Hands a container to the editor: the one road by which every record
    // replaces the open one. While the recorder monitors nothing is loaded
    // and the user is told why; edits of the open record are offered to be
    // saved first (mayReplace()); once the program shuts down nothing is
    // loaded. A load that throws counts as not loaded and shows the read
    // box; a container the editor did not take is deleted. True when the
    // editor took the container.
    bool loadContainer(ECGDocumentContainer* container, const QString& name);
    // True while the recorder monitors, when no record may be opened.
    bool loadsBlocked() const;
    // Whether the open record may be replaced now: false with the
    // monitoring box while the recorder monitors, and false when the user
    // keeps the record's unsaved edits (see confirmReplace()).
    bool mayReplace();
    // With unsaved edits asks "Сохранить изменения в записи «…»?":
    // "Сохранить" runs command 3's road and answers whether the record was
    // stored, "Не сохранять" answers true (and is not asked again until the
    // next edit), "Отмена" false. Without edits true.
    bool confirmReplace();
    // The same question about each recording the database refused that is
    // kept beside the open record: "Сохранить" stores it (awaited; a refusal
    // keeps it and answers false), "Не сохранять" drops it with a log line,
    // "Отмена" answers false.
    bool settleKeptRecords();
    // What is not stored: the recorder's unsaved records.
    UnsavedRecords* unsavedRecords() const;
    // The program shuts down: from here on no record replaces the open one
    // (a recording stored meanwhile stays stored) and nothing is asked or
    // shown; every question gets the answer that changes nothing, and the
    // log says what was not shown.
    void beginShutDown();

    // The record named on the command line, straight from disk; true when
    // it was loaded. A file that cannot be read gets the read box once the
    // event loop runs.
    bool loadFileOnStart(const QString& fileName);
    static QString getFileChecksum(const QString& fileName);
    void loadDocumentFromBase(const ECGIndex& idx);

    void updateHeader(ECGDocument* pDocument);
    void onPointerChanged();
    void setSidePanelEnabled(int index, bool enabled);

    // For the window's tests and the device handlers.
    QLabel* leadLabel() const { return m_leadLabel; }
    QLabel* xLabel() const { return m_xLabel; }
    QLabel* yLabel() const { return m_yLabel; }
    QComboBox* scaleBox() const { return m_scaleBox; }
    QMenu* leadMenu() const;
    QMenu* exportMenu() const { return m_exportMenu; }
    const QList<SidePanelEntry>& sidePanels() const { return m_sidePanels; }
    QWTBufferedECGGraph* liveGraph() const { return m_liveGraph; }
    QwtControlPulseGraph* pulseStrip() const { return m_pulseStrip; }
    MainViewerToolbar* recordingToolbar() const { return m_toolbar; }
    ECGNotifierWidget* notifier() const { return m_notifier; }
    ECGDocumentEditor* editor() const { return m_editor; }
    SampleRecorder* recorder() const { return m_recorder; }
    DefaultDeviceManager* devices() const { return m_devices; }

public slots:
    void OnNewFile();
    void OnOpenFile();
    void OnFileChecked(const QString& fileName, const QString& checkSum, const ECGIndex& idx);
    void OnSaveFileAs();
    // Command 4: the record to a file the user names.
    void OnSaveToFile();
    void OnTestFile();
    void OnCalibration();
    void OnShowDatabase();
    void OnAboutDialog();
    void OnPDFExport();
    void OnMITBIHExport();
    void OnDICOMExport();
    void onGraphPointer(QPointF point);
    void onGraphValue(ECGChannelNames channel, double time, double value);
    void onLeadVisibilitySettingsChanged();
    void onDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onConnectDevice();
    void onSearchDevices();
    void onDeviceMemory();
    void onDeviceFilesSync();
    void onDeviceOpened();
    void onDeviceClosed();
    void onShowSettingsDialog();
    void onStartMonitoring();
    void onStopMonitoring();
    void onStartRecording();
    void onDeviceConnected(CompoundDevice* pDevice);
    void onDebounceTimer();
    void onGlobalScaleSelected(int index);
    void onGraphVisualSettingsChanged();
    void onRecalculate();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Asks before the edits of the open record or a kept recording are lost.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBars();
    void buildSidePanels();
    void connectCommands(ApplicationCommandVM* commands);
    void buildEcgTab();
    void buildStatusBar();
    void rebuildLeadMenu();
    void retranslateFrame();
    // The box that refuses to replace the record while the recorder runs.
    void warnRecorderRuns();
    // The recorder's stored recording: the guarded load, without the
    // question when `keepsOpenRecord` (the open record has no samples and
    // all that was typed into it is in the recording).
    bool loadRecording(ECGDocumentContainer* container, bool keepsOpenRecord, bool unsaved);
    // A recording the database refused: taken now or not at all (the
    // recorder keeps it); a replacement is asked about as any other.
    bool placeUnsavedRecording(ECGDocumentContainer* container, bool keepsOpenRecord);
    // Hands the container to the editor: a load that throws counts as not
    // loaded and shows the read box; a container not taken is deleted.
    bool takeIntoEditor(ECGDocumentContainer* container, const QString& name);
    // Where the window's questions go: the prompts, or nowhere once the
    // program shuts down.
    MainWindowPrompts* asking() const;
    ECGDBStorage* storage() const;

    Ui::MainWindow* ui = nullptr;
    Services m_services;
    ECGDocumentEditor* m_editor = nullptr;
    DefaultDeviceManager* m_devices = nullptr;
    SampleRecorder* m_recorder = nullptr;
    PlotVisualizationSettingsManager* m_plotSettings = nullptr;
    GlobalSettingsManager* m_globalSettings = nullptr;
    std::unique_ptr<MainWindowPrompts> m_prompts;
    // Set by beginShutDown(): the answers that show nothing.
    std::unique_ptr<MainWindowPrompts> m_shutDownPrompts;
    bool m_shuttingDown = false;

    MainViewerToolbar* m_toolbar = nullptr;
    SessionInfoWidget* m_sessionInfo = nullptr;
    ToolbarIndicationWidget* m_indicators = nullptr;
    QwtControlPulseGraph* m_pulseStrip = nullptr;
    QWTBufferedECGGraph* m_liveGraph = nullptr;
    QLabel* m_leadLabel = nullptr;
    QLabel* m_xLabel = nullptr;
    QLabel* m_yLabel = nullptr;
    QLabel* m_scaleCaption = nullptr;
    QComboBox* m_scaleBox = nullptr;
    QMenu* m_exportMenu = nullptr;
    StudyDataWidget* m_studyPanel = nullptr;
    PatientDataWidget* m_patientPanel = nullptr;
    EcgParametersDataWidget* m_parametersPanel = nullptr;
    QList<SidePanelEntry> m_sidePanels;
    QList<QToolBar*> m_toolBars;
    bool m_titleShowsRecord = false;
    ECGNotifierWidget* m_notifier = nullptr;
    QTimer* m_debounceTimer = nullptr;
    bool m_pointerDirty = false;
    QPointer<LeadVisibilityVM> m_leadVisibilityVM;
    QPointer<MainGraphVM> m_mainGraphVM;
    bool m_calibrationRunning = false;
    bool m_calibrationQueued = false;

    std::unique_ptr<FileDialogFolders> m_folders;
    RecordFileRoads* m_fileRoads = nullptr;
    RecordExports* m_exports = nullptr;
    MainWindowDevices* m_deviceCommands = nullptr;
};
