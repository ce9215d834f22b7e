#include "viewmodels/ecgfeaturesvm.h"

#include "devices/recordedsamplebuffer.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "viewmodels/livefeaturescan.h"

EcgFeaturesVM::EcgFeaturesVM(QObject* parent, ECGDocumentEditor* editor, SampleRecorder* recorder,
    RecordedSampleBuffer* buffer, PlotVisualizationSettingsManager* plotSettings, int scanDelayMs)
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
    connect(m_scan, &LiveFeatureScan::scanned, this, &EcgFeaturesVM::applyFeatures);

    for (auto signal : { &ECGDocumentEditor::documentClosed, &ECGDocumentEditor::documentLoaded,
             &ECGDocumentEditor::documentCreated })
        connect(editor, signal, this, &EcgFeaturesVM::OnDocumentChanges, Qt::DirectConnection);
    connect(buffer, &RecordedSampleBuffer::dataModified, this, &EcgFeaturesVM::onBufferChanged,
        Qt::DirectConnection);
}

void EcgFeaturesVM::setPacemaker(bool isPacemaker)
{
    m_pacemaker = isPacemaker;
    emit pacemakerStatusChanged();
}

void EcgFeaturesVM::setArrhythmia(bool isArrhythmia)
{
    m_arrhythmia = isArrhythmia;
    emit arrhythmiaStatusChanged();
}

void EcgFeaturesVM::setLeadBreak(bool isLeadBreak)
{
    m_leadBreak = isLeadBreak;
    emit leadBreakStatusChanged();
}

void EcgFeaturesVM::setAvailableLeads(int flags)
{
    m_availableLeads = flags;
    emit availableLeadsChanged();
}

void EcgFeaturesVM::setEnabledLeads(int flags)
{
    m_enabledLeads = flags;
    emit enabledLeadsChanged();
}

void EcgFeaturesVM::OnDocumentChanges(ECGDocumentEditor*, ECGDocument* pDocument)
{
    m_scan->cancel();
    const bool withSamples = pDocument && !pDocument->isEmpty();
    setPacemaker(withSamples && pDocument->hasHWPacemaker());
    setLeadBreak(withSamples && pDocument->hasHWLeadBreaks());
    setArrhythmia(withSamples && pDocument->hasHWArrhythmia());
}

void EcgFeaturesVM::onBufferChanged()
{
    m_scan->request();
}

void EcgFeaturesVM::applyFeatures(AutoGlobalFeatures features)
{
    setPacemaker(features.hasPacemaker());
    setLeadBreak(features.hasLeadBreaks());
    setArrhythmia(features.hasArrhythmia());
}
