#pragma once

#include "devices/packet/quonixhwconftype.h"
#include "devices/packet/quonixparametertype.h"
#include "devices/packet/vrastpacketconnection.h"
#include "devices/packet/vrastpacketdevice.h"
#include "devices/packet/vrastsampledatapacket.h"
#include "devices/packet/vraststate.h"
#include "model/ecgenumerations.h"
#include "model/guardedvalue.h"

#include <QMap>
#include <QPointer>

class DeviceSamplingResponse;
class QTimer;
class UserSettingsManager;

// The twelve-channel electrocardiograph that streams live samples (500 a
// second, in packets of eight) over a packet connection. On opening it sends
// the user's filters and demo mode, then pings every 500 ms (the parts both
// twelve-channel devices share are VrastPacketDevice's); while a stream runs
// it puts the sample packets in order, asks again for missing ones and
// writes the samples to the sampling response.
//
// The reorder buffer holds at most 64 packets (about a second): a packet that
// does not come back by then is given up ("WARNING: lost packet " and its id)
// and the stream goes on. The time base is kept: each packet given up is
// replaced by eight samples that repeat the last values received, marked as
// lead breaks (gaps of more than MaxFilledPackets are left unfilled, logged).
// Each start and stop empties the buffer. A stream
// ends with its response completed (stop, close, a second start) or failed (a
// transport error, a connection that closed by itself, 5 s without a sample:
// "Устройство не отвечает").
//
// Lives in the device thread; the getters read guarded copies and may be
// called from any thread.
class QuonixDevice : public VrastPacketDevice
{
    Q_OBJECT
public:
    static constexpr int ReorderBufferLimit = 64;
    static constexpr int SilenceTimeoutMs = 5000;
    // The longest gap filled: 20 s at 500 samples a second, well past what
    // the silence time-out lets through.
    static constexpr int MaxFilledPackets = 1250;

    // `settings` = nullptr follows UserSettingsManager::instance().
    QuonixDevice(const VrastState& state, VrastPacketConnection* connection,
        QuonixHWConfType conf, QObject* parent = nullptr, UserSettingsManager* settings = nullptr);
    QuonixDevice(VrastPacketConnection* connection, QuonixHWConfType conf,
        QObject* parent = nullptr, UserSettingsManager* settings = nullptr);

    QString modelName() const override;
    int deviceChargePercent() const override;
    int lastHeartRate() const override;
    bool hasRheography() const override;
    bool hasHeartRateMeter() const override;
    int rheographyStep() const override;

    DeviceSamplingResponse* startSampling() override;
    void stopSampling() override;

    QuonixHWConfType hardwareConfiguration() const { return m_conf; }
    // The silence time-out (tests make it shorter); call in the device's
    // thread or before the device moves there.
    void setSilenceTimeout(int milliseconds);
    // Packets now buffered behind a gap, and the most it ever held (device
    // thread).
    int reorderBufferSize() const { return m_reorderBuffer.size(); }
    int reorderBufferPeak() const { return m_reorderBufferPeak; }

public slots:
    void onECGSamplePacket(QByteArray data);
    void onParameterChanged(QByteArray data);
    void parseParameter(QuonixParameterType paramId, QByteArray data);

protected:
    void handlePayload(const QByteArray& payload) override;
    void beforeOpening() override;
    void beforeClosing() override;
    void afterClosed(bool requested) override;
    void afterError(const QString& errorMessage) override;
    void userSettingsRead(const UserSettings& user) override;

private slots:
    void doStartSampling(DeviceSamplingResponse* pResponse);
    void doStopSampling();
    void onSilence();

private:
    void requestECGPacket(quint16 packetId);
    void processECGPacket(const VrastSampleDataPacket& packet);
    // Puts `packets` packets of samples that repeat the last one written,
    // marked as lead breaks, in the place of packets given up.
    void fillLostPackets(quint32 firstLost, quint32 packets);
    void writeSample(const RecordedSample& sample);
    void drainReorderBuffer();
    // Ends the held stream: completes or fails the response, empties the
    // buffer and resets the last packet id.
    void endStream(bool failed, const QString& errorMessage = QString());
    void resetStream();

    const QuonixHWConfType m_conf;
    GuardedValue<int> m_charge { 0 };
    GuardedValue<int> m_heartRate { 0 };

    // Device thread only.
    QPointer<DeviceSamplingResponse> m_response;
    QTimer* m_silenceTimer = nullptr;
    ECGLeadSystems m_leadSystem = ECGLeadSystems::Standard;
    quint32 m_lastPacketId = 0;
    // The last sample written in this stream, the model of a filled gap.
    RecordedSample m_lastSample;
    bool m_hasLastSample = false;
    QMap<quint32, VrastSampleDataPacket> m_reorderBuffer;
    int m_reorderBufferPeak = 0;
};
