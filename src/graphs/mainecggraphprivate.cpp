/*
 * Fills the chart with line series, one for each entry given, and finds them again by lead. Each
 * CreateSeries tags its series with a "channel" property, which GetSeries reads back through
 * channelOf. The chart and both axes must be set before series are created, and ClearSeries
 * deletes the series, so pointers from GetSeries do not outlive it. Whether a series uses OpenGL
 * is settled as it is created, from a process-wide switch and a cached probe.
 */
#include "graphs/mainecggraphprivate.h"

#include <QChart>
#include <QLineSeries>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPen>
#include <QValueAxis>
#include <QVariant>

namespace {

bool& openGLAllowed()
{
    static bool allowed = true;
    return allowed;
}

bool openGLContextCreatable()
{
    static const bool creatable = [] {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        // makeCurrent is tried as well, since a context can be created and still not be usable on
        // the surface.
        return surface.isValid() && context.create() && context.makeCurrent(&surface);
    }();
    return creatable;
}

QColor opaque(const ColorSettings& colour)
{
    // A component outside 0-255 gives an invalid colour, as QColor has it.
    return QColor(colour.red(), colour.green(), colour.blue());
}

} // namespace

ECGChannelNames channelOf(const QObject* object)
{
    const QVariant value = object ? object->property("channel") : QVariant();
    if (!value.isValid() || !value.canConvert<ECGChannelNames>())
        return ECGChannelNames::None;
    return value.value<ECGChannelNames>();
}

MainECGGraphPrivate::MainECGGraphPrivate(MainECGGraph* owner)
    : graph(owner)
{
    qRegisterMetaType<ECGChannelNames>("ECGChannelNames");
}

bool MainECGGraphPrivate::useOpenGL()
{
    // With OpenGL disallowed the && stops at the switch, so no surface or context is created just
    // to probe.
    return openGLAllowed() && openGLContextCreatable();
}

void MainECGGraphPrivate::setOpenGLAllowed(bool allowed)
{
    openGLAllowed() = allowed;
}

void MainECGGraphPrivate::CreateSeries(const QList<LeadPlotSettings>& settings)
{
    for (const LeadPlotSettings& row : settings) {
        auto* series = new QtCharts::QLineSeries(chart);
        series->setPen(QPen(QBrush(opaque(row.lineSettings().color())),
                            row.lineSettings().thickness(), Qt::SolidLine, Qt::SquareCap,
                            Qt::BevelJoin));
        series->setPointLabelsVisible(false);
        // A series has to be in the chart before attachAxis can bind it to the chart's axes.
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        series->setProperty("channel", QVariant::fromValue(row.lsChannel()));
        series->setUseOpenGL(useOpenGL());
    }
}

void MainECGGraphPrivate::CreateSeries(const std::vector<ECGChannelNames>& channels)
{
    for (ECGChannelNames channel : channels) {
        auto* series = new QtCharts::QLineSeries(chart);
        series->setPointLabelsVisible(false);
        series->setUseOpenGL(useOpenGL());
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        series->setProperty("channel", QVariant::fromValue(channel));
    }
}

void MainECGGraphPrivate::ClearSeries()
{
    chart->removeAllSeries();
}

QtCharts::QLineSeries* MainECGGraphPrivate::GetSeries(ECGChannelNames channel) const
{
    for (QtCharts::QAbstractSeries* series : chart->series()) {
        // The first match wins. Asking for None finds the first series whose lead reads as None,
        // and a match that is not a line series gives null.
        if (channelOf(series) == channel)
            return qobject_cast<QtCharts::QLineSeries*>(series);
    }
    return nullptr;
}
