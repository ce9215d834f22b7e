/*
 * Keeps a cross whose line lengths are whole multiples of 50 mm and paints it by turning
 * millimetres into pixels with the two densities. A new density or a resize recomputes both
 * lengths, which replaces lengths stored through the setters, and reports them by signal.
 */
#include "graphs/calibratedshapewidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

CalibratedShapeWidget::CalibratedShapeWidget(QWidget* parent)
    : QWidget(parent)
{
}

void CalibratedShapeWidget::setHRes(double hres)
{
    // The density is a divisor in recalculateSize(), so zero, negative and non-finite values must
    // not be stored.
    if (!std::isfinite(hres) || hres <= 0.0)
        return;
    m_hRes = hres;
    recalculateSize();
}

void CalibratedShapeWidget::setVRes(double vres)
{
    if (!std::isfinite(vres) || vres <= 0.0)
        return;
    m_vRes = vres;
    recalculateSize();
}

void CalibratedShapeWidget::recalculateSize()
{
    // A 600 x 500 widget gives m = 468; at 4 pixels per mm that is 117 mm, less the remainder 17,
    // so 100 mm, painted as 400 pixels.
    const double m = std::min(std::min(width(), height()) - 32, 800);
    m_drawWidth = m / m_hRes - std::fmod(m / m_hRes, 50.0);
    m_drawHeight = m / m_vRes - std::fmod(m / m_vRes, 50.0);
    emit calibratedSizeChanged(QSizeF(m_drawWidth, m_drawHeight));
}

void CalibratedShapeWidget::resizeEvent(QResizeEvent* event)
{
    recalculateSize();
    QWidget::resizeEvent(event);
}

void CalibratedShapeWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = event->rect();
    painter.eraseRect(r);
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    const double w = m_hRes * m_drawWidth;
    const double h = m_vRes * m_drawHeight;
    painter.setPen(QPen(QBrush(Qt::black), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(cx - w / 2.0, cy), QPointF(cx + w / 2.0, cy));
    painter.drawLine(QPointF(cx, cy - h / 2.0), QPointF(cx, cy + h / 2.0));
}
