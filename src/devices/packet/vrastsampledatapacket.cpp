/*
 * Holds the decoded fields of one sample packet and tests its samples for zero ECG values.
 */
#include "devices/packet/vrastsampledatapacket.h"

#include <algorithm>

VrastSampleDataPacket::VrastSampleDataPacket(quint32 packetId, bool charging, int charge,
    bool filter50Hz, bool filter60Hz, bool antiTremor, bool antiDrift, int hr,
    const QList<RecordedSample>& samples)
    : m_packetId(packetId)
    , m_charging(charging)
    , m_charge(charge)
    , m_50HzEnabled(filter50Hz)
    , m_60HzEnabled(filter60Hz)
    , m_ATEnabled(antiTremor)
    , m_ADEnabled(antiDrift)
    , m_hr(hr)
    , m_samples(samples)
{ }

// An empty sample list counts as zero, since all_of is true when there is nothing to test.
bool VrastSampleDataPacket::isZero() const
{
    return std::all_of(m_samples.cbegin(), m_samples.cend(),
        [](const RecordedSample& sample) { return sample.ecgSample.isZero(); });
}

// With one zero sample among eight this is true while isZero() is false; an empty list gives
// false.
bool VrastSampleDataPacket::hasZero() const
{
    return std::any_of(m_samples.cbegin(), m_samples.cend(),
        [](const RecordedSample& sample) { return sample.ecgSample.isZero(); });
}
