/*
 * Builds the geometry from four numbers, kept without range checks.
 */
#include "settings/plotobjectsettings.h"

PlotObjectSettings::PlotObjectSettings(double xPos, double yPos, double width, double height)
    : m_xPos(xPos)
    , m_yPos(yPos)
    , m_width(width)
    , m_height(height)
{
}
