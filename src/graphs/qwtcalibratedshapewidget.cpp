/*
 * Lays the calibration plot out at the current densities, with automatic scaling off, and passes
 * on the resulting figure size.
 */
#include "graphs/qwtcalibratedshapewidget.h"

#include "graphs/qwtcalibrationplot.h"

QwtCalibratedShapeWidget::QwtCalibratedShapeWidget(QWidget* parent)
    : QwtShapeWidget(parent, true)
{
}

QwtCalibratedShapeWidget::~QwtCalibratedShapeWidget() = default;

void QwtCalibratedShapeWidget::RecalculatePlot()
{
    plot()->setAxisAutoScale(QwtPlot::yLeft, false);
    plot()->setAxisAutoScale(QwtPlot::xTop, false);
    plot()->setAxisAutoScale(QwtPlot::xBottom, false);
    const double side = plot()->layOutFigure(hRes(), vRes());
    // The side is in grid units, so 80 units at 4 px each are reported as 320 px.
    setFigureSize(hRes() * side, side * vRes());
}

void QwtCalibratedShapeWidget::layOutFigure()
{
    RecalculatePlot();
}

void QwtCalibratedShapeWidget::reportSize(const QSizeF& size)
{
    emit calibratedSizeChanged(size);
}
