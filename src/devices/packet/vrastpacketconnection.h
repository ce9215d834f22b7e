#pragma once

#include "devices/deviceconnectiontype.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// A transport of the twelve-channel devices' FF frames. Its users see
// payloads only: writePacket frames and sends one; on packetReceived they
// take the received payloads with readPacket until it returns false. A
// payload the decoder rejected comes out empty. Lives in the device thread.
class VrastPacketConnection : public QObject
{
    Q_OBJECT
public:
    // Whether a connection copies the bytes it reads into its capture file. A
    // scanner's probing connection writes none.
    enum class CaptureMode : quint8 { Capture, NoCapture };

    explicit VrastPacketConnection(QObject* parent = nullptr);

    virtual bool isOpen() const;
    virtual bool hasPackets() const;
    virtual bool readPacket(QByteArray& out);
    virtual QString address() const;
    virtual DeviceConnectionType connectionType() const;

public slots:
    virtual void writePacket(const QByteArray& arr);
    virtual void open();
    virtual void close();

signals:
    void opened();
    void closed();
    // Every transport passes 0 as the code and a Russian text.
    void errorOccurred(int errorCode, QString errorMessage);
    void packetReceived();
    void packetSent();
};
