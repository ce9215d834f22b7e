#pragma once

// The device search dialog's world as the program builds it: a device
// manager in a device thread with the demo searcher (the serial transport)
// and a fake network searcher that reports one network device and runs
// until it is stopped, the main search view model with one search per
// transport, and the pictures of the rows.

#include "devices/defaultdevicemanager.h"
#include "devices/demodevicesearcher.h"
#include "devices/devicemetatypes.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "settings/linuxprivilegedprocesslauncher.h"
#include "settings/platformprivilegedprocesslauncher.h"
#include "support/fakecompounddevice.h"
#include "support/fakedevicesearcher.h"
#include "support/objectthread.h"
#include "support/postedevents.h"
#include "support/usersettingsfixture.h"
#include "viewmodels/connectionbasedsearchvm.h"
#include "viewmodels/maindevicesearchvm.h"

#include <QList>
#include <QPointer>

#include <memory>

// Outside any namespace, as the resource macros' declarations need.
inline void initDeviceSearchResources()
{
    Q_INIT_RESOURCE(demorecord);
    Q_INIT_RESOURCE(viewer);
    FSContainerProvider::Instance()->RegisterProvider(NelvoFileFormat::instance());
}

class DeviceSearchRig
{
public:
    using Type = DeviceConnectionType;

    explicit DeviceSearchRig(UserSettingsManager* settings)
        : m_userIdLauncher()
        , m_launcher(&m_userIdLauncher)
    {
        registerDeviceMetaTypes();
        initDeviceSearchResources();
        lanSearcher = new FakeDeviceSearcher;
        lanSearcher->setSupported(Type::LAN);
        lanSearcher->setAdvanced(Type::LAN);
        lanSearcher->setEnding(FakeDeviceSearcher::Ending::WaitForStop);
        lanDevice = new FakeCompoundDevice;
        lanDevice->setConnectionType(Type::LAN);
        lanDevice->setName(QStringLiteral("Кардиограф"));
        lanDevice->setModelName(QStringLiteral("Модель 12"));
        lanDevice->setAddress(QStringLiteral("127.0.0.2"));
        lanSearcher->setDevices({ lanDevice });
        auto* manager = new DefaultDeviceManager;
        manager->addSearcher(new DemoDeviceSearcher(nullptr, &m_launcher, settings));
        manager->addSearcher(lanSearcher);
        devices = std::make_unique<ObjectThread<DefaultDeviceManager>>(manager);
        lanDevice->moveToThread(devices->thread());
    }

    ~DeviceSearchRig()
    {
        // The searchers leave their devices to the program.
        QList<QPointer<CompoundDevice>> owned = demoDevices;
        owned.append(lanDevice);
        devices->run([owned] {
            for (const QPointer<CompoundDevice>& device : owned)
                delete device.data();
        });
        devices.reset();
    }

    // A main view model with a search for each of `types`, in that order.
    std::unique_ptr<MainDeviceSearchVM> makeMain(
        const QList<Type>& types = { Type::UART, Type::LAN, Type::BLE })
    {
        auto main = std::make_unique<MainDeviceSearchVM>();
        for (Type type : types) {
            auto* search = new ConnectionBasedSearchVM(main.get());
            search->setDeviceManager(devices->get());
            search->setSupportedType(type);
            main->addConnectionSearchVM(search);
            QObject::connect(search, &FoundDevicesVM::deviceAdded, search,
                [this](CompoundDevice* device) {
                    if (device != lanDevice && !demoDevices.contains(device))
                        demoDevices.append(device);
                });
        }
        return main;
    }

    // Lets the device thread and the GUI thread answer each other.
    void settle()
    {
        for (int round = 0; round < 6; ++round) {
            devices->run([] {});
            deliverPostedEvents();
        }
    }

    int searchesOf(const QString& call) const { return lanSearcher->calls().count(call); }

    FakeDeviceSearcher* lanSearcher = nullptr;
    FakeCompoundDevice* lanDevice = nullptr;
    QList<QPointer<CompoundDevice>> demoDevices;
    std::unique_ptr<ObjectThread<DefaultDeviceManager>> devices;

private:
    LinuxPrivilegedProcessLauncher m_userIdLauncher;
    PlatformPrivilegedProcessLauncher m_launcher;
};
