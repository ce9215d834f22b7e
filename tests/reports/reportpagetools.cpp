/*
 * Measures drawn pages, either directly in a QImage or in a PDF that command-line tools turn into
 * words or pixels. The pixel tests isDark and isInked are passed as functions to the run and area
 * searches, so one search serves both thresholds. runTool is the single way to the external
 * programs, and pdfWords and renderPage build on its result.
 */
#include "reportpagetools.h"

#include "settings/fontsource.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace reportpages {

void useReportFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(12);
    // The font source is a shared instance, so the font stays set for later tests in the same
    // process.
    FontSource::instance()->setDefaultPDFFont(font);
}

QImage a4Image()
{
    QImage image(2100, 2970, QImage::Format_RGB32);
    // 10000 dots per metre are 10 per millimetre, so 2100 x 2970 pixels are the 210 x 297 mm of
    // A4.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    return image;
}

bool isDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

bool isInked(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 250;
}

namespace {

template<typename At>
QList<PixelRun> runs(int from, int to, At at)
{
    QList<PixelRun> found;
    // -1 means that no run is open, so positions have to start at 0 or above.
    int start = -1;
    for (int i = from; i <= to; ++i) {
        const bool on = at(i);
        if (on && start < 0)
            start = i;
        if (!on && start >= 0) {
            found.append({start, i - 1});
            start = -1;
        }
    }
    // A run that reaches the end has no following pixel to close it and is closed here.
    if (start >= 0)
        found.append({start, to});
    return found;
}

} // namespace

QList<PixelRun> runsInRow(const QImage& image, int y, int x0, int x1, bool (*test)(const QImage&, int, int))
{
    return runs(x0, x1, [&](int x) { return test(image, x, y); });
}

QList<PixelRun> runsInColumn(const QImage& image, int x, int y0, int y1, bool (*test)(const QImage&, int, int))
{
    return runs(y0, y1, [&](int y) { return test(image, x, y); });
}

int darkestRow(const QImage& image, int y0, int x0, int x1)
{
    // The strict comparison below keeps the topmost of equally dark rows, and starting from -1
    // accepts row y0 even when nothing is dark. The result is 0 when y0 lies below the image.
    int row = 0;
    int most = -1;
    for (int y = y0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = x0; x <= x1; ++x)
            dark += isDark(image, x, y) ? 1 : 0;
        if (dark > most) {
            most = dark;
            row = y;
        }
    }
    return row;
}

bool anyIn(const QImage& image, const QRect& pixels, bool (*test)(const QImage&, int, int))
{
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (test(image, x, y))
                return true;
        }
    }
    return false;
}

std::unique_ptr<QPdfWriter> a4Writer(const QString& path)
{
    auto writer = std::make_unique<QPdfWriter>(path);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
    writer->setResolution(96);
    writer->setTitle(QStringLiteral("ЭКГ"));
    return writer;
}

QByteArray runTool(const QString& tool, const QStringList& arguments, bool* ok)
{
    // Set first, so that each early return reports failure. A caller that passes ok handles a
    // failed run itself, but a missing tool fails the test in both cases.
    if (ok)
        *ok = false;
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        ADD_FAILURE() << "the tool " << tool.toStdString()
                      << " is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (!ok)
            ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    if (ok)
        *ok = true;
    return process.readAllStandardOutput();
}

QList<QList<Word>> pdfWords(const QString& pdf)
{
    const QString html = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"}));
    // 1 pt = 25.4 / 72 mm.
    const double mm = 25.4 / 72.0;
    QList<QList<Word>> pages;
    // Page starts and words are matched by one expression in document order, so each word belongs
    // to the page appended last.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0) == QStringLiteral("<page ")) {
            pages.append(QList<Word>());
            continue;
        }
        if (pages.isEmpty())
            pages.append(QList<Word>());
        QString text = match.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        // Converts points to millimetres: 72 pt become 25.4 mm.
        const double x0 = match.captured(1).toDouble() * mm;
        const double y0 = match.captured(2).toDouble() * mm;
        const double x1 = match.captured(3).toDouble() * mm;
        const double y1 = match.captured(4).toDouble() * mm;
        pages.last().append({text, QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return pages;
}

QImage renderPage(const QString& pdf, int page, int dpi, const QString& folder, const QRect& crop, bool smooth)
{
    const QString prefix = QDir(folder).filePath(QStringLiteral("page%1-%2").arg(page).arg(dpi));
    // -singlefile stops the tool from adding a page number to the name, so page 2 at 300 dpi is
    // found below as page2-300.png.
    QStringList arguments = {"-r", QString::number(dpi), "-gray", "-f", QString::number(page), "-l",
                             QString::number(page), "-singlefile", "-png"};
    if (!smooth)
        arguments << "-aa" << "no" << "-aaVector" << "no";
    if (crop.isValid())
        arguments << "-x" << QString::number(crop.x()) << "-y" << QString::number(crop.y()) << "-W"
                  << QString::number(crop.width()) << "-H" << QString::number(crop.height());
    runTool(QStringLiteral("pdftoppm"), arguments << pdf << prefix);
    // The image is null when the file cannot be read.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace reportpages
