/*
 * Constructs a graph's view range and registers its type by name with Qt, which a queued
 * connection needs before it can deliver one.
 */
#include "graphs/plotsynchronizationrequest.h"

PlotSynchronizationRequest::PlotSynchronizationRequest(double xMin, double xMax, double yMin,
                                                       double yMax, double startOffset)
    : m_xMin(xMin)
    , m_xMax(xMax)
    , m_yMin(yMin)
    , m_yMax(yMax)
    , m_startOffset(startOffset)
{
}

void registerGraphMetaTypes()
{
    qRegisterMetaType<PlotSynchronizationRequest>("PlotSynchronizationRequest");
}
