#pragma once

#include <QObject>
#include <QPointer>

class DeviceFilterSettingsManager;

// The four filter buttons of the toolbar over the effective filter state of
// the filter settings manager. Every read asks the manager afresh; a toggle
// changes one mode and stores the whole state as the user's default, and the
// manager's announcement comes back as settingsChanged(). GUI thread only.
class DeviceFilterSettingsVM : public QObject
{
    Q_OBJECT
public:
    // A null manager stands for the program's one.
    explicit DeviceFilterSettingsVM(
        QObject* parent, DeviceFilterSettingsManager* manager = nullptr);

    bool mains50Enabled() const;
    bool mains60Enabled() const;
    // Any anti-tremor mode but off, an unreported one included.
    bool atFilterEnabled() const;
    bool adFilterEnabled() const;
    bool filterControlEnabled() const;

public slots:
    void toggleMains50Filter();
    void toggleMains60Filter();
    void toggleATFilter();
    // Between the two anti-drift modes: it is never switched off here.
    void toggleADFilter();
    void OnSettingsChanged();

signals:
    void settingsChanged();

private:
    QPointer<DeviceFilterSettingsManager> m_manager;
};
