/*
 * Paints the plot straight onto the widget when the paper grid will cover all of it, and otherwise
 * leaves painting to QwtPlotCanvas. The direct path needs both a canvas in its plain state and a
 * painter that can take the grid's image.
 */
#include "graphs/papercanvas.h"

#include "graphs/papergrid.h"

#include <qwt_plot.h>

#include <QPaintEvent>
#include <QPainter>

PaperCanvas::PaperCanvas(QwtPlot* plot)
    : QwtPlotCanvas(plot)
{
    setPaintAttribute(QwtPlotCanvas::BackingStore, false);
}

const PaperGrid* PaperCanvas::gridOf(const QwtPlot* plot)
{
    if (!plot)
        return nullptr;
    for (const QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotGrid)) {
        // Other grid items can share this rtti, so the cast picks out the PaperGrid.
        if (const auto* grid = dynamic_cast<const PaperGrid*>(item))
            return grid;
    }
    return nullptr;
}

void PaperCanvas::paintEvent(QPaintEvent* event)
{
    QwtPlot* owner = plot();
    const PaperGrid* grid = gridOf(owner);
    // Only the plain case: no backing store, frame, rounded border or focus
    // frame of the canvas's own, and the grid covering all of it.
    const bool plain = owner && grid && grid->coversCanvas()
        && !testPaintAttribute(QwtPlotCanvas::BackingStore)
        && testAttribute(Qt::WA_OpaquePaintEvent) && frameWidth() == 0
        && borderRadius() <= 0.0 && contentsRect() == rect()
        && !(hasFocus() && focusIndicator() == CanvasFocusIndicator);
    if (plain) {
        QPainter painter(this);
        // When this fails, the painter ends with the block, before the base class paints the same
        // widget.
        if (PaperGrid::takesImage(&painter)) {
            painter.setClipRegion(event->region());
            painter.setClipRect(contentsRect(), Qt::IntersectClip);
            owner->drawCanvas(&painter);
            return;
        }
    }
    QwtPlotCanvas::paintEvent(event);
}
