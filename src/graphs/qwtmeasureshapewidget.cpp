#include "graphs/qwtmeasureshapewidget.h"

#include "graphs/qwtcalibrationplot.h"

#include <qwt_plot_canvas.h>

#include <QFont>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

QwtMeasureShapeWidget::QwtMeasureShapeWidget(QWidget* parent)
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
            &QwtMeasureShapeWidget::OnCanvasBoundsChanged);
}

QwtMeasureShapeWidget::~QwtMeasureShapeWidget() = default;

void QwtMeasureShapeWidget::setDrawingSettings(const CalibrationDrawingSettings& drawSettings)
{
    m_drawSettings = drawSettings;
}

void QwtMeasureShapeWidget::setHRes(double hRes)
{
    // A density of 0 (a screen never calibrated) would report an infinite
    // size; such values are not taken.
    if (!std::isfinite(hRes) || hRes <= 0.0)
        return;
    m_hRes = hRes;
    recalculateSize();
}

void QwtMeasureShapeWidget::setVRes(double vRes)
{
    if (!std::isfinite(vRes) || vRes <= 0.0)
        return;
    m_vRes = vRes;
    recalculateSize();
}

void QwtMeasureShapeWidget::recalculateSize()
{
    emit measuredSizeChanged(QSizeF(m_figureWidth / m_hRes, m_figureHeight / m_vRes));
}

void QwtMeasureShapeWidget::OnCanvasBoundsChanged(const QRect& rect)
{
    Q_UNUSED(rect)
    const QString family = tr("Courier New");
    const QString lengthText = tr("Длина");
    const QString widthText = tr("Ширина");
    const double side = m_plot->layOutFigure(
        m_layoutHRes, m_layoutVRes, [&](QPainter& painter, double s) {
            QFont font(family);
            font.setPointSize(4);
            painter.setFont(font);
            painter.drawText(QRectF(s - 16.0, s / 2.0 - 5.0, 15.0, 5.0), lengthText);
            painter.drawText(QRectF(s / 2.0 + 1.0, 0.0, 15.0, 5.0), widthText);
        });
    m_figureWidth = m_layoutHRes * side;
    m_figureHeight = side * m_layoutVRes;
    recalculateSize();
}
