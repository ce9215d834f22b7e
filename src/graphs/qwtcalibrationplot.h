#pragma once

#include <qwt_graphic.h>
#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <functional>

class PlotGraphicItem;
class QwtPlotGrid;
class QPainter;

// The plot under the screen calibration figures: millimetre paper on hidden
// axes (top and left) with a cross 10 grid millimetres from the left and the
// bottom edge. It reports every resize of its canvas, so that its figure can
// be laid out anew.
//
// The paper spans the whole canvas: a canvas of 400 px laid out at 4 px a
// unit holds 100 units, each exactly 4 px, so the cross the user measures is
// exactly as many pixels long as the density is computed from.
class QwtCalibrationPlot : public QwtPlot
{
    Q_OBJECT
public:
    explicit QwtCalibrationPlot(QWidget* parent = nullptr);
    ~QwtCalibrationPlot() override;

    // Extra drawing into the cross's graphic, in graphic units (y downwards),
    // given the side s of the cross.
    using Decoration = std::function<void(QPainter& painter, double side)>;

    // Lays the paper and the cross out at rx pixels per grid unit across and
    // ry down; returns the cross's side in grid units (zero or less when the
    // canvas is too small for one).
    double layOutFigure(double rx, double ry, const Decoration& decoration = {});

    // The side of the cross on paper of W x H units: the smaller extent
    // rounded down to a multiple of 10, less 20.
    static double crossSide(double width, double height);

    QwtScaleDiv horizontalDiv() const { return m_hDiv; }
    QwtScaleDiv verticalDiv() const { return m_vDiv; }
    QwtPlotGrid* grid() const { return m_grid; }

    // For the hidden paper axes, maps reaching from the canvas's left edge to
    // its right edge (its bottom edge to its top edge), not to the last pixel
    // inside: the paper's unit is then exactly the pixels it is laid out at.
    QwtScaleMap canvasMap(int axisId) const override;

signals:
    void boundsChanged(const QRect& rect);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QwtScaleDiv millimetreDiv(double extent);

    QwtScaleDiv m_hDiv;
    QwtScaleDiv m_vDiv;
    QwtPlotGrid* m_grid = nullptr;
    PlotGraphicItem* m_figure = nullptr;
};
