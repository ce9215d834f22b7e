/*
 * Turns per-lead lists of values into right-aligned text for fixed-width tables. Each list is
 * averaged over its non-zero values, rounded, then padded or blanked by printSpan, and the three
 * table functions join such cells into a row or a column. Nothing is kept between calls; the
 * caller owns the header and lines that grow.
 */
#include "reportdata/resulttablecells.h"

#include <cmath>

namespace resulttable {

namespace {

constexpr double kLargestPrinted = 99999.0;

bool hasNonZeroValue(const LeadLists& lists)
{
    for (const QVector<double>& list : lists) {
        for (const double value : list) {
            if (value != 0.0)
                return true;
        }
    }
    return false;
}

QString meanCell(const QVector<double>& values, int width)
{
    return vectorSpan(values, width);
}

} // namespace

double roundHalfUp(double value)
{
    const double below = std::floor(value);
    // Comparing the fraction avoids adding 0.5 first, which would lift 0.49999999999999994 to 1.
    // For -2.5 the floor is -3 and the fraction 0.5, so -2 results.
    return value - below >= 0.5 ? below + 1.0 : below;
}

QString printSpan(const QString& text, int width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), QLatin1Char(' ')) + text;
}

QString printSpan(double value, int width)
{
    if (!std::isfinite(value) || value == 0.0)
        return printSpan(QStringLiteral(" "), width);
    const double rounded = roundHalfUp(value);
    // The limit is tested after rounding: 99999.4 still prints as 99999, while 99999.5 becomes
    // 100000 and leaves a blank cell.
    if (rounded > kLargestPrinted || rounded < -kLargestPrinted)
        return printSpan(QStringLiteral(" "), width);
    return printSpan(QString::number(static_cast<qint64>(rounded)), width);
}

double presentMean(const QVector<double>& values)
{
    double sum = 0.0;
    int count = 0;
    for (const double value : values) {
        if (value != 0.0) {
            sum += value;
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / count;
}

QString vectorSpan(const QVector<double>& values, int width)
{
    const double mean = presentMean(values);
    if (mean == 0.0)
        return QString(qMax(width, 0), QLatin1Char(' '));
    return printSpan(mean, width);
}

void addValueToColumn(const QString& label, const LeadLists& lists, int width, QStringList& lines)
{
    // This looks at single values, not means: a list of 5 and -5 still yields a row, though its
    // cell is blank.
    if (!hasNonZeroValue(lists))
        return;
    QString line = printSpan(label, width);
    for (const QVector<double>& list : lists)
        line += meanCell(list, width);
    lines.append(line);
}

void addValueToTable(const QString& label, const LeadLists& lists, QString& header, QStringList& lines)
{
    constexpr int width = 6;
    // Both checks come before any append, so header and lines grow together or not at all.
    if (!hasNonZeroValue(lists) || lines.size() < LeadCount)
        return;
    header += printSpan(label, width);
    for (int lead = 0; lead < LeadCount; ++lead)
        lines[lead] += meanCell(lists[lead], width);
}

QString printLine(const QString& label, const LeadLists& lists)
{
    QString line = printSpan(label, 10) + QLatin1Char(' ');
    for (const QVector<double>& list : lists)
        line += meanCell(list, 8);
    return line;
}

} // namespace resulttable
