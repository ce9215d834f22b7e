/*
 * Installs a PaperCanvas and reports its size after QwtPlot has laid out the resized plot.
 */
#include "graphs/qwtecgplot.h"

#include "graphs/papercanvas.h"

#include <QWidget>

QwtEcgPlot::QwtEcgPlot(QWidget* parent)
    : QwtPlot(parent)
{
    setCanvas(new PaperCanvas(this));
}

void QwtEcgPlot::resizeEvent(QResizeEvent* event)
{
    QwtPlot::resizeEvent(event);
    emit boundsChanged(QRect(0, 0, canvas()->width(), canvas()->height()));
}
