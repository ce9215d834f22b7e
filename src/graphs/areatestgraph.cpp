/*
 * Builds a magenta widget filled by one chart view, whose chart has a top and a right axis but no
 * series. All the work happens in the constructor; afterwards the accessors hand out the parts.
 */
#include "graphs/areatestgraph.h"

#include "graphs/chartpaperaxis.h"

#include <QChart>
#include <QChartView>
#include <QVBoxLayout>
#include <QValueAxis>

AreaTestGraph::AreaTestGraph(QWidget* parent)
    : QWidget(parent)
{
    using namespace QtCharts;
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::magenta, Qt::SolidPattern));
    setPalette(pal);
    setAutoFillBackground(true);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_chart = new QChart();
    m_axisX = new QValueAxis(m_chart);
    m_axisX->setTitleVisible(false);
    m_axisX->setLabelsVisible(false);
    m_chart->addAxis(m_axisX, Qt::AlignTop);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setChart(m_chart);
    m_axisY = new QValueAxis(m_chart);
    m_chart->addAxis(m_axisY, Qt::AlignRight);
    m_chartView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout->addWidget(m_chartView);

    chartpaperaxis::styleAsPaper(m_axisX);
    chartpaperaxis::styleAsPaper(m_axisY);
    // With a grid step of 5 anchored at 0, the bold lines fall at x = 0 and at y = -5, 0 and 5.
    m_axisX->setRange(0.0, 2.5);
    m_axisY->setRange(-5.0, 5.0);
    setLayout(m_layout);
}
