/*
 * Builds the interface settings from a language code, kept unchecked.
 */
#include "settings/uisettings.h"

UISettings::UISettings(const QString& language)
    : m_language(language)
{
}
