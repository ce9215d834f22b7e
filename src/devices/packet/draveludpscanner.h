#pragma once

#include "devices/abstractdevicescanner.h"
#include "devices/packet/vrastudpscannerentry.h"

#include <QList>
#include <QPointer>

class QTimer;
class QUdpSocket;
class UserSettingsManager;

// Finds twelve-channel devices on the LAN. It works through scan entries one
// at a time: binds a UDP socket to the entry's local address and the port
// (33333), sends the framed state command to each target, one per pass of the
// event loop, and for 10 s takes every valid state reply from the entry's
// subnet or range as a found device ("E…" and "C2…" serials give the sampling
// device, others the configuration device), each on a fresh UDP connection.
// A plain scan makes one broadcast entry per IPv4 address of the Ethernet and
// Wi-Fi interfaces; an advanced scan one entry over an address range.
class DravelUDPScanner : public AbstractDeviceScanner
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 33333;
    static constexpr int EntryTimeoutMs = 10000;

    explicit DravelUDPScanner(QObject* parent = nullptr);

    bool supports(DeviceConnectionType connectionType) const override;
    bool supports(AdvancedDeviceSearchOptions* options) const override;

    // Seams for tests; call in the scanner's thread or before it moves there.
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setEntryTimeout(int milliseconds);
    // The settings manager handed to the devices found (nullptr: the
    // program's).
    void setUserSettingsManager(UserSettingsManager* settings) { m_settings = settings; }

public slots:
    void scanDevices() override;
    void scanDevices(DeviceConnectionType connectionTypeFlags) override;
    void scanDevices(AdvancedDeviceSearchOptions* options) override;
    void stopScan() override;

    void scanNextEntry();
    void scanNextAddress();
    void onSocketData();
    void onTimeout();

private:
    void releaseSocket();
    void queue(const char* slot);

    QTimer* m_entryTimer = nullptr;
    QList<VrastUDPScannerEntry> m_entries;
    VrastUDPScannerEntry m_currentEntry;
    QPointer<QUdpSocket> m_socket;
    quint16 m_port = DefaultPort;
    UserSettingsManager* m_settings = nullptr;
};
