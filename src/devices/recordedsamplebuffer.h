#pragma once

#include "model/autoglobalfeatures.h"
#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"
#include "model/recordedsample.h"
#include "model/recordedsamplearray.h"

#include <QObject>

#include <vector>

// The ring of samples the graph draws: the live stream while a device is
// monitored or recorded, and the samples of the current record when one is
// loaded. It holds up to maxECGSamples() samples, oldest first; once full, a
// write drops the oldest sample (the recorder stops a recording before that).
//
// The slots are allocated in blocks when a write first reaches them and given
// back by reset(), so slots never written cost no memory, and a live write
// allocates at most once per block. GUI thread only; no locks.
class RecordedSampleBuffer : public QObject
{
    Q_OBJECT
public:
    // Created on first use without a parent, room for
    // RecordedSampleArray::MaxSamples samples; never destroyed.
    static RecordedSampleBuffer* instance();

    // Room for `capacity` samples (at least 1).
    RecordedSampleBuffer(int capacity, QObject* parent);
    ~RecordedSampleBuffer() override;

    int samplingFrequency() const { return m_samplingFrequency; }
    int rheographyStep() const { return m_rheographyStep; }
    bool rheographyEnabled() const { return m_rheographyEnabled; }
    LeadSystemConversion leadSystem() const { return m_conversion; }
    bool isEmpty() const { return m_read == m_write; }
    int numECGSamples() const;
    int maxECGSamples() const { return m_capacity; }

    // Beat-marked samples held, minus one (0 for at most one). Kept as a
    // running count, so asking after every sample costs the same however
    // many are held.
    int numRRIntervals() const;
    // Pacemaker, lead-break and rhythm-change flags of the newest n samples
    // (all of them when n is larger). A rhythm change is an RR interval that
    // differs from the one before by more than 30 %.
    AutoGlobalFeatures globalFeatures(int n) const;
    // The samples held, oldest first, with the conversion, frequency and
    // respiration step.
    RecordedSampleArray sampleArray() const;
    // One lead through the conversion for the newest n samples (all of them
    // without n), oldest first; for Resp only the valid respiration values.
    // A lead whose raw channel a sample does not hold gives no values.
    std::vector<int> readLSChannel(ECGChannelNames channel, int n) const;
    std::vector<int> readLSChannel(ECGChannelNames channel) const;

public slots:
    void setSamplingFrequency(int value);
    void setRheographyStep(int value);
    void setRheographyEnabled(bool bEnabled);
    void setLeadSystemConversion(LeadSystemConversion value);
    void writeRawSample(const RecordedSample& rawSample);
    // Drops the oldest `count` samples (at most all of them); no signal.
    void removeFirst(int count);
    // Replaces everything held by the array's samples (the first
    // maxECGSamples() of them) and takes its frequency, step and conversion.
    void setSampleArray(const RecordedSampleArray& arr);
    // Empties the ring; the sampling parameters and the conversion stay.
    void reset();

signals:
    void dataModified();

private slots:
    void onUserSettingsChanged();

private:
    // Slot positions run over m_slots = capacity + 1 places: the spare one
    // tells a full ring from an empty one.
    int advance(int position, int steps) const;
    // Position of the oldest of the newest k samples.
    int startOfNewest(int k) const;
    const RecordedSample& slotAt(int position) const;
    RecordedSample& writableSlot(int position);
    void releaseBlocks();
    // Calls visit(const RecordedSample*, int count) for the runs of
    // contiguous slots holding the newest k samples, oldest first.
    template <typename Visit>
    void forEachRun(int k, Visit visit) const;
    // The same for the k samples from `position` on.
    template <typename Visit>
    void forEachRunFrom(int position, int k, Visit visit) const;
    int countBeats(int position, int k) const;

    int m_capacity = 0;
    int m_slots = 0;
    std::vector<RecordedSample*> m_blocks;
    int m_write = 0;
    int m_read = 0;
    // Beat-marked samples held.
    int m_beats = 0;
    int m_samplingFrequency = 1;
    int m_rheographyStep = 1;
    bool m_rheographyEnabled = true;
    LeadSystemConversion m_conversion;
};
