#pragma once

#include <qwt_plot_canvas.h>

class PaperGrid;
class QwtPlot;

// The canvas of the paper graphs, painted without a backing store: the graphs
// replot on every redraw anyway, so a backing store would only add a copy of
// the whole canvas to each paint. While the paper grid covers the canvas with
// its opaque image, the canvas's own background (the same white paper, fully
// covered) is not painted first, so each pixel of the paper is written once a
// paint; otherwise the canvas paints as any QwtPlotCanvas.
class PaperCanvas : public QwtPlotCanvas
{
public:
    explicit PaperCanvas(QwtPlot* plot = nullptr);

    // The paper grid of `plot`; null when it has none.
    static const PaperGrid* gridOf(const QwtPlot* plot);

protected:
    void paintEvent(QPaintEvent* event) override;
};
