#pragma once

#include "viewmodels/commandtype_s.h"

#include <QObject>

class ApplicationCommandVMPrivate;
class DefaultDeviceManager;
class ECGDocument;
class ECGDocumentEditor;
class QAction;
class SampleRecorder;

// The one registry of the program's numbered commands: one action per
// command number, with its text, its pair of button pictures and its start
// state, kept enabled, visible and pictured according to the current record,
// the device connection and the sample recorder. The actions are children of
// the view model; the main window and the toolbar add them to their widgets.
//
// GUI thread only. The editor's, the manager's and the recorder's
// announcements reach the enabling handlers queued, so the start states hold
// until the first announcement has been handled.
class ApplicationCommandVM : public QObject
{
    Q_OBJECT
public:
    // `editor` and `recorder` null: ECGDocumentEditor::Instance() and
    // SampleRecorder::instance().
    explicit ApplicationCommandVM(DefaultDeviceManager* manager, QObject* parent = nullptr,
        ECGDocumentEditor* editor = nullptr, SampleRecorder* recorder = nullptr);
    ~ApplicationCommandVM() override;

    // The action registered for the number; null for a number that is not a
    // command.
    QAction* GetCommandAction(commandtype_s commandType) const;

    // Enables or disables the registered action; other numbers are ignored.
    Q_INVOKABLE void SetActionActive(commandtype_t commandType, bool active);

signals:
    void newFileRequested();
    void openFileRequested();
    void saveFileRequested();
    void saveFileAsRequested();
    void testFileRequested();
    void showDatabaseRequested();
    void deviceMemoryRequested();
    void deviceFilesSyncRequested();
    void finishStudyRequested();
    void exportPDFRequested();
    void exportMITBIHRequested();
    void exportDICOMRequested();
    void undoRequested();
    void redoRequested();
    void rulerToolToggled(bool enabled);
    void zoomToolToggled(bool enabled);
    void showCalculatedParams();
    void showPatientData();
    void showStudyData();
    void recalculationRequested();
    void showVSRRequested();
    void showRhytmogramRequested();
    void showScatterChartRequested();
    void showHistogramRequested();
    void showSettings();
    void showScreenCalibration();
    void showAboutDialog();
    void connectionToggled(bool enabled);
    void showDeviceSearchRequested();
    void playToggled(bool enabled);
    void recordRequested();
    void stopRequested();
    void removeAllRequested();
    void filter50Toggled(bool enabled);
    void filter60Toggled(bool enabled);
    void filterATToggled(bool enabled);
    void filterADToggled(bool enabled);

protected:
    // The text of the settings command follows the installed translation.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enabling handlers, connected queued by the constructor.
    void onDocumentChanged(ECGDocumentEditor* editor, ECGDocument* document);
    void onConnectionStateChanged();
    void onMonitoringChanged();
    void onRecordingChanged();

    void setEnabled(commandtype_s commandType, bool enabled);
    void setVisible(commandtype_s commandType, bool visible);
    void setPicture(commandtype_s commandType, const QString& picture);
    void retranslate();

    ApplicationCommandVMPrivate* d;
};
