/*
 * Checks the separators first, then converts with a point.
 */
#include "model/decimalreader.h"

#include <cmath>

std::optional<double> DecimalReader::read(const QString& text)
{
    const int commas = text.count(QLatin1Char(','));
    const int points = text.count(QLatin1Char('.'));
    // "1,234.5" is refused here instead of being guessed at; "1,5" goes on and reads 1.5.
    if (commas + points > 1)
        return std::nullopt;
    QString plain = text;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
