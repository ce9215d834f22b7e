#pragma once

#include "model/recordedsample.h"

#include <QList>
#include <QMetaType>

// One sample packet of a twelve-channel device: its id, the battery and
// filter state, the heart rate and eight sample instants (the first one
// carrying the packet's respiration value).
class VrastSampleDataPacket
{
public:
    VrastSampleDataPacket() = default;
    VrastSampleDataPacket(quint32 packetId, bool charging, int charge, bool filter50Hz,
        bool filter60Hz, bool antiTremor, bool antiDrift, int hr,
        const QList<RecordedSample>& samples);

    quint32 packetId() const { return m_packetId; }
    bool isCharging() const { return m_charging; }
    int charge() const { return m_charge; }
    bool is50HzEnabled() const { return m_50HzEnabled; }
    // The four filter flags as the packet's filter byte carries them (bit 0
    // 50 Hz, bit 1 60 Hz, bit 2 anti-tremor, bit 3 anti-drift).
    quint8 filterByte() const
    {
        return static_cast<quint8>((m_50HzEnabled ? 1u : 0u) | (m_60HzEnabled ? 2u : 0u)
            | (m_ATEnabled ? 4u : 0u) | (m_ADEnabled ? 8u : 0u));
    }
    bool is60HzEnabled() const { return m_60HzEnabled; }
    bool isATEnabled() const { return m_ATEnabled; }
    bool isADEnabled() const { return m_ADEnabled; }
    int hr() const { return m_hr; }
    QList<RecordedSample> samples() const { return m_samples; }

    // Every sample's twelve values are 0 (also with no samples at all).
    bool isZero() const;
    // Some sample's twelve values are all 0.
    bool hasZero() const;

private:
    quint32 m_packetId = 0;
    bool m_charging = false;
    int m_charge = 0;
    bool m_50HzEnabled = false;
    bool m_60HzEnabled = false;
    bool m_ATEnabled = false;
    bool m_ADEnabled = false;
    int m_hr = 0;
    QList<RecordedSample> m_samples;
};

Q_DECLARE_METATYPE(VrastSampleDataPacket)
