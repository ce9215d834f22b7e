/*
 * Adds two lead bit sets to the warning flags of the base class; each set is stored before its
 * signal goes out, so a directly connected slot reads the new value.
 */
#include "viewmodels/ecgfeaturesvm.h"

EcgFeaturesVM::EcgFeaturesVM(QObject* parent, ECGDocumentEditor* editor, SampleRecorder* recorder,
    RecordedSampleBuffer* buffer, PlotVisualizationSettingsManager* plotSettings, int scanDelayMs)
    : EcgWarningsVM(parent, editor, recorder, buffer, plotSettings, scanDelayMs, false)
{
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
