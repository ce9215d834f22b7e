/*
 * Passes visibility reads and toggles through to the settings manager and keeps no copy, so a user
 * asking again after settingsChanged() gets the manager's present state.
 */
#include "viewmodels/leadvisibilityvm.h"

#include "session/plotvisualizationsettingsmanager.h"

LeadVisibilityVM::LeadVisibilityVM(PlotVisualizationSettingsManager* manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager ? manager : PlotVisualizationSettingsManager::instance())
{
    connect(m_manager, &PlotVisualizationSettingsManager::settingsChanged, this,
        &LeadVisibilityVM::OnVisualizationSettingsChanged, Qt::DirectConnection);
}

QList<QPair<ECGChannelNames, bool>> LeadVisibilityVM::visibilitySettings() const
{
    // The QPointer turns null once the manager is destroyed, which may happen before this object
    // goes.
    if (!m_manager)
        return {};
    return m_manager->currentVisibility();
}

void LeadVisibilityVM::ToggleVisibility(ECGChannelNames channel)
{
    if (m_manager)
        m_manager->toggleVisibility(channel);
}

void LeadVisibilityVM::OnVisualizationSettingsChanged()
{
    emit settingsChanged();
}
