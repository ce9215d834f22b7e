#pragma once

#include <QFont>

class FontSource;

// The application font: the resource ":/fonts/DroidSansMono" is added to the
// font database, and the monospace font made from it becomes the default PDF
// font. The resource holds DejaVu Sans Mono (Debian packages no Droid Sans
// Mono), so the family asked for is used only when the system has it;
// otherwise the family that the resource registered. 12 points, style "Thin"
// only when the family has that style.
class ApplicationFont
{
public:
    // Installs the font and hands it to `fonts` (null: FontSource::instance()).
    // Returns the font handed over; a font of the default family when the
    // resource cannot be added.
    static QFont install(FontSource* fonts = nullptr);
};
