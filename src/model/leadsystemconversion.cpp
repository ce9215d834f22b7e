/*
 * Translates between the leads a record shows and the raw channels its samples store, through an
 * ordered table of lead, raw channel and sign. The constructors fill the table from a fixed system
 * or a channel list; the other methods here only read it. Reading and writing values both start
 * with GetConversionFromSystem and then branch the same way: no raw channel, respiration, or an
 * ECG channel multiplied by the sign. The list and vector overloads share one template for reading
 * and one for writing, so both containers behave alike.
 */
#include "model/leadsystemconversion.h"

#include <stdexcept>

namespace {

using C = ECGChannelNames;

// Display names of the channels, indexed by channel value.
// clang-format off
const char* const channelNames[] = {
    "None", "I",  "II", "III", "aVR", "aVL", "aVF", "V1",  "V2",  "V3",  "V4",
    "V5",   "V6", "-aVR", "S1", "S2",  "S3",  "S4",  "Ant", "Dor", "Inf", "Resp",
};
// clang-format on
constexpr int channelNameCount = int(sizeof(channelNames) / sizeof(channelNames[0]));
// Names are looked up by channel value, so a missing or extra one would shift the lookup; the
// count must be 21 + 1 = 22.
static_assert(channelNameCount == static_cast<int>(C::Resp) + 1, "one name per channel");

// Constant-initialised: conversions may be built before main.
constexpr LeadSystemConversion::LeadConversion respEntry { C::Resp, C::Resp, 1 };

QVector<LeadSystemConversion::LeadConversion> tableOf(ECGLeadSystems system)
{
    using Entry = LeadSystemConversion::LeadConversion;
    switch (system) {
    case ECGLeadSystems::Standard:
    case ECGLeadSystems::Cabrera: {
        QVector<Entry> entries;
        // Twelve ECG leads, plus room for the respiration entry that the constructor may append.
        entries.reserve(13);
        for (int raw = static_cast<int>(C::I); raw <= static_cast<int>(C::V6); ++raw)
            entries.append(Entry { static_cast<C>(raw), static_cast<C>(raw), 1 });
        // Cabrera differs from Standard only at index 3, where the inverted lead replaces aVR: a
        // raw aVR of -50 is shown as 50.
        if (system == ECGLeadSystems::Cabrera)
            entries[3] = Entry { C::invAVR, C::aVR, -1 };
        return entries;
    }
    // These leads have no raw channels of their own: their values sit in the samples as I, II and
    // III.
    case ECGLeadSystems::Nab:
        return { Entry { C::Dor, C::I, 1 }, Entry { C::Ant, C::II, 1 },
            Entry { C::Inf, C::III, 1 } };
    case ECGLeadSystems::Unknown:
        throw std::invalid_argument("invalid argument: leadSystemType is unknown");
    case ECGLeadSystems::Custom:
        throw std::invalid_argument(
            "Для пользовательской системы отведений нужно использовать другой конструктор");
    default:
        throw std::invalid_argument("Данная система отведений не поддерживается");
    }
}

// The low 16 bits of a value, as the raw channels store it.
short low16(qint64 value)
{
    // A value outside the range of short wraps and is not clamped: 40000 is stored as -25536.
    return static_cast<short>(static_cast<quint16>(static_cast<quint64>(value) & 0xFFFFu));
}

} // namespace

LeadSystemConversion::LeadSystemConversion()
    : LeadSystemConversion(ECGLeadSystems::Standard, true)
{ }

LeadSystemConversion::LeadSystemConversion(ECGLeadSystems system, bool withResp)
    : m_type(system)
    , m_entries(tableOf(system))
{
    // Respiration goes last, so the indexes of the ECG leads are the same with and without it.
    if (withResp)
        m_entries.append(respEntry);
}

LeadSystemConversion::LeadSystemConversion(const QList<ECGChannelNames>& channels)
    : m_type(ECGLeadSystems::Custom)
{
    m_entries.reserve(channels.size());
    for (ECGChannelNames channel : channels) {
        // A sample holds no invAVR value, so mapping the lead to itself would make reading it
        // throw.
        if (channel == C::invAVR)
            m_entries.append(LeadConversion { C::invAVR, C::aVR, -1 });
        else
            m_entries.append(LeadConversion { channel, channel, 1 });
    }
}

bool LeadSystemConversion::hasResp() const
{
    for (const LeadConversion& entry : m_entries) {
        if (entry.rawChannel == C::Resp)
            return true;
    }
    return false;
}

int LeadSystemConversion::numECGChannels() const
{
    int count = 0;
    for (const LeadConversion& entry : m_entries) {
        if (entry.rawChannel != C::None && entry.rawChannel != C::Resp)
            ++count;
    }
    return count;
}

QList<ECGChannelNames> LeadSystemConversion::channelTypes() const
{
    QList<ECGChannelNames> channels;
    channels.reserve(m_entries.size());
    for (const LeadConversion& entry : m_entries)
        channels.append(entry.leadSystemChannel);
    return channels;
}

ECGChannelNames LeadSystemConversion::leadSystemChannel(ECGChannelNames raw) const
{
    // In Cabrera, raw aVR gives invAVR here and rawChannel(invAVR) leads back to aVR. Neither
    // answer carries the sign, so code that needs the value must use the whole entry.
    for (const LeadConversion& entry : m_entries) {
        if (entry.rawChannel == raw)
            return entry.leadSystemChannel;
    }
    return C::None;
}

ECGChannelNames LeadSystemConversion::leadSystemChannel(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return C::None;
    return m_entries.at(index).leadSystemChannel;
}

ECGChannelNames LeadSystemConversion::rawChannel(ECGChannelNames lead) const
{
    for (const LeadConversion& entry : m_entries) {
        if (entry.leadSystemChannel == lead)
            return entry.rawChannel;
    }
    return C::None;
}

ECGChannelNames LeadSystemConversion::rawChannel(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return C::None;
    return m_entries.at(index).rawChannel;
}

LeadSystemConversion::LeadConversion LeadSystemConversion::GetConversionFromSystem(
    ECGChannelNames lead) const
{
    // Answered before the table is searched, so respiration can be read and written even through a
    // conversion built without it, for which hasResp() is false.
    if (lead == C::Resp)
        return respEntry;
    for (const LeadConversion& entry : m_entries) {
        if (entry.leadSystemChannel == lead)
            return entry;
    }
    // The value methods recognise a missing lead by the raw channel None, not by the sign 0.
    return LeadConversion { lead, C::None, 0 };
}

LeadSystemConversion::LeadConversion LeadSystemConversion::GetConversionFromRaw(
    ECGChannelNames raw) const
{
    if (raw == C::Resp)
        return respEntry;
    for (const LeadConversion& entry : m_entries) {
        if (entry.rawChannel == raw)
            return entry;
    }
    return LeadConversion { C::None, raw, 0 };
}

QString LeadSystemConversion::GetChannelName(ECGChannelNames channel)
{
    const auto value = static_cast<qint32>(channel);
    if (value < 0 || value >= channelNameCount)
        return QString::fromLatin1(channelNames[0]);
    return QString::fromLatin1(channelNames[value]);
}

int LeadSystemConversion::GetChannelValue(ECGChannelNames lead, const RecordedSample& sample) const
{
    const LeadConversion entry = GetConversionFromSystem(lead);
    if (entry.rawChannel == C::None)
        return 0;
    if (entry.rawChannel == C::Resp)
        return sample.rheoSample.value();
    // The product is an int, so an inverted raw value of -32768 gives 32768 without overflow.
    return entry.sign * sample.ecgSample[entry.rawChannel];
}

void LeadSystemConversion::SetChannelValue(
    ECGChannelNames lead, int value, RecordedSample& sample) const
{
    const LeadConversion entry = GetConversionFromSystem(lead);
    if (entry.rawChannel == C::None)
        return;
    if (entry.rawChannel == C::Resp) {
        sample.rheoSample.SetValue(value);
        return;
    }
    // Multiplying in 64 bits keeps the negation of the smallest int from overflowing before the
    // cut. The sign undoes itself: writing 30 to invAVR stores -30 in aVR, and reading it gives 30
    // again.
    sample.ecgSample.setValue(entry.rawChannel, low16(qint64(entry.sign) * value));
}

template <typename Container, typename Result>
Result LeadSystemConversion::readValues(ECGChannelNames lead, const Container& samples) const
{
    Result values;
    const LeadConversion entry = GetConversionFromSystem(lead);
    if (entry.rawChannel == C::Resp) {
        // Samples without valid respiration are skipped, so the result may be shorter than the
        // input and its value k need not belong to sample k.
        for (const RecordedSample& sample : samples) {
            if (sample.rheoSample.isValid())
                values.append(sample.rheoSample.value());
        }
        return values;
    }
    values.reserve(samples.size());
    // A lead without a raw channel still yields one 0 per sample, so its result is as long as that
    // of an ECG lead.
    if (entry.rawChannel == C::None) {
        for (int i = 0; i < samples.size(); ++i)
            values.append(0);
        return values;
    }
    // A custom entry such as S1 passes both checks above, and the subscript then throws at the
    // first sample.
    for (const RecordedSample& sample : samples)
        values.append(entry.sign * sample.ecgSample[entry.rawChannel]);
    return values;
}

QList<int> LeadSystemConversion::GetChannelValue(
    ECGChannelNames lead, const QList<RecordedSample>& samples) const
{
    return readValues<QList<RecordedSample>, QList<int>>(lead, samples);
}

QVector<int> LeadSystemConversion::GetChannelValue(
    ECGChannelNames lead, const QVector<RecordedSample>& samples) const
{
    return readValues<QVector<RecordedSample>, QVector<int>>(lead, samples);
}

template <typename Container>
void LeadSystemConversion::writeValues(
    ECGChannelNames lead, const QList<int>& values, Container& samples, int step) const
{
    const LeadConversion entry = GetConversionFromSystem(lead);
    if (entry.rawChannel == C::None)
        return;
    if (entry.rawChannel == C::Resp) {
        // The position is kept in 64 bits so that adding a large step cannot overflow before the
        // loop ends. With 10 samples and a step of 4, values 0, 1 and 2 go to samples 0, 4 and 8,
        // and a fourth value is dropped.
        const qint64 stride = step < 1 ? 1 : step;
        qint64 position = 0;
        for (int k = 0; k < values.size() && position < samples.size(); ++k, position += stride)
            samples[static_cast<int>(position)].rheoSample.SetValue(values.at(k));
        return;
    }
    // The step plays no part for ECG leads: 5 values and 3 samples fill samples 0 to 2.
    const int count = qMin(values.size(), samples.size());
    for (int k = 0; k < count; ++k)
        samples[k].ecgSample.setValue(entry.rawChannel, low16(qint64(entry.sign) * values.at(k)));
}

void LeadSystemConversion::SetChannelValue(
    ECGChannelNames lead, QList<int> values, QVector<RecordedSample>& samples, int step) const
{
    writeValues(lead, values, samples, step);
}

void LeadSystemConversion::SetChannelValue(
    ECGChannelNames lead, QList<int> values, QList<RecordedSample>& samples, int step) const
{
    writeValues(lead, values, samples, step);
}
