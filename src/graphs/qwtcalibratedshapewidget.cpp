#include "graphs/qwtcalibratedshapewidget.h"

#include "graphs/qwtcalibrationplot.h"

#include <qwt_plot_canvas.h>

#include <QVBoxLayout>

#include <cmath>

QwtCalibratedShapeWidget::QwtCalibratedShapeWidget(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QwtCalibrationPlot;
    m_layout->addWidget(m_plot);
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas())) {
        canvas->setStyleSheet(tr("QwtPlotCanvas { background : white; }"));
        canvas->setFrameStyle(0);
    }
    connect(m_plot, &QwtCalibrationPlot::boundsChanged, this,
            &QwtCalibratedShapeWidget::OnCanvasBoundsChanged);
}

QwtCalibratedShapeWidget::~QwtCalibratedShapeWidget() = default;

void QwtCalibratedShapeWidget::setHRes(double hRes)
{
    // A density of 0 (a screen never calibrated) would lay the paper out over
    // an infinite extent; such values are not taken.
    if (!std::isfinite(hRes) || hRes <= 0.0)
        return;
    m_hRes = hRes;
    RecalculatePlot();
    recalculateSize();
}

void QwtCalibratedShapeWidget::setVRes(double vRes)
{
    if (!std::isfinite(vRes) || vRes <= 0.0)
        return;
    m_vRes = vRes;
    RecalculatePlot();
    recalculateSize();
}

void QwtCalibratedShapeWidget::RecalculatePlot()
{
    m_plot->setAxisAutoScale(QwtPlot::yLeft, false);
    m_plot->setAxisAutoScale(QwtPlot::xTop, false);
    m_plot->setAxisAutoScale(QwtPlot::xBottom, false);
    const double side = m_plot->layOutFigure(m_hRes, m_vRes);
    m_figureWidth = m_hRes * side;
    m_figureHeight = side * m_vRes;
}

void QwtCalibratedShapeWidget::recalculateSize()
{
    emit calibratedSizeChanged(QSizeF(m_figureWidth / m_hRes, m_figureHeight / m_vRes));
}

void QwtCalibratedShapeWidget::OnCanvasBoundsChanged(const QRect& rect)
{
    Q_UNUSED(rect)
    RecalculatePlot();
    recalculateSize();
}
