/*
 * Keeps samples in a ring whose slots are spread over blocks allocated on first write. m_read is
 * the oldest sample and m_write the next slot to fill; both wrap at m_slots. Code that changes the
 * ring must keep m_beats in step with these positions, because the interval count is derived from
 * it without a scan. Bulk readers first limit their count to the samples held and then go through
 * forEachRun, which hides block edges and the wrap from them.
 */
#include "devices/recordedsamplebuffer.h"

#include <QDebug>
#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
#define ECG_BUFFER_MMAP 1
#include <sys/mman.h>
#endif

namespace {

// 65,536 samples (3 MiB) to a block.
constexpr int BlockShift = 16;
// A power of two, so a shift gives the block and a mask the place in it: position 70,000 is place
// 4,464 of block 1.
constexpr int BlockSize = 1 << BlockShift;
constexpr int BlockMask = BlockSize - 1;

// The default sample is all zero bits, so fresh zeroed memory holds default
// samples without a constructor call. Mapped pages are zero and stay off the
// resident set until written; munmap gives them back to the system at once.
RecordedSample* allocateBlock(int count)
{
    const size_t bytes = static_cast<size_t>(count) * sizeof(RecordedSample);
#ifdef ECG_BUFFER_MMAP
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // qFatal ends the program, so callers use the returned pointer without a null check.
    if (memory == MAP_FAILED)
        qFatal("RecordedSampleBuffer: cannot map %zu bytes", bytes);
#else
    void* memory = std::calloc(static_cast<size_t>(count), sizeof(RecordedSample));
    if (memory == nullptr)
        qFatal("RecordedSampleBuffer: cannot allocate %zu bytes", bytes);
#endif
    return static_cast<RecordedSample*>(memory);
}

// The count must be the one the block was allocated with, because munmap needs the length of the
// whole mapping.
void releaseBlock(RecordedSample* block, int count)
{
#ifdef ECG_BUFFER_MMAP
    munmap(block, static_cast<size_t>(count) * sizeof(RecordedSample));
#else
    Q_UNUSED(count)
    std::free(block);
#endif
}

bool isBeat(const RecordedSample& sample)
{
    return sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat);
}

// Static storage lets slotAt() return a reference even for a slot whose block does not exist yet.
const RecordedSample& defaultSample()
{
    static const RecordedSample sample;
    return sample;
}

} // namespace

RecordedSampleBuffer* RecordedSampleBuffer::instance()
{
    static RecordedSampleBuffer* const shared
        = new RecordedSampleBuffer(RecordedSampleArray::MaxSamples, nullptr);
    return shared;
}

RecordedSampleBuffer::RecordedSampleBuffer(int capacity, QObject* parent)
    : QObject(parent)
{
    const int bounded = qBound(1, capacity, RecordedSampleArray::MaxSamples);
    if (bounded != capacity) {
        qDebug() << "RecordedSampleBuffer::RecordedSampleBuffer capacity" << capacity
                 << "bounded to" << bounded;
    }
    m_capacity = bounded;
    m_slots = bounded + 1;
    // Rounded up so the spare slot has a block too: a capacity of 65,536 makes 65,537 slots and
    // two blocks, the second one slot long.
    m_blocks.assign(static_cast<size_t>((m_slots + BlockSize - 1) / BlockSize), nullptr);
}

RecordedSampleBuffer::~RecordedSampleBuffer()
{
    releaseBlocks();
}

// Once m_write has wrapped it lies below m_read. With 5 slots, m_read 3 and m_write 1, the result
// is 1 + 5 - 3 = 3, for slots 3, 4 and 0.
int RecordedSampleBuffer::numECGSamples() const
{
    return m_write >= m_read ? m_write - m_read : m_write + m_slots - m_read;
}

// The sum is made in 64 bits so it cannot overflow before the remainder is taken. Steps must not
// be negative, or the result could be a negative position.
int RecordedSampleBuffer::advance(int position, int steps) const
{
    return static_cast<int>((static_cast<qint64>(position) + steps) % m_slots);
}

int RecordedSampleBuffer::startOfNewest(int k) const
{
    // Adding m_slots keeps the dividend from going negative, as k is at most the number held. With
    // 5 slots, m_write 1 and k 3 the start is slot 3.
    return static_cast<int>((static_cast<qint64>(m_write) - k + m_slots) % m_slots);
}

const RecordedSample& RecordedSampleBuffer::slotAt(int position) const
{
    const RecordedSample* block = m_blocks[static_cast<size_t>(position >> BlockShift)];
    return block ? block[position & BlockMask] : defaultSample();
}

RecordedSample& RecordedSampleBuffer::writableSlot(int position)
{
    // A reference to the table entry, so the new block is stored in m_blocks and found by later
    // calls.
    RecordedSample*& block = m_blocks[static_cast<size_t>(position >> BlockShift)];
    if (block == nullptr) {
        const int start = position & ~BlockMask;
        // The last block covers only the slots that remain. releaseBlocks() repeats this size
        // calculation, so the two must change together.
        block = allocateBlock(qMin(BlockSize, m_slots - start));
    }
    return block[position & BlockMask];
}

void RecordedSampleBuffer::releaseBlocks()
{
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i] != nullptr) {
            const int start = static_cast<int>(i) << BlockShift;
            releaseBlock(m_blocks[i], qMin(BlockSize, m_slots - start));
            m_blocks[i] = nullptr;
        }
    }
}

template <typename Visit>
void RecordedSampleBuffer::forEachRun(int k, Visit visit) const
{
    forEachRunFrom(startOfNewest(k), k, visit);
}

template <typename Visit>
void RecordedSampleBuffer::forEachRunFrom(int position, int k, Visit visit) const
{
    int remaining = k;
    while (remaining > 0) {
        // Setting all the low bits gives the block's last position: 70,000 becomes 131,071, so the
        // block ends at 131,072. In the last block m_slots is the nearer limit.
        const int blockEnd = qMin((position | BlockMask) + 1, m_slots);
        const int run = qMin(remaining, blockEnd - position);
        const RecordedSample* block = m_blocks[static_cast<size_t>(position >> BlockShift)];
        if (block != nullptr) {
            visit(block + (position & BlockMask), run);
        } else {
            // Held slots are always written; this only keeps a read safe.
            for (int i = 0; i < run; ++i)
                visit(&defaultSample(), 1);
        }
        remaining -= run;
        // A run that stops short of the block's end uses up the remaining count, so the loop ends
        // and this new position is not read.
        position = blockEnd == m_slots ? 0 : blockEnd;
    }
}

int RecordedSampleBuffer::countBeats(int position, int k) const
{
    int beats = 0;
    forEachRunFrom(position, k, [&beats](const RecordedSample* samples, int count) {
        for (int i = 0; i < count; ++i) {
            if (isBeat(samples[i]))
                ++beats;
        }
    });
    return beats;
}

int RecordedSampleBuffer::numRRIntervals() const
{
    // Two beats enclose one interval; the lower limit covers an empty ring, where the subtraction
    // gives -1.
    return qMax(m_beats - 1, 0);
}

AutoGlobalFeatures RecordedSampleBuffer::globalFeatures(int n) const
{
    const int k = qBound(0, n, numECGSamples());
    if (k == 0)
        return AutoGlobalFeatures();

    bool pacemaker = false;
    bool leadBreaks = false;
    bool rhythmChange = false;
    // Intervals are counted in buffered order, so a wrap of the ring changes
    // nothing.
    qint64 position = 0;
    // -1 means no beat has been seen, as 0 is a real position. In the same way a previous interval
    // of 0 means there is nothing to compare with, so the comparison starts at the third beat.
    qint64 lastBeat = -1;
    qint64 previous = 0;
    forEachRun(k, [&](const RecordedSample* samples, int count) {
        for (int i = 0; i < count; ++i, ++position) {
            const ECGSample& sample = samples[i].ecgSample;
            if (sample.hasHWGlobalMark(ECGGlobalMarks::HWPacemaker))
                pacemaker = true;
            if (sample.hasHWGlobalMark(ECGGlobalMarks::HWLeadBreak))
                leadBreaks = true;
            if (!sample.hasHWGlobalMark(ECGGlobalMarks::HWBeat))
                continue;
            // Beats at 0, 250 and 590 give intervals of 250 and 340: 90 * 10 = 900 exceeds 250 * 3
            // = 750, a rhythm change. With the third beat at 570 the difference is 70, and 700
            // does not exceed 750.
            const qint64 interval = lastBeat >= 0 ? position - lastBeat : 0;
            // More than 30 % apart, in whole numbers: |d| / previous > 3 / 10.
            if (previous != 0 && qAbs(interval - previous) * 10 > previous * 3)
                rhythmChange = true;
            lastBeat = position;
            previous = interval;
        }
    });
    return AutoGlobalFeatures(pacemaker, leadBreaks, rhythmChange);
}

RecordedSampleArray RecordedSampleBuffer::sampleArray() const
{
    // Appended rather than resized and overwritten: the memory is written
    // once.
    const int count = numECGSamples();
    QVector<RecordedSample> samples;
    samples.reserve(count);
    forEachRun(count, [&samples](const RecordedSample* run, int length) {
        for (int i = 0; i < length; ++i)
            samples.append(run[i]);
    });
    return RecordedSampleArray(m_conversion, samples, m_samplingFrequency, m_rheographyStep);
}

std::vector<int> RecordedSampleBuffer::readLSChannel(ECGChannelNames channel, int n) const
{
    // A negative n becomes 0 and gives an empty result; a large one is cut to the samples held, as
    // the walk must not run past them.
    const int k = qBound(0, n, numECGSamples());
    std::vector<int> values;
    if (k == 0)
        return values;

    const LeadSystemConversion::LeadConversion entry = m_conversion.GetConversionFromSystem(channel);
    if (entry.rawChannel == ECGChannelNames::Resp) {
        // Only a size estimate: about one valid value per step. The lower limit of 1 prevents a
        // division by zero.
        values.reserve(static_cast<size_t>(k / qMax(m_rheographyStep, 1) + 1));
        forEachRun(k, [&values](const RecordedSample* samples, int count) {
            for (int i = 0; i < count; ++i) {
                if (samples[i].rheoSample.isValid())
                    values.push_back(samples[i].rheoSample.value());
            }
        });
        return values;
    }
    // Zeros instead of an empty result, so the lead has as many values as the other leads read
    // with the same n.
    if (entry.rawChannel == ECGChannelNames::None)
        return std::vector<int>(static_cast<size_t>(k), 0);
    if (!ECGSample::isRawChannel(entry.rawChannel)) {
        qDebug() << "RecordedSampleBuffer::readLSChannel no raw channel for lead"
                 << LeadSystemConversion::GetChannelName(channel);
        return values;
    }

    values.reserve(static_cast<size_t>(k));
    const ECGChannelNames raw = entry.rawChannel;
    const int sign = entry.sign;
    forEachRun(k, [&values, raw, sign](const RecordedSample* samples, int count) {
        for (int i = 0; i < count; ++i)
            values.push_back(sign * samples[i].ecgSample[raw]);
    });
    return values;
}

std::vector<int> RecordedSampleBuffer::readLSChannel(ECGChannelNames channel) const
{
    return readLSChannel(channel, numECGSamples());
}

void RecordedSampleBuffer::setSamplingFrequency(int value)
{
    m_samplingFrequency = value;
    emit dataModified();
}

void RecordedSampleBuffer::setRheographyStep(int value)
{
    m_rheographyStep = value;
    emit dataModified();
}

void RecordedSampleBuffer::setRheographyEnabled(bool bEnabled)
{
    m_rheographyEnabled = bEnabled;
    // Runs after the new flag is stored and before the signal, so the slot already sees the new
    // setting.
    onUserSettingsChanged();
    emit dataModified();
}

void RecordedSampleBuffer::setLeadSystemConversion(LeadSystemConversion value)
{
    m_conversion = value;
    emit dataModified();
}

void RecordedSampleBuffer::writeRawSample(const RecordedSample& rawSample)
{
    // The slot at m_write is the spare one, so no held sample is overwritten. With capacity 3 and
    // slots 0 to 2 held, the sample goes to slot 3, m_write wraps to 0 and meets m_read, and slot
    // 0 is given up.
    writableSlot(m_write) = rawSample;
    if (isBeat(rawSample))
        ++m_beats;
    m_write = advance(m_write, 1);
    // Full: the oldest sample gives way.
    if (m_write == m_read) {
        // Looked at before m_read moves on, while it still points to the sample being dropped;
        // otherwise m_beats would be corrected for the wrong sample.
        if (isBeat(slotAt(m_read)))
            --m_beats;
        m_read = advance(m_read, 1);
    }
    emit dataModified();
}

void RecordedSampleBuffer::removeFirst(int count)
{
    if (count <= 0)
        return;
    const int held = numECGSamples();
    const int removed = qMin(count, held);
    // Whichever part is shorter is walked.
    if (removed <= held - removed) {
        // Counted from the old m_read, so this has to come before the move.
        m_beats -= countBeats(m_read, removed);
        m_read = advance(m_read, removed);
    } else {
        m_read = advance(m_read, removed);
        // Here the rest is counted afresh: when 900 of 1,000 samples go, the 100 left are walked
        // and m_beats is set, not reduced.
        m_beats = countBeats(m_read, held - removed);
    }
}

void RecordedSampleBuffer::setSampleArray(const RecordedSampleArray& arr)
{
    const QVector<RecordedSample>& samples = arr.samples();
    int count = samples.size();
    if (count > m_capacity) {
        qDebug() << "RecordedSampleBuffer::setSampleArray keeps the first" << m_capacity << "of"
                 << count << "samples";
        count = m_capacity;
    }

    // The old blocks go before new ones are filled, so the previous samples and the new ones do
    // not take up ring memory together.
    releaseBlocks();
    m_read = 0;
    m_write = 0;
    m_beats = 0;
    m_samplingFrequency = arr.samplingFrequency();
    m_rheographyStep = arr.rheographyStep();
    m_conversion = arr.leadSystem();

    const RecordedSample* source = samples.constData();
    for (int position = 0; position < count;) {
        // Blocks are not adjacent in memory, so each copy stops at a block edge. 70,000 samples
        // are copied as 65,536 and then 4,464.
        const int run = qMin(BlockSize - (position & BlockMask), count - position);
        std::copy(source + position, source + position + run, &writableSlot(position));
        position += run;
    }
    m_beats = static_cast<int>(std::count_if(
        source, source + count, [](const RecordedSample& sample) { return isBeat(sample); }));
    // The count is at most the capacity, one less than m_slots, so a full ring does not end up
    // with m_write equal to m_read, which would mean empty.
    m_write = count;
    emit dataModified();
}

void RecordedSampleBuffer::reset()
{
    m_read = 0;
    m_write = 0;
    m_beats = 0;
    // Later writes allocate zeroed blocks again, so nothing of the old samples remains in the
    // slots.
    releaseBlocks();
    onUserSettingsChanged();
    emit dataModified();
}

void RecordedSampleBuffer::onUserSettingsChanged() { }
