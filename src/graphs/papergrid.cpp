/*
 * Draws the millimetre paper and keeps it as an image, so that a repaint with nothing changed
 * copies pixels instead of drawing lines. setPaperAxes gives the plot its range and ticks; draw
 * compares a Key of what the picture depends on with that of the stored image before reusing it.
 * takesImage decides whether a painter can have the image at all, and coversCanvas whether the
 * image is opaque. PaperCanvas asks both before it leaves out its own background.
 */
#include "graphs/papergrid.h"

#include "graphs/papergeometry.h"

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <QPaintDevice>
#include <QPainter>

namespace {

const QColor kGridColour(233, 105, 44);

QwtScaleDiv paperDiv(double offset, double extent)
{
    const papergeometry::Ticks ticks = papergeometry::paperTicks(offset, extent);
    QwtScaleDiv div(offset, offset + extent);
    div.setTicks(QwtScaleDiv::MajorTick, ticks.major);
    div.setTicks(QwtScaleDiv::MinorTick, ticks.minor);
    return div;
}

} // namespace

PaperGrid* PaperGrid::attachTo(QwtPlot* plot)
{
    auto* grid = new PaperGrid();
    grid->setPaperColour(Qt::white);
    grid->enableXMin(true);
    grid->enableYMin(true);
    // By Qwt's default the plot deletes its attached items, so the caller does not own the
    // returned grid.
    grid->attach(plot);
    grid->setXDiv(QwtScaleDiv(0.0, 50.0));
    grid->setYDiv(QwtScaleDiv(0.0, 50.0));
    grid->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    grid->setMajorPen(QPen(QBrush(kGridColour), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    grid->setMinorPen(QPen(QBrush(kGridColour), 0.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    return grid;
}

void PaperGrid::setPaperAxes(QwtPlot* plot, const QRectF& paper)
{
    plot->setAxisScale(QwtPlot::xTop, paper.left(), paper.left() + paper.width());
    plot->setAxisScale(QwtPlot::yLeft, paper.top(), paper.top() + paper.height());
    plot->setAxisAutoScale(QwtPlot::xTop, false);
    plot->setAxisAutoScale(QwtPlot::yLeft, false);
    // The divisions go last: setAxisScale has the plot work out ticks of its own, which would
    // otherwise take the place of the paper's.
    plot->setAxisScaleDiv(QwtPlot::xTop, paperDiv(paper.left(), paper.width()));
    plot->setAxisScaleDiv(QwtPlot::yLeft, paperDiv(paper.top(), paper.height()));
}

bool PaperGrid::Key::operator==(const Key& other) const
{
    // Whatever changes the picture has to be compared here, or draw would go on showing a stale
    // image.
    return canvasRect == other.canvasRect && xs1 == other.xs1 && xs2 == other.xs2
        && xp1 == other.xp1 && xp2 == other.xp2 && ys1 == other.ys1 && ys2 == other.ys2
        && yp1 == other.yp1 && yp2 == other.yp2 && xDiv == other.xDiv && yDiv == other.yDiv
        && majorPen == other.majorPen && minorPen == other.minorPen && xMinor == other.xMinor
        && yMinor == other.yMinor && pixelRatio == other.pixelRatio && hints == other.hints
        && paper == other.paper;
}

bool PaperGrid::takesImage(const QPainter* painter)
{
    // The image is laid out for an unscaled raster target. Other painters, such as a printer's,
    // get the grid as lines.
    const QPaintDevice* device = painter->device();
    return device
        && (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap
            || device->devType() == QInternal::Widget)
        && painter->transform().isIdentity() && painter->paintEngine()
        && painter->paintEngine()->type() == QPaintEngine::Raster;
}

bool PaperGrid::coversCanvas() const
{
    if (!isVisible() || !m_paper.isValid() || m_paper.alpha() != 255)
        return false;
    // An opaque image would hide whatever the plot drew under the grid.
    if (const QwtPlot* owner = plot()) {
        for (const QwtPlotItem* item : owner->itemList()) {
            // Only items strictly below the grid count; those above are drawn over the image
            // later.
            if (item != this && item->isVisible() && item->z() < z())
                return false;
        }
    }
    return true;
}

void PaperGrid::draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                     const QRectF& canvasRect) const
{
    if (!takesImage(painter) || canvasRect.isEmpty()) {
        QwtPlotGrid::draw(painter, xMap, yMap, canvasRect);
        return;
    }

    const QPaintDevice* device = painter->device();
    Key key;
    key.canvasRect = canvasRect;
    key.xs1 = xMap.s1();
    key.xs2 = xMap.s2();
    key.xp1 = xMap.p1();
    key.xp2 = xMap.p2();
    key.ys1 = yMap.s1();
    key.ys2 = yMap.s2();
    key.yp1 = yMap.p1();
    key.yp2 = yMap.p2();
    key.xDiv = xScaleDiv();
    key.yDiv = yScaleDiv();
    key.majorPen = majorPen();
    key.minorPen = minorPen();
    key.xMinor = xMinEnabled();
    key.yMinor = yMinEnabled();
    key.pixelRatio = device->devicePixelRatioF();
    key.hints = static_cast<int>(painter->renderHints());
    const bool opaque = coversCanvas();
    // 0 marks the transparent image. It cannot equal an opaque colour, whose alpha is 255, so a
    // change between the two redraws the image.
    key.paper = opaque ? m_paper.rgba() : 0;

    const QRect area = canvasRect.toAlignedRect();
    if (m_image.isNull() || !(key == m_key)) {
        // At a ratio of 2, an area of 400 by 300 gets 800 by 600 pixels, and the ratio set on the
        // image keeps its painted size at 400 by 300.
        m_image = QImage(area.size() * key.pixelRatio,
                         opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(key.pixelRatio);
        m_image.fill(opaque ? m_paper : QColor(Qt::transparent));
        QPainter imagePainter(&m_image);
        imagePainter.setRenderHints(painter->renderHints());
        // Moves the area's corner to the image's origin, so the maps can be used unchanged.
        imagePainter.translate(-area.topLeft());
        QwtPlotGrid::draw(&imagePainter, xMap, yMap, canvasRect);
        imagePainter.end();
        m_key = key;
    }
    painter->drawImage(area.topLeft(), m_image);
}
