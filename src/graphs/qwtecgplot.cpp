#include "graphs/qwtecgplot.h"

#include <QWidget>

QwtEcgPlot::QwtEcgPlot(QWidget* parent)
    : QwtPlot(parent)
{
}

void QwtEcgPlot::resizeEvent(QResizeEvent* event)
{
    QwtPlot::resizeEvent(event);
    emit boundsChanged(QRect(0, 0, canvas()->width(), canvas()->height()));
}
