#pragma once

#include "model/ecgenumerations.h"
#include "settings/leadplotsettings.h"

#include <QList>
#include <QMap>

class ControlPulseGraph;
class QTimer;
class QVBoxLayout;
class SimpleTextAnnotation;

namespace QtCharts {
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

// The chart objects of the chart-library pulse strip: a fixed pool of
// thirteen series and thirteen labels, slot i pairing series i with label i.
// A slot's "channel" property names the lead it shows, or None when free.
class ControlPulseGraphPrivate
{
public:
    static constexpr int kPoolSize = 13;

    explicit ControlPulseGraphPrivate(ControlPulseGraph* graph);

    // Assigns the first kPoolSize rows to the slots in order; the other
    // slots are hidden and freed.
    void CreateSeries(const QList<LeadPlotSettings>& settings);
    QtCharts::QLineSeries* GetSeries(ECGChannelNames channel) const;
    SimpleTextAnnotation* GetAnnotation(ECGChannelNames channel) const;
    // Disposes of every label and series, the pools' included, and empties
    // the pools: later lookups find nothing.
    void ClearSeries();

    QtCharts::QChart* chart = nullptr;
    QtCharts::QValueAxis* axisX = nullptr;
    QtCharts::QValueAxis* axisY = nullptr;
    QtCharts::QValueAxis* axisBottom = nullptr;
    QtCharts::QChartView* chartView = nullptr;
    QVBoxLayout* layout = nullptr;
    QTimer* timer = nullptr;
    QMap<ECGChannelNames, SimpleTextAnnotation*> annotations;
    SimpleTextAnnotation* extraAnnotation = nullptr;
    QList<QtCharts::QLineSeries*> seriesPool;
    QList<SimpleTextAnnotation*> annotationPool;
    ControlPulseGraph* graph = nullptr;
};
