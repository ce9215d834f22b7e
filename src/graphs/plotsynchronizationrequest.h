#pragma once

#include <QMetaType>

// The visible range of a graph, sent to its companion graphs so that they can
// follow it: x and y range and the start offset of the sender's view.
class PlotSynchronizationRequest
{
public:
    PlotSynchronizationRequest() = default;
    PlotSynchronizationRequest(double xMin, double xMax, double yMin, double yMax,
                               double startOffset);

    double xMin() const { return m_xMin; }
    double xMax() const { return m_xMax; }
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }
    double startOffset() const { return m_startOffset; }

private:
    double m_xMin = 0.0;
    double m_xMax = 1.0;
    double m_yMin = 0.0;
    double m_yMax = 1.0;
    double m_startOffset = 0.0;
};

Q_DECLARE_METATYPE(PlotSynchronizationRequest)

// Registers the types the graphs' signals carry for queued connections;
// idempotent.
void registerGraphMetaTypes();
