/*
 * The timer's active state is the one record of a pending scan: request() starts it, cancel()
 * stops it, and its timeout counts the samples afresh and emits flags even when there is nothing
 * to read.
 */
#include "viewmodels/livefeaturescan.h"

#include "devices/recordedsamplebuffer.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"

LiveFeatureScan::LiveFeatureScan(ECGDocumentEditor* editor, SampleRecorder* recorder,
    RecordedSampleBuffer* buffer, PlotVisualizationSettingsManager* plotSettings, int delayMs,
    QObject* parent)
    : QObject(parent)
    , m_editor(editor)
    , m_recorder(recorder)
    , m_buffer(buffer)
    , m_plotSettings(plotSettings)
{
    m_timer.setSingleShot(true);
    // A negative delay becomes 0, which fires once control is back in the event loop.
    m_timer.setInterval(qMax(0, delayMs));
    connect(&m_timer, &QTimer::timeout, this, &LiveFeatureScan::scan);
}

int LiveFeatureScan::sampleCount() const
{
    if (!m_buffer)
        return 0;
    const bool recordHeld = m_editor && !m_editor->isEmpty();
    if (recordHeld || (m_recorder && m_recorder->isRecording()))
        return m_buffer->numECGSamples();
    if (m_recorder && m_recorder->isMonitoring())
        return m_plotSettings ? m_plotSettings->numVisibleSamples() : 0;
    return 0;
}

void LiveFeatureScan::request()
{
    // Restarting a running timer would push its timeout back, so samples arriving faster than the
    // delay would hold the scan off.
    if (!m_timer.isActive())
        m_timer.start();
}

void LiveFeatureScan::cancel()
{
    m_timer.stop();
}

void LiveFeatureScan::scan()
{
    const int n = sampleCount();
    emit scanned(n > 0 && m_buffer ? m_buffer->globalFeatures(n) : AutoGlobalFeatures());
}
