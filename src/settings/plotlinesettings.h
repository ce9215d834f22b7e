/*
 * A plain value that pairs a colour with a thickness and can be compared and stored in a QVariant.
 */
#pragma once

#include "settings/colorsettings.h"

#include <QMetaType>

// How one lead's trace is drawn: its colour and line thickness.
class PlotLineSettings
{
public:
    PlotLineSettings() = default;
    PlotLineSettings(const ColorSettings& color, double thickness);

    ColorSettings color() const { return m_color; }
    void setColor(const ColorSettings& color) { m_color = color; }
    double thickness() const { return m_thickness; }
    void setThickness(double thickness) { m_thickness = thickness; }

    // Thickness is compared exactly: 0.3 and the sum 0.1 + 0.2 count as different.
    bool operator==(const PlotLineSettings& other) const
    {
        return m_color == other.m_color && m_thickness == other.m_thickness;
    }
    bool operator!=(const PlotLineSettings& other) const { return !(*this == other); }

private:
    ColorSettings m_color;
    // UserSettingsManager also uses this default for a stored line that has no thickness.
    double m_thickness = 0.3;
};

Q_DECLARE_METATYPE(PlotLineSettings)
