#pragma once

#include "devices/abstractdevicesearcher.h"

#include <QList>

#include <functional>

class AbstractDeviceScanner;
class QThread;

// The searcher of the single- and three-channel serial devices: runs its
// stream probe (ZelkUARTECGScanner) and then its memory probe
// (PaskUARTScanner) over every serial port, one after the other, and passes
// on every device they find. A stop lets the running scanner finish its
// ports and drops the rest. A start while a search runs is ignored.
class LegacyDeviceSearcher : public AbstractDeviceSearcher
{
    Q_OBJECT
public:
    explicit LegacyDeviceSearcher(QObject* parent = nullptr);

    bool supports(DeviceConnectionType type) override;
    bool hasAdvancedSearch(DeviceConnectionType type) override;
    bool searchInProgress() const override;

    void addScanner(AbstractDeviceScanner* pScanner);
    void enqueueScanner(AbstractDeviceScanner* pScanner);
    QList<AbstractDeviceScanner*> scanners() const { return m_scanners; }
    bool isSearching() const { return m_searching; }

public slots:
    void startSearch() override;
    void startSearch(DeviceConnectionType supportedFlags) override;
    void startSearch(AdvancedDeviceSearchOptions* options) override;
    void stopSearch() override;

private slots:
    void onScannerStart();
    void onScannerComplete();
    void onScannerStopped();
    void onDeviceFound(CompoundDevice* pDev);
    void launchNextScanner();
    void onSearchComplete(QThread* pSearchThread, AbstractDeviceScanner* pScanner);
    void onThreadFinished();

private:
    bool refuseWhileSearching();
    void startNextScanner();
    void cleanupScanners();

    AbstractDeviceScanner* m_current = nullptr;
    QList<AbstractDeviceScanner*> m_scanners;
    QList<AbstractDeviceScanner*> m_queue;
    bool m_stopRequested = false;
    std::function<void(AbstractDeviceScanner*)> m_startCall;
    // From a start until its searchFinished(); the base flag stays set after.
    bool m_searching = false;
};
