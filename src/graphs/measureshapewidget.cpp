/*
 * Keeps the pixel length of a measuring cross and reports it in millimetres. A resize or an
 * accepted resolution recomputes the length and emits measuredSizeChanged; painting uses the
 * length last computed.
 */
#include "graphs/measureshapewidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

MeasureShapeWidget::MeasureShapeWidget(QWidget* parent)
    : QWidget(parent)
{
}

void MeasureShapeWidget::setDrawingSettings(const CalibrationDrawingSettings& drawSettings)
{
    m_drawSettings = drawSettings;
}

void MeasureShapeWidget::setHRes(double hRes)
{
    if (!std::isfinite(hRes) || hRes <= 0.0)
        return;
    m_hRes = hRes;
    recalculateSize();
}

void MeasureShapeWidget::setVRes(double vRes)
{
    if (!std::isfinite(vRes) || vRes <= 0.0)
        return;
    m_vRes = vRes;
    recalculateSize();
}

void MeasureShapeWidget::recalculateSize()
{
    const int m = std::min(std::min(width(), height()) - 32, 800);
    // Made even so that half of it is a whole number of pixels: a 700 by 501 widget gives 469,
    // then 468, drawn as 234 either side.
    m_size = m - m % 2;
    // At 4 pixels per mm, 468 pixels are reported as 117 mm.
    emit measuredSizeChanged(QSizeF(m_size / m_hRes, m_size / m_vRes));
}

void MeasureShapeWidget::resizeEvent(QResizeEvent* event)
{
    recalculateSize();
    QWidget::resizeEvent(event);
}

void MeasureShapeWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = event->rect();
    painter.eraseRect(r);
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    const int half = static_cast<int>(m_size * 0.5);
    painter.setPen(QPen(QBrush(Qt::black), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(cx - half, cy, cx + half, cy);
    painter.drawLine(cx, cy - half, cx, cy + half);
}
