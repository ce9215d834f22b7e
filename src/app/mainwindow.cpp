/*
 * Builds the program's main window and routes its commands to three helpers, for record files,
 * exports and devices, which reach back through callbacks in their Host structures. Records arrive
 * through loadContainer() or loadRecording(), pass the guards against a running recorder, an
 * awaited save and unsaved edits, and end in takeIntoEditor(). The editor's signals then bring the
 * title up to date. Questions go through asking(), which beginShutDown() switches to silent
 * answers for good. Menus, side panels, the scale box and the read-out are kept in step with the
 * settings, the view models and the interface language.
 */
#include "app/mainwindow.h"

#include "ui_mainwindow.h"

#include "app/filedialogfolders.h"
#include "app/mainwindowdevices.h"
#include "app/mainwindowprompts.h"
#include "app/recordexports.h"
#include "app/recordfileroads.h"
#include "app/recordrecalculation.h"
#include "database/ecglocaldbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "files/ecgdocumentcontainer.h"
#include "graphs/graphsources.h"
#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtcontrolpulsegraph.h"
#include "graphs/screencalibrationdialog.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"
#include "model/leadsystemconversion.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "session/unsavedrecords.h"
#include "settings/calibrationdrawingsettings.h"
#include "settings/globalsettings.h"
#include "settings/globalsettingsmanager.h"
#include "settings/platformprivilegedprocesslauncher.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/leadvisibilityvm.h"
#include "viewmodels/maingraphvm.h"
#include "viewmodels/screencalibrationvm.h"
#include "widgets/ecgnotifierwidget.h"
#include "widgets/ecgparametersdatawidget.h"
#include "widgets/mainviewertoolbar.h"
#include "widgets/patientdatawidget.h"
#include "widgets/sessioninfowidget.h"
#include "widgets/studydatawidget.h"
#include "widgets/toolbarindicationwidget.h"
#include "widgets/verticalpushbutton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <cmath>
#include <exception>

namespace {

// The pointer read-out is written at most once per tick.
constexpr int PointerDebounceMs = 50;
// How often a recording that arrived during an awaited save looks again.
constexpr int AwaitedSaveRetryMs = 50;
// The highest scale the box lists by itself; a larger one gets an extra
// entry of its own.
constexpr double LargestListedScale = 4.0;

// Answers 0.0 for an entry without a number and for an index outside the box, so callers can
// compare the result with a real scale without checking first.
double itemScale(const QComboBox* box, int index)
{
    bool ok = false;
    const double value = box->itemData(index).toDouble(&ok);
    return ok ? value : 0.0;
}

// Two decimals, padded to four characters: 1.5 gives "1.50". A plain %1 formats in the C locale,
// so the decimal point stays a point in every interface language.
QString readoutNumber(double value)
{
    return QStringLiteral("%1").arg(value, 4, 'f', 2);
}

// Two significant digits, not two decimals: 1.234 gives " 1.2", and 123 turns to the exponent form
// "1.2e+02".
QString graphNumber(double value)
{
    return QStringLiteral("%1").arg(value, 4, 'g', 2);
}

// The tool bars' titles, in the order the window adds them.
const char* const kToolBarTitles[] = {
    QT_TRANSLATE_NOOP("MainWindow", "Инструменты"),
    QT_TRANSLATE_NOOP("MainWindow", "Информация"),
    QT_TRANSLATE_NOOP("MainWindow", "Сессия"),
    QT_TRANSLATE_NOOP("MainWindow", "Индикаторы"),
    QT_TRANSLATE_NOOP("MainWindow", "Редактор метаданных"),
};

// The side panels in the order of the list: the dock's title, the button's text.
const char* const kSidePanelTexts[][2] = {
    { QT_TRANSLATE_NOOP("MainWindow", "Отчёт"), QT_TRANSLATE_NOOP("MainWindow", "Отчёт") },
    { QT_TRANSLATE_NOOP("MainWindow", "Пациент"), QT_TRANSLATE_NOOP("MainWindow", "Данные пациента") },
    { QT_TRANSLATE_NOOP("MainWindow", "Результаты измерений"),
        QT_TRANSLATE_NOOP("MainWindow", "Результаты измерений") },
};

// The answers while the program shuts down: nothing is shown, every
// question gets the answer that changes nothing, and the log says what was
// not shown.
class ShutDownPrompts : public MainWindowPrompts
{
public:
    QString getOpenFileName(
        QWidget*, const QString& caption, const QString&, const QString&) override
    {
        skipped(caption, QString());
        // An empty name is what a cancelled file dialog gives, so callers take their usual way
        // out.
        return QString();
    }
    QString getSaveFileName(
        QWidget*, const QString& caption, const QString&, const QString&) override
    {
        skipped(caption, QString());
        return QString();
    }
    QMessageBox::StandardButton information(
        QWidget*, const QString& title, const QString& text, QMessageBox::StandardButtons) override
    {
        skipped(title, text);
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton warning(
        QWidget*, const QString& title, const QString& text, QMessageBox::StandardButtons) override
    {
        skipped(title, text);
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons) override
    {
        skipped(title, text);
        // Cancel wins where it is offered: Yes, No and Cancel give Cancel, while Yes and No alone
        // give No.
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
    }
    QMessageBox::StandardButton critical(
        QWidget*, const QString& title, const QString& text) override
    {
        skipped(title, text);
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton confirm(
        QWidget*, const QString& title, const QString& text) override
    {
        skipped(title, text);
        return QMessageBox::No;
    }
    QMessageBox::StandardButton askToSaveChanges(QWidget*, const QString& recordName) override
    {
        skipped(QString(), QStringLiteral("save the edits of ") + recordName);
        // confirmReplace() and settleKeptRecords() take Cancel as a refusal: the record is neither
        // saved nor dropped and stays where it is, for the shut-down to deal with.
        return QMessageBox::Cancel;
    }
    int runModal(QDialog& dialog) override
    {
        skipped(QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle());
        // The dialog is never executed, so no nested event loop starts here. OnCalibration(), for
        // one, then stores nothing.
        return QDialog::Rejected;
    }
    bool openUrl(const QUrl& url) override
    {
        skipped(QStringLiteral("URL"), url.toString());
        return false;
    }

private:
    static void skipped(const QString& what, const QString& text)
    {
        qDebug().noquote().nospace() << "shut-down: not shown: [" << what << "] " << text << "\n";
    }
};

} // namespace

// A service left null falls back to the process-wide instance. The initialisers read m_services,
// not the parameter, which has been moved from by then; the class must therefore declare
// m_services ahead of the members that are set from it.
MainWindow::MainWindow(ApplicationCommandVM* commands, QWidget* parent, Services services)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_services(std::move(services))
    , m_editor(m_services.editor ? m_services.editor : ECGDocumentEditor::Instance())
    , m_devices(m_services.devices ? m_services.devices : DefaultDeviceManager::instance())
    , m_recorder(m_services.recorder ? m_services.recorder : SampleRecorder::instance())
    , m_plotSettings(m_services.plotSettings ? m_services.plotSettings : PlotVisualizationSettingsManager::instance())
    , m_globalSettings(m_services.globalSettings ? m_services.globalSettings : GlobalSettingsManager::instance())
    , m_prompts(std::make_unique<MainWindowPrompts>())
    , m_folders(std::make_unique<FileDialogFolders>())
{
    // These three must exist before buildToolBars(), which places them in the bars.
    m_toolbar = new MainViewerToolbar(commands, this, m_devices);
    m_sessionInfo = new SessionInfoWidget(this, m_editor);
    m_indicators = new ToolbarIndicationWidget(this);

    ui->setupUi(this);

    // buildToolBars() assigns m_toolBars as a whole and buildSidePanels() appends to it, so the
    // order of these two calls matters.
    buildToolBars();
    buildSidePanels();

    RecordFileRoads::Host roads;
    roads.window = this;
    // A callback and not a pointer, because setPrompts() and beginShutDown() can change what
    // asking() answers after the helpers have been built. The storage is handed over as a callback
    // too, so it is looked up when it is needed.
    roads.prompts = [this] { return asking(); };
    roads.editor = m_editor;
    roads.storage = [this] { return storage(); };
    roads.load = [this](ECGDocumentContainer* container, const QString& name) {
        return loadContainer(container, name);
    };
    roads.mayReplace = [this] { return mayReplace(); };
    // The same folders object goes to the exports below, so both helpers share what the dialogs
    // remember. The window owns it and the helpers only borrow it.
    roads.folders = m_folders.get();
    roads.printForm = &RecordExports::defaultPrintForm;
    m_fileRoads = new RecordFileRoads(std::move(roads), this);

    RecordExports::Host exports;
    exports.window = this;
    exports.prompts = [this] { return asking(); };
    exports.editor = m_editor;
    exports.printForm = &RecordExports::defaultPrintForm;
    exports.folders = m_folders.get();
    m_exports = new RecordExports(std::move(exports), this);

    MainWindowDevices::Host devices;
    devices.window = this;
    devices.prompts = [this] { return asking(); };
    devices.devices = m_devices;
    devices.recorder = m_recorder;
    devices.editor = m_editor;
    devices.storage = [this] { return storage(); };
    devices.mayReplace = [this] { return mayReplace(); };
    devices.load = [this](ECGDocumentContainer* container, const QString& name) {
        return loadContainer(container, name);
    };
    devices.readRefused = [this](const QString& name) { m_fileRoads->showReadError(name); };
    devices.launcher
        = m_services.launcher ? m_services.launcher : PlatformPrivilegedProcessLauncher::instance();
    m_deviceCommands = new MainWindowDevices(std::move(devices), this);

    connectCommands(commands);

    ui->ECGViewTabWidget->setCurrentIndex(0);
    ui->ECGViewTabWidget->setTabEnabled(1, false);

    buildEcgTab();
    buildStatusBar();

    // activated is emitted for a choice of the user only. The setCurrentIndex() calls in
    // onGraphVisualSettingsChanged() therefore do not come back here and set the scale a second
    // time.
    connect(m_scaleBox, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::onGlobalScaleSelected);
    connect(m_liveGraph, &EcgGraphBase::plotSynchronizationRequested, m_pulseStrip,
        &QwtControlPulseGraph::OnPlotSynchronizationRequest);
    connect(m_liveGraph, &EcgGraphBase::pointerCoordsChanged, this, &MainWindow::onGraphPointer);
    connect(m_liveGraph, &EcgGraphBase::valueChanged, this, &MainWindow::onGraphValue);
    connect(m_liveGraph, &EcgGraphBase::panningStarted, m_pulseStrip, &QwtControlPulseGraph::OnPanningStarted);
    connect(m_liveGraph, &EcgGraphBase::panningFinished, m_pulseStrip, &QwtControlPulseGraph::OnPanningFinished);
    connect(m_editor, &ECGDocumentEditor::documentClosed, this, &MainWindow::onDocumentChanges);
    connect(m_editor, &ECGDocumentEditor::documentCreated, this, &MainWindow::onDocumentChanges);
    connect(m_editor, &ECGDocumentEditor::documentLoaded, this, &MainWindow::onDocumentChanges);
    connect(m_editor, &ECGDocumentEditor::documentModified, this, &MainWindow::onDocumentChanges);
    connect(m_editor, &ECGDocumentEditor::identityChanged, this, &MainWindow::onDocumentChanges);
    // The recorder's recordings reach the editor by the same road.
    if (m_recorder)
        m_recorder->setRecordLoader(
            [this](ECGDocumentContainer* container, bool keepsOpenRecord, bool unsaved) {
                return loadRecording(container, keepsOpenRecord, unsaved);
            },
            this);
    // Queued, so that the slot runs from the window's own event loop and not inside the emitting
    // call, whichever thread that call is made in.
    connect(m_devices, &DefaultDeviceManager::deviceConnected, this, &MainWindow::onDeviceConnected,
        Qt::QueuedConnection);
    connect(m_plotSettings, &PlotVisualizationSettingsManager::settingsChanged, this,
        &MainWindow::onGraphVisualSettingsChanged);

    setAcceptDrops(true);
    updateHeader(nullptr);

    m_notifier = new ECGNotifierWidget(ui->centralwidget);

    // The timer ticks for as long as the window lives. Moves of the pointer only set
    // m_pointerDirty, and a tick that finds it unset writes nothing.
    m_debounceTimer = new QTimer(this);
    m_debounceTimer->setInterval(PointerDebounceMs);
    connect(m_debounceTimer, &QTimer::timeout, this, &MainWindow::onDebounceTimer);
    m_pointerDirty = false;
    m_debounceTimer->start();

    ui->centralwidget->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // From here on nothing may reach the window: while the toolkit takes it
    // apart it hides the docks, which unchecks the side bar's buttons, and
    // their slots would work on side panels already gone. Its own widgets,
    // its menus' entries and the objects it listens to are cut off first.
    ui->centralwidget->removeEventFilter(this);
    // The search is recursive, so it reaches the docks, their buttons and the menu entries.
    // disconnect(this) cuts only what ends at the window: the link from a dock's action to its
    // button stays, but the button's toggled signal no longer leads to setSidePanelEnabled().
    const QList<QObject*> children = findChildren<QObject*>();
    for (QObject* child : children)
        child->disconnect(this);
    // The recorder and both view models may be null, hence the check in the loop.
    const QObject* const sources[] = { m_editor, m_devices, m_recorder, m_plotSettings,
        m_leadVisibilityVM.data(), m_mainGraphVM.data() };
    for (const QObject* source : sources) {
        if (source)
            source->disconnect(this);
    }

    // The roads and the timer may refer to the form's widgets: they go first.
    delete m_fileRoads;
    m_fileRoads = nullptr;
    // Like m_fileRoads, this helper holds the raw pointer to m_folders. Left to the toolkit as
    // children of the window, both would be deleted only after that member had been destroyed.
    delete m_exports;
    m_exports = nullptr;
    delete m_deviceCommands;
    m_deviceCommands = nullptr;
    delete m_debounceTimer;
    m_debounceTimer = nullptr;
    // This frees only the structure that points to the form's widgets. The widgets are children of
    // the window and go with the base class, after this body has ended.
    delete ui;
}

void MainWindow::buildToolBars()
{
    QToolBar* tools = addToolBar(tr(kToolBarTitles[0]));
    tools->addWidget(m_toolbar);
    tools->setMaximumWidth(964);
    tools->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QToolBar* information = addToolBar(tr(kToolBarTitles[1]));
    information->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* spacer = new QLabel(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    information->addWidget(spacer);

    QToolBar* session = addToolBar(tr(kToolBarTitles[2]));
    session->setContentsMargins(0, 0, 0, 0);
    session->addWidget(m_sessionInfo);
    session->setMaximumWidth(QWIDGETSIZE_MAX); // as wide as its captions and a date ask
    session->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QToolBar* indicators = addToolBar(tr(kToolBarTitles[3]));
    indicators->setContentsMargins(0, 0, 0, 0);
    indicators->addWidget(m_indicators);
    indicators->setMaximumWidth(256);
    indicators->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The order is that of kToolBarTitles, since retranslateFrame() pairs bar and title by index.
    // The fifth bar is appended by buildSidePanels().
    m_toolBars = { tools, information, session, indicators };
}

void MainWindow::buildSidePanels()
{
    auto* metadata = new QToolBar(tr(kToolBarTitles[4]), this);
    m_toolBars.append(metadata);
    addToolBar(Qt::RightToolBarArea, metadata);
    auto* patientButton = new VerticalPushButton(tr(kSidePanelTexts[1][1]));
    auto* studyButton = new VerticalPushButton(tr(kSidePanelTexts[0][1]));
    auto* parametersButton = new VerticalPushButton(tr(kSidePanelTexts[2][1]));
    for (VerticalPushButton* button : { patientButton, studyButton, parametersButton })
        button->setCheckable(true);
    metadata->addWidget(studyButton);
    metadata->addWidget(patientButton);
    metadata->addWidget(parametersButton);

    // The panels are made without a parent; setWidget() below hands each one to its dock, which
    // then owns it.
    m_studyPanel = new StudyDataWidget();
    m_patientPanel = new PatientDataWidget();
    m_parametersPanel = new EcgParametersDataWidget();
    // The rows must keep the order of kSidePanelTexts, because a panel's position in m_sidePanels
    // is also its row there when the language changes. The order of the buttons on the bar is set
    // separately above.
    const struct {
        const char* title;
        QWidget* panel;
        VerticalPushButton* button;
    } panels[] = {
        { kSidePanelTexts[0][0], m_studyPanel, studyButton },
        { kSidePanelTexts[1][0], m_patientPanel, patientButton },
        { kSidePanelTexts[2][0], m_parametersPanel, parametersButton },
    };
    for (const auto& panel : panels) {
        auto* dock = new QDockWidget(tr(panel.title), this);
        dock->setWidget(panel.panel);
        // Hidden from the start, which agrees with the unchecked buttons.
        dock->hide();
        addDockWidget(Qt::RightDockWidgetArea, dock);
        // Taken before the append, so it is the position the new entry gets. The lambda below
        // keeps a copy of it as the panel's number for setSidePanelEnabled().
        const int index = m_sidePanels.size();
        m_sidePanels.append(SidePanelEntry { dock, panel.button });
        connect(panel.button, &QAbstractButton::toggled, this,
            [this, index](bool checked) { setSidePanelEnabled(index, checked); });
        // A dock closed by its own title button is closed for its side-bar
        // button too.
        VerticalPushButton* button = panel.button;
        connect(dock->toggleViewAction(), &QAction::toggled, button, [button](bool shown) {
            if (!shown)
                button->setChecked(false);
        });
    }
}

void MainWindow::connectCommands(ApplicationCommandVM* commands)
{
    m_exportMenu = nullptr;
    // The row order is the order of the entries within each menu. A row without a menu is only
    // connected here, and a command that has no action is passed over. The export rows name no
    // menu because theirs is created during the loop, right after the calibration row; that row
    // must therefore stay ahead of them.
    const struct {
        commandtype_s command;
        QMenu* menu;
        void (MainWindow::*handler)();
    } table[] = {
        { commandtype_s::CommandNewFile, ui->FileMenu, &MainWindow::OnNewFile },
        { commandtype_s::CommandOpenFile, ui->FileMenu, &MainWindow::OnOpenFile },
        { commandtype_s::CommandSaveFile, ui->FileMenu, &MainWindow::OnSaveFileAs },
        { commandtype_s::CommandSaveFileAs, ui->FileMenu, &MainWindow::OnSaveToFile },
        { commandtype_s::CommandScreenCalibration, ui->ServiceMenu, &MainWindow::OnCalibration },
        { commandtype_s::CommandExportPDF, nullptr, &MainWindow::OnPDFExport },
        { commandtype_s::CommandExportMITBIH, nullptr, &MainWindow::OnMITBIHExport },
        { commandtype_s::CommandExportDICOM, nullptr, &MainWindow::OnDICOMExport },
        { commandtype_s::CommandShowDatabase, ui->ServiceMenu, &MainWindow::OnShowDatabase },
        { commandtype_s::CommandAbout, ui->HelpMenu, &MainWindow::OnAboutDialog },
        { commandtype_s::CommandConnection, ui->ServiceMenu, &MainWindow::onConnectDevice },
        { commandtype_s::CommandDeviceMemory, ui->ServiceMenu, &MainWindow::onDeviceMemory },
        { commandtype_s::CommandDeviceFilesSync, ui->ServiceMenu, &MainWindow::onDeviceFilesSync },
        { commandtype_s::CommandSettings, ui->ServiceMenu, &MainWindow::onShowSettingsDialog },
        { commandtype_s::CommandDeviceSearch, nullptr, &MainWindow::onSearchDevices },
        { commandtype_s::CommandPlay, nullptr, &MainWindow::onStartMonitoring },
        { commandtype_s::CommandStop, nullptr, &MainWindow::onStopMonitoring },
        { commandtype_s::CommandRecalculation, nullptr, &MainWindow::onRecalculate },
        { commandtype_s::CommandRecord, nullptr, &MainWindow::onStartRecording },
    };
    for (const auto& row : table) {
        QAction* action = commands ? commands->GetCommandAction(row.command) : nullptr;
        if (!action)
            continue;
        QMenu* menu = row.menu;
        const bool toExport = row.command == commandtype_s::CommandExportPDF
            || row.command == commandtype_s::CommandExportMITBIH || row.command == commandtype_s::CommandExportDICOM;
        if (toExport)
            menu = m_exportMenu;
        if (menu)
            menu->addAction(action);
        connect(action, &QAction::triggered, this, row.handler);
        // The export submenu follows the File menu's own commands.
        if (row.command == commandtype_s::CommandScreenCalibration && !m_exportMenu)
            m_exportMenu = ui->FileMenu->addMenu(tr("Экспорт"));
    }
    // Makes sure the submenu exists even when there were no commands or the calibration action was
    // absent: eventFilter() sets its title without checking for null.
    if (!m_exportMenu)
        m_exportMenu = ui->FileMenu->addMenu(tr("Экспорт"));
}

void MainWindow::buildEcgTab()
{
    auto* layout = new QHBoxLayout(ui->ECGTab);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    ui->ECGTab->setContentsMargins(0, 0, 0, 0);

    // Both graphs get the same services the window uses, so a replaced editor or recorder given in
    // Services reaches them too.
    GraphSources sources;
    sources.editor = m_editor;
    sources.recorder = m_recorder;
    sources.globalSettings = m_globalSettings;
    sources.visualSettings = m_plotSettings;
    m_pulseStrip = new QwtControlPulseGraph(nullptr, sources);
    m_liveGraph = new QWTBufferedECGGraph(nullptr, sources);
    m_liveGraph->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_liveGraph->setContentsMargins(0, 0, 0, 0);
    m_pulseStrip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pulseStrip->setContentsMargins(0, 0, 0, 0);
    // The fixed width decides the split: both widgets have stretch 1, but the strip cannot grow
    // past 80 pixels, so the live graph takes the remaining width. addWidget() also makes the tab
    // the parent of both, which were created without one.
    m_pulseStrip->setFixedWidth(80);
    layout->addWidget(m_pulseStrip, 1);
    layout->addWidget(m_liveGraph, 1);
}

void MainWindow::buildStatusBar()
{
    m_leadLabel = new QLabel(this);
    m_xLabel = new QLabel(this);
    m_yLabel = new QLabel(this);
    m_scaleCaption = new QLabel(tr("Масштаб:"), this);
    m_scaleBox = new QComboBox(this);
    m_leadLabel->setMinimumWidth(128);
    m_xLabel->setMinimumWidth(64);
    m_yLabel->setMinimumWidth(96);
    m_scaleBox->setMinimumWidth(64);
    for (QWidget* widget : { static_cast<QWidget*>(m_leadLabel), static_cast<QWidget*>(m_xLabel),
             static_cast<QWidget*>(m_yLabel), static_cast<QWidget*>(m_scaleCaption),
             static_cast<QWidget*>(m_scaleBox) })
        statusBar()->addWidget(widget, 0);
    // The data of an entry is the scale as a factor, 1.0 for 100%. onGraphVisualSettingsChanged()
    // recognises its extra entry by a last value above LargestListedScale, so the highest entry
    // added here must not exceed that constant.
    m_scaleBox->addItem(tr("100%"), 1.0);
    m_scaleBox->addItem(tr("200%"), 2.0);
    m_scaleBox->addItem(tr("300%"), 3.0);
    m_scaleBox->addItem(tr("400%"), 4.0);
    m_scaleBox->setCurrentIndex(0);
}

QMenu* MainWindow::leadMenu() const
{
    return ui->LeadCheckMenu;
}

ECGDBStorage* MainWindow::storage() const
{
    // Asked anew on each call and not kept in a member, unlike the other services, so a storage
    // that is replaced or created later is the one found.
    return m_services.storage ? m_services.storage() : ECGLocalDBStorage::instance();
}

void MainWindow::setPrompts(std::unique_ptr<MainWindowPrompts> prompts)
{
    // A null argument is ignored, so asking() always has an object to answer with. Replacing the
    // prompts deletes the earlier ones: a pointer got from asking() must not be kept across this
    // call. After beginShutDown() the new prompts are stored but no longer asked.
    if (prompts)
        m_prompts = std::move(prompts);
}

void MainWindow::pointOpenDialogTo(const QString& folder)
{
    m_folders->pointOpenTo(FileDialogFolders::Kind::Record, folder);
}

// ---- view models -----------------------------------------------------------

void MainWindow::setRegistrationSettingsVM(ECGRegistrationSettingsVM* pVM)
{
    m_toolbar->setRegistrationSettingsVM(pVM);
}

void MainWindow::setDeviceFilterSettingsVM(DeviceFilterSettingsVM* pVM)
{
    m_toolbar->setDeviceFilterSettingsVM(pVM);
}

void MainWindow::setMainGraphVM(MainGraphVM* pVM)
{
    m_toolbar->setMainGraphVM(pVM);
    m_liveGraph->setMainGraphVM(pVM);
    // The slot is a lambda and cannot be named for disconnecting, so all links of this signal to
    // the window are cut. Without this the earlier view model would go on marking the read-out for
    // renewal.
    if (m_mainGraphVM)
        disconnect(m_mainGraphVM, &MainGraphVM::pointerChanged, this, nullptr);
    m_mainGraphVM = pVM;
    if (pVM)
        connect(pVM, &MainGraphVM::pointerChanged, this, [this] { m_pointerDirty = true; });
}

void MainWindow::setIndicationVM(HeartRateVM* pVM)
{
    m_indicators->setViewModel(pVM);
}

void MainWindow::setIndicationVM(BatteryChargeVM* pVM)
{
    m_indicators->setViewModel(pVM);
}

void MainWindow::setIndicationVM(EcgWarningsVM* pVM)
{
    m_indicators->setViewModel(pVM);
}

void MainWindow::setIndicationVM(ECGNotificationVM* pVM)
{
    m_notifier->setViewModel(pVM);
}

void MainWindow::setIndicationVM(EcgFeaturesVM*)
{
}

void MainWindow::setMetadataVM(StudyDataVM* pVM)
{
    m_studyPanel->setViewModel(pVM);
}

void MainWindow::setMetadataVM(PatientDataVM* pVM)
{
    m_patientPanel->setViewModel(pVM);
}

void MainWindow::setMetadataVM(EcgGlobalParametersVM* pVM)
{
    m_parametersPanel->setViewModel(pVM);
}

void MainWindow::setMetadataVM(ECGGlobalComplexVM* pVM)
{
    m_parametersPanel->setViewModel(pVM);
}

void MainWindow::setMetadataVM(ECGLocalComplexVM* pVM)
{
    m_parametersPanel->setViewModel(pVM);
}

void MainWindow::setLeadVisibilityVM(LeadVisibilityVM* pVM)
{
    if (m_leadVisibilityVM)
        disconnect(m_leadVisibilityVM, &LeadVisibilityVM::settingsChanged, this, nullptr);
    // Stored before the rebuild, which reads the member. Null is allowed: the rebuild then only
    // empties the menu.
    m_leadVisibilityVM = pVM;
    rebuildLeadMenu();
    if (pVM)
        connect(pVM, &LeadVisibilityVM::settingsChanged, this, &MainWindow::onLeadVisibilitySettingsChanged);
}

void MainWindow::onLeadVisibilitySettingsChanged()
{
    rebuildLeadMenu();
}

void MainWindow::rebuildLeadMenu()
{
    QMenu* menu = ui->LeadCheckMenu;
    // The rebuild may run inside the signal of the entry that was clicked:
    // the old entries leave the menu now and are deleted once that signal has
    // returned.
    const QList<QAction*> old = menu->actions();
    for (QAction* action : old) {
        menu->removeAction(action);
        // Until its deferred deletion an old entry still exists; cut off from the window, it can
        // no longer flip a lead.
        action->disconnect(this);
        action->deleteLater();
    }
    if (!m_leadVisibilityVM)
        return;
    const QList<QPair<ECGChannelNames, bool>> settings = m_leadVisibilityVM->visibilitySettings();
    for (const auto& entry : settings) {
        const ECGChannelNames lead = entry.first;
        auto* action = new QAction(LeadSystemConversion::GetChannelName(lead), menu);
        action->setCheckable(true);
        // The check is set before toggled is connected. The other way round, filling the menu
        // would count as a click on each visible lead and hide it.
        action->setChecked(entry.second);
        menu->addAction(action);
        // Only a change of the check, not of the text or the enabling, flips
        // the lead.
        connect(action, &QAction::toggled, this, [this, lead](bool) {
            // The view model flips its own state and is not told the new value, so the menu has to
            // show the same state beforehand. The rebuild on settingsChanged keeps the two
            // together.
            if (m_leadVisibilityVM)
                m_leadVisibilityVM->ToggleVisibility(lead);
        });
    }
}

// ---- side panels -------------------------------------------------------------

void MainWindow::setSidePanelEnabled(int index, bool enabled)
{
    if (index < 0 || index >= m_sidePanels.size())
        return;
    // Unchecking the button emits toggled, which calls this method again with false. That inner
    // call finds the button unchecked already, so nothing more is emitted and the recursion ends
    // after one level.
    if (!enabled) {
        m_sidePanels[index].button->setChecked(false);
        m_sidePanels[index].dock->hide();
        return;
    }
    // At most one panel stays open. With panel 0 open, checking button 1 hides dock 0, whose
    // action unchecks button 0, and then shows dock 1. The setChecked(false) below also covers a
    // button whose dock was hidden already.
    for (int i = 0; i < m_sidePanels.size(); ++i) {
        const SidePanelEntry entry = m_sidePanels.at(i);
        if (i == index) {
            entry.dock->show();
        } else {
            entry.dock->hide();
            entry.button->setChecked(false);
        }
    }
}

// ---- read-out, scale, title ------------------------------------------------

void MainWindow::onDebounceTimer()
{
    if (!m_pointerDirty)
        return;
    // Cleared before the labels are written, so a change announced during the writing marks the
    // next tick and is not lost. However many moves fall between two ticks, they cost one write.
    m_pointerDirty = false;
    onPointerChanged();
}

void MainWindow::onPointerChanged()
{
    if (!m_mainGraphVM)
        return;
    const ECGChannelNames channel = m_mainGraphVM->currentChannel();
    m_leadLabel->setText(tr("Отведение: %1").arg(LeadSystemConversion::GetChannelName(channel)));
    m_xLabel->setText(tr("X: %1 сек").arg(readoutNumber(m_mainGraphVM->currentX())));
    double value = m_mainGraphVM->currentY();
    QString unit = tr("мВ");
    // This channel is shown in thousandths of the unit its value comes in: 0.25 reads 250.00 with
    // the unit мОм. Other channels are shown as they come, in мВ.
    if (channel == ECGChannelNames::Resp) {
        unit = tr("мОм");
        value *= 1000.0;
    }
    m_yLabel->setText(QStringLiteral("Y: %1 %2").arg(readoutNumber(value), unit));
}

void MainWindow::onGraphPointer(QPointF point)
{
    // Written at once, without waiting for the timer. If the main graph view model has announced a
    // change as well, the next tick overwrites both labels.
    m_xLabel->setText(QStringLiteral("X: %1").arg(graphNumber(point.x())));
    m_yLabel->setText(QStringLiteral("Y: %1").arg(graphNumber(point.y())));
}

void MainWindow::onGraphValue(ECGChannelNames channel, double time, double value)
{
    // The live graph reports its values through the main graph view model;
    // a graph that reports them here writes them into the X and Y labels.
    m_leadLabel->setText(LeadSystemConversion::GetChannelName(channel));
    m_xLabel->setText(tr("%1 сек").arg(graphNumber(time)));
    m_yLabel->setText(tr("%1 мВ").arg(graphNumber(value)));
}

void MainWindow::onGlobalScaleSelected(int index)
{
    m_plotSettings->setGlobalScale(itemScale(m_scaleBox, index));
}

void MainWindow::onGraphVisualSettingsChanged()
{
    // Starting from the four listed entries, a scale of 5.0 appends "500%" as the fifth, a
    // following 6.0 turns that entry into "600%", and a following 2.0 removes it and selects the
    // second entry. The extra entry is recognised by its value alone, so no separate flag is
    // needed.
    const double scale = m_plotSettings->globalScale();
    const int last = m_scaleBox->count() - 1;
    const double lastScale = last >= 0 ? itemScale(m_scaleBox, last) : 0.0;
    int match = -1;
    for (int i = 0; i < m_scaleBox->count(); ++i) {
        // An exact comparison is enough for the listed scales: 1.0 to 4.0 are stored without
        // rounding.
        if (itemScale(m_scaleBox, i) == scale) {
            match = i;
            break;
        }
    }

    if (scale > LargestListedScale) {
        // One extra entry above the listed scales, always last, follows the
        // scale, also one below its earlier value.
        // The whole percent, read past the rounding of the product (4.1 is 410%).
        const QString text = tr("%1%").arg(static_cast<qint64>(std::floor(100.0 * scale + 1e-9)));
        if (lastScale <= LargestListedScale) {
            m_scaleBox->addItem(text, scale);
        } else {
            m_scaleBox->setItemText(last, text);
            m_scaleBox->setItemData(last, scale);
        }
        m_scaleBox->setCurrentIndex(m_scaleBox->count() - 1);
        return;
    }
    // The match found above stays valid after the removal: the extra entry is the last one and its
    // value is above the limit, so a scale within the limit can only have matched an entry before
    // it.
    if (lastScale > LargestListedScale)
        m_scaleBox->removeItem(last);
    // A scale that matches no entry leaves the current one.
    if (match != -1 && match < m_scaleBox->count())
        m_scaleBox->setCurrentIndex(match);
}

void MainWindow::onDocumentChanges(ECGDocumentEditor*, ECGDocument* pDocument)
{
    updateHeader(pDocument);
}

void MainWindow::updateHeader(ECGDocument* pDocument)
{
    // Remembered for eventFilter(), which has to know after a language change whether to form the
    // record's title again or the one for a new examination.
    m_titleShowsRecord = pDocument != nullptr;
    if (!pDocument) {
        setWindowTitle(tr("Новое обследование"));
        return;
    }
    // One arg() call with three strings fills the places in a single pass. Chained calls would
    // treat a "%2" inside the number or the patient's text as a place still to be filled.
    setWindowTitle(tr("обсл.№ %1 Дата: %2 Пациент: %3")
                       .arg(pDocument->identCode(),
                           pDocument->study().acquired().toString(QStringLiteral("dd.MM.yyyy")),
                           pDocument->patientRecord().shortInfo()));
}

bool MainWindow::eventFilter(QObject* object, QEvent* event)
{
    // The central widget receives the language change as a child of the window. The event is not
    // consumed: it goes on to the base class below, and the widget still handles it itself.
    if (object == ui->centralwidget && event->type() == QEvent::LanguageChange) {
        // The form's texts bring back its own title; the record's is formed
        // again in the new language.
        ui->retranslateUi(this);
        updateHeader(m_titleShowsRecord ? m_editor->currentDocument() : nullptr);
        m_scaleCaption->setText(tr("Масштаб:"));
        m_exportMenu->setTitle(tr("Экспорт"));
        retranslateFrame();
    }
    return QMainWindow::eventFilter(object, event);
}

void MainWindow::retranslateFrame()
{
    // Title and widget are paired by position alone. A bar or panel added to these lists needs its
    // row in the matching table, or the loop reads past the table's end.
    for (int i = 0; i < m_toolBars.size(); ++i)
        m_toolBars[i]->setWindowTitle(tr(kToolBarTitles[i]));
    for (int i = 0; i < m_sidePanels.size(); ++i) {
        m_sidePanels[i].dock->setWindowTitle(tr(kSidePanelTexts[i][0]));
        m_sidePanels[i].button->setText(tr(kSidePanelTexts[i][1]));
    }
    // The dates of the window's editors follow the interface language.
    setLocale(QLocale());
    // A read-out on show is written again in the new language.
    if (!m_leadLabel->text().isEmpty())
        onPointerChanged();
}

// ---- loading ---------------------------------------------------------------

bool MainWindow::loadsBlocked() const
{
    // Without a recorder nothing is blocked. Plain monitoring blocks a load too, not only a
    // recording.
    return m_recorder && m_recorder->isMonitoring();
}

bool MainWindow::mayReplace()
{
    // The recorder is checked before the question, so the user is not asked about edits for a load
    // that would be refused anyway. An answer of true may already have saved or dropped the edits,
    // so callers should ask only when they are about to replace the record.
    if (loadsBlocked()) {
        warnRecorderRuns();
        return false;
    }
    return confirmReplace();
}

void MainWindow::warnRecorderRuns()
{
    const bool recording = m_recorder && m_recorder->isRecording();
    asking()->warning(this, tr("Ошибка"),
        recording ? tr("Остановите регистрацию, чтобы открыть запись")
                  : tr("Остановите мониторинг, чтобы открыть запись"));
}

bool MainWindow::confirmReplace()
{
    // While the save chosen before a replacement is awaited, nothing else
    // replaces the record.
    if (m_fileRoads->awaitsSave())
        return false;
    UnsavedRecords* unsaved = unsavedRecords();
    // Where there are UnsavedRecords, they alone decide whether something would be lost; the
    // editor's own flag counts only without them.
    if (unsaved ? !unsaved->editorRecordUnsaved() : !m_editor->hasUnsavedChanged())
        return true;
    const QString name = m_editor->recordName();
    switch (asking()->askToSaveChanges(this, name)) {
    case QMessageBox::Save:
        // The choice to save is not yet a permission: the replacement goes on only if this call
        // answers true.
        return m_fileRoads->saveBeforeReplacing();
    case QMessageBox::Discard:
        qDebug().noquote().nospace() << "the edits of [" << name << "] are dropped";
        if (unsaved)
            unsaved->dropEditorRecord();
        // The record is still in the editor at this point; the caller puts another in its place or
        // closes the window.
        return true;
    default:
        return false;
    }
}

bool MainWindow::settleKeptRecords()
{
    // Asks about one kept recording after another and stops at the first cancel or failed save.
    // With three of them answered save, discard and cancel, the first two are settled, the third
    // stays kept and the answer is false, so the window does not close. A later attempt asks only
    // about what is still held.
    UnsavedRecords* unsaved = unsavedRecords();
    if (!unsaved)
        return true;
    for (const UnsavedRecords::Kept& kept : unsaved->kept()) {
        // An answer given meanwhile may have settled it.
        if (!unsaved->holds(kept.key))
            continue;
        const QString name = ECGDocumentEditor::listedName(kept.record);
        switch (asking()->askToSaveChanges(this, name)) {
        case QMessageBox::Save:
            // A refusal has been shown; the recording stays kept.
            if (!m_fileRoads->storeAwaited(kept.record, name))
                return false;
            // Released only after the store has succeeded; done earlier, a refused save would
            // leave the recording held nowhere.
            unsaved->release(kept.key);
            break;
        case QMessageBox::Discard:
            qDebug().noquote().nospace() << "the unsaved recording [" << name << "] is dropped";
            unsaved->release(kept.key);
            break;
        default:
            return false;
        }
    }
    return true;
}

UnsavedRecords* MainWindow::unsavedRecords() const
{
    // Null also when there is no recorder. Callers treat that as no kept recordings and turn to
    // the editor's flag for the open record.
    return m_recorder ? m_recorder->unsavedRecords() : nullptr;
}

void MainWindow::beginShutDown()
{
    if (m_shuttingDown)
        return;
    m_shuttingDown = true;
    // The ordinary prompts are not replaced but kept beside these, since a dialog opened through
    // them may still be running further up the call stack. Nothing sets the flag or the silent
    // prompts back, so the change is final.
    m_shutDownPrompts = std::make_unique<ShutDownPrompts>();
}

MainWindowPrompts* MainWindow::asking() const
{
    return m_shutDownPrompts ? m_shutDownPrompts.get() : m_prompts.get();
}

bool MainWindow::loadContainer(ECGDocumentContainer* container, const QString& name)
{
    // Takes over the container whatever the outcome: on true the editor has it, on false it has
    // been deleted. A caller must not touch it after a refusal.
    if (!container)
        return false;
    if (m_shuttingDown) {
        qDebug().noquote().nospace() << "[" << name << "] is not loaded: the program shuts down\n";
        delete container;
        return false;
    }
    if (!mayReplace()) {
        delete container;
        return false;
    }
    return takeIntoEditor(container, name);
}

bool MainWindow::loadRecording(ECGDocumentContainer* container, bool keepsOpenRecord, bool unsaved)
{
    // The container is taken over here as well: it goes to the editor, is deleted, or is held by
    // the timer further down. An answer of false therefore does not always mean that the recording
    // is gone; it may still be loaded once an awaited save has ended.
    if (m_shuttingDown) {
        qDebug().noquote()
            << (unsaved ? "the unsaved recording is not loaded: the program shuts down and keeps it\n"
                        : "the new recording is not loaded: the program shuts down\n");
        delete container;
        return false;
    }
    if (unsaved)
        return placeUnsavedRecording(container, keepsOpenRecord);
    // The open record is not part of this recording, so it is asked about as for a file.
    if (!keepsOpenRecord)
        return loadContainer(container, QString());
    // All that was typed into the open record is in the recording: nothing
    // is asked about it. The guards of every other load still hold.
    if (loadsBlocked()) {
        warnRecorderRuns();
        delete container;
        return false;
    }
    if (m_fileRoads->awaitsSave()) {
        // Taken once the wait has ended, and then asked about like any other
        // replacement: the wait may have ended in one.
        qDebug().noquote() << "the new recording waits for the awaited save\n";
        // The timer gets no context object on purpose of ownership: the callback has to run even
        // when the window is gone, because it is then the one place left that can delete the
        // container.
        const QPointer<MainWindow> self(this);
        QTimer::singleShot(AwaitedSaveRetryMs, [self, container] {
            // The second argument steers the retry. While the save is still awaited it is true and
            // leads back into this wait; afterwards it is false and leads to loadContainer(),
            // which asks. A save of about 120 ms is thus looked at after roughly 50 and 100 ms and
            // the recording is taken at about 150 ms.
            if (self)
                self->loadRecording(container, self->m_fileRoads->awaitsSave(), false);
            else
                delete container;
        });
        return false;
    }
    return takeIntoEditor(container, QString());
}

bool MainWindow::placeUnsavedRecording(ECGDocumentContainer* container, bool keepsOpenRecord)
{
    // Decided now: the recorder keeps what is not taken, so nothing waits
    // here. While the recorder monitors or a save is awaited it stays kept.
    if (loadsBlocked() || m_fileRoads->awaitsSave() || (!keepsOpenRecord && !confirmReplace())) {
        delete container;
        return false;
    }
    // The name serves only the messages. If the record cannot be read here, the name stays empty
    // and takeIntoEditor() reports the failure when it tries the load itself.
    QString name;
    try {
        name = ECGDocumentEditor::listedName(container->LoadDocument());
    } catch (...) {
    }
    return takeIntoEditor(container, name);
}

bool MainWindow::takeIntoEditor(ECGDocumentContainer* container, const QString& name)
{
    bool taken = false;
    try {
        m_editor->LoadDocument(container);
        // Success is judged by whether the editor now holds this very container, so a load that
        // returns without an exception but did not take it counts as failed too.
        taken = m_editor->currentContainer() == container;
    } catch (const std::exception& e) {
        qDebug().noquote().nospace() << "cannot load file [" << name << "]: " << QString::fromLocal8Bit(e.what())
                                     << "\n";
    } catch (...) {
        qDebug().noquote().nospace() << "cannot load file [" << name << "]: unknown error\n";
    }
    if (!taken) {
        // Ownership passes to the editor only on success, so the refused container is deleted
        // here, before the message is shown. The caller gets false and has nothing to clean up.
        delete container;
        m_fileRoads->showReadError(name);
    }
    return taken;
}

bool MainWindow::loadFileOnStart(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    qDebug().noquote().nospace() << "trying to load file [" << fileName << "]\n";
    // Only a trial: the file is read into this local record to find out whether it can be read,
    // and the editor later loads from the container. An unreadable file thus never reaches the
    // question about replacing the open record.
    ECGDocument record;
    ECGDocumentContainer* container = nullptr;
    if (RecordFileRoads::readFile(fileName, record))
        container = RecordFileRoads::loadableContainer(fileName);
    if (!container) {
        // Shown once the window is up and the event loop runs.
        QTimer::singleShot(0, this, [this, fileName] { m_fileRoads->showReadError(fileName); });
        return false;
    }
    return loadContainer(container, fileName);
}

QString MainWindow::getFileChecksum(const QString& fileName)
{
    return RecordFileRoads::getFileChecksum(fileName);
}

void MainWindow::loadDocumentFromBase(const ECGIndex& idx)
{
    m_fileRoads->loadDocumentFromBase(idx);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Any dragged URLs are welcome here; whether they can be opened is decided at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    // No check is needed: move events come only after the enter event has been accepted.
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls() && m_fileRoads->loadDropped(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- commands ----------------------------------------------------------------

void MainWindow::OnNewFile()
{
    // A recording in progress would lose what it has collected; monitoring
    // alone is cleared.
    if (m_recorder && m_recorder->isRecording()) {
        warnRecorderRuns();
        return;
    }
    if (!confirmReplace())
        return;
    // Reached only with the old record saved, dropped or free of edits.
    m_editor->NewDocument();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The open record first, then each recording the database refused that
    // is kept beside it.
    if (!confirmReplace() || !settleKeptRecords()) {
        // During the shut-down the silent answer is Cancel, so a close request with unsaved edits
        // is turned down here as well.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::OnOpenFile()
{
    // Refused before a file is picked.
    if (loadsBlocked()) {
        warnRecorderRuns();
        return;
    }
    // The recorder may be started while the file dialog is open. A load that comes back through
    // the callback given to the helper meets the same check again in loadContainer().
    m_fileRoads->openFile();
}

void MainWindow::OnFileChecked(const QString& fileName, const QString& checkSum, const ECGIndex& idx)
{
    m_fileRoads->fileChecked(fileName, checkSum, idx);
}

void MainWindow::OnSaveFileAs()
{
    m_fileRoads->saveFileAs();
}

void MainWindow::OnSaveToFile()
{
    m_fileRoads->saveToFile();
}

void MainWindow::OnTestFile()
{
    m_exports->testFile();
}

void MainWindow::OnShowDatabase()
{
    m_fileRoads->showDatabase();
}

void MainWindow::OnAboutDialog()
{
    m_exports->showAboutDialog();
}

void MainWindow::OnPDFExport()
{
    m_exports->exportPDF();
}

void MainWindow::OnMITBIHExport()
{
    m_exports->exportMITBIH();
}

void MainWindow::OnDICOMExport()
{
    m_exports->exportDICOM();
}

void MainWindow::onShowSettingsDialog()
{
    m_exports->showSettingsDialog();
}

void MainWindow::onRecalculate()
{
    RecordRecalculation::recalculate(*m_editor, *asking(), this);
}

void MainWindow::OnCalibration()
{
    // The modal dialog runs an event loop of its own, in which the menu command or another show
    // event could ask for a second calibration. The flag turns such a request down.
    if (m_calibrationRunning)
        return;
    m_calibrationRunning = true;
    const CalibrationDrawingSettings drawing(50, 50, 4, 4);
    GlobalSettings settings = m_globalSettings->globalSettings();
    auto* vm = new ScreenCalibrationVM(drawing, settings.screenResolutionSettings(), this);
    int result = QDialog::Rejected;
    {
        ScreenCalibrationDialog dialog(this);
        dialog.setViewModel(vm);
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        result = asking()->runModal(dialog);
    }
    if (result == QDialog::Accepted) {
        ScreenResolutionSettings calibrated = vm->currentSettings();
        calibrated.completeCalibration();
        // Read again, because other settings may have changed while the dialog was open. Writing
        // back the copy taken before it would undo those changes; this way only the screen
        // resolution part is replaced.
        settings = m_globalSettings->globalSettings();
        settings.setScreenResolutionSettings(calibrated);
        m_globalSettings->setGlobalSettings(settings);
    }
    qDebug().noquote() << "the dialog is now active\n";
    delete vm;
    m_calibrationRunning = false;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window shown, hidden and shown again before the event loop turns would otherwise queue the
    // dialog twice. If the user rejects the calibration nothing is stored, so a later show offers
    // it again.
    if (m_calibrationRunning || m_calibrationQueued)
        return;
    if (m_globalSettings->globalSettings().screenResolutionSettings().calibrationComplete())
        return;
    // Offered on the next turn of the event loop, so that start-up goes on
    // while the dialog is open.
    m_calibrationQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_calibrationQueued = false;
        // Checked a second time, since the calibration may have been completed between the
        // queueing and this call.
        if (!m_globalSettings->globalSettings().screenResolutionSettings().calibrationComplete())
            OnCalibration();
    });
}

// ---- devices -----------------------------------------------------------------

void MainWindow::onConnectDevice()
{
    // The device slots only forward. The guards against replacing a record and the choice of
    // prompts reach the helper through the callbacks set in the constructor.
    m_deviceCommands->onConnectDevice();
}

void MainWindow::onSearchDevices()
{
    m_deviceCommands->onSearchDevices();
}

void MainWindow::onDeviceMemory()
{
    m_deviceCommands->onDeviceMemory();
}

void MainWindow::onDeviceFilesSync()
{
    m_deviceCommands->onDeviceFilesSync();
}

void MainWindow::onDeviceOpened()
{
}

void MainWindow::onDeviceClosed()
{
}

void MainWindow::onStartMonitoring()
{
    m_deviceCommands->onStartMonitoring();
}

void MainWindow::onStopMonitoring()
{
    m_deviceCommands->onStopMonitoring();
}

void MainWindow::onStartRecording()
{
    m_deviceCommands->onStartRecording();
}

void MainWindow::onDeviceConnected(CompoundDevice* pDevice)
{
    // Called through the queued connection, so the device's state may have moved on since the
    // signal was emitted.
    m_deviceCommands->onDeviceConnected(pDevice);
}
