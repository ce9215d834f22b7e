#pragma once

#include "viewmodels/ecgwarningsvm.h"

// The warning flags of EcgWarningsVM for the features widget (record changes
// are only a new, loaded or closed record here), with two lead bit sets, the
// available and the enabled leads, that change only through their setters.
// Every setter announces, also an unchanged value. GUI thread only.
class EcgFeaturesVM : public EcgWarningsVM
{
    Q_OBJECT
public:
    // Null collaborators stand for the program's ones; `scanDelayMs` is the
    // buffer scan's period.
    explicit EcgFeaturesVM(QObject* parent = nullptr, ECGDocumentEditor* editor = nullptr,
        SampleRecorder* recorder = nullptr, RecordedSampleBuffer* buffer = nullptr,
        PlotVisualizationSettingsManager* plotSettings = nullptr, int scanDelayMs = 100);

    // Bit i stands for the features widget's i-th electrode label.
    int leadAvailableFlags() const { return m_availableLeads; }
    int leadEnabledFlags() const { return m_enabledLeads; }

signals:
    void availableLeadsChanged();
    void enabledLeadsChanged();

public slots:
    void setAvailableLeads(int flags);
    void setEnabledLeads(int flags);

private:
    int m_availableLeads = 0;
    int m_enabledLeads = 0;
};
