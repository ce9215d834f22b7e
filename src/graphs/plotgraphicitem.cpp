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
    const QRectF target = QwtScaleMap::transform(xMap, yMap, m_rect).normalized();
    m_graphic.render(painter, target, Qt::IgnoreAspectRatio);
}
