#pragma once

#include "devices/abstractdevicesearcher.h"

#include <QList>

#include <functional>

class AbstractDeviceScanner;
class UserSettingsManager;

// The searcher of the twelve-channel devices. It owns its transport scanners
// (a one-second placeholder, the serial scanner, the UDP discovery and the
// Bluetooth LE scanner), runs those that fit a search one after
// another in registration order and passes every device they find on. When
// the scanners run out it reports searchFinished() but keeps its
// search-in-progress flag until stopSearch(), so the manager's stop reaches
// it.
class VrastDeviceSearcher : public AbstractDeviceSearcher
{
    Q_OBJECT
public:
    // `settings` = nullptr: the devices found follow the program's user
    // settings manager.
    explicit VrastDeviceSearcher(QObject* parent = nullptr, UserSettingsManager* settings = nullptr);

    bool supports(DeviceConnectionType connectionType) override;
    bool hasAdvancedSearch(DeviceConnectionType connectionType) override;
    bool searchInProgress() const override;

    QList<AbstractDeviceScanner*> scanners() const { return m_scanners; }

public slots:
    void startSearch() override;
    void startSearch(DeviceConnectionType supportedFlags) override;
    void startSearch(AdvancedDeviceSearchOptions* options) override;
    void stopSearch() override;

    void addScanner(AbstractDeviceScanner* pScanner);
    void enqueueScanner(AbstractDeviceScanner* pScanner);
    void launchNextScanner();
    void onScannerStart();
    void onScannerComplete();
    void onScannerStopped();
    void onDeviceFound(CompoundDevice* pDev);

signals:
    void stopRequested();

private:
    AbstractDeviceScanner* m_currentScanner = nullptr;
    QList<AbstractDeviceScanner*> m_scanners;
    QList<AbstractDeviceScanner*> m_queue;
    std::function<void(AbstractDeviceScanner*)> m_launcher = [](AbstractDeviceScanner*) { };
};
