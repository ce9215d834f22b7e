/*
 * Keeps a calibration figure laid out on its plot and its size reported in millimetres. A canvas
 * change or an accepted density leads to recalculateSize(), which divides the pixel size last set
 * through setFigureSize() by the two densities.
 */
#include "graphs/qwtshapewidget.h"

#include "graphs/qwtcalibrationplot.h"

#include <qwt_plot_canvas.h>

#include <QVBoxLayout>

#include <cmath>

QwtShapeWidget::QwtShapeWidget(QWidget* parent, bool followsDensity)
    : QWidget(parent)
    , m_followsDensity(followsDensity)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QwtCalibrationPlot;
    m_layout->addWidget(m_plot);
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas())) {
        canvas->setStyleSheet(tr("QwtPlotCanvas { background : white; }"));
        canvas->setFrameStyle(0);
    }
    connect(m_plot, &QwtCalibrationPlot::boundsChanged, this, &QwtShapeWidget::OnCanvasBoundsChanged);
}

// A boundsChanged emitted while ~QWidget deletes the plot would otherwise run the slot on a
// half-destroyed object.
QwtShapeWidget::~QwtShapeWidget()
{
    // The figure's layout is gone with the figure.
    disconnect(m_plot, nullptr, this, nullptr);
}

void QwtShapeWidget::takeDensity(double value, double& density)
{
    if (!std::isfinite(value) || value <= 0.0)
        return;
    density = value;
    // The layout may change the pixel size, so it has to come before the report.
    if (m_followsDensity)
        layOutFigure();
    recalculateSize();
}

void QwtShapeWidget::setHRes(double hRes)
{
    takeDensity(hRes, m_hRes);
}

void QwtShapeWidget::setVRes(double vRes)
{
    takeDensity(vRes, m_vRes);
}

void QwtShapeWidget::setFigureSize(double width, double height)
{
    m_figureWidth = width;
    m_figureHeight = height;
}

void QwtShapeWidget::recalculateSize()
{
    // Neither divisor can be 0: both start at 4.0 and takeDensity() lets in only positive values.
    // The initial 10 pixels at 4 per millimetre give 2.5 mm.
    reportSize(QSizeF(m_figureWidth / m_hRes, m_figureHeight / m_vRes));
}

void QwtShapeWidget::OnCanvasBoundsChanged(const QRect& rect)
{
    Q_UNUSED(rect)
    layOutFigure();
    recalculateSize();
}
