#pragma once

#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>

#include <QColor>
#include <QImage>
#include <QPen>
#include <QRectF>

class QwtPlot;

// The paper grid of the ECG graphs: a line every millimetre, a bolder one
// every 5 mm. The lines are drawn once into an image, which is painted again
// as long as the canvas, the scales, the ticks and the pens stay the same, so
// that a graph redrawing ten times a second does not draw hundreds of lines
// each time.
class PaperGrid : public QwtPlotGrid
{
public:
    PaperGrid() = default;

    // A grid in the paper colours (white paper, orange lines) attached to
    // `plot` on its xTop and yLeft axes, minor lines on; the plot owns it.
    static PaperGrid* attachTo(QwtPlot* plot);
    // Puts `plot`'s xTop and yLeft axes, which the grid follows, on `paper`
    // (millimetres): fixed scales with a tick every millimetre and a major
    // one every 5 mm.
    static void setPaperAxes(QwtPlot* plot, const QRectF& paper);

    // The colour of the paper under the grid. When it is opaque, and no
    // visible item lies under the grid, the cached image holds the paper too
    // and is copied over the canvas as it is, which is much cheaper than
    // blending lines over a transparent image.
    void setPaperColour(const QColor& colour) { m_paper = colour; }

    // Whether `painter` takes the cached image pixel for pixel: a raster
    // image, pixmap or widget without a transformation. Anything else
    // (printing, scaling) gets the lines.
    static bool takesImage(const QPainter* painter);
    // Whether a draw on such a painter covers the whole canvas with opaque
    // paper: the grid is visible, its paper colour opaque and no visible item
    // lies under it.
    bool coversCanvas() const;

    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override;

private:
    struct Key
    {
        QRectF canvasRect;
        double xs1 = 0, xs2 = 0, xp1 = 0, xp2 = 0;
        double ys1 = 0, ys2 = 0, yp1 = 0, yp2 = 0;
        QwtScaleDiv xDiv;
        QwtScaleDiv yDiv;
        QPen majorPen;
        QPen minorPen;
        bool xMinor = false;
        bool yMinor = false;
        qreal pixelRatio = 1.0;
        int hints = 0;
        QRgb paper = 0;

        bool operator==(const Key& other) const;
    };

    QColor m_paper;
    mutable Key m_key;
    mutable QImage m_image;
};
