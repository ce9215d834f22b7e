/*
 * Paints text, QR codes, channel labels and charts on white images LineDots high and packs them
 * into dot maps for a printer. In a map each image column becomes one print line of LineBytes
 * bytes, so an image's x axis runs along the paper. getMapFromImage does that packing for the text
 * maps and for images made elsewhere, while drawMapPoint and drawMapLine set dots straight in a
 * map with the same bit order. The thinning passes remove dots from a map that has too many; their
 * alternation flags outlive a call and are shared by all callers until resetThinningFlags.
 */
#include "reports/printhelpers.h"

#include "reports/drawhelpers.h"
#include "reports/packetbuffer.h"
#include "reports/rrintervals.h"

#include <QDebug>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <qrcodegen.hpp>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// The pattern each thinning pass uses on its next call is the opposite of
// the one it used last.
bool ffEvenCall = false;
bool evenPairsEvenCall = false;
bool oddPairsEvenCall = false;

// Metrics of a font on the images made here (their resolution, not the
// screen's).
QFontMetrics imageMetrics(const QFont& font)
{
    // A point size turns into pixels through the device's resolution, so text must be measured
    // against an image like those it is painted on, or widths and centring would be off.
    static const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetrics(font, &probe);
}

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; unfilled, they would be printed as ink.
    image.fill(Qt::white);
    return image;
}

bool isInk(QRgb pixel)
{
    // Blank means fully transparent or opaque white. Every other colour counts as ink, including
    // the grey edges of smoothed text.
    return pixel != 0u && pixel != 0xFFFFFFFFu;
}

// Clears bit `clear` when either bit of the pair is set.
quint8 clearInPair(quint8 byte, int first, int second, int clear)
{
    if (byte & ((1u << first) | (1u << second)))
        byte = static_cast<quint8>(byte & ~(1u << clear));
    return byte;
}

} // namespace

PrintHelpers::PrintHelpers(QObject* parent)
    : QObject(parent)
{
}

QFont PrintHelpers::getPrinterFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSize(18);
    return font;
}

// Packs an image column by column, the lowest rows going to the lowest dots. Bits fill from the
// low end: dot 10 of a line is bit 2 of byte 1. A null image gives an empty map.
QByteArray PrintHelpers::getMapFromImage(const QImage& source)
{
    if (source.isNull())
        return QByteArray();
    // The 32-bit format lets a scan line be read as QRgb, and premultiplying makes every fully
    // transparent pixel exactly 0, which isInk relies on.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int rows = image.height();
    const int height = std::min((rows + 7) / 8 * 8, LineDots);
    QByteArray map(width * LineBytes, '\0');
    for (int x = 0; x < width; ++x) {
        char* line = map.data() + static_cast<qsizetype>(x) * LineBytes;
        for (int dot = 0; dot < height; ++dot) {
            const int y = height - dot;
            // Rounding the height up to whole bytes reaches below the image: with 10 rows the
            // height is 16, dots 0 to 6 ask for rows 16 to 10 and stay blank, and dot 7 reads row
            // 9.
            if (y < 0 || y >= rows)
                continue;
            const auto* scan = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (isInk(scan[x]))
                line[dot / 8] = static_cast<char>(static_cast<quint8>(line[dot / 8]) | (1u << (dot % 8)));
        }
    }
    return map;
}

QByteArray PrintHelpers::getMapFromText(const QList<QString>& lines)
{
    const QFont font = getPrinterFont();
    const QFontMetrics metrics = imageMetrics(font);
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // An empty list, or one of empty lines only, stops here, since an image of zero width cannot
    // be painted on.
    if (width <= 0)
        return QByteArray();
    QImage image = whiteImage(width, LineDots);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int lineHeight = painter.fontMetrics().height();
    for (int k = 1; k <= lines.size(); ++k) {
        const int baseline = k * lineHeight;
        if (baseline > LineDots)
            qDebug() << "PrintHelpers::getMapFromText text not in print area" << k << lines.size() << baseline
                     << lines.at(k - 1);
        if (!lines.at(k - 1).isEmpty())
            painter.drawText(QPoint(0, baseline), lines.at(k - 1));
    }
    painter.end();
    return getMapFromImage(image);
}

QImage PrintHelpers::getVerticalImageFromText(const QString& text)
{
    const QFont font = getPrinterFont();
    const QFontMetrics metrics = imageMetrics(font);
    const int h = metrics.height();
    const int w = metrics.horizontalAdvance(text);
    QImage image = whiteImage(h + h / 2, LineDots);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // After the turn by 270 degrees text runs upwards, so it starts at the lower end of its
    // centred span: with 200 dots to spare, from w + 100 up to 100. The extra h / 2 of image width
    // holds the descenders right of the baseline.
    painter.translate(h, w + (LineDots - w) / 2);
    painter.rotate(270);
    painter.drawText(QPoint(0, 0), text);
    painter.end();
    return image;
}

QByteArray PrintHelpers::getVerticalMapFromText(const QString& text)
{
    return getMapFromImage(getVerticalImageFromText(text));
}

QImage PrintHelpers::getQrCodeFromText(const QList<QString>& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // UTF-8, as on the PDF page: a local 8-bit encoding would turn Cyrillic
    // into "?" wherever the locale cannot hold it.
    const QByteArray bytes = text.toUtf8();
    const std::optional<qrcodegen::QrCode> code =
        DrawHelpers::encodeQrText(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!code) {
        qDebug() << "PrintHelpers::getQrCodeFromText text too long for a QR code:" << bytes.size();
        return QImage();
    }

    const int size = code->getSize();
    // The 8 extra modules are the blank margin, 4 on each side. A code of 21 modules gives 600 /
    // 29 = 20 dots a module and a width of 580; the largest, 177, still gets 3.
    const int block = 600 / (size + 8);
    const int width = block * (size + 8);
    const int shift = (LineDots - width) / 2;
    qDebug() << "QR size:" << size << "blocksize:" << block << "image size:" << width << "shift:" << shift;
    QImage image = whiteImage(width, LineDots);
    QPainter painter(&image);

    qint64 sum = 0;
    qint64 inverse = 0;
    // The label's sums run over the UTF-16 units, line ends included, not over the UTF-8 bytes in
    // the code. A single line "A" gives 65 + 13 + 10 = 88 and 190 + 242 + 245 = 677, so the label
    // is "8888677".
    for (const QChar c : qAsConst(text)) {
        const ushort unit = c.unicode();
        if (unit < 256) {
            sum += unit;
            inverse += 255 - unit;
        } else {
            inverse += 255;
        }
    }
    const QString label = QString::number(sum).left(12) + QString::number(sum) + QString::number(inverse);
    const QFont font = getPrinterFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawText(QPoint((width - metrics.horizontalAdvance(label)) / 2, width + shift + metrics.height()), label);

    for (int y = -4; y <= size + 3; ++y) {
        for (int x = -4; x <= size + 3; ++x) {
            // getModule answers false outside the symbol, so the margin coordinates stay white.
            if (code->getModule(x, y))
                painter.fillRect(QRect(block * (x + 4), shift + block * (y + 4), block, block), Qt::black);
        }
    }
    painter.end();
    return image;
}

QImage PrintHelpers::genChannelLabel(const QList<DrawPlots::leadListItem>& rows, float gain)
{
    // Pulse height in dots, 8 per unit of gain: gain 10 gives 80.
    const int pulse = static_cast<int>(8 * gain);
    const QFont font = getPrinterFont();
    const QFontMetrics metrics = imageMetrics(font);
    int names = 0;
    for (const DrawPlots::leadListItem& row : rows)
        names = std::max(names, metrics.horizontalAdvance(row.name));
    QImage image = whiteImage(names + 77, LineDots);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter.setFont(font);
    int limit = LineDots + pulse;
    for (int i = 0; i < rows.size(); ++i) {
        const int y = getPrintPositionY(i, rows, gain) - 4;
        painter.drawText(QPoint(0, y), rows.at(i).name);
        // A pulse is drawn only if it fits below the image's top and clears the last drawn one by
        // more than 9 dots. With 12 rows at gain 10, after a pulse at y 785 the next needs y below
        // 696: row 1 at 718 gets none, row 2 at 651 does.
        if (y >= pulse && y < limit - pulse - 9) {
            const int m = names;
            painter.drawLine(m + 5, y, m + 29, y);
            painter.drawLine(m + 29, y, m + 29, y - pulse);
            painter.drawLine(m + 29, y - pulse, m + 53, y - pulse);
            painter.drawLine(m + 53, y - pulse, m + 53, y);
            painter.drawLine(m + 53, y, m + 77, y);
            limit = y;
        }
    }
    painter.end();
    return image;
}

// Gives the middle of a row's band, with row 0 lowest in the image. For 12 rows at gain 10 a band
// is 67 dots, so row 0 is at 822 - 33 = 789 and row 11 at 52. Gains 20 and 40 shift all rows down
// by 20 and 40 dots. An index past the end is logged, yet still computed.
int PrintHelpers::getPrintPositionY(int index, QList<DrawPlots::leadListItem> rows, double gain)
{
    const int count = rows.size();
    if (count == 0)
        return 0;
    if (index >= count)
        qDebug() << "getPrintPositionY ERROR channel" << index << count;
    const int rowHeight = 812 / count;
    const int d = index * rowHeight + rowHeight / 2;
    if (gain == 40)
        return 862 - d;
    if (gain == 20)
        return 842 - d;
    return 822 - d;
}

void PrintHelpers::drawMapPoint(QByteArray& map, int dot)
{
    if (dot < 0 || dot / 8 >= map.size())
        return;
    map[dot / 8] = static_cast<char>(static_cast<quint8>(map.at(dot / 8)) | (1u << (dot % 8)));
}

// Sets both end dots and those between, in either order of the arguments: 12 and 9 set dots 9 to
// 12.
void PrintHelpers::drawMapLine(QByteArray& map, int from, int to)
{
    const int first = std::min(from, to);
    const int last = std::max(from, to);
    // Dots before the map's start are ignored; the loop ends at the map's end.
    const qint64 end = std::min<qint64>(last, static_cast<qint64>(map.size()) * 8 - 1);
    for (qint64 dot = std::max(first, 0); dot <= end; ++dot)
        drawMapPoint(map, static_cast<int>(dot));
}

int PrintHelpers::countActiveBits(const QByteArray& map)
{
    int count = 0;
    // Without the cast a signed char of 0x80 would widen to a negative int and count 25 bits
    // instead of 1.
    for (const char byte : map)
        count += __builtin_popcount(static_cast<quint8>(byte));
    return count;
}

// Halves solid bytes only, 8 dots to 4; a byte with any gap is left as it is. Alternating the two
// patterns staggers the gaps between successive calls.
void PrintHelpers::thinningByFF(QByteArray& map)
{
    ffEvenCall = !ffEvenCall;
    for (char& byte : map) {
        if (static_cast<quint8>(byte) == 0xFF)
            byte = static_cast<char>(ffEvenCall ? 0xAA : 0x55);
    }
}

// Keeps one bit of each pair 7-6, 5-4, 3-2 and 1-0. A full byte becomes 0x95 on the first call
// after a reset and 0x6A on the next.
void PrintHelpers::thinningByEvenPairs(QByteArray& map)
{
    evenPairsEvenCall = !evenPairsEvenCall;
    const bool even = evenPairsEvenCall;
    for (char& c : map) {
        auto byte = static_cast<quint8>(c);
        byte = clearInPair(byte, 7, 6, even ? 6 : 7);
        byte = clearInPair(byte, 5, 4, even ? 5 : 4);
        byte = clearInPair(byte, 3, 2, even ? 3 : 2);
        byte = clearInPair(byte, 1, 0, even ? 1 : 0);
        c = static_cast<char>(byte);
    }
}

// Works on pairs shifted by one bit, with bits 7 and 0 of the same byte as the fourth pair. A full
// byte becomes 0xD4 on the first call after a reset, then 0x2B.
void PrintHelpers::thinningByOddPairs(QByteArray& map)
{
    oddPairsEvenCall = !oddPairsEvenCall;
    const bool even = oddPairsEvenCall;
    for (char& c : map) {
        auto byte = static_cast<quint8>(c);
        byte = clearInPair(byte, 6, 5, even ? 5 : 6);
        byte = clearInPair(byte, 4, 3, even ? 3 : 4);
        byte = clearInPair(byte, 2, 1, even ? 1 : 2);
        byte = clearInPair(byte, 7, 0, even ? 0 : 7);
        c = static_cast<char>(byte);
    }
}

// Applies the passes from mildest on and stops once the map is within MaxActiveDots. A pass that
// is not reached keeps its flag, so each alternates by its own uses. The count after the third
// pass is only logged.
void PrintHelpers::thinningPoints(QByteArray& map)
{
    if (countActiveBits(map) <= MaxActiveDots)
        return;
    thinningByFF(map);
    if (countActiveBits(map) <= MaxActiveDots)
        return;
    thinningByEvenPairs(map);
    if (countActiveBits(map) <= MaxActiveDots)
        return;
    thinningByOddPairs(map);
    qDebug() << "active bits:" << countActiveBits(map);
}

// Makes the next patterns those of a first call; otherwise they depend on how many maps were
// thinned before.
void PrintHelpers::resetThinningFlags()
{
    ffEvenCall = false;
    evenPairsEvenCall = false;
    oddPairsEvenCall = false;
}

double PrintHelpers::getAverageRate(double speed, int rate)
{
    if (speed == 0.0) {
        qDebug() << "PrintHelpers::getAverageRate zero error";
        return 1.0;
    }
    if (speed == 100.0)
        return 1.0;
    // Samples per printed dot at 8 dots per millimetre: 500 samples a second at speed 25 give 500
    // / 200 = 2.5. Speeds 0 and 100 have returned 1 by here, whatever the rate.
    return rate / (8.0 * speed);
}

namespace {

// QRect's corner points are inclusive, so this is 800 by 700 dots and spans the full width of the
// 800-dot chart images.
const QRect chartRect(QPoint(0, 66), QPoint(799, 765));

} // namespace

QImage PrintHelpers::getHistogramImage(RRintervals& intervals)
{
    QImage image = whiteImage(800, LineDots);
    QPainter painter(&image);
    DrawHelpers::drawHistogram(painter, chartRect, DrawHelpers::defaultPrinterPalette(), intervals);
    painter.end();
    return image;
}

QImage PrintHelpers::getScattergramImage(const RRintervals& intervals)
{
    QImage image = whiteImage(800, LineDots);
    QPainter painter(&image);
    DrawHelpers::drawScattergram(painter, chartRect, DrawHelpers::defaultPrinterPalette(), intervals);
    painter.end();
    return image;
}

QImage PrintHelpers::getRhytmogramImage(
    PacketBuffer* buffer, unsigned long from, unsigned long to, RRintervals& intervals, int n)
{
    QImage image = whiteImage(800, LineDots);
    // Without a buffer the caller still gets a blank image of the usual size, not a null one.
    if (!buffer)
        return image;
    QPainter painter(&image);
    // The frames from `from` up to `to`.
    DrawHelpers::drawRhytmogram(painter, chartRect, DrawHelpers::defaultPrinterPalette(), buffer, from,
        buffer->getBufferSize(from, to), intervals, n);
    painter.end();
    return image;
}

QImage PrintHelpers::getAxesImage(PacketBuffer* buffer, unsigned long position)
{
    QImage image = whiteImage(700, LineDots);
    if (!buffer)
        return image;
    QPainter painter(&image);
    // The same vertical band as chartRect, but 700 dots wide, which makes the drawing area square.
    DrawHelpers::drawLiveAxes(painter, QRect(QPoint(0, 66), QPoint(699, 765)), DrawHelpers::defaultPrinterPalette(),
        buffer, position, false);
    painter.end();
    return image;
}
