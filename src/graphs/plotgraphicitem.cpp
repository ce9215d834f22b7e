#include "graphs/plotgraphicitem.h"

#include <qwt_scale_map.h>

PlotGraphicItem::PlotGraphicItem(const QString& title)
    : QwtPlotItem(QwtText(title))
{
    setItemAttribute(QwtPlotItem::AutoScale, true);
}

void PlotGraphicItem::setGraphic(const QRectF& rect, const QwtGraphic& graphic)
{
    m_rect = rect;
    m_graphic = graphic;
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
    const QRectF target = QwtScaleMap::transform(xMap, yMap, m_rect);
    m_graphic.render(painter, target, Qt::IgnoreAspectRatio);
}
