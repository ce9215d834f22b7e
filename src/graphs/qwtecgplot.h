#pragma once

#include <qwt_plot.h>

#include <QRect>

// The plot of the paper graphs, on a PaperCanvas: announces the canvas's own
// rectangle after every resize, so that the graph can recompute how much
// paper it shows.
class QwtEcgPlot : public QwtPlot
{
    Q_OBJECT
public:
    explicit QwtEcgPlot(QWidget* parent = nullptr);

signals:
    void boundsChanged(QRect rect);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
