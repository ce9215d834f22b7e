#pragma once

#include <QString>

#include <optional>

// Reads a number that a user typed. The decimal point may be "," (the Russian
// keyboard's) or "."; otherwise the text reads as in the C locale (blanks
// around it ignored, an exponent allowed, no digit grouping). A text with
// more than one separator, an empty text and a result that is not finite
// ("nan", "inf", overflow) do not read.
class DecimalReader
{
public:
    static std::optional<double> read(const QString& text);
};
