/*
 * Pins down what the scanner and searcher base classes do by themselves: a scan starts and
 * finishes within the call and finds nothing, a search stays in progress until it is stopped, and
 * both deny support for the listed connection types. The behaviour tests run each overload from a
 * table of labelled lambdas and collect the signals in one list, so number and order are checked
 * together. The last test looks up the slots by their signature text.
 */
#include "devices/abstractdevicescanner.h"
#include "devices/abstractdevicesearcher.h"
#include "devices/compounddevice.h"
#include "devices/landevicesearchoptions.h"
#include "support/qtprinters.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Written out by hand and shared by both behaviour tests; a new connection type is covered only
// once it is added here.
const DeviceConnectionType allTypes[] = { DeviceConnectionType::None, DeviceConnectionType::UART,
    DeviceConnectionType::LAN, DeviceConnectionType::BLE };

} // namespace

TEST(AbstractDeviceScannerTest, EveryScanStartsAndFinishesAtOnceFindingNothing)
{
    // Declared before the table because the "options" lambda keeps a reference to it.
    LANDeviceSearchOptions options;
    // Each lambda fixes one overload of scanDevices(), and the label names it in a failure
    // message.
    const std::vector<std::pair<const char*, std::function<void(AbstractDeviceScanner&)>>> scans = {
        { "all", [](AbstractDeviceScanner& s) { s.scanDevices(); } },
        { "type", [](AbstractDeviceScanner& s) { s.scanDevices(DeviceConnectionType::LAN); } },
        { "options", [&](AbstractDeviceScanner& s) { s.scanDevices(&options); } },
    };
    for (const auto& scan : scans) {
        // A new scanner for each overload, so no state or connection carries over from the one
        // before.
        AbstractDeviceScanner scanner;
        QStringList order;
        QObject::connect(&scanner, &AbstractDeviceScanner::scanningStarted,
            [&] { order.append(QStringLiteral("started")); });
        QObject::connect(&scanner, &AbstractDeviceScanner::scanningFinished,
            [&] { order.append(QStringLiteral("finished")); });
        QObject::connect(&scanner, &AbstractDeviceScanner::deviceFound,
            [&] { order.append(QStringLiteral("found")); });
        QObject::connect(&scanner, &AbstractDeviceScanner::scanningStopped,
            [&] { order.append(QStringLiteral("stopped")); });
        scan.second(scanner);
        // Stopping after the scan has finished must stay silent; a scanningStopped signal would
        // appear as a third entry in the list.
        scanner.stopScan();
        EXPECT_EQ(order, (QStringList { QStringLiteral("started"), QStringLiteral("finished") }))
            << scan.first;
    }

    AbstractDeviceScanner scanner;
    for (DeviceConnectionType type : allTypes)
        EXPECT_FALSE(scanner.supports(type)) << static_cast<int>(type);
    EXPECT_FALSE(scanner.supports(&options));
    // Null options get a plain false as well.
    EXPECT_FALSE(scanner.supports(static_cast<AdvancedDeviceSearchOptions*>(nullptr)));
}

TEST(AbstractDeviceSearcherTest, StartThenStopSignalsOnceEachAndClearsTheFlag)
{
    LANDeviceSearchOptions options;
    const std::vector<std::pair<const char*, std::function<void(AbstractDeviceSearcher&)>>> starts = {
        { "all", [](AbstractDeviceSearcher& s) { s.startSearch(); } },
        { "type", [](AbstractDeviceSearcher& s) { s.startSearch(DeviceConnectionType::UART); } },
        { "options", [&](AbstractDeviceSearcher& s) { s.startSearch(&options); } },
    };
    for (const auto& start : starts) {
        AbstractDeviceSearcher searcher;
        QStringList order;
        QObject::connect(&searcher, &AbstractDeviceSearcher::searchStarted,
            [&] { order.append(QStringLiteral("started")); });
        QObject::connect(&searcher, &AbstractDeviceSearcher::searchFinished,
            [&] { order.append(QStringLiteral("finished")); });
        QObject::connect(&searcher, &AbstractDeviceSearcher::deviceFound,
            [&] { order.append(QStringLiteral("found")); });

        // The flag is sampled before the start, between start and stop, and after the stop, so
        // both changes are tied to their call.
        EXPECT_FALSE(searcher.searchInProgress()) << start.first;
        start.second(searcher);
        // Here the searcher differs from the scanner: the start call has returned and the search
        // still counts as running, until stopSearch() ends it.
        EXPECT_TRUE(searcher.searchInProgress()) << start.first;
        searcher.stopSearch();
        EXPECT_FALSE(searcher.searchInProgress()) << start.first;
        EXPECT_EQ(order, (QStringList { QStringLiteral("started"), QStringLiteral("finished") }))
            << start.first;
    }

    AbstractDeviceSearcher searcher;
    for (DeviceConnectionType type : allTypes) {
        EXPECT_FALSE(searcher.supports(type)) << static_cast<int>(type);
        EXPECT_FALSE(searcher.hasAdvancedSearch(type)) << static_cast<int>(type);
    }
}

// The manager starts searchers by name; these must stay invocable with
// exactly these parameter types.
TEST(AbstractDeviceSearcherTest, StartSlotsAreInvocableByName)
{
    // The static meta object is enough for the lookup, so no searcher is created.
    const QMetaObject& meta = AbstractDeviceSearcher::staticMetaObject;
    // indexOfSlot() compares text in Qt's normalized form, without spaces or argument names.
    // Renaming a parameter type, or declaring it through an alias, changes that text and gives -1,
    // although direct C++ calls would still compile.
    for (const char* signature : { "startSearch()", "startSearch(DeviceConnectionType)",
             "startSearch(AdvancedDeviceSearchOptions*)", "stopSearch()" }) {
        EXPECT_GE(meta.indexOfSlot(signature), 0) << signature;
    }
    const QMetaObject& scannerMeta = AbstractDeviceScanner::staticMetaObject;
    for (const char* signature : { "scanDevices()", "scanDevices(DeviceConnectionType)",
             "scanDevices(AdvancedDeviceSearchOptions*)", "stopScan()" }) {
        EXPECT_GE(scannerMeta.indexOfSlot(signature), 0) << signature;
    }
}
