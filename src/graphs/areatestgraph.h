/*
 * Gives callers direct access to the chart, its view and both axes, which the constructor creates
 * once.
 */
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace QtCharts {
class QChart;
class QChartView;
class QValueAxis;
} // namespace QtCharts

// A test widget: an empty chart showing the millimetre paper grid.
class AreaTestGraph : public QWidget
{
    Q_OBJECT
public:
    explicit AreaTestGraph(QWidget* parent = nullptr);

    QtCharts::QChart* chart() const { return m_chart; }
    QtCharts::QChartView* chartView() const { return m_chartView; }
    QtCharts::QValueAxis* axisX() const { return m_axisX; }
    QtCharts::QValueAxis* axisY() const { return m_axisY; }

private:
    // These pointers do not own: the view belongs to this widget, the chart to the view's scene
    // and the axes to the chart.
    QtCharts::QChart* m_chart = nullptr;
    QtCharts::QChartView* m_chartView = nullptr;
    QtCharts::QValueAxis* m_axisX = nullptr;
    QtCharts::QValueAxis* m_axisY = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
