/*
 * Creates the chart, its axes and a fixed set of series and labels once, then reuses them for
 * whatever leads are shown. CreateSeries() writes a lead's channel into a slot's "channel"
 * property, and GetSeries() and GetAnnotation() search for that property, so lookups reflect the
 * latest assignment. ClearSeries() ends this reuse by destroying the pooled objects.
 */
#include "graphs/controlpulsegraphprivate.h"

#include "graphs/controlpulsegraph.h"
#include "graphs/mainecggraphprivate.h"
#include "graphs/simpletextannotation.h"
#include "model/leadsystemconversion.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

ControlPulseGraphPrivate::ControlPulseGraphPrivate(ControlPulseGraph* owner)
    : graph(owner)
{
    using namespace QtCharts;
    qRegisterMetaType<ECGChannelNames>("ECGChannelNames");
    chart = new QChart();
    axisX = new QValueAxis(chart);
    axisY = new QValueAxis(chart);
    axisBottom = new QValueAxis(chart);
    chartView = new QChartView(chart, owner);
    chart->addAxis(axisX, Qt::AlignTop);
    chart->addAxis(axisY, Qt::AlignLeft);
    chart->addAxis(axisBottom, Qt::AlignBottom);
    for (int i = 0; i < kPoolSize; ++i) {
        auto* series = new QLineSeries(chart);
        auto* label = new SimpleTextAnnotation(chart);
        // A series has to be in the chart before an axis can be attached to it.
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        seriesPool.append(series);
        label->setText(QStringLiteral("0"));
        label->setZValue(100);
        annotationPool.append(label);
    }
    // Kept outside the pool, so CreateSeries() does not touch it.
    extraAnnotation = new SimpleTextAnnotation(chart);
    // The labels follow the ranges (scrolling, a new vertical range).
    for (QValueAxis* axis : {axisX, axisY}) {
        // The chart is the context object, so the connection ends when the chart is destroyed. The
        // lambda reads the pool on each call, and after ClearSeries() it finds no label to update.
        QObject::connect(axis, &QValueAxis::rangeChanged, chart, [this] {
            for (SimpleTextAnnotation* label : qAsConst(annotationPool))
                label->updateGeometry();
            if (extraAnnotation)
                extraAnnotation->updateGeometry();
        });
    }
}

void ControlPulseGraphPrivate::CreateSeries(const QList<LeadPlotSettings>& settings)
{
    for (int i = 0; i < seriesPool.size() && i < annotationPool.size(); ++i) {
        QtCharts::QLineSeries* series = seriesPool.at(i);
        SimpleTextAnnotation* label = annotationPool.at(i);
        // With 12 rows, slots 0 to 11 are filled and slot 12 is freed. Rows past the pool's size
        // get no slot.
        if (i < settings.size()) {
            const LeadPlotSettings& row = settings.at(i);
            const ColorSettings colour = row.lineSettings().color();
            series->setVisible(true);
            series->setPen(QPen(QBrush(QColor(colour.red(), colour.green(), colour.blue())),
                                row.lineSettings().thickness(), Qt::SolidLine, Qt::SquareCap,
                                Qt::BevelJoin));
            series->setProperty("channel", QVariant::fromValue(row.lsChannel()));
            label->setVisible(true);
            label->setText(LeadSystemConversion::GetChannelName(row.lsChannel()));
            label->setProperty("channel", QVariant::fromValue(row.lsChannel()));
        } else {
            series->setVisible(false);
            // Without this reset a lookup could still return a hidden slot for a lead it showed
            // earlier.
            series->setProperty("channel", QVariant::fromValue(ECGChannelNames::None));
            label->setVisible(false);
            label->setProperty("channel", QVariant::fromValue(ECGChannelNames::None));
        }
    }
}

QtCharts::QLineSeries* ControlPulseGraphPrivate::GetSeries(ECGChannelNames channel) const
{
    // The first match wins, so if two rows name the same channel both resolve to the lower slot.
    for (QtCharts::QLineSeries* series : seriesPool) {
        if (channelOf(series) == channel)
            return series;
    }
    return nullptr;
}

SimpleTextAnnotation* ControlPulseGraphPrivate::GetAnnotation(ECGChannelNames channel) const
{
    for (SimpleTextAnnotation* label : annotationPool) {
        if (channelOf(label) == channel)
            return label;
    }
    return nullptr;
}

void ControlPulseGraphPrivate::ClearSeries()
{
    auto dispose = [this](SimpleTextAnnotation* label) {
        if (!label)
            return;
        // A label is taken out of its scene before it is deleted. As each one is deleted here, a
        // label must not be in both annotations and annotationPool.
        if (label->scene())
            label->scene()->removeItem(label);
        delete label;
    };
    for (SimpleTextAnnotation* label : qAsConst(annotations))
        dispose(label);
    annotations.clear();
    for (SimpleTextAnnotation* label : qAsConst(annotationPool))
        dispose(label);
    annotationPool.clear();
    dispose(extraAnnotation);
    extraAnnotation = nullptr;
    // This deletes the series objects, so the pool's pointers must be dropped right after it.
    chart->removeAllSeries();
    seriesPool.clear();
}
