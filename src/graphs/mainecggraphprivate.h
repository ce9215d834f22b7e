#pragma once

#include "model/ecgenumerations.h"
#include "settings/leadplotsettings.h"

#include <QList>

#include <vector>

class MainECGChartView;
class MainECGGraph;
class QTimer;
class QVBoxLayout;

namespace QtCharts {
class QChart;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

// The chart objects of the chart-library main graph. Series are found by
// their "channel" property, not by their place in the chart.
class MainECGGraphPrivate
{
public:
    explicit MainECGGraphPrivate(MainECGGraph* graph);

    void CreateSeries(const QList<LeadPlotSettings>& settings);
    void CreateSeries(const std::vector<ECGChannelNames>& channels);
    void ClearSeries();
    QtCharts::QLineSeries* GetSeries(ECGChannelNames channel) const;

    // Series are drawn through OpenGL only where a context can be made
    // (asked once); offscreen and without a driver they would draw nothing.
    // setOpenGLAllowed(false) keeps OpenGL off whatever the machine has.
    static bool useOpenGL();
    static void setOpenGLAllowed(bool allowed);

    QtCharts::QChart* chart = nullptr;
    QtCharts::QValueAxis* axisX = nullptr;
    QtCharts::QValueAxis* axisY = nullptr;
    QtCharts::QValueAxis* axisTime = nullptr;
    MainECGChartView* chartView = nullptr;
    QVBoxLayout* layout = nullptr;
    QTimer* timer = nullptr;
    double startOffset = 0.0;
    MainECGGraph* graph = nullptr;
};

// The lead a chart object stands for by its "channel" property; None when it
// has none or it does not convert.
ECGChannelNames channelOf(const QObject* object);
