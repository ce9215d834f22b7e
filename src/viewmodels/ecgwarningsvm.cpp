/*
 * Keeps three warning flags up to date from the open record and from the live sample buffer.
 * Editor signals lead to OnDocumentChanges(), which reads the record's findings at once. Buffer
 * signals only ask m_scan for a scan, whose result arrives later in applyFeatures(). Both paths
 * end in the same three setters.
 */
#include "viewmodels/ecgwarningsvm.h"

#include "devices/recordedsamplebuffer.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "viewmodels/livefeaturescan.h"

EcgWarningsVM::EcgWarningsVM(QObject* parent, ECGDocumentEditor* editor, SampleRecorder* recorder,
    RecordedSampleBuffer* buffer, PlotVisualizationSettingsManager* plotSettings, int scanDelayMs)
    : EcgWarningsVM(parent, editor, recorder, buffer, plotSettings, scanDelayMs, true)
{
}

EcgWarningsVM::EcgWarningsVM(QObject* parent, ECGDocumentEditor* editor, SampleRecorder* recorder,
    RecordedSampleBuffer* buffer, PlotVisualizationSettingsManager* plotSettings, int scanDelayMs,
    bool editsToo)
    : QObject(parent)
{
    if (!editor)
        editor = ECGDocumentEditor::Instance();
    if (!recorder)
        recorder = SampleRecorder::instance();
    if (!buffer)
        buffer = RecordedSampleBuffer::instance();
    if (!plotSettings)
        plotSettings = PlotVisualizationSettingsManager::instance();
    m_scan = new LiveFeatureScan(editor, recorder, buffer, plotSettings, scanDelayMs, this);
    connect(m_scan, &LiveFeatureScan::scanned, this, &EcgWarningsVM::applyFeatures);

    // Direct connections: the flags are already updated when the editor's emit returns.
    for (auto signal : { &ECGDocumentEditor::documentClosed, &ECGDocumentEditor::documentLoaded,
             &ECGDocumentEditor::documentCreated })
        connect(editor, signal, this, &EcgWarningsVM::OnDocumentChanges, Qt::DirectConnection);
    if (editsToo) {
        connect(editor, &ECGDocumentEditor::documentModified, this, &EcgWarningsVM::OnDocumentChanges,
            Qt::DirectConnection);
    }
    connect(buffer, &RecordedSampleBuffer::dataModified, this, &EcgWarningsVM::onBufferChanges,
        Qt::DirectConnection);
}

void EcgWarningsVM::setPacemaker(bool isPacemaker)
{
    // Stored before the signal, so a receiver that reads the getter sees the new value.
    m_pacemaker = isPacemaker;
    emit pacemakerStatusChanged();
}

void EcgWarningsVM::setArrhythmia(bool isArrhythmia)
{
    m_arrhythmia = isArrhythmia;
    emit arrhythmiaStatusChanged();
}

void EcgWarningsVM::setLeadBreak(bool isLeadBreak)
{
    m_leadBreak = isLeadBreak;
    emit leadBreakStatusChanged();
}

void EcgWarningsVM::OnDocumentChanges(ECGDocumentEditor*, ECGDocument* pDocument)
{
    m_scan->cancel();
    // A null record is never dereferenced, as the && in each call below stops at a false
    // withSamples.
    const bool withSamples = pDocument && !pDocument->isEmpty();
    // Each setter announces separately. A receiver of the pacemaker signal still reads the
    // previous lead-break and arrhythmia flags, so it should not combine the three there.
    setPacemaker(withSamples && pDocument->hasHWPacemaker());
    setLeadBreak(withSamples && pDocument->hasHWLeadBreaks());
    setArrhythmia(withSamples && pDocument->hasHWArrhythmia());
}

void EcgWarningsVM::onBufferChanges()
{
    // No flag changes here, which keeps the work per buffer change small.
    m_scan->request();
}

void EcgWarningsVM::applyFeatures(AutoGlobalFeatures features)
{
    setPacemaker(features.hasPacemaker());
    setLeadBreak(features.hasLeadBreaks());
    setArrhythmia(features.hasArrhythmia());
}
