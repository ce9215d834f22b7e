#pragma once

#include "model/autoglobalrrstatistics.h"
#include "model/documentcheckresult.h"
#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"
#include "model/recordedsample.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <list>
#include <vector>

// A mark over all leads at one sample. Nothing is checked: the index may lie
// past the samples, the source and type may be outside their enumerations.
class ECGGlobalMarkEntry
{
public:
    ECGGlobalMarkEntry() = default;
    ECGGlobalMarkEntry(int sample, ECGParameterSource source, ECGGlobalMarks markType)
        : m_sample(sample)
        , m_source(source)
        , m_markType(markType)
    { }

    int sample() const { return m_sample; }
    ECGParameterSource source() const { return m_source; }
    ECGGlobalMarks markType() const { return m_markType; }

    bool operator==(const ECGGlobalMarkEntry& other) const
    {
        return m_sample == other.m_sample && m_source == other.m_source
            && m_markType == other.m_markType;
    }
    bool operator!=(const ECGGlobalMarkEntry& other) const { return !(*this == other); }

private:
    int m_sample = 0;
    ECGParameterSource m_source = static_cast<ECGParameterSource>(0);
    ECGGlobalMarks m_markType = static_cast<ECGGlobalMarks>(0);
};

// A wave mark in one lead (a lead-system channel) at one sample. Nothing is
// checked, as for ECGGlobalMarkEntry.
class ECGLocalMarkEntry
{
public:
    ECGLocalMarkEntry() = default;
    ECGLocalMarkEntry(
        int sample, ECGParameterSource source, ECGChannelNames lead, ECGLocalMarks markType)
        : m_sample(sample)
        , m_source(source)
        , m_lead(lead)
        , m_markType(markType)
    { }

    int sample() const { return m_sample; }
    ECGParameterSource source() const { return m_source; }
    ECGChannelNames lead() const { return m_lead; }
    ECGLocalMarks markType() const { return m_markType; }

    bool operator==(const ECGLocalMarkEntry& other) const
    {
        return m_sample == other.m_sample && m_source == other.m_source && m_lead == other.m_lead
            && m_markType == other.m_markType;
    }
    bool operator!=(const ECGLocalMarkEntry& other) const { return !(*this == other); }

private:
    int m_sample = 0;
    ECGParameterSource m_source = static_cast<ECGParameterSource>(0);
    ECGChannelNames m_lead = ECGChannelNames::None;
    ECGLocalMarks m_markType = static_cast<ECGLocalMarks>(0);
};

// Everything of a record that is tied to sample positions: the samples with
// their lead-system conversion, sampling frequency (Hz) and respiration step
// (samples per respiration value); the results of the device's hardware marks
// (heart rate in beats per minute, pacemaker, lead breaks, arrhythmia, RR
// statistics in milliseconds); the R counts per lead and the QRS count of
// both sources; the global and local mark entries.
//
// A plain value. The samples are held in an implicitly shared vector, so a
// copy costs nothing until one side writes, and the writer then gets its own
// samples: a copy handed to another thread is independent of its source.
// Read large records through samples() or the channel readers; rawSamples()
// makes a full copy.
class RecordedSampleArray
{
public:
    // The most samples a record holds (the live buffer's size). Every
    // constructor and writer keeps at most this many samples (the first
    // ones) and writes a debug line when it was given more.
    static constexpr int MaxSamples = 8000000;

    // Standard with respiration, no samples, frequency and step 0.
    RecordedSampleArray();
    // These analyse the hardware marks of the samples.
    RecordedSampleArray(const LeadSystemConversion& conversion,
        const std::vector<RecordedSample>& samples, int frequency, int step);
    RecordedSampleArray(const LeadSystemConversion& conversion,
        const std::list<RecordedSample>& samples, int frequency, int step);
    RecordedSampleArray(const LeadSystemConversion& conversion,
        const QVector<RecordedSample>& samples, int frequency, int step);
    // No samples, room for `capacity` of them (at most MaxSamples); for
    // readers that fill the array channel by channel. No analysis.
    RecordedSampleArray(
        const LeadSystemConversion& conversion, int frequency, int step, unsigned long capacity);

    int samplingFrequency() const { return m_samplingFrequency; }
    int rheographyStep() const { return m_rheographyStep; }
    LeadSystemConversion leadSystem() const { return m_conversion; }
    bool isEmpty() const { return m_samples.isEmpty(); }
    int numECGSamples() const { return m_samples.size(); }
    // The samples without a copy.
    const QVector<RecordedSample>& samples() const { return m_samples; }
    // A full copy of the samples.
    std::vector<RecordedSample> rawSamples() const;
    // The lead-system channels of the conversion, respiration included.
    std::vector<ECGChannelNames> availableChannels() const;

    // Results of the last analyzeGlobalHardwareFlags().
    double hwHR() const { return m_hwHR; }
    bool hwLeadBreaks() const { return m_hwLeadBreaks; }
    bool hwPacemaker() const { return m_hwPacemaker; }
    bool hwArrhythmia() const { return m_hwArrhythmia; }
    AutoGlobalRRStatistics rrStatistics() const { return m_rrStatistics; }

    // Hardware marks of the samples, looked at now.
    bool hasGlobalHWFlag(ECGGlobalMarks mark) const;
    bool pacemakerDetected() const { return hasGlobalHWFlag(ECGGlobalMarks::HWPacemaker); }
    bool hasLeadBreaks() const { return hasGlobalHWFlag(ECGGlobalMarks::HWLeadBreak); }
    std::vector<int> getHWMarkedSamples(ECGGlobalMarks mark) const;
    // Set or clear the mark on the listed samples (indexes outside the samples
    // are skipped), then analyse again.
    void setGlobalHWFlags(ECGGlobalMarks mark, const std::vector<int>& indexes);
    void resetGlobalHWFlags(ECGGlobalMarks mark, const std::vector<int>& indexes);
    // Heart rate, RR statistics and the three flags from the hardware marks.
    // With a sampling frequency of 0 or less the beat marks give no intervals.
    void analyzeGlobalHardwareFlags();

    // R count per lead: 0 when the lead has none and for a source other than
    // AUTO and USER, which setNumR ignores.
    int getNumR(ECGParameterSource source, ECGChannelNames lead) const;
    void setNumR(ECGParameterSource source, ECGChannelNames lead, int count);
    // AUTO reads the automatic count, any other source the user count.
    int getNumQRS(ECGParameterSource source) const;
    // AUTO sets both counts, any other source the user count.
    void setNumQRS(ECGParameterSource source, int count);

    // Raw channel 1 to 12 of every sample. Another channel throws
    // std::out_of_range unless there are no samples.
    std::vector<short> ReadECGRawChannel(ECGChannelNames raw) const;
    // The valid respiration values, in order.
    std::vector<int> ReadRespRawChannel() const;
    // A lead through the conversion: one value per sample with the sign
    // applied (0 for a lead without a raw channel); for Resp the valid
    // respiration values only.
    std::vector<int> ReadLSChannel(ECGChannelNames lead) const;

    // The writers first size the array against a target (bounded by
    // MaxSamples): an empty array grows to it, a longer one is cut to it, a
    // shorter non-empty one keeps its size. Then they write every remaining
    // sample. A channel that a sample does not hold throws std::out_of_range
    // before anything changes, unless nothing would be written.
    //
    // Raw channel 1 to 12; the target is the number of values.
    void WriteRawChannel(ECGChannelNames raw, const std::vector<short>& values);
    // A lead through the conversion, each value times the lead's sign, so
    // that ReadLSChannel gives the values back; a lead without a raw channel
    // changes nothing.
    void WriteLSChannel(ECGChannelNames lead, const std::vector<short>& values);
    // Respiration: the target is step times the number of values (0 for a
    // step below 1); value k goes, made valid, into sample k * step.
    void WriteRawChannel(const std::vector<int>& values, int step);

    // Mark entries. The sample indexes are stored as given and never compared
    // with the number of samples: every reader of marks must check an index
    // against numECGSamples() before it uses it to reach a sample.
    const QList<ECGGlobalMarkEntry>& globalMarkEntries() const { return m_globalMarks; }
    const QList<ECGLocalMarkEntry>& localMarkEntries() const { return m_localMarks; }
    // The indexes of the entries of one source and type, in list order.
    QList<int> getMarkArray(ECGParameterSource source, ECGGlobalMarks type) const;
    QList<int> getMarkArray(
        ECGParameterSource source, ECGChannelNames lead, ECGLocalMarks type) const;
    // Replaces the entries of one source and type: the others stay in order,
    // the new ones follow in the given order.
    void setMarkArray(ECGParameterSource source, ECGGlobalMarks type, const QList<int>& indexes);
    void setMarkArray(ECGParameterSource source, ECGChannelNames lead, ECGLocalMarks type,
        const QList<int>& indexes);
    // The entries of the included sources, in list order.
    QList<ECGGlobalMarkEntry> getGlobalMarkEntries(bool includeAuto, bool includeUser) const;
    QList<ECGLocalMarkEntry> getLocalMarkEntries(bool includeAuto, bool includeUser) const;
    // Replaces the entries of the included sources by the given entries of
    // those sources; given entries of other sources are dropped, existing
    // entries of other sources stay.
    void setGlobalMarkEntries(
        QList<ECGGlobalMarkEntry> entries, bool includeAuto, bool includeUser);
    void setLocalMarkEntries(QList<ECGLocalMarkEntry> entries, bool includeAuto, bool includeUser);

    // The differences in mark and R counts of the AUTO and USER sources:
    // global marks nP, eP, nQRS, eQRS, eT; per lead the R count and every
    // local mark. Only counts are compared, never positions or samples.
    DocumentCheckResult checkCompare(const QString& prefix, const RecordedSampleArray& other) const;

    bool operator==(const RecordedSampleArray& other) const;
    bool operator!=(const RecordedSampleArray& other) const { return !(*this == other); }

private:
    void setMark(ECGGlobalMarks mark, const std::vector<int>& indexes, bool set);
    // The size a writer makes of the array for `target` values (see the
    // writers above); a target beyond MaxSamples is logged once.
    int sizeFor(qint64 target, const char* writer) const;
    // The first MaxSamples samples, with a debug line when there are more.
    template <typename Container>
    static QVector<RecordedSample> boundedCopy(const Container& samples, const char* kind);
    void writeRaw(ECGChannelNames raw, const std::vector<short>& values, int sign);

    LeadSystemConversion m_conversion;
    QVector<RecordedSample> m_samples;
    int m_samplingFrequency = 0;
    int m_rheographyStep = 0;
    double m_hwHR = 0.0;
    bool m_hwLeadBreaks = false;
    bool m_hwPacemaker = false;
    bool m_hwArrhythmia = false;
    AutoGlobalRRStatistics m_rrStatistics;
    QMap<ECGChannelNames, int> m_numRAuto;
    QMap<ECGChannelNames, int> m_numRUser;
    int m_numQRSAuto = 0;
    int m_numQRSUser = 0;
    QList<ECGGlobalMarkEntry> m_globalMarks;
    QList<ECGLocalMarkEntry> m_localMarks;
};

Q_DECLARE_TYPEINFO(ECGGlobalMarkEntry, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(ECGLocalMarkEntry, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(ECGGlobalMarkEntry)
Q_DECLARE_METATYPE(ECGLocalMarkEntry)
Q_DECLARE_METATYPE(RecordedSampleArray)
