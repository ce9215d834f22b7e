#pragma once

#include "model/autoglobalfeatures.h"

#include <QObject>

class ECGDocument;
class ECGDocumentEditor;
class LiveFeatureScan;
class PlotVisualizationSettingsManager;
class RecordedSampleBuffer;
class SampleRecorder;

// The warning flags of EcgWarningsVM for the features widget (record changes
// are only a new, loaded or closed record here), with two lead bit sets, the
// available and the enabled leads, that change only through their setters.
// Every setter announces, also an unchanged value. GUI thread only.
class EcgFeaturesVM : public QObject
{
    Q_OBJECT
public:
    // Null collaborators stand for the program's ones; `scanDelayMs` is the
    // buffer scan's period.
    explicit EcgFeaturesVM(QObject* parent = nullptr, ECGDocumentEditor* editor = nullptr,
        SampleRecorder* recorder = nullptr, RecordedSampleBuffer* buffer = nullptr,
        PlotVisualizationSettingsManager* plotSettings = nullptr, int scanDelayMs = 100);

    bool pacemakerDetected() const { return m_pacemaker; }
    bool leadBreakDetected() const { return m_leadBreak; }
    bool arrhythmiaDetected() const { return m_arrhythmia; }
    // Bit i stands for the features widget's i-th electrode label.
    int leadAvailableFlags() const { return m_availableLeads; }
    int leadEnabledFlags() const { return m_enabledLeads; }

signals:
    void pacemakerStatusChanged();
    void leadBreakStatusChanged();
    void arrhythmiaStatusChanged();
    void availableLeadsChanged();
    void enabledLeadsChanged();

public slots:
    void setPacemaker(bool isPacemaker);
    void setArrhythmia(bool isArrhythmia);
    void setLeadBreak(bool isLeadBreak);
    void setAvailableLeads(int flags);
    void setEnabledLeads(int flags);

private slots:
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onBufferChanged();
    void applyFeatures(AutoGlobalFeatures features);

private:
    bool m_pacemaker = false;
    bool m_leadBreak = false;
    bool m_arrhythmia = false;
    int m_availableLeads = 0;
    int m_enabledLeads = 0;
    LiveFeatureScan* m_scan = nullptr;
};
