/*
 * Turns the manager's filter state into yes/no answers for buttons, and button presses into new
 * states. No copy of the state is kept between calls: a query reads the manager, and a toggle
 * takes the state, changes one mode and hands the whole state back. The manager's own signal,
 * passed on from here, tells listeners when to query again. If the manager is destroyed first, the
 * QPointer reads null, queries answer false and toggles do nothing.
 */
#include "viewmodels/devicefiltersettingsvm.h"

#include "model/devicefilterstate.h"
#include "session/devicefiltersettingsmanager.h"

DeviceFilterSettingsVM::DeviceFilterSettingsVM(
    QObject* parent, DeviceFilterSettingsManager* manager)
    : QObject(parent)
    , m_manager(manager ? manager : DeviceFilterSettingsManager::instance())
{
    connect(m_manager, &DeviceFilterSettingsManager::settingsChanged, this,
        &DeviceFilterSettingsVM::OnSettingsChanged);
}

bool DeviceFilterSettingsVM::mains50Enabled() const
{
    // 50 Hz and 60 Hz are values of one mode, so this and mains60Enabled() cannot both be true for
    // the same state.
    return m_manager && m_manager->deviceFilterState().mainsFilterMode() == MainsFilterMode::M50Hz;
}

bool DeviceFilterSettingsVM::mains60Enabled() const
{
    return m_manager && m_manager->deviceFilterState().mainsFilterMode() == MainsFilterMode::M60Hz;
}

bool DeviceFilterSettingsVM::atFilterEnabled() const
{
    return m_manager
        && m_manager->deviceFilterState().antiTremorFilterMode()
        != AntiTremorFilterMode::ATDisabled;
}

bool DeviceFilterSettingsVM::adFilterEnabled() const
{
    // AD005 answers false here although it is a filter mode too: the answer tells the two modes
    // apart, not on from off.
    return m_manager
        && m_manager->deviceFilterState().antiDriftFilterMode() == AntiDriftFilterMode::AD050;
}

bool DeviceFilterSettingsVM::filterControlEnabled() const
{
    return m_manager && m_manager->filterControlEnabled();
}

void DeviceFilterSettingsVM::toggleMains50Filter()
{
    if (!m_manager)
        return;
    // A local copy read just now, so the modes not touched below go back as the manager held them.
    DeviceFilterState state = m_manager->deviceFilterState();
    // From M60Hz this goes straight to M50Hz, without a step through MDisabled; only M50Hz itself
    // leads to MDisabled.
    state.setMainsFilterMode(state.mainsFilterMode() == MainsFilterMode::M50Hz
            ? MainsFilterMode::MDisabled
            : MainsFilterMode::M50Hz);
    m_manager->setDeviceFilterState(state);
}

void DeviceFilterSettingsVM::toggleMains60Filter()
{
    if (!m_manager)
        return;
    DeviceFilterState state = m_manager->deviceFilterState();
    state.setMainsFilterMode(state.mainsFilterMode() == MainsFilterMode::M60Hz
            ? MainsFilterMode::MDisabled
            : MainsFilterMode::M60Hz);
    m_manager->setDeviceFilterState(state);
}

void DeviceFilterSettingsVM::toggleATFilter()
{
    if (!m_manager)
        return;
    DeviceFilterState state = m_manager->deviceFilterState();
    // Tests for AT35Hz, while atFilterEnabled() tests for anything but off. From another mode that
    // is not off, the first toggle therefore gives AT35Hz, still enabled, and the second gives
    // ATDisabled.
    state.setAntiTremorFilterMode(state.antiTremorFilterMode() == AntiTremorFilterMode::AT35Hz
            ? AntiTremorFilterMode::ATDisabled
            : AntiTremorFilterMode::AT35Hz);
    m_manager->setDeviceFilterState(state);
}

void DeviceFilterSettingsVM::toggleADFilter()
{
    if (!m_manager)
        return;
    DeviceFilterState state = m_manager->deviceFilterState();
    state.setAntiDriftFilterMode(state.antiDriftFilterMode() == AntiDriftFilterMode::AD050
            ? AntiDriftFilterMode::AD005
            : AntiDriftFilterMode::AD050);
    m_manager->setDeviceFilterState(state);
}

void DeviceFilterSettingsVM::OnSettingsChanged()
{
    emit settingsChanged();
}
