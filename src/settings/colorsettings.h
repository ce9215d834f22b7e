/*
 * A plain value type for a colour that compares by its four components and can travel in a
 * QVariant. A default-constructed one is opaque black.
 */
#pragma once

#include <QMetaType>

// One RGBA colour. The components are meant to lie in 0..255 but are kept as
// given.
class ColorSettings
{
public:
    ColorSettings() = default;
    ColorSettings(int red, int green, int blue, int alpha);

    int red() const { return m_red; }
    void setRed(int red) { m_red = red; }
    int green() const { return m_green; }
    void setGreen(int green) { m_green = green; }
    int blue() const { return m_blue; }
    void setBlue(int blue) { m_blue = blue; }
    int alpha() const { return m_alpha; }
    void setAlpha(int alpha) { m_alpha = alpha; }

    // Alpha counts too: two colours with equal red, green and blue but alpha 255 and 254 differ.
    bool operator==(const ColorSettings& other) const
    {
        return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue
            && m_alpha == other.m_alpha;
    }
    bool operator!=(const ColorSettings& other) const { return !(*this == other); }

private:
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    int m_alpha = 255;
};

Q_DECLARE_METATYPE(ColorSettings)
