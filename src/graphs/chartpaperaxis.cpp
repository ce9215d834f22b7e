/*
 * Turns a value axis into a millimetre scale by fixing grid pens, tick spacing and visibility in
 * one place for the graphs that share it.
 */
#include "graphs/chartpaperaxis.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QValueAxis>

namespace chartpaperaxis {

namespace {

const QColor kGridColour(233, 105, 44);
// A line every millimetre between the 5 mm ones.
constexpr int kMinorTicks = 4;

QPen gridPen(double width)
{
    return QPen(QBrush(kGridColour), width, Qt::SolidLine);
}

} // namespace

void styleAsPaper(QtCharts::QValueAxis* axis)
{
    axis->setGridLinePen(gridPen(0.5));
    axis->setMinorGridLinePen(gridPen(0.3));
    // The anchor and interval take effect only with dynamic ticks; bold lines then sit on
    // multiples of 5 wherever the range starts.
    axis->setTickType(QtCharts::QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    axis->setTickInterval(5.0);
    axis->setMinorTickCount(kMinorTicks);
    axis->setLabelsVisible(false);
    axis->setTitleVisible(false);
}

} // namespace chartpaperaxis
