#pragma once

#include "model/autoglobalfeatures.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class ECGDocumentEditor;
class PlotVisualizationSettingsManager;
class RecordedSampleBuffer;
class SampleRecorder;

// The warning flags of the live sample buffer for the warning view models.
//
// The buffer announces every written sample, and a scan reads up to the
// whole buffer, so a scan per sample would cost O(n^2) over a recording.
// request() arms a single-shot timer instead (100 ms by default, the graph's
// redraw period); when it fires, one scan with that moment's sample count
// gives the flags through scanned(): the same flags a scan per sample would
// end with, at most one period late. cancel() drops a scan not yet run.
//
// The sample count: the whole buffer while the editor holds a record with
// samples or the recorder records; the samples that fit the graph width while
// it only monitors; otherwise none (all flags false). GUI thread only.
class LiveFeatureScan : public QObject
{
    Q_OBJECT
public:
    LiveFeatureScan(ECGDocumentEditor* editor, SampleRecorder* recorder,
        RecordedSampleBuffer* buffer, PlotVisualizationSettingsManager* plotSettings, int delayMs,
        QObject* parent);

    // The samples a scan now reads.
    int sampleCount() const;

public slots:
    void request();
    void cancel();

signals:
    void scanned(AutoGlobalFeatures features);

private slots:
    void scan();

private:
    QPointer<ECGDocumentEditor> m_editor;
    QPointer<SampleRecorder> m_recorder;
    QPointer<RecordedSampleBuffer> m_buffer;
    QPointer<PlotVisualizationSettingsManager> m_plotSettings;
    QTimer m_timer;
};
