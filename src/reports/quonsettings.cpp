/*
 * Owns one QSettings object in INI format and lends it out by plain pointer; Group pairs
 * beginGroup() with endGroup() by scope, so nested groups close in reverse order.
 */
#include "reports/quonsettings.h"

QuonSettings::QuonSettings(const QString& path, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{ }

QuonSettings::~QuonSettings() = default;

QSettings* QuonSettings::values() const
{
    return m_settings.get();
}

QuonSettings::Group::Group(const QuonSettings* settings, const QString& name)
    : m_values(settings->values())
{
    m_values->beginGroup(name);
}

QuonSettings::Group::~Group()
{
    m_values->endGroup();
}

QuonSettings* quon_setting()
{
    static QuonSettings* const instance = new QuonSettings();
    return instance;
}
