#pragma once

#include "devices/abstractdevicesearcher.h"
#include "model/guardedvalue.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <atomic>

class CompoundDevice;

// A searcher for tests. Each search reports the devices given to it, in
// order, then ends as the test chooses: through the base stopSearch() (the
// flag clears), by emitting searchFinished() itself like the real serial and
// packet searchers (the flag stays set), or not at all until stopped. It
// records every start ("all", "type 2", "advanced 2") and stop.
class FakeDeviceSearcher : public AbstractDeviceSearcher
{
    Q_OBJECT
public:
    enum class Ending { BaseStop, OwnSignal, WaitForStop };

    explicit FakeDeviceSearcher(QObject* parent = nullptr);

    void setSupported(DeviceConnectionType types) { m_supported = types; }
    void setAdvanced(DeviceConnectionType types) { m_advanced = types; }
    void setEnding(Ending ending) { m_ending = ending; }
    // The devices every search reports; not owned.
    void setDevices(const QList<CompoundDevice*>& devices) { m_devices = devices; }

    bool supports(DeviceConnectionType type) override;
    bool hasAdvancedSearch(DeviceConnectionType type) override;

    QStringList calls() const;
    // The start and end address of every LAN range search, in order.
    QList<QPair<QHostAddress, QHostAddress>> ranges() const { return m_ranges.get(); }
    int stopCalls() const { return m_stopCalls; }

public slots:
    void startSearch() override;
    void startSearch(DeviceConnectionType supportedFlags) override;
    void startSearch(AdvancedDeviceSearchOptions* options) override;
    void stopSearch() override;

private:
    void run(const QString& call);

    std::atomic<DeviceConnectionType> m_supported { DeviceConnectionType::None };
    std::atomic<DeviceConnectionType> m_advanced { DeviceConnectionType::None };
    std::atomic<Ending> m_ending { Ending::BaseStop };
    QList<CompoundDevice*> m_devices;
    GuardedValue<QStringList> m_calls;
    GuardedValue<QList<QPair<QHostAddress, QHostAddress>>> m_ranges;
    std::atomic_int m_stopCalls { 0 };
};
