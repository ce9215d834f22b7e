#pragma once

#include "model/autoglobalfeatures.h"

#include <QObject>

class ECGDocument;
class ECGDocumentEditor;
class LiveFeatureScan;
class PlotVisualizationSettingsManager;
class RecordedSampleBuffer;
class SampleRecorder;

// The pacemaker, lead-break and arrhythmia flags of the warnings indicator.
// Two sources write them, and the last one wins: every record change sets
// them from the record's hardware findings (all false without samples), and
// the live buffer's changes set them from its newest samples (see
// LiveFeatureScan: one scan per period, not per sample). A record change
// drops a buffer scan still pending, as the buffer's changes that came
// before it are older. Every setter announces, also an unchanged flag.
// GUI thread only.
class EcgWarningsVM : public QObject
{
    Q_OBJECT
public:
    // Null collaborators stand for the program's ones; `scanDelayMs` is the
    // buffer scan's period.
    explicit EcgWarningsVM(QObject* parent = nullptr, ECGDocumentEditor* editor = nullptr,
        SampleRecorder* recorder = nullptr, RecordedSampleBuffer* buffer = nullptr,
        PlotVisualizationSettingsManager* plotSettings = nullptr, int scanDelayMs = 100);

    bool pacemakerDetected() const { return m_pacemaker; }
    bool leadBreakDetected() const { return m_leadBreak; }
    bool arrhythmiaDetected() const { return m_arrhythmia; }

signals:
    void pacemakerStatusChanged();
    void leadBreakStatusChanged();
    void arrhythmiaStatusChanged();

public slots:
    void setPacemaker(bool isPacemaker);
    void setArrhythmia(bool isArrhythmia);
    void setLeadBreak(bool isLeadBreak);

protected:
    // Which record changes set the flags: `editsToo` adds the edits of the
    // open record to a new, loaded or closed record.
    EcgWarningsVM(QObject* parent, ECGDocumentEditor* editor, SampleRecorder* recorder,
        RecordedSampleBuffer* buffer, PlotVisualizationSettingsManager* plotSettings, int scanDelayMs,
        bool editsToo);

private slots:
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onBufferChanges();
    void applyFeatures(AutoGlobalFeatures features);

private:
    bool m_pacemaker = false;
    bool m_leadBreak = false;
    bool m_arrhythmia = false;
    LiveFeatureScan* m_scan = nullptr;
};
