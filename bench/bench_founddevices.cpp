// The GUI-thread cost of the found-device list, which rebuilds every row at
// each change of the list: a list growing one device at a time, and one
// change of a list that already holds n devices.
#include "devices/compounddevice.h"
#include "dialogs/founddeviceswidget.h"
#include "viewmodels/founddevicesvm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <vector>

static void initPictures()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// The benchmarks' main makes the QApplication; the rows' pictures are
// resources.
void ensurePictures()
{
    static const bool ready = [] {
        initPictures();
        return true;
    }();
    (void)ready;
}

class NamedDevice : public CompoundDevice
{
public:
    explicit NamedDevice(int number)
        : m_name(QStringLiteral("Кардиограф %1").arg(number))
        , m_address(QStringLiteral("127.0.0.%1").arg(number % 250 + 2))
    { }
    QString deviceName() const override { return m_name; }
    QString modelName() const override { return QStringLiteral("Модель 12"); }
    QString deviceAddress() const override { return m_address; }

private:
    QString m_name;
    QString m_address;
};

class GrowingList : public FoundDevicesVM
{
public:
    using FoundDevicesVM::addDevice;
};

// The event loop's share of a change: showing the new rows and deleting the
// old ones.
void deliverEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct ShownList
{
    explicit ShownList(int devices)
    {
        for (int i = 0; i < devices; ++i)
            this->devices.push_back(std::make_unique<NamedDevice>(i));
        widget.setViewModel(&vm);
        widget.resize(564, 300);
        widget.show();
        deliverEvents();
    }
    GrowingList vm;
    FoundDevicesWidget widget;
    std::vector<std::unique_ptr<NamedDevice>> devices;
};

// One iteration: an empty list grows to n devices, one change per device.
void BM_FoundDevicesGrowing(benchmark::State& state)
{
    ensurePictures();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<ShownList>(n);
        state.ResumeTiming();
        for (const auto& device : list->devices) {
            list->vm.addDevice(device.get());
            deliverEvents();
        }
        state.PauseTiming();
        list.reset();
        deliverEvents();
        state.ResumeTiming();
    }
    // Seconds per change, beside the time of the whole growth per iteration.
    state.counters["per_change"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FoundDevicesGrowing)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// One change of a list of n devices: every row rebuilt.
void BM_FoundDevicesOneChange(benchmark::State& state)
{
    ensurePictures();
    const int n = static_cast<int>(state.range(0));
    ShownList list(n);
    for (const auto& device : list.devices)
        list.vm.addDevice(device.get());
    deliverEvents();
    for (auto _ : state) {
        emit list.vm.deviceListChanged();
        deliverEvents();
    }
}
BENCHMARK(BM_FoundDevicesOneChange)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
