/*
 * Lays out the labelled calibration figure through the plot and passes the size reported by the
 * base class on as a signal.
 */
#include "graphs/qwtmeasureshapewidget.h"

#include "graphs/qwtcalibrationplot.h"

#include <QFont>
#include <QPainter>

QwtMeasureShapeWidget::QwtMeasureShapeWidget(QWidget* parent)
    : QwtShapeWidget(parent, false)
{
}

QwtMeasureShapeWidget::~QwtMeasureShapeWidget() = default;

void QwtMeasureShapeWidget::setDrawingSettings(const CalibrationDrawingSettings& drawSettings)
{
    m_drawSettings = drawSettings;
}

void QwtMeasureShapeWidget::layOutFigure()
{
    const QString family = tr("Courier New");
    const QString lengthText = tr("Длина");
    const QString widthText = tr("Ширина");
    const double side = plot()->layOutFigure(
        m_layoutHRes, m_layoutVRes, [&](QPainter& painter, double s) {
            QFont font(family);
            font.setPointSize(4);
            painter.setFont(font);
            painter.drawText(QRectF(s - 16.0, s / 2.0 - 5.0, 15.0, 5.0), lengthText);
            painter.drawText(QRectF(s / 2.0 + 1.0, 0.0, 15.0, 5.0), widthText);
        });
    // The side comes back in figure units, so a side of 50 gives 200 by 200 pixels at a density of
    // 4 on both axes.
    setFigureSize(m_layoutHRes * side, side * m_layoutVRes);
}

void QwtMeasureShapeWidget::reportSize(const QSizeF& size)
{
    emit measuredSizeChanged(size);
}
