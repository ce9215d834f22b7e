#pragma once

// Measuring rendered pixels: a widget drawn into an image, and the rows,
// columns and areas of that image that hold a given kind of pixel. Tests
// compare measured positions with positions they compute themselves; there
// are no golden images.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QVector>

#include <functional>

class QWidget;

namespace imageprobe {

using PixelTest = std::function<bool(QRgb)>;

// The widget drawn into an opaque image of its own size (white under it).
QImage render(QWidget* widget);

// 0 (black) to 255 (white).
int lightness(QRgb pixel);
// Each of red, green and blue within `tolerance` of `colour`'s.
bool near(QRgb pixel, const QColor& colour, int tolerance = 8);
// Pixel tests.
PixelTest nearColour(const QColor& colour, int tolerance = 8);
PixelTest darkerThan(int lightnessLimit);
PixelTest notWhite();

// Mean lightness over the part of `rect` inside the image (255 when empty).
double meanLightness(const QImage& image, const QRect& rect);
// Pixels of `rect` that pass `test`.
int count(const QImage& image, const QRect& rect, const PixelTest& test);
// Columns x (in order) of row `y` between x0 and x1 whose pixel passes.
QVector<int> columnsInRow(const QImage& image, int y, int x0, int x1, const PixelTest& test);
// Rows y (in order) of column `x` between y0 and y1 whose pixel passes.
QVector<int> rowsInColumn(const QImage& image, int x, int y0, int y1, const PixelTest& test);
// The smallest rectangle holding every pixel of `within` that passes; a null
// rectangle when none does.
QRect bounds(const QImage& image, const QRect& within, const PixelTest& test);
// Splits sorted positions into runs of neighbours (gap of 1) and returns the
// first position of each run.
QVector<int> runStarts(const QVector<int>& positions);

} // namespace imageprobe
