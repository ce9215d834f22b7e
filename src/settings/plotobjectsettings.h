/*
 * A plain geometry value whose four numbers are set independently and without checks. It announces
 * nothing itself; PlotObjectSettingsManager signals when a whole value is replaced.
 */
#pragma once

#include <QMetaType>

// Position and size of the plot object, which the main graphs follow.
class PlotObjectSettings
{
public:
    PlotObjectSettings() = default;
    PlotObjectSettings(double xPos, double yPos, double width, double height);

    double xPos() const { return m_xPos; }
    double yPos() const { return m_yPos; }
    double width() const { return m_width; }
    double height() const { return m_height; }

    void setXPos(double xPos) { m_xPos = xPos; }
    void setYPos(double yPos) { m_yPos = yPos; }
    void setWidth(double width) { m_width = width; }
    void setHeight(double height) { m_height = height; }

private:
    double m_xPos = 0.0;
    double m_yPos = 0.0;
    // A default object is a 16 by 16 square at the origin.
    double m_width = 16.0;
    double m_height = 16.0;
};

Q_DECLARE_METATYPE(PlotObjectSettings)
