#pragma once

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>

// A line width item's value (item data role Qt::UserRole + 1) as the width
// and combo pictures show it. The settings list widths 1 to 5; a stored width
// outside that list (0.3, 2.5) is shown as it is.
inline double lineWidthValue(const QVariant& value)
{
    return value.toDouble();
}

// The bar for a width, in whole pixels no higher than `room`: at least one
// pixel for any positive width, none for a non-positive or non-finite one.
inline int lineWidthBarHeight(double width, int room)
{
    if (!std::isfinite(width) || width <= 0.0 || room <= 0)
        return 0;
    return static_cast<int>(std::min(std::max(1.0, std::round(width)), static_cast<double>(room)));
}

inline QString lineWidthText(double width)
{
    return QString::number(width);
}
