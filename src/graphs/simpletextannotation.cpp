/*
 * Draws a text at a point of the chart's value space. The pixel position is not stored:
 * boundingRect() and paint() each work it out through anchorPosition(), so both follow the chart's
 * present mapping. Both must also use the same default QFont, or the rectangle would not fit the
 * drawn text.
 */
#include "graphs/simpletextannotation.h"

#include <QChart>
#include <QDebug>
#include <QFontMetricsF>
#include <QPainter>

SimpleTextAnnotation::SimpleTextAnnotation(QtCharts::QChart* chart)
    : QGraphicsObject(chart)
    , m_chart(chart)
{
    if (m_chart)
        connect(m_chart, &QtCharts::QChart::plotAreaChanged, this,
                &SimpleTextAnnotation::updateGeometry);
}

SimpleTextAnnotation::~SimpleTextAnnotation()
{
    qDebug().noquote() << "text annotation was destroyed\n";
}

void SimpleTextAnnotation::setText(const QString& text)
{
    prepareGeometryChange();
    m_text = text;
}

void SimpleTextAnnotation::setAnchor(QPointF point)
{
    prepareGeometryChange();
    m_anchor = point;
}

void SimpleTextAnnotation::updateGeometry()
{
    prepareGeometryChange();
}

QPointF SimpleTextAnnotation::anchorPosition() const
{
    // mapToPosition() answers in the chart's coordinates, and the chart is this item's parent. The
    // callers check m_chart first.
    return mapFromParent(m_chart->mapToPosition(m_anchor));
}

QRectF SimpleTextAnnotation::boundingRect() const
{
    if (!m_chart)
        return QRectF();
    const QPointF at = anchorPosition();
    const QFontMetricsF metrics{QFont()};
    // The line the text takes (its advance, ascent and descent) and the
    // glyphs' own box, which may reach past it; a pixel more on each side
    // for the antialiased edge.
    const QRectF line(at.x(), at.y() - metrics.ascent(), metrics.horizontalAdvance(m_text),
                      metrics.height());
    // drawText() takes the baseline's start, so the box reaches up by the ascent: a baseline at y
    // 50 with ascent 12 starts the line at 38, and at 37 with the margin.
    const QRectF glyphs = metrics.boundingRect(m_text).translated(at);
    return line.united(glyphs).adjusted(-1.0, -1.0, 1.0, 1.0);
}

void SimpleTextAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                 QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (!m_chart)
        return;
    painter->setFont(QFont());
    painter->drawText(anchorPosition(), m_text);
}
