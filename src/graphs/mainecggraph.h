#pragma once

#include "graphs/ecggraphbase.h"
#include "graphs/graphsources.h"
#include "graphs/papergeometry.h"
#include "model/recordedsamplearray.h"
#include "settings/leadplotsettings.h"

#include <QList>
#include <QPointF>
#include <QRectF>

class MainECGGraphPrivate;

namespace QtCharts {
class QLineSeries;
}

// The main graph on the chart library: the editor's current record, one line
// series per visible lead on axes in millimetres of paper (top and right,
// their grid lines the paper's) and seconds (bottom), at the calibrated
// density. Redraws are asked for by the editor and the settings and done by
// a 100 ms timer. The view pans within bounds that grow with the drawn data,
// reports the pointer and opens a record file dropped on it.
class MainECGGraph : public EcgGraphBase
{
    Q_OBJECT
public:
    explicit MainECGGraph(QWidget* parent = nullptr);
    MainECGGraph(QWidget* parent, const GraphSources& sources);
    ~MainECGGraph() override;

    MainECGGraphPrivate* d() const { return m_d; }
    bool isRedrawRequested() const { return m_redrawRequested; }
    bool isCreateNewSeriesRequested() const { return m_createNewSeries; }
    QRectF scrollBounds() const { return QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax)); }

public slots:
    void RequestRedraw(bool createNewSeries);
    void Redraw(bool createNewSeries);
    void Clear();
    void ReCreateSeries();
    void OnSeriesHovered(QtCharts::QLineSeries* pSeries, QPointF point, bool state);
    QList<QPointF> ComputeChannelGraphPoints(const RecordedSampleArray& sampleArray,
                                             const LeadPlotSettings& channelVisualSettings,
                                             double timeStep);
    QList<QPointF> ComputeDecimatedGraphPoints(const RecordedSampleArray& sampleArray,
                                               const LeadPlotSettings& channelVisualSettings,
                                               double timeStep);
    void OnTimer();
    void OnAreaChanged(QRectF plotArea);
    void OnGlobalSettingsChanged();
    void OnPlotObjectSettingsChanged();
    void OnGeometryChanged();
    void OnUserSettingsChanged();
    void OnVisualSettingsChanged();
    void OnXRangeChanged(double xMin, double xMax);
    void OnYRangeChanged(double yMin, double yMax);
    void RecalculateAxes();
    void OnPanningStarted();
    void OnPanningFinished();

private:
    papergeometry::PaperScale paperScale() const;
    // y of a value on a row, in millimetres.
    static double rowY(const LeadPlotSettings& row, int value);
    void widen(double x, double y);
    void sendScrollBounds();

    HeldGraphSources m_sources;
    mutable papergeometry::ComplaintOnce m_complaint;
    MainECGGraphPrivate* m_d = nullptr;
    bool m_redrawRequested = true;
    bool m_createNewSeries = true;
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
};
