/*
 * Draws millimetre paper and a cross whose pixel size follows exactly from the densities given.
 * layOutFigure() divides the canvas's pixels by the densities to get the paper's extent, sets the
 * ticks of axes and grid from it, and records the cross as a graphic that a plot item stretches
 * onto its rectangle. The canvasMap() override supports this by spanning the full canvas, and a
 * resize only emits a signal, so the owner has to ask for a new layout.
 */
#include "graphs/qwtcalibrationplot.h"

#include "graphs/plotgraphicitem.h"
#include "graphs/qwtcompat.h"

#include <qwt_math.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_map.h>

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// No scale gets more ticks than this, however small the density it is laid
// out at.
constexpr int kMaxTicks = 20000;

QPen paperPen(double width)
{
    return QPen(QBrush(QColor(233, 105, 44)), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

QwtCalibrationPlot::QwtCalibrationPlot(QWidget* parent)
    : QwtPlot(parent)
    , m_hDiv(0.0, 50.0)
    , m_vDiv(0.0, 50.0)
{
    setAutoReplot(true);
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        qwtcompat::setAxisVisible(this, axis, false);
    // The paper fills the whole canvas, so that a grid unit is exactly the
    // density's pixels.
    plotLayout()->setCanvasMargin(0);
    plotLayout()->setAlignCanvasToScales(true);
    setAxisScale(QwtPlot::xTop, 1.0, 1.0);
    setAxisScale(QwtPlot::yLeft, 1.0, 1.0);

    m_grid = new QwtPlotGrid;
    m_grid->enableXMin(true);
    m_grid->enableYMin(true);
    m_grid->attach(this);
    m_grid->setXDiv(m_hDiv);
    m_grid->setYDiv(m_vDiv);
    m_grid->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    m_grid->setMajorPen(paperPen(0.5));
    m_grid->setMinorPen(paperPen(0.3));

    m_figure = new PlotGraphicItem;
    m_figure->attach(this);
    m_figure->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
}

QwtCalibrationPlot::~QwtCalibrationPlot() = default;

void QwtCalibrationPlot::resizeEvent(QResizeEvent* event)
{
    // The base class lays the canvas out first, so the size reported below is the new one.
    QwtPlot::resizeEvent(event);
    emit boundsChanged(QRect(0, 0, canvas()->width(), canvas()->height()));
}

// Paper of 107 x 64 units gives min(80, 40) = 40. If either extent is below 30 units the result is
// zero or negative, which callers must expect.
double QwtCalibrationPlot::crossSide(double width, double height)
{
    return std::min(std::floor(width / 10.0 - 1.0) * 10.0 - 10.0,
                    std::floor(height / 10.0 - 1.0) * 10.0 - 10.0);
}

QwtScaleMap QwtCalibrationPlot::canvasMap(int axisId) const
{
    QwtScaleMap map = QwtPlot::canvasMap(axisId);
    if (axisEnabled(axisId) || !canvas())
        return map;
    const QRect pixels = canvas()->contentsRect();
    // The vertical interval starts at the bottom edge because plot values grow upwards while
    // pixels grow downwards. A canvas 400 px high maps from 400 to 0, not from 399.
    if (axisId == QwtPlot::yLeft || axisId == QwtPlot::yRight)
        map.setPaintInterval(pixels.top() + pixels.height(), pixels.top());
    else
        map.setPaintInterval(pixels.left(), pixels.left() + pixels.width());
    return map;
}

QwtScaleDiv QwtCalibrationPlot::millimetreDiv(double extent)
{
    QList<double> minor;
    QList<double> major;
    if (extent > 0.0) {
        for (int v = 0; v < extent && v < kMaxTicks; ++v) {
            const double fifth = v / 5.0;
            // A multiple of 5 has equal floor and ceiling: 10 gives 2 and 2 and is major, 7 gives
            // 1 and 2 and is minor. Adding 1 keeps zero out of qFuzzyCompare, which is not meant
            // for comparing with 0.
            if (qFuzzyCompare(std::floor(fifth) + 1.0, std::ceil(fifth) + 1.0))
                major.append(v);
            else
                minor.append(v);
        }
    }
    return QwtScaleDiv(0.0, extent, minor, QList<double>(), major);
}

double QwtCalibrationPlot::layOutFigure(double rx, double ry, const Decoration& decoration)
{
    const QwtScaleMap xMap = canvasMap(QwtPlot::xTop);
    const QwtScaleMap yMap = canvasMap(QwtPlot::yLeft);
    const double width = (xMap.p2() - xMap.p1()) / rx;
    // p1 is the bottom edge and so the larger pixel value, hence the reversed difference.
    const double height = (yMap.p1() - yMap.p2()) / ry;

    m_hDiv = millimetreDiv(width);
    m_vDiv = millimetreDiv(height);
    setAxisScaleDiv(QwtPlot::xTop, m_hDiv);
    setAxisScaleDiv(QwtPlot::yLeft, m_vDiv);
    m_grid->setXDiv(m_hDiv);
    m_grid->setYDiv(m_vDiv);

    const double side = crossSide(width, height);
    QwtGraphic graphic;
    // Without room for a cross the graphic stays empty, which makes the figure item hide itself.
    // The painter lives only in this block, so it has finished recording before the graphic is
    // handed over.
    if (side > 0.0) {
        QPainter painter(&graphic);
        // Flat caps: a line ends where its points do, so the painted cross is
        // exactly `side` units across and down (square caps would add half
        // the pen at each end, 2 px of a 200 px figure at 4 px a unit).
        painter.setPen(QPen(QBrush(Qt::black), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        painter.drawLine(QPointF(0.0, side / 2.0), QPointF(side, side / 2.0));
        painter.drawLine(QPointF(side / 2.0, 0.0), QPointF(side / 2.0, side));
        // The item fits the bounds of everything recorded to the cross's rectangle, so a
        // decoration reaching outside the square would shrink the cross.
        if (decoration)
            decoration(painter, side);
    }
    m_figure->setGraphic(QRectF(10.0, 10.0, std::max(side, 0.0), std::max(side, 0.0)), graphic);
    replot();
    return side;
}
