// Draws the interface's button pictures from the picture table.
//     ecg_buttonpicturegen <table> <font file> <output folder>
// Every row of the table gives a picture family (see the table's head); the
// pictures are PNG files, 64 by 64 unless the row gives a size, a rounded
// frame in the row's colour with the row's glyph in the middle, and a grey
// copy for the disabled look. A banner is a 186 by 32 picture of one cardiac
// cycle with the part its glyph names (PQ, QRS or ST) highlighted.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kSide = 64;
constexpr int kBannerWidth = 186;
constexpr int kBannerHeight = 32;
// readTable() accepts only these glyphs for a banner. drawBanner() takes whatever is neither PQ
// nor QRS as ST, so a part added here needs its own span there.
const QStringList kBannerParts = {"PQ", "QRS", "ST"};

struct PictureRow
{
    QString kind;
    QString name;
    QColor colour;
    QString glyph;
    QSize size { kSide, kSide };
};

// "WxH" with both sides from 8 to 512 pixels.
bool parseSize(const QString& text, QSize& size)
{
    // At most three digits per side, so toInt() cannot overflow. "7x64" and "600x64" pass the
    // pattern but fail the range check, and size is written only on success.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d{1,3})x(\\d{1,3})$")).match(text);
    if (!match.hasMatch())
        return false;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 8 || height < 8 || width > 512 || height > 512)
        return false;
    size = QSize(width, height);
    return true;
}

// Rows are appended as they are read, so after a failure the list may hold the rows before the bad
// one; main() then stops without drawing any.
bool readTable(const QString& path, QList<PictureRow>& rows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "ecg_buttonpicturegen: cannot read %s\n", qPrintable(path));
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    int lineNumber = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        // Counted before blank and comment lines are skipped, so the error message gives the
        // line's true place in the table.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // value() gives an empty string for a missing field, so a short row gets as far as the
        // check below and is reported there.
        const QColor colour(fields.value(2));
        PictureRow row {fields.value(0), fields.value(1), colour, fields.value(3)};
        const bool sized = row.kind == QLatin1String("picture");
        const bool banner = row.kind == QLatin1String("banner");
        // The field count is tested first, so at(4) is reached only when there are five fields. A
        // "picture" row needs a size, a banner a known part, and the other kinds exactly four
        // fields. A slash in the name is allowed, as writePicture() makes the folder; ".." is
        // refused.
        const bool good = colour.isValid()
            && (sized        ? fields.size() == 5 && parseSize(fields.at(4), row.size)
                   : banner ? fields.size() == 4 && kBannerParts.contains(row.glyph)
                            : fields.size() == 4
                          && QStringList({"pair", "normal", "png", "single"}).contains(row.kind))
            && !row.name.contains(QLatin1String(".."));
        if (!good) {
            std::fprintf(stderr, "ecg_buttonpicturegen: %s:%d: bad row\n", qPrintable(path),
                lineNumber);
            return false;
        }
        rows.append(row);
    }
    return true;
}

QImage drawPicture(const QString& glyph, const QColor& colour, const QString& family, bool enabled,
    QSize side = QSize(kSide, kSide))
{
    const QColor ink = enabled ? colour : QColor(0x9e, 0x9e, 0x9e);
    QColor fill = ink;
    fill.setAlpha(enabled ? 48 : 32);

    // Frame and glyph room scale with the shorter side (3 and 10 px at 64).
    const qreal scale = qMin(side.width(), side.height()) / qreal(kSide);
    // The pen is centred on the frame's edge, so the inset has to be at least half the pen or the
    // outline would be cut off at the image border. At 8 pixels the scale is 0.125, and the lower
    // limits give a pen of 1 and an inset of 0.5.
    const qreal pen = qMax<qreal>(1.0, 3 * scale);
    const qreal inset = qMax<qreal>(0.5, 3 * scale);
    const qreal margin = 10 * scale;

    QImage image(side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(ink, pen));
    painter.setBrush(fill);
    painter.drawRoundedRect(
        QRectF(inset, inset, side.width() - 2 * inset, side.height() - 2 * inset), 10 * scale,
        10 * scale);

    // The largest size at which the glyph fits into the frame.
    QFont font(family);
    font.setBold(true);
    const QRectF room(margin, margin, side.width() - 2 * margin, side.height() - 2 * margin);
    const int step = scale >= 1 ? 2 : 1;
    // At 64 pixels this tries 40, 38 and so on down to 8; if nothing fits, the last size tried
    // stays set. Even at 8 pixels the loop runs once, with size 5, so the font always gets a pixel
    // size.
    for (int size = qRound(40 * scale); size > qMax(4, qRound(6 * scale)); size -= step) {
        font.setPixelSize(size);
        const QRectF bounds = QFontMetricsF(font).boundingRect(glyph);
        // The measured height covers the font's whole line, not just the glyph's ink, so it may
        // exceed the room: 52 instead of 44 at 64 pixels.
        if (bounds.width() <= room.width() && bounds.height() <= room.height() + 8 * scale)
            break;
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(QPointF(0, 0), QSizeF(side)), Qt::AlignCenter, glyph);
    painter.end();
    return image;
}

// One cycle of a schematic ECG along the banner: the P wave, PQ, the QRS
// complex, ST and the T wave, as (x, height above the base line) points.
QImage drawBanner(const QString& part, const QColor& colour, const QString& family)
{
    const QVector<QPointF> cycle = {{4, 0}, {24, 0}, {32, 6}, {40, 0}, {62, 0}, {66, -3},
        {72, 20}, {78, -7}, {82, 0}, {108, 0}, {122, 9}, {136, 0}, {182, 0}};
    struct Span
    {
        double from;
        double to;
    };
    // Neighbouring spans overlap a little: PQ and QRS share 62 to 66, QRS and ST 82 to 84.
    const Span span = part == QLatin1String("PQ") ? Span {22, 66}
        : part == QLatin1String("QRS")            ? Span {62, 84}
                                                  : Span {82, 110};
    // Image y grows downwards, so heights are subtracted from the base line: the peak of 20 lands
    // at y 4 and the dip of -7 at y 31, both inside the 32 rows.
    const double base = 24;
    QPolygonF line;
    for (const QPointF& point : cycle)
        line << QPointF(point.x(), base - point.y());

    QImage image(kBannerWidth, kBannerHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor band = colour;
    band.setAlpha(56);
    painter.fillRect(QRectF(span.from, 1, span.to - span.from, kBannerHeight - 2), band);
    painter.setPen(QPen(QColor(0x75, 0x75, 0x75), 1.5));
    painter.drawPolyline(line);
    // The whole cycle is drawn again in colour but clipped to the span, so the coloured part lies
    // exactly on the grey line without cutting the polyline at the span's edges.
    painter.setClipRect(QRectF(span.from, 0, span.to - span.from, kBannerHeight));
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
    // The label starts at x 140 and every span ends by 110, so with the clip still on it would not
    // appear.
    painter.setClipping(false);
    QFont font(family);
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(140, 0, kBannerWidth - 144, kBannerHeight), Qt::AlignRight | Qt::AlignVCenter,
        part);
    painter.end();
    return image;
}

bool writePicture(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile puts the new content in place only at commit(), so a failed open or encoding
    // leaves an earlier picture as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "ecg_buttonpicturegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's font database and text painting need a QGuiApplication, though no window is opened.
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: ecg_buttonpicturegen <table> <font file> <output folder>\n");
        return 2;
    }
    QList<PictureRow> rows;
    if (!readTable(arguments.at(1), rows))
        return 1;
    // A font that cannot be loaded gives the id -1, for which the family list is empty, so the one
    // check below covers both cases.
    const int fontId = QFontDatabase::addApplicationFont(arguments.at(2));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (families.isEmpty()) {
        std::fprintf(stderr, "ecg_buttonpicturegen: cannot load the font %s\n",
            qPrintable(arguments.at(2)));
        return 1;
    }
    const QString out = arguments.at(3) + QLatin1Char('/');
    // The first picture that cannot be written ends the run with 1; those already written stay in
    // the folder.
    for (const PictureRow& row : rows) {
        if (row.kind == QLatin1String("banner")) {
            if (!writePicture(drawBanner(row.glyph, row.colour, families.first()), out + row.name + ".png"))
                return 1;
            continue;
        }
        if (row.kind == QLatin1String("picture")) {
            if (!writePicture(drawPicture(row.glyph, row.colour, families.first(), true, row.size),
                    out + row.name + ".png"))
                return 1;
            continue;
        }
        const QImage normal = drawPicture(row.glyph, row.colour, families.first(), true);
        const QImage disabled = drawPicture(row.glyph, row.colour, families.first(), false);
        bool written = true;
        // File names for a row called "x": single gives x.png; png gives x.png and x-disabled.png;
        // normal gives x-normal.png; pair gives x-normal.png and x-disabled.png. These kinds are
        // always 64 by 64.
        if (row.kind == QLatin1String("single")) {
            written = writePicture(normal, out + row.name + ".png");
        } else if (row.kind == QLatin1String("png")) {
            written = writePicture(normal, out + row.name + ".png")
                && writePicture(disabled, out + row.name + "-disabled.png");
        } else {
            written = writePicture(normal, out + row.name + "-normal.png");
            if (written && row.kind == QLatin1String("pair"))
                written = writePicture(disabled, out + row.name + "-disabled.png");
        }
        if (!written)
            return 1;
    }
    return 0;
}
