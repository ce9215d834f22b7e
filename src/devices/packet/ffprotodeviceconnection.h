#pragma once

#include "devices/packet/ffreceivebuffer.h"
#include "devices/packet/packetcapturefile.h"
#include "devices/packet/vrastpacketconnection.h"

#include <QPointer>
#include <QSerialPort>

class QIODevice;

// The packet transport over a byte device, in practice a configured serial
// port. The device is not owned and not opened here. Every byte read is
// copied into the capture file "quonconn.dat" (emptied at construction)
// until the first close, unless the connection is built without capture.
//
// A failing port (a hang-up, a failed read or write) is reported once as
// errorOccurred(0, "Ошибка устройства: " + the port's error text), and the
// connection closes and emits closed().
class FFProtoDeviceConnection : public VrastPacketConnection
{
    Q_OBJECT
public:
    static const char* const CaptureFileName;

    FFProtoDeviceConnection(QIODevice* device, DeviceConnectionType type, const QString& address,
        QObject* parent = nullptr, CaptureMode capture = CaptureMode::Capture);
    ~FFProtoDeviceConnection() override;

    bool isOpen() const override;
    bool hasPackets() const override;
    bool readPacket(QByteArray& out) override;
    QString address() const override;
    DeviceConnectionType connectionType() const override;

    // Where the captured bytes go; empty for a connection without capture.
    QString captureFilePath() const;

public slots:
    void writePacket(const QByteArray& arr) override;
    void open() override;
    void close() override;

private slots:
    void onDataAvailable();
    void onDataSent(qint64 numSent);
    void onPortError(QSerialPort::SerialPortError error);
    void doFail(const QString& reason, int session);

private:
    void queueFailure(const QString& reason);

    QPointer<QIODevice> m_device;
    FFReceiveBuffer m_buffer;
    QString m_address;
    DeviceConnectionType m_connectionType;
    PacketCaptureFile m_capture;
    bool m_failurePending = false;
    int m_session = 0; // counts opens, so a late failure report of a closed session is ignored
};
