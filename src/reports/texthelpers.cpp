/*
 * Works on plain strings without shared state: pads two texts apart by the pixel widths of a font,
 * breaks text by character count, cuts out a marked part and formats a byte count.
 */
#include "reports/texthelpers.h"

#include <QDebug>
#include <QFontMetrics>

#include <array>

QString TextHelpers::widthJustify(const QString& left, const QString& right, int width, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int average = metrics.averageCharWidth();
    // With a width of 200, texts of 60 and 50 pixels and an average of 7, 90 pixels are free and
    // 90 / 7 = 12 blanks go between.
    const qint64 free = static_cast<qint64>(width) - metrics.horizontalAdvance(left)
        - metrics.horizontalAdvance(right);
    if (average <= 0 || free < average) {
        qDebug() << "TextHelpers::widthJustify long string" << left << right << width;
        return left + QLatin1Char(' ') + right;
    }
    return left + QString(static_cast<int>(free / average), QLatin1Char(' ')) + right;
}

QStringList TextHelpers::splitTextForWidth(const QString& text, int width)
{
    if (text.length() < width)
        return {text};

    QStringList lines;
    QString rest = text.trimmed();
    while (rest.length() > width) {
        // The last blank or punctuation mark within the first width + 1
        // characters; rest is longer than width, so index width exists.
        int cut = -1;
        // Starting at index width lets a line be full: "abcd efgh" with width 4 is cut at the
        // blank at index 4 into "abcd" and "efgh".
        for (int i = width; i >= 0; --i) {
            const QChar c = rest.at(i);
            if (c.isSpace() || c.isPunct()) {
                cut = i;
                break;
            }
        }
        // A cut at 0 would give an empty line, so the first blank is taken even beyond width;
        // without one the rest stays a single long line.
        if (cut <= 0) {
            cut = rest.indexOf(QLatin1Char(' '));
            if (cut <= 0)
                break;
        }
        lines.append(rest.left(cut));
        rest = rest.mid(cut + 1).trimmed();
    }
    lines.append(rest);
    return lines;
}

QString TextHelpers::parseStringBetween(const QString& source, const QString& start, const QString& end)
{
    const int begin = source.indexOf(start);
    if (begin < 0)
        return QString();
    const int from = begin + start.length();
    const int stop = source.indexOf(end, from);
    if (stop < 0)
        return QString();
    return source.mid(from, stop - from);
}

QString TextHelpers::getHumanSize(quint64 size)
{
    static const std::array<const char*, 5> units{"B", "Kb", "Mb", "Gb", "Tb"};
    std::size_t unit = 0;
    quint64 number = size;
    // 1024 itself stays "1024 B"; 1536 leaves a remainder of 512 and becomes "2 Kb".
    while (unit + 1 < units.size() && number > 1024) {
        // Rounded to the nearest, halves up, in whole numbers: no sum that
        // could pass the top of 64 bits.
        number = number / 1024 + (number % 1024 >= 512 ? 1 : 0);
        ++unit;
    }
    return QString::number(number) + QLatin1Char(' ') + QLatin1String(units[unit]);
}
