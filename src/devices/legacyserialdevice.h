#pragma once

#include "devices/legacycompounddevice.h"
#include "devices/legacydeviceprofile.h"

#include <QPointer>
#include <QSerialPort>
#include <QString>

#include <atomic>
#include <deque>

class DeviceContainerProvider;
class DeviceGetFileCommandContext;
class DeviceRemoveFileResponse;
class DeviceResponseBase;
class LegacyFileListResponse;
class LegacySamplingResponseContext;
class NamedCommandRouterState;
class QState;
class QTimer;

// The command graphs, reply functions and port handling shared by the
// single-channel (ZelkDevice) and three-channel (PaskDevice) serial devices;
// a LegacyDeviceProfile holds what differs. Five named commands run from the
// router (the idle state) and back: "getFileList", "getFile", "removeFile",
// "startSampling", "getSerial".
//
// Every response ends: back at the router, one that neither completed nor
// failed fails with the reason the command failed for. A command asked for
// while another runs waits (up to four); one more fails as busy. Failures
// after the device has opened its memory leave memory mode (0x61), after a
// transfer has begun stop it first (0x64), and a failed stream is stopped
// (0xA5). A lost line closes the device.
class LegacySerialDevice : public LegacyCompoundDevice
{
    Q_OBJECT
public:
    static constexpr int MaxWaitingCommands = 4;

    LegacySerialDevice(QSerialPort* port, DeviceContainerProvider* provider,
        const LegacyDeviceProfile& profile, QObject* parent = nullptr);
    ~LegacySerialDevice() override;

    bool connected() const override;
    QString modelName() const override = 0;
    QString deviceName() const override;
    QString deviceAddress() const override;
    QString deviceSerial() const override;
    bool hasECGSampler() const override;
    bool hasRheography() const override;
    int baseSamplingFrequency() const override;
    int rheographyStep() const override;

    DeviceFileListResponse* fileList() override;
    DeviceFileResponse* getFile(const QString& fileName) override;
    DeviceRemoveFileResponse* removeFile(const QString& fileName) override;
    DeviceSamplingResponse* startSampling() override;
    void stopSampling() override;

    const LegacyDeviceProfile& profile() const { return m_profile; }
    NamedCommandRouterState* router() const { return m_router; }
    // Test seam: time limits (command time-out, the pauses of a file list).
    void setTimeouts(int commandTimeoutMs, int listPauseMs, int listEndPauseMs);

    // A name the device can take: not empty, no "|" (it ends the name on
    // the line) and no zero byte.
    static bool isValidFileName(const QString& fileName);

public slots:
    void openDevice(const UARTDeviceConnection& connection) override;
    void openDevice(const LANDeviceConnection& connection) override;
    void openDevice() override;
    void closeDevice() override;

private slots:
    void onReadyRead();
    void onDataSent(qint64 size);
    void onError(QSerialPort::SerialPortError error);
    void onTimeout();
    void onHRReceived(uchar hr);
    void doOpenDevice();
    void doCloseDevice();
    void getFileList(LegacyFileListResponse* pResponse);
    void doGetFile(DeviceGetFileCommandContext* pResponse, const QString& fileName);
    void doRemoveFile(DeviceRemoveFileResponse* pResponse, const QString& fileName);
    void doStartSampling(LegacySamplingResponseContext* pResponse);
    void doStopSampling();

protected:
    void addGetFileListCommand();
    void addGetFileCommand();
    void addRemoveFileCommand();
    void addSamplingCommand();
    void addGetSerialCommand();
    void tryParseFileList();
    void tryParseFileHeader();
    void tryParseFile();
    void receive(QState*, int, QState*);

private:
    struct Waiting
    {
        QString command;
        QPointer<DeviceResponseBase> response;
    };

    void build();
    // Starts the command now, queues it, or refuses it.
    void request(const QString& command, DeviceResponseBase* response);
    void run(const QString& command, DeviceResponseBase* response);
    void onIdle();
    void failWith(const QString& reason);
    void loseLine(const QString& text);
    void settleAll(const QString& reason);
    void sendLast(quint8 byte);
    QByteArray namePacket(quint8 command) const;

    LegacyDeviceProfile m_profile;
    DeviceContainerProvider* containerProvider;
    NamedCommandRouterState* m_router;
    QState* stopState;
    QState* exitState;
    QState* sampleStopState;
    QTimer* commandTimer;
    QTimer* pauseTimer;
    QPointer<DeviceResponseBase> currentResponse;
    QString m_currentCommand;
    // Why the running command failed, for its response at the router.
    QString m_failure;
    bool m_commandRunning = false;
    bool m_memoryOpen = false;
    QState* m_samplingWait = nullptr;
    std::deque<Waiting> m_waiting;
    std::atomic_bool m_connected { false };
    const QString m_address;
};
