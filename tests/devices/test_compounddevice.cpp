/*
 * Pins down what CompoundDevice, the connection descriptors, the search options and the meta-type
 * registration do without any hardware. CompoundDevice is used directly as a device that has
 * nothing: its getters give fixed answers, its slots leave it unchanged, and its four operations
 * return responses that have failed before the caller sees them. Failures travel from such a
 * response through onResponseSettled() and the event loop to the test's handlers, so those checks
 * need processEvents() before they look. The remaining tests compare default and fully constructed
 * descriptors, the connection flags and the registered type names.
 */
#include "devices/advanceddevicesearchoptions.h"
#include "devices/compounddevice.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/devicemetatypes.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/devicesamplingresponse.h"
#include "devices/landeviceconnection.h"
#include "devices/landevicesearchoptions.h"
#include "devices/uartdeviceconnection.h"
#include "model/responsesettle.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"

#include <QCoreApplication>
#include <QVariant>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One answer of the base device, compared as a QVariant.
struct BaseAnswer
{
    // Printed when the comparison fails; with all rows checked by one loop, it is the only hint at
    // which getter differed.
    const char* operation;
    std::function<QVariant(const CompoundDevice&)> ask;
    // Must hold the same kind of value that ask returns, because the two are compared as
    // QVariants.
    QVariant expected;
};

// A scoped enum does not turn into a QVariant by itself, so the type is compared by its number.
QVariant asInt(DeviceConnectionType type)
{
    return static_cast<int>(type);
}

} // namespace

TEST(CompoundDeviceTest, BaseDeviceAnswersForADeviceThatHasNothing)
{
    // These two are passed by pointer to getConnection(), which could write into them. They
    // outlive the loop so that their untouched defaults can be checked after it.
    LANDeviceConnection lan;
    UARTDeviceConnection uart;
    const QString unknown = QStringLiteral("Неизвестно");
    const std::vector<BaseAnswer> answers = {
        { "connectionType", [](const CompoundDevice& d) { return asInt(d.connectionType()); }, 0 },
        { "getConnection(LAN)", [&](const CompoundDevice& d) { return d.getConnection(&lan); },
            false },
        { "getConnection(UART)", [&](const CompoundDevice& d) { return d.getConnection(&uart); },
            false },
        { "connected", [](const CompoundDevice& d) { return d.connected(); }, false },
        { "isConfigured", [](const CompoundDevice& d) { return d.isConfigured(); }, true },
        { "requiresPrivileges", [](const CompoundDevice& d) { return d.requiresPrivileges(); },
            false },
        { "modelName", [](const CompoundDevice& d) { return d.modelName(); },
            QStringLiteral("Неизвестная модель") },
        { "deviceName", [](const CompoundDevice& d) { return d.deviceName(); }, unknown },
        { "deviceAddress", [](const CompoundDevice& d) { return d.deviceAddress(); }, unknown },
        { "deviceSerial", [](const CompoundDevice& d) { return d.deviceSerial(); }, unknown },
        { "deviceOrganization", [](const CompoundDevice& d) { return d.deviceOrganization(); },
            unknown },
        { "deviceInventory", [](const CompoundDevice& d) { return d.deviceInventory(); }, unknown },
        { "filterState is the default",
            [](const CompoundDevice& d) { return d.filterState() == DeviceFilterState(); }, true },
        { "deviceVersionString", [](const CompoundDevice& d) { return d.deviceVersionString(); },
            QStringLiteral("0") },
        { "deviceChargePercent", [](const CompoundDevice& d) { return d.deviceChargePercent(); },
            100 },
        { "lastHeartRate", [](const CompoundDevice& d) { return d.lastHeartRate(); }, 0 },
        { "hasFileAPI", [](const CompoundDevice& d) { return d.hasFileAPI(); }, false },
        { "hasECGSampler", [](const CompoundDevice& d) { return d.hasECGSampler(); }, false },
        { "hasRheography", [](const CompoundDevice& d) { return d.hasRheography(); }, false },
        { "canControlFilters", [](const CompoundDevice& d) { return d.canControlFilters(); },
            false },
        { "hasHeartRateMeter", [](const CompoundDevice& d) { return d.hasHeartRateMeter(); },
            false },
        { "baseSamplingFrequency",
            [](const CompoundDevice& d) { return d.baseSamplingFrequency(); }, 1 },
        { "rheographyStep", [](const CompoundDevice& d) { return d.rheographyStep(); }, 1 },
        { "hasBatteryCharger", [](const CompoundDevice& d) { return d.hasBatteryCharger(); },
            false },
    };

    // Declared before the device and therefore destroyed after it, so the line that the device's
    // destructor logs still falls within the capture's lifetime.
    LogCapture log;
    CompoundDevice device;
    for (const BaseAnswer& answer : answers)
        EXPECT_EQ(answer.ask(device), answer.expected) << answer.operation;

    // Asking fills no descriptor.
    EXPECT_EQ(lan.connectionName(), QStringLiteral("unknown lan device"));
    // An untouched UART descriptor names no port, so anything else here would mean that a refused
    // getConnection() had still written to its argument.
    EXPECT_EQ(uart.uartDevice(), QString());
}

TEST(CompoundDeviceTest, BaseSlotsChangeNothingAndEmitNothing)
{
    LogCapture log;
    CompoundDevice device;
    int signalsSeen = 0;
    // The braced list compiles only while all nine signals have the same member-pointer type. A
    // signal with a different signature needs a connect() of its own.
    for (const auto& signal : { &CompoundDevice::deviceConnected,
             &CompoundDevice::deviceDisconnected, &CompoundDevice::deviceNameChanged,
             &CompoundDevice::deviceSerialChanged, &CompoundDevice::deviceOrganizationChanged,
             &CompoundDevice::deviceInventoryChanged, &CompoundDevice::deviceFilterStateChanged,
             &CompoundDevice::deviceVersionChanged, &CompoundDevice::batteryChargeChanged }) {
        QObject::connect(&device, signal, [&] { ++signalsSeen; });
    }

    // Each overload of openDevice() is called, with a UART descriptor, with a LAN descriptor and
    // with none, and connected() must still be false at the end.
    device.openDevice(UARTDeviceConnection());
    device.openDevice(LANDeviceConnection());
    device.openDevice();
    device.setDeviceName(QStringLiteral("A"));
    device.setDeviceSerial(QStringLiteral("B"));
    device.setDeviceOrganization(QStringLiteral("C"));
    device.setDeviceInventory(QStringLiteral("D"));
    device.setFilterState(DeviceFilterState(
        MainsFilterMode::M50Hz, AntiTremorFilterMode::AT35Hz, AntiDriftFilterMode::AD050));
    device.stopSampling();
    device.closeDevice();
    // Gives an emission that was queued rather than made inside the slot its chance to be counted
    // before the zero is checked.
    QCoreApplication::processEvents();

    EXPECT_EQ(signalsSeen, 0);
    // The setter was given "A", yet the getter still answers with the base text, so the base keeps
    // no name.
    EXPECT_EQ(device.deviceName(), QStringLiteral("Неизвестно"));
    EXPECT_FALSE(device.connected());
    EXPECT_TRUE(device.filterState() == DeviceFilterState());
}

// Each of the four operations hands back a response that has already failed
// with its own text; a caller that listens afterwards through the settle
// function still hears the failure, once.
TEST(CompoundDeviceTest, BaseOperationsReturnAlreadyFailedResponses)
{
    // Qt can queue a signal's arguments only if their types are known to the meta-type system, so
    // registration comes before any response is used.
    registerDeviceMetaTypes();
    LogCapture log;
    CompoundDevice device;

    // The operations return different response classes; each lambda converts its result to the
    // common base pointer, so one loop can check them all.
    struct Case
    {
        const char* operation;
        std::function<DeviceResponseBase*()> call;
        QString message;
    };
    const std::vector<Case> cases = {
        { "fileList", [&] { return device.fileList(); },
            QStringLiteral("Данный метод не поддерживается") },
        { "getFile", [&] { return device.getFile(QStringLiteral("A0001.ECZ")); },
            QStringLiteral("file loading is not implemented") },
        { "removeFile", [&] { return device.removeFile(QStringLiteral("A0002.ECZ")); },
            QStringLiteral("file remove is not implemented") },
        { "startSampling", [&] { return device.startSampling(); },
            QStringLiteral("sampling is not implemented") },
    };

    for (const Case& c : cases) {
        // The response has no parent, as checked below, so nothing in Qt's object tree would
        // delete it. The caller owns it, here through the unique_ptr.
        std::unique_ptr<DeviceResponseBase> response(c.call());
        ASSERT_TRUE(response) << c.operation;
        EXPECT_EQ(response->parent(), nullptr) << c.operation;
        EXPECT_TRUE(response->isError()) << c.operation;
        // Failure and completion are separate states: a failed response does not count as
        // complete, so code that waits for isComplete() alone would miss it.
        EXPECT_FALSE(response->isComplete()) << c.operation;
        EXPECT_EQ(response->errorText(), c.message) << c.operation;

        // The context, the counter and the list are new for each case, so a late delivery from one
        // operation cannot be taken for the answer of the next.
        QObject context;
        int completes = 0;
        QStringList errors;
        onResponseSettled(response.get(), &context, [&] { ++completes; },
            [&](const QString& message) { errors.append(message); });
        // Never inside the call: the handler waits for the event loop.
        EXPECT_TRUE(errors.isEmpty()) << c.operation;
        // Two passes, because one alone could hide a repeat: a failure delivered again in the
        // second pass would make errors hold two entries instead of one.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(completes, 0) << c.operation;
        // Comparing the whole list checks the text and the count together: an empty list means the
        // failure was lost, two entries that it was reported twice.
        EXPECT_EQ(errors, QStringList { c.message }) << c.operation;
    }

    // The file name and the container belong to the derived responses, which the loop above could
    // not see through the base pointer. A failed request still tells which file it was for, but
    // carries no container.
    std::unique_ptr<DeviceFileResponse> file(device.getFile(QStringLiteral("A0001.ECZ")));
    EXPECT_EQ(file->fileName(), QStringLiteral("A0001.ECZ"));
    EXPECT_EQ(file->container(), nullptr);
    std::unique_ptr<DeviceRemoveFileResponse> removal(
        device.removeFile(QStringLiteral("A0002.ECZ")));
    EXPECT_EQ(removal->fileName(), QStringLiteral("A0002.ECZ"));
    std::unique_ptr<DeviceFileListResponse> list(device.fileList());
    EXPECT_TRUE(list->fileNames().isEmpty());
}

// The base destructor names the device by the base's own text, whatever the
// subclass called itself.
TEST(CompoundDeviceTest, DestructionIsLoggedWithTheBaseName)
{
    // While a base destructor runs, the derived part is already gone and virtual calls resolve to
    // the base. An override of deviceName() therefore cannot reach the logged line, and a subclass
    // that wants its own name there has to log it in its own destructor.
    class NamedDevice : public CompoundDevice
    {
    public:
        QString deviceName() const override { return QStringLiteral("Кардиограф 1"); }
    };

    // The inner block ends the device's life while the capture still exists. The whole list is
    // compared, so construction and destruction together may log just this one line.
    LogCapture log;
    { NamedDevice device; }
    EXPECT_EQ(log.lines(), QStringList { QStringLiteral("Device [ Неизвестно ] has been removed\n") });
}

TEST(DeviceConnectionTest, DescriptorsAndOptionsHaveTheirDefaults)
{
    const DeviceConnectionBase base;
    EXPECT_EQ(base.modelId(), QStringLiteral("неизвестное устройство"));
    EXPECT_EQ(base.connectionType(), DeviceConnectionType::None);
    EXPECT_EQ(base.connectionName(), QStringLiteral("unavailable"));
    // The part in brackets is not modelId(): that is the Russian text above, while the brackets
    // read UNKNOWN.
    EXPECT_EQ(base.toString(), QStringLiteral("unavailable(UNKNOWN)"));

    const LANDeviceConnection lan;
    EXPECT_EQ(lan.modelId(), QStringLiteral("unknown"));
    EXPECT_EQ(lan.connectionType(), DeviceConnectionType::LAN);
    EXPECT_EQ(lan.toString(), QStringLiteral("unknown lan device(UNKNOWN)"));
    EXPECT_EQ(lan.protocolType(), LANDeviceConnectionProtocolType::Default);
    EXPECT_EQ(lan.hostAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(lan.hostPort(), 80);

    const UARTDeviceConnection uart;
    EXPECT_EQ(uart.modelId(), QStringLiteral("unknown"));
    EXPECT_EQ(uart.connectionType(), DeviceConnectionType::UART);
    EXPECT_EQ(uart.toString(), QStringLiteral("unknown uart connection(UNKNOWN)"));
    EXPECT_TRUE(uart.uartDevice().isEmpty());

    EXPECT_EQ(AdvancedDeviceSearchOptions().supportedConnectionType(), DeviceConnectionType::None);
    const LANDeviceSearchOptions range;
    EXPECT_EQ(range.supportedConnectionType(), DeviceConnectionType::LAN);
    // A range built without addresses has null ends rather than some default network, so code that
    // walks a range has to expect isNull().
    EXPECT_TRUE(range.startAddress().isNull());
    EXPECT_TRUE(range.endAddress().isNull());
}

TEST(DeviceConnectionTest, FullConstructorsKeepTheirTransportType)
{
    LANDeviceConnection lan(QStringLiteral("Q12"), QStringLiteral("net"),
        LANDeviceConnectionProtocolType::Default, QHostAddress(QStringLiteral("127.0.0.9")), 33333);
    EXPECT_EQ(lan.connectionType(), DeviceConnectionType::LAN);
    EXPECT_EQ(lan.toString(), QStringLiteral("net(UNKNOWN)"));
    // Renaming before the copy shows that the copy takes the current state: its name is "renamed",
    // neither "net" nor the class default.
    lan.setConnectionName(QStringLiteral("renamed"));
    const LANDeviceConnection copy = lan;
    EXPECT_EQ(copy.connectionName(), QStringLiteral("renamed"));
    EXPECT_EQ(copy.hostPort(), 33333);
    EXPECT_EQ(copy.hostAddress(), QHostAddress(QStringLiteral("127.0.0.9")));

    const UARTDeviceConnection uart(
        QStringLiteral("Z1"), QStringLiteral("port"), QStringLiteral("/dev/ttyS0"), 230400);
    EXPECT_EQ(uart.connectionType(), DeviceConnectionType::UART);
    EXPECT_EQ(uart.uartDevice(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(uart.baudRate(), 230400);

    // Deleting a range through the base pointer, as the manager does.
    std::unique_ptr<AdvancedDeviceSearchOptions> options(new LANDeviceSearchOptions(
        QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("127.0.0.20"))));
    // The base class alone answers None, as checked above. LAN through a base pointer shows that
    // the call reaches the derived class.
    EXPECT_EQ(options->supportedConnectionType(), DeviceConnectionType::LAN);
}

TEST(DeviceConnectionTest, ConnectionFlagsAreTestedBitByBit)
{
    const DeviceConnectionType all
        = DeviceConnectionType::UART | DeviceConnectionType::LAN | DeviceConnectionType::BLE;
    // Three flags that add up to 7 fill the three lowest bits without a gap, so each transport has
    // a bit of its own and a mask can hold any mix.
    EXPECT_EQ(static_cast<int>(all), 7);
    EXPECT_TRUE(hasConnectionFlag(all, DeviceConnectionType::LAN));
    EXPECT_FALSE(hasConnectionFlag(DeviceConnectionType::UART, DeviceConnectionType::LAN));
    // None is not contained even in the full mask. A test written as (mask & flag) == flag would
    // report a flag without bits as present, so hasConnectionFlag() must not be reduced to that.
    EXPECT_FALSE(hasConnectionFlag(all, DeviceConnectionType::None));
}

TEST(DeviceMetaTypesTest, RegistrationIsIdempotentAndNamesEveryType)
{
    registerDeviceMetaTypes();
    registerDeviceMetaTypes();
    // Lookup is by exact text, and a pointer type is registered apart from its class, hence the
    // stars. QMetaType::type() returns UnknownType for a name nobody registered.
    for (const char* name : { "RecordedSample", "ECGChannelNames", "DeviceFilterState",
             "DeviceConnectionType", "AdvancedDeviceSearchOptions*", "DeviceResponseBase*",
             "DeviceFileListResponse*", "DeviceFileResponse*", "DeviceRemoveFileResponse*",
             "DeviceSamplingResponse*", "DeviceGetFileCommandContext*", "CompoundDevice*",
             "UARTDeviceConnection", "LANDeviceConnection" }) {
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    }
}
