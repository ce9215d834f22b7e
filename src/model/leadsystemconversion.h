#pragma once

#include "model/ecgenumerations.h"
#include "model/recordedsample.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVector>

// Which leads a record shows and how each is taken from the raw channels of
// its samples. The order of the entries is the order of the leads wherever a
// record's leads are listed (graphs, print, record files, exports).
class LeadSystemConversion
{
public:
    // One lead: taken from a raw channel (1 to 12 an ECG value, Resp the
    // respiration value) with a sign (+1, or -1 for an inverted lead).
    struct LeadConversion
    {
        constexpr LeadConversion() = default;
        constexpr LeadConversion(ECGChannelNames lead, ECGChannelNames raw, int leadSign)
            : leadSystemChannel(lead)
            , rawChannel(raw)
            , sign(leadSign)
        { }

        bool operator==(const LeadConversion& other) const
        {
            return leadSystemChannel == other.leadSystemChannel && rawChannel == other.rawChannel
                && sign == other.sign;
        }
        bool operator!=(const LeadConversion& other) const { return !(*this == other); }

        ECGChannelNames leadSystemChannel = ECGChannelNames::None;
        ECGChannelNames rawChannel = ECGChannelNames::None;
        int sign = 0;
    };

    // Standard with respiration.
    LeadSystemConversion();
    // The table of Standard, Cabrera or Nab, then respiration when asked for.
    // Any other system throws std::invalid_argument.
    LeadSystemConversion(ECGLeadSystems system, bool withResp);
    // A Custom conversion with one entry per channel in list order: invAVR is
    // taken from aVR with -1, every other channel from itself with +1. The list
    // is taken as it is (repeats stay; None and S1..Inf are accepted, though
    // S1..Inf cannot be read from or written to a sample).
    explicit LeadSystemConversion(const QList<ECGChannelNames>& channels);

    ECGLeadSystems leadSystemType() const { return m_type; }
    const QVector<LeadConversion>& conversions() const { return m_entries; }

    // Lookups scan the entries in order; the first match wins.
    bool hasResp() const;
    int numECGChannels() const;
    QList<ECGChannelNames> channelTypes() const;
    ECGChannelNames leadSystemChannel(ECGChannelNames raw) const;
    ECGChannelNames leadSystemChannel(int index) const;
    ECGChannelNames rawChannel(ECGChannelNames lead) const;
    ECGChannelNames rawChannel(int index) const;

    // Resp always gives (Resp, Resp, +1); a lead without an entry gives
    // (lead, None, 0).
    LeadConversion GetConversionFromSystem(ECGChannelNames lead) const;
    // Resp always gives (Resp, Resp, +1); a raw channel without an entry
    // gives (None, raw, 0).
    LeadConversion GetConversionFromRaw(ECGChannelNames raw) const;

    // The display name of a channel; "None" for any value outside 1 to 21.
    static QString GetChannelName(ECGChannelNames channel);

    // The value of a lead in one sample: the sign times the raw value, the
    // respiration value (valid or not) for Resp, 0 for a lead without a raw
    // channel. A lead mapped to a channel that a sample does not hold throws
    // std::out_of_range.
    int GetChannelValue(ECGChannelNames lead, const RecordedSample& sample) const;
    // Stores a lead's value into its raw channel (low 16 bits, with the sign
    // applied, so that GetChannelValue reads it back); Resp stores a valid
    // respiration value; a lead without a raw channel changes nothing.
    void SetChannelValue(ECGChannelNames lead, int value, RecordedSample& sample) const;

    // One value per sample; for Resp only the valid respiration values.
    QList<int> GetChannelValue(ECGChannelNames lead, const QList<RecordedSample>& samples) const;
    QVector<int> GetChannelValue(
        ECGChannelNames lead, const QVector<RecordedSample>& samples) const;

    // Resp: value k goes, made valid, into the k-th sample whose position is a
    // multiple of the step (a step below 1 counts as 1); the samples between
    // are left alone. Any other lead: value k into sample k, as for the single
    // sample. Both stop at the end of either list.
    void SetChannelValue(
        ECGChannelNames lead, QList<int> values, QVector<RecordedSample>& samples, int step) const;
    void SetChannelValue(
        ECGChannelNames lead, QList<int> values, QList<RecordedSample>& samples, int step) const;

    bool operator==(const LeadSystemConversion& other) const
    {
        return m_type == other.m_type && m_entries == other.m_entries;
    }
    bool operator!=(const LeadSystemConversion& other) const { return !(*this == other); }

private:
    template <typename Container, typename Result>
    Result readValues(ECGChannelNames lead, const Container& samples) const;
    template <typename Container>
    void writeValues(
        ECGChannelNames lead, const QList<int>& values, Container& samples, int step) const;

    ECGLeadSystems m_type = ECGLeadSystems::Standard;
    QVector<LeadConversion> m_entries;
};

Q_DECLARE_TYPEINFO(LeadSystemConversion::LeadConversion, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(LeadSystemConversion)
