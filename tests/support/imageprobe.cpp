/*
 * Turns a widget into an image and answers questions about its pixels: how light an area is, how
 * many pixels pass a test, where they lie and what box encloses them. The test is passed in as a
 * function, so the same scans serve any criterion. Areas and lines are clipped to the image first,
 * so a request outside it gives an empty or default answer instead of an invalid pixel read.
 */
#include "support/imageprobe.h"

#include <QPainter>
#include <QWidget>

#include <climits>
#include <cstdlib>

namespace imageprobe {

QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so without the fill any part the widget leaves
    // unpainted would be noise.
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

int lightness(QRgb pixel)
{
    return qGray(pixel);
}

bool near(QRgb pixel, const QColor& colour, int tolerance)
{
    // Each channel is compared on its own, limits included: a tolerance of 10 around a red of 200
    // accepts 190 to 210.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
        && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

PixelTest nearColour(const QColor& colour, int tolerance)
{
    return [colour, tolerance](QRgb pixel) { return near(pixel, colour, tolerance); };
}

PixelTest darkerThan(int lightnessLimit)
{
    return [lightnessLimit](QRgb pixel) { return lightness(pixel) < lightnessLimit; };
}

PixelTest notWhite()
{
    // The mask drops the alpha byte, so only the colour decides.
    return [](QRgb pixel) { return (pixel & 0xffffff) != 0xffffff; };
}

double meanLightness(const QImage& image, const QRect& rect)
{
    const QRect area = rect.intersected(image.rect());
    // An area with no pixels counts as white, which also keeps the division below from dividing by
    // zero.
    if (area.isEmpty())
        return 255.0;
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += lightness(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

int count(const QImage& image, const QRect& rect, const PixelTest& test)
{
    const QRect area = rect.intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

QVector<int> columnsInRow(const QImage& image, int y, int x0, int x1, const PixelTest& test)
{
    QVector<int> result;
    if (y < 0 || y >= image.height())
        return result;
    for (int x = qMax(0, x0); x <= qMin(x1, image.width() - 1); ++x)
        if (test(image.pixel(x, y)))
            result.append(x);
    return result;
}

QVector<int> rowsInColumn(const QImage& image, int x, int y0, int y1, const PixelTest& test)
{
    QVector<int> result;
    if (x < 0 || x >= image.width())
        return result;
    for (int y = qMax(0, y0); y <= qMin(y1, image.height() - 1); ++y)
        if (test(image.pixel(x, y)))
            result.append(y);
    return result;
}

QRect bounds(const QImage& image, const QRect& within, const PixelTest& test)
{
    const QRect area = within.intersected(image.rect());
    // The starting values are reversed extremes, so the first match sets all four sides, and a
    // left side still at INT_MAX means nothing matched. Both corners belong to the result: a
    // single match at (5, 7) gives a rectangle 1 wide and 1 high.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y))) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    if (left == INT_MAX)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Expects ascending positions, as the row and column scans return them, and keeps the first of
// each unbroken run: 3, 4, 5, 9, 10 gives 3 and 9.
QVector<int> runStarts(const QVector<int>& positions)
{
    QVector<int> starts;
    for (int i = 0; i < positions.size(); ++i)
        if (i == 0 || positions[i] != positions[i - 1] + 1)
            starts.append(positions[i]);
    return starts;
}

} // namespace imageprobe
