/*
 * Keeps one font and hands out copies; before the first set it is a default-constructed QFont.
 */
#include "settings/fontsource.h"

FontSource::FontSource(QObject* parent)
    : QObject(parent)
{
}

FontSource* FontSource::instance()
{
    static FontSource* const source = new FontSource();
    return source;
}

QFont FontSource::defaultPDFFont() const
{
    return m_defaultPDFFont;
}

void FontSource::setDefaultPDFFont(const QFont& font)
{
    m_defaultPDFFont = font;
}
