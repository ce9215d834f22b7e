/*
 * Keeps one geometry value, hands out copies and signals on each replacement.
 */
#include "settings/plotobjectsettingsmanager.h"

PlotObjectSettingsManager::PlotObjectSettingsManager(QObject* parent)
    : QObject(parent)
{
}

PlotObjectSettingsManager* PlotObjectSettingsManager::instance()
{
    static PlotObjectSettingsManager* const manager = new PlotObjectSettingsManager();
    return manager;
}

PlotObjectSettings PlotObjectSettingsManager::currentSettings() const
{
    return m_settings;
}

void PlotObjectSettingsManager::setPlotObjectSettings(PlotObjectSettings settings)
{
    m_settings = settings;
    // Emitted after the assignment, so a directly connected slot reads the new value.
    emit settingsChanged();
}
