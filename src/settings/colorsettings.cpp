/*
 * Stores the four components as given, without clamping them.
 */
#include "settings/colorsettings.h"

ColorSettings::ColorSettings(int red, int green, int blue, int alpha)
    : m_red(red)
    , m_green(green)
    , m_blue(blue)
    , m_alpha(alpha)
{
}
