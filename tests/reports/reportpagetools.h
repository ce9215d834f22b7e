#pragma once

// Drawing surfaces and PDF checkers for the report page tests: a white A4
// image of 10 px per millimetre, the report font on the font source, PDF
// writers in a temporary folder, and the poppler and zbar command-line tools
// (a missing tool fails the test by name).

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class QPdfWriter;

namespace reportpages {

// DejaVu Sans Mono, the report font, on FontSource::instance().
void useReportFont();

// A white A4 image (2100 x 2970 px) whose millimetre metrics make
// initPainter map one unit to exactly 10 pixels.
QImage a4Image();

// True when the pixel is darker than mid grey (black traces and text, not
// the light grey grid).
bool isDark(const QImage& image, int x, int y);
// True when the pixel is not white.
bool isInked(const QImage& image, int x, int y);

// Runs of pixels along a row or a column matching the test: [first, last].
struct PixelRun
{
    int first;
    int last;
    double centre() const { return (first + last) / 2.0; }
    int length() const { return last - first + 1; }
};
QList<PixelRun> runsInRow(const QImage& image, int y, int x0, int x1, bool (*test)(const QImage&, int, int));
QList<PixelRun> runsInColumn(const QImage& image, int x, int y0, int y1, bool (*test)(const QImage&, int, int));
// The row from y0 down whose pixels from x0 to x1 hold the most dark ones: a
// trace's zero line.
int darkestRow(const QImage& image, int y0, int x0, int x1);
// Any pixel in the rectangle (pixels) passes the test.
bool anyIn(const QImage& image, const QRect& pixels, bool (*test)(const QImage&, int, int));

// An A4 portrait writer with 10 mm margins and 96 dpi, titled "ЭКГ".
std::unique_ptr<QPdfWriter> a4Writer(const QString& path);

// Runs a tool with arguments; fails the current test (naming the tool) when
// it is not installed or fails. Standard output only.
QByteArray runTool(const QString& tool, const QStringList& arguments, bool* ok = nullptr);

// One word of pdftotext -bbox, in millimetres from the page's top left.
struct Word
{
    QString text;
    QRectF box;
};
QList<QList<Word>> pdfWords(const QString& pdf);

// The page rendered in grey at the resolution (dots per inch), or only the
// part of it in the crop rectangle (pixels at that resolution). Without
// smoothing every stroke covers whole pixels, the thinnest at least one.
QImage renderPage(const QString& pdf, int page, int dpi, const QString& folder, const QRect& crop = QRect(),
                  bool smooth = true);

} // namespace reportpages
