// Draws the interface's button pictures from the picture table.
//     ecg_buttonpicturegen <table> <font file> <output folder>
// Every row of the table gives a picture family (see the table's head); the
// pictures are 64 by 64 PNG files, a rounded frame in the row's colour with
// the row's glyph in the middle, and a grey copy for the disabled look.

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
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kSide = 64;

struct PictureRow
{
    QString kind;
    QString name;
    QColor colour;
    QString glyph;
};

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
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        const QColor colour(fields.value(2));
        if (fields.size() != 4 || !colour.isValid()
            || !QStringList({"pair", "normal", "png", "single"}).contains(fields.at(0))) {
            std::fprintf(stderr, "ecg_buttonpicturegen: %s:%d: bad row\n", qPrintable(path),
                lineNumber);
            return false;
        }
        rows.append({fields.at(0), fields.at(1), colour, fields.at(3)});
    }
    return true;
}

QImage drawPicture(const QString& glyph, const QColor& colour, const QString& family, bool enabled)
{
    const QColor ink = enabled ? colour : QColor(0x9e, 0x9e, 0x9e);
    QColor fill = ink;
    fill.setAlpha(enabled ? 48 : 32);

    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(ink, 3));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(3, 3, kSide - 6, kSide - 6), 10, 10);

    // The largest size at which the glyph fits into the frame.
    QFont font(family);
    font.setBold(true);
    const QRectF room(10, 10, kSide - 20, kSide - 20);
    for (int size = 40; size > 6; size -= 2) {
        font.setPixelSize(size);
        const QRectF bounds = QFontMetricsF(font).boundingRect(glyph);
        if (bounds.width() <= room.width() && bounds.height() <= room.height() + 8)
            break;
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, glyph);
    painter.end();
    return image;
}

bool writePicture(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "ecg_buttonpicturegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: ecg_buttonpicturegen <table> <font file> <output folder>\n");
        return 2;
    }
    QList<PictureRow> rows;
    if (!readTable(arguments.at(1), rows))
        return 1;
    const int fontId = QFontDatabase::addApplicationFont(arguments.at(2));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (families.isEmpty()) {
        std::fprintf(stderr, "ecg_buttonpicturegen: cannot load the font %s\n",
            qPrintable(arguments.at(2)));
        return 1;
    }
    const QString out = arguments.at(3) + QLatin1Char('/');
    for (const PictureRow& row : rows) {
        const QImage normal = drawPicture(row.glyph, row.colour, families.first(), true);
        const QImage disabled = drawPicture(row.glyph, row.colour, families.first(), false);
        bool written = true;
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
