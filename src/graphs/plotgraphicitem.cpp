#include "graphs/plotgraphicitem.h"

#include <qwt_scale_map.h>

PlotGraphicItem::PlotGraphicItem(const QString& title)
    : QwtPlotItem(QwtText(title))
{
    setItemAttribute(QwtPlotItem::AutoScale, true);
    // Under the grid, above the canvas; shown once it has a graphic.
    setZ(8.0);
    setVisible(false);
}

void PlotGraphicItem::setGraphic(const QRectF& rect, const QwtGraphic& graphic)
{
    m_rect = rect;
    m_graphic = graphic;
    setVisible(!graphic.isNull());
    itemChanged();
}

QRectF PlotGraphicItem::boundingRect() const
{
    return m_graphic.isNull() ? QwtPlotItem::boundingRect() : m_rect;
}

void PlotGraphicItem::draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                           const QRectF& canvasRect) const
{
    Q_UNUSED(canvasRect)
    if (m_graphic.isNull() || m_rect.isEmpty())
        return;
    // The graphic's points are mapped straight onto the rectangle. (The
    // graphic's own fitted rendering shrinks it until its pens fit inside,
    // which would make a figure of known size a pen width short; and the
    // plot library's rectangle transform adds a pixel to the width and the
    // height, so the corners are mapped one by one.)
    const QRectF target = QRectF(QPointF(xMap.transform(m_rect.left()), yMap.transform(m_rect.top())),
                                 QPointF(xMap.transform(m_rect.right()),
                                         yMap.transform(m_rect.bottom())))
                              .normalized();
    const QRectF source = m_graphic.controlPointRect();
    if (source.width() <= 0.0 || source.height() <= 0.0)
        return;
    painter->save();
    painter->translate(target.topLeft());
    painter->scale(target.width() / source.width(), target.height() / source.height());
    painter->translate(-source.topLeft());
    m_graphic.render(painter);
    painter->restore();
}
