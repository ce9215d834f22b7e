/*
 * Stands in for device discovery: each start runs the base class start, logs a text for the call,
 * announces the preset devices and then ends in the preset way. All of this happens inside the
 * startSearch() call, so directly connected listeners have seen every device before it returns.
 * The devices and the ending must therefore be set before a search starts.
 */
#include "support/fakedevicesearcher.h"

#include "devices/advanceddevicesearchoptions.h"
#include "devices/compounddevice.h"
#include "devices/landevicesearchoptions.h"

FakeDeviceSearcher::FakeDeviceSearcher(QObject* parent)
    : AbstractDeviceSearcher(parent)
{ }

bool FakeDeviceSearcher::supports(DeviceConnectionType type)
{
    return hasConnectionFlag(m_supported, type);
}

bool FakeDeviceSearcher::hasAdvancedSearch(DeviceConnectionType type)
{
    return hasConnectionFlag(m_advanced, type);
}

QStringList FakeDeviceSearcher::calls() const
{
    return m_calls.get();
}

void FakeDeviceSearcher::startSearch()
{
    AbstractDeviceSearcher::startSearch();
    run(QStringLiteral("all"));
}

void FakeDeviceSearcher::startSearch(DeviceConnectionType supportedFlags)
{
    AbstractDeviceSearcher::startSearch(supportedFlags);
    run(QStringLiteral("type %1").arg(static_cast<int>(supportedFlags)));
}

void FakeDeviceSearcher::startSearch(AdvancedDeviceSearchOptions* options)
{
    AbstractDeviceSearcher::startSearch(options);
    // The cast of a null pointer gives null, so a start without options records no range and is
    // logged as "advanced -1".
    if (const auto* lan = dynamic_cast<const LANDeviceSearchOptions*>(options)) {
        m_ranges.modify([lan](QList<QPair<QHostAddress, QHostAddress>>& ranges) {
            ranges.append({ lan->startAddress(), lan->endAddress() });
        });
    }
    run(QStringLiteral("advanced %1")
            .arg(options ? static_cast<int>(options->supportedConnectionType()) : -1));
}

void FakeDeviceSearcher::stopSearch()
{
    ++m_stopCalls;
    m_calls.modify([](QStringList& calls) { calls.append(QStringLiteral("stop")); });
    AbstractDeviceSearcher::stopSearch();
}

void FakeDeviceSearcher::run(const QString& call)
{
    m_calls.modify([&](QStringList& calls) { calls.append(call); });
    for (CompoundDevice* device : m_devices)
        emit deviceFound(device);
    switch (m_ending.load()) {
    case Ending::BaseStop:
        // The qualified call bypasses the override above, so a search that ends by itself adds no
        // "stop" entry and leaves m_stopCalls alone.
        AbstractDeviceSearcher::stopSearch();
        break;
    case Ending::OwnSignal:
        emit searchFinished();
        break;
    case Ending::WaitForStop:
        break;
    }
}
