#pragma once

#include "devices/abstractdevicesearcher.h"

class PrivilegedProcessLauncher;
class UserSettingsManager;

// The searcher that offers the demo device: every search over all
// transports and every serial-port search loads the demo record from the
// resources (":/files/demo/checker9.iecg", through the file format registry)
// and reports a new DemoCompoundDevice for it. A program or test that uses it
// calls Q_INIT_RESOURCE(demorecord) and registers the main record format.
class DemoDeviceSearcher : public AbstractDeviceSearcher
{
    Q_OBJECT
public:
    // The seams are handed to every device created; null means the
    // program's own (see DemoCompoundDevice).
    explicit DemoDeviceSearcher(QObject* parent = nullptr,
        PrivilegedProcessLauncher* launcher = nullptr, UserSettingsManager* settings = nullptr);

    static QString demoRecordPath();

    bool supports(DeviceConnectionType connectionType) override;
    bool hasAdvancedSearch(DeviceConnectionType connectionType) override;

public slots:
    void startSearch() override;
    void startSearch(DeviceConnectionType supportedFlags) override;
    void startSearch(AdvancedDeviceSearchOptions* options) override;
    void stopSearch() override;

private slots:
    void doStartSearch();
    void doStopSearch();

private:
    PrivilegedProcessLauncher* m_launcher = nullptr;
    UserSettingsManager* m_settings = nullptr;
};
