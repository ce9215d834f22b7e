/*
 * Builds a trace style from a colour and a thickness, unchecked.
 */
#include "settings/plotlinesettings.h"

PlotLineSettings::PlotLineSettings(const ColorSettings& color, double thickness)
    : m_color(color)
    , m_thickness(thickness)
{
}
