#pragma once

#include "devices/packet/blegattcentral.h"
#include "devices/packet/blegattservice.h"
#include "devices/packet/ffreceivebuffer.h"
#include "devices/packet/vrastpacketconnection.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QPointer>

class BleGattCentral;
class QTimer;

// The packet transport to a twelve-channel device over Bluetooth LE: as GATT
// central it writes framed packets to the device's data characteristic in
// pieces of at most 16 bytes (without response) and takes the device's bytes
// from that characteristic's notifications, which it switches on through the
// configuration descriptor (0x2902). Opened means notifications are on.
//
// Frames written before the link is open wait in the queue and go out in
// order once it is; close() drops them. Each opened() is followed by exactly
// one closed() (from the link's disconnection notice, or from
// disconnectDevice() when no notice comes). A set-up that does not open within
// the set-up time (2 s) is released and reported as "Устройство не отвечает".
// The link objects come from BleGattFactory (the platform's, or a test's).
class FFProtoBLEConnection : public VrastPacketConnection
{
    Q_OBJECT
public:
    static const QBluetoothUuid ServiceUuid;
    static const QBluetoothUuid CharacteristicUuid;
    static constexpr int SetUpTimeoutMs = 2000;
    static constexpr int ChunkSize = 16;

    FFProtoBLEConnection(const QBluetoothDeviceInfo& deviceInfo, const QBluetoothUuid& serviceUuid,
        const QBluetoothUuid& characteristicUuid, QObject* parent = nullptr);
    ~FFProtoBLEConnection() override;

    bool isOpen() const override;
    bool hasPackets() const override;
    bool readPacket(QByteArray& out) override;
    QString address() const override;
    DeviceConnectionType connectionType() const override;

    QBluetoothDeviceInfo deviceInfo() const { return m_deviceInfo; }
    // Whether a controller or service object is held.
    bool holdsLink() const { return m_controller || m_service; }
    // Call in the connection's thread or before it moves there.
    void setSetUpTimeout(int milliseconds);

public slots:
    void writePacket(const QByteArray& arr) override;
    void open() override;
    void close() override;
    void disconnectDevice();

private slots:
    void onDeviceConnected();
    void onDeviceDisconnected();
    void onDeviceError(int error);
    void onServiceDiscovered(QBluetoothUuid svcId);
    void onServiceDiscoveryFinished();
    void onServiceDetails(BleGattService::State newState);
    void onCharacteristicRead(QBluetoothUuid characteristic, QByteArray data);
    void onCharacteristicWritten(QBluetoothUuid characteristic, QByteArray data);
    void onCharacteristicChanged(QBluetoothUuid characteristic, QByteArray data);
    void onDescriptorWritten(QBluetoothUuid descriptor, QByteArray data);
    void onDescriptorRead(QBluetoothUuid descriptor, QByteArray data);
    void onServiceError(int error);
    void onTimeout();
    void onChunkDone();

private:
    void writeDataChunk();
    void releaseService();
    void releaseController();

    QBluetoothDeviceInfo m_deviceInfo;
    QBluetoothUuid m_serviceUuid;
    QBluetoothUuid m_characteristicUuid;
    QPointer<BleGattCentral> m_controller;
    QPointer<BleGattService> m_service;
    FFReceiveBuffer m_buffer;
    QByteArray m_writeQueue;
    bool m_hasCharacteristic = false;
    bool m_hasDescriptor = false;
    bool m_serviceFound = false;
    bool m_notificationsOn = false;
    bool m_owesClosed = false; // opened() went out; one closed() is due
    bool m_chunkInFlight = false;
    QTimer* m_timer = nullptr;
};
