#pragma once

#include <qwt_graphic.h>
#include <qwt_plot_item.h>

#include <QRectF>

// A plot item that draws a vector graphic into a rectangle given in plot
// units, stretched to fill it. It stays hidden while it has no graphic.
class PlotGraphicItem : public QwtPlotItem
{
public:
    static constexpr int Rtti_GraphicItem = QwtPlotItem::Rtti_PlotUserItem + 2;

    explicit PlotGraphicItem(const QString& title = QString());

    int rtti() const override { return Rtti_GraphicItem; }

    void setGraphic(const QRectF& rect, const QwtGraphic& graphic);
    QwtGraphic graphic() const { return m_graphic; }
    QRectF rect() const { return m_rect; }

    QRectF boundingRect() const override;
    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override;

private:
    QwtGraphic m_graphic;
    QRectF m_rect;
};
