/*
 * Keeps a recording in memory as a vector of samples, with R and QRS counts and lists of global
 * and local marks beside it. Channels are read and written either directly by raw channel or
 * through the lead conversion, and a channel write settles the array's length in sizeFor() before
 * it stores values. Hardware marks live inside the samples; analyzeGlobalHardwareFlags() derives
 * the heart rate, flags and RR statistics from them and is run again by setMark(). The mark lists
 * are independent of those hardware marks. checkCompare() reports where two arrays differ in their
 * counts.
 */
#include "model/recordedsamplearray.h"

#include "model/truncatedint.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace {

using Source = ECGParameterSource;

// The low 16 bits of a value, as the raw channels store it.
short low16(int value)
{
    // Negating a raw value of -32768 gives 32768, whose low 16 bits, 0x8000, read back as -32768,
    // so that one value keeps its sign.
    return static_cast<short>(static_cast<quint16>(static_cast<quint32>(value) & 0xFFFFu));
}

// With both switches off nothing matches. The filters and replacements of mark entries share this
// test, so reading and writing with the same switches concern the same entries.
bool included(Source source, bool includeAuto, bool includeUser)
{
    return (includeAuto && source == Source::AUTO) || (includeUser && source == Source::USER);
}

// The indexes come in list order, which need not ascend, and repeated entries give repeated
// indexes.
template <typename Entry, typename Match>
QList<int> indexesOf(const QList<Entry>& entries, Match match)
{
    QList<int> indexes;
    for (const Entry& entry : entries) {
        if (match(entry))
            indexes.append(entry.sample());
    }
    return indexes;
}

// Drops the matching entries, keeps the others in their order and appends the new ones at the end,
// without sorting. With type A matched, the list A@10, B@20, A@30 and the indexes 5 and 40 become
// B@20, A@5, A@40. An empty index list just removes the matches.
template <typename Entry, typename Match, typename Make>
void replaceMarks(QList<Entry>& entries, Match match, const QList<int>& indexes, Make make)
{
    QList<Entry> result;
    result.reserve(entries.size() + indexes.size());
    for (const Entry& entry : qAsConst(entries)) {
        if (!match(entry))
            result.append(entry);
    }
    for (int index : indexes)
        result.append(make(index));
    entries = result;
}

template <typename Entry>
QList<Entry> entriesOf(const QList<Entry>& entries, bool includeAuto, bool includeUser)
{
    QList<Entry> result;
    for (const Entry& entry : entries) {
        if (included(entry.source(), includeAuto, includeUser))
            result.append(entry);
    }
    return result;
}

// The switches apply to both lists: stored entries of a selected source are removed, and given
// entries of an unselected source are ignored. With only includeAuto set, the stored USER marks
// survive and USER marks among the given ones are not added. With both switches off the content
// stays as it was.
template <typename Entry>
void replaceEntries(
    QList<Entry>& entries, const QList<Entry>& given, bool includeAuto, bool includeUser)
{
    QList<Entry> result;
    result.reserve(entries.size() + given.size());
    for (const Entry& entry : qAsConst(entries)) {
        if (!included(entry.source(), includeAuto, includeUser))
            result.append(entry);
    }
    for (const Entry& entry : given) {
        if (included(entry.source(), includeAuto, includeUser))
            result.append(entry);
    }
    entries = result;
}

} // namespace

RecordedSampleArray::RecordedSampleArray() = default;

// The container is cut to the limit while it is copied into a QVector, so the surplus samples are
// never copied and the delegate has nothing left to cut.
RecordedSampleArray::RecordedSampleArray(const LeadSystemConversion& conversion,
    const std::vector<RecordedSample>& samples, int frequency, int step)
    : RecordedSampleArray(conversion, boundedCopy(samples, "std::vector"), frequency, step)
{
}

RecordedSampleArray::RecordedSampleArray(const LeadSystemConversion& conversion,
    const std::list<RecordedSample>& samples, int frequency, int step)
    : RecordedSampleArray(conversion, boundedCopy(samples, "std::list"), frequency, step)
{
}

RecordedSampleArray::RecordedSampleArray(const LeadSystemConversion& conversion,
    const QVector<RecordedSample>& samples, int frequency, int step)
    : m_conversion(conversion)
    , m_samples(samples)
    , m_samplingFrequency(frequency)
    , m_rheographyStep(step)
{
    // QVector shares its data until one side changes it; the resize detaches this copy, and the
    // caller's vector keeps its full length.
    if (m_samples.size() > MaxSamples) {
        qDebug() << "RecordedSampleArray::RecordedSampleArray" << m_samples.size()
                 << "samples bounded to" << MaxSamples;
        m_samples.resize(MaxSamples);
    }
    // Has to come after the cut and after the frequency is set, because the intervals are computed
    // from both.
    analyzeGlobalHardwareFlags();
}

template <typename Container>
QVector<RecordedSample> RecordedSampleArray::boundedCopy(const Container& samples, const char* kind)
{
    const size_t count = samples.size();
    // The minimum is taken in size_t, so a count beyond the range of int is reduced before the
    // cast and cannot wrap.
    const int kept = static_cast<int>(qMin(count, static_cast<size_t>(MaxSamples)));
    if (count > static_cast<size_t>(MaxSamples)) {
        qDebug() << "RecordedSampleArray::RecordedSampleArray" << count << "samples of a" << kind
                 << "bounded to" << MaxSamples;
    }
    // Sized once and copied in bulk: the samples are plain data.
    QVector<RecordedSample> copy(kept);
    std::copy_n(samples.begin(), kept, copy.begin());
    return copy;
}

// Starts with no samples and only reserves room for them, so there is nothing to analyse yet. The
// first channel write decides the length, because sizeFor() lets an empty array take the size of
// the values.
RecordedSampleArray::RecordedSampleArray(
    const LeadSystemConversion& conversion, int frequency, int step, unsigned long capacity)
    : m_conversion(conversion)
    , m_samplingFrequency(frequency)
    , m_rheographyStep(step)
{
    if (capacity > static_cast<unsigned long>(MaxSamples)) {
        qDebug() << "RecordedSampleArray::RecordedSampleArray capacity" << capacity << "bounded to"
                 << MaxSamples;
        capacity = MaxSamples;
    }
    m_samples.reserve(static_cast<int>(capacity));
}

std::vector<RecordedSample> RecordedSampleArray::rawSamples() const
{
    return std::vector<RecordedSample>(m_samples.cbegin(), m_samples.cend());
}

std::vector<ECGChannelNames> RecordedSampleArray::availableChannels() const
{
    // The local list makes both iterators below refer to the same container.
    const QList<ECGChannelNames> channels = m_conversion.channelTypes();
    return std::vector<ECGChannelNames>(channels.cbegin(), channels.cend());
}

// Looks at the samples on each call and stops at the first marked one; an empty array gives false.
bool RecordedSampleArray::hasGlobalHWFlag(ECGGlobalMarks mark) const
{
    return std::any_of(m_samples.cbegin(), m_samples.cend(),
        [mark](const RecordedSample& sample) { return sample.ecgSample.hasHWGlobalMark(mark); });
}

std::vector<int> RecordedSampleArray::getHWMarkedSamples(ECGGlobalMarks mark) const
{
    std::vector<int> indexes;
    // constData() does not detach, so reading leaves data shared with another vector uncopied.
    const RecordedSample* samples = m_samples.constData();
    const int count = m_samples.size();
    for (int i = 0; i < count; ++i) {
        if (samples[i].ecgSample.hasHWGlobalMark(mark))
            indexes.push_back(i);
    }
    return indexes;
}

// Indexes outside the array are skipped without a message.
void RecordedSampleArray::setMark(ECGGlobalMarks mark, const std::vector<int>& indexes, bool set)
{
    const int count = m_samples.size();
    RecordedSample* samples = nullptr;
    for (int index : indexes) {
        if (index < 0 || index >= count)
            continue;
        if (!samples)
            samples = m_samples.data(); // detaches once, and only when something changes
        if (set)
            samples[index].ecgSample.setHWGlobalMark(mark);
        else
            samples[index].ecgSample.resetHWGlobalMark(mark);
    }
    // One changed beat mark can alter two intervals and with them the statistics, so everything is
    // derived anew. This scans the whole array on each call, which makes one call with many
    // indexes much cheaper than many calls with one.
    analyzeGlobalHardwareFlags();
}

void RecordedSampleArray::setGlobalHWFlags(ECGGlobalMarks mark, const std::vector<int>& indexes)
{
    setMark(mark, indexes, true);
}

void RecordedSampleArray::resetGlobalHWFlags(ECGGlobalMarks mark, const std::vector<int>& indexes)
{
    setMark(mark, indexes, false);
}

// Resets the derived values and rebuilds them in one pass. Each pair of neighbouring beat marks
// gives an interval in milliseconds and a rate per minute, while pacemaker and lead break marks
// merely raise their flags. Rate and arrhythmia are published only from three intervals on.
void RecordedSampleArray::analyzeGlobalHardwareFlags()
{
    m_hwHR = 0.0;
    m_hwLeadBreaks = false;
    m_hwPacemaker = false;
    m_hwArrhythmia = false;
    if (m_samples.isEmpty()) {
        m_rrStatistics = AutoGlobalRRStatistics();
        return;
    }

    // Without a positive frequency the beat marks give no intervals.
    const bool timed = m_samplingFrequency > 0;
    const double frequency = m_samplingFrequency;
    int lastBeat = -1;
    double previousRate = -1.0;
    int rrMin = 0;
    int rrMax = 0;
    double rateSum = 0.0;
    qint64 intervalCount = 0;
    qint64 intervalSum = 0;
    bool irregular = false;

    const RecordedSample* samples = m_samples.constData();
    const int count = m_samples.size();
    for (int i = 0; i < count; ++i) {
        const ECGSample& sample = samples[i].ecgSample;
        if (timed && sample.hasHWGlobalMark(ECGGlobalMarks::HWBeat)) {
            // The first beat only opens an interval; nothing can be measured before the second.
            if (lastBeat == -1) {
                lastBeat = i;
            } else {
                // At least 1, since i is past lastBeat, so the division for the rate is defined.
                const double distance = i - lastBeat;
                const int rr = truncatedToInt((distance / frequency) * 1000.0);
                // At 500 samples per second, beats 400 samples apart give an interval of 800 ms
                // and a rate of 75.
                const double rate = frequency * 60.0 / distance;
                // previousRate starts at -1, so the first interval is not compared with anything.
                // After that each rate is set against the one just before it, not against the
                // mean: going from 75 to 100 gives 1.33 and counts as irregular, going from 75 to
                // 90 gives 1.2 and does not.
                if (previousRate > 0 && rate > 0) {
                    const double ratio = rate / previousRate;
                    if (ratio < 0.7 || ratio > 1.3)
                        irregular = true;
                }
                // Here 0 means that no interval has been stored yet; without that test the minimum
                // would stay at its initial 0.
                if (rr < rrMin || rrMin == 0)
                    rrMin = rr;
                if (rr > rrMax || rrMax == 0)
                    rrMax = rr;
                intervalSum += rr;
                rateSum += rate;
                previousRate = rate;
                lastBeat = i;
                ++intervalCount;
            }
        }
        // These two flags do not depend on the frequency, so they are found even when no intervals
        // can be timed.
        if (sample.hasHWGlobalMark(ECGGlobalMarks::HWPacemaker))
            m_hwPacemaker = true;
        if (sample.hasHWGlobalMark(ECGGlobalMarks::HWLeadBreak))
            m_hwLeadBreaks = true;
    }

    const int rrDelta = rrMax - rrMin;
    // Three intervals take four beats. Distances of 400, 400 and 300 samples at 500 per second
    // give 800, 800 and 600 ms: minimum 600, maximum 800, difference 200, ratio 0.75 and mean
    // interval 733. The heart rate is the mean of the rates 75, 75 and 100, that is 83.3, and not
    // 60000 divided by the mean interval, which would be 81.8.
    if (intervalCount >= 3) {
        const double meanRate = rateSum / intervalCount;
        m_hwArrhythmia = irregular;
        m_hwHR = meanRate;
        // An interval truncated to 0 ms leaves no ratio to give.
        const double rrMinMax = rrMax > 0 ? static_cast<double>(rrMin) / rrMax : 0.0;
        m_rrStatistics = AutoGlobalRRStatistics(truncatedToInt(meanRate), rrMin, rrMax,
            truncatedToInt(static_cast<double>(intervalSum) / intervalCount), rrDelta, rrMinMax);
    } else {
        // With fewer intervals the extremes and their difference are still given, but rate, mean
        // and ratio are 0, and m_hwHR and m_hwArrhythmia keep the values from the reset.
        m_rrStatistics = AutoGlobalRRStatistics(0, rrMin, rrMax, 0, rrDelta, 0.0);
    }
}

int RecordedSampleArray::getNumR(ECGParameterSource source, ECGChannelNames lead) const
{
    switch (source) {
    case Source::AUTO:
        // A lead without a stored count reads as 0, the same as a lead whose stored count is 0.
        return m_numRAuto.value(lead, 0);
    case Source::USER:
        return m_numRUser.value(lead, 0);
    }
    return 0;
}

void RecordedSampleArray::setNumR(ECGParameterSource source, ECGChannelNames lead, int count)
{
    switch (source) {
    case Source::AUTO:
        m_numRAuto.insert(lead, count);
        break;
    case Source::USER:
        m_numRUser.insert(lead, count);
        break;
    }
}

int RecordedSampleArray::getNumQRS(ECGParameterSource source) const
{
    return source == Source::AUTO ? m_numQRSAuto : m_numQRSUser;
}

void RecordedSampleArray::setNumQRS(ECGParameterSource source, int count)
{
    if (source == Source::AUTO)
        m_numQRSAuto = count;
    m_numQRSUser = count;
}

std::vector<short> RecordedSampleArray::ReadECGRawChannel(ECGChannelNames raw) const
{
    std::vector<short> values;
    if (m_samples.isEmpty())
        return values;
    values.reserve(static_cast<size_t>(m_samples.size()));
    for (const RecordedSample& sample : m_samples)
        values.push_back(sample.ecgSample[raw]);
    return values;
}

// Samples without a valid respiration value are left out, so the result may be shorter than the
// array and a position in it is not a sample index.
std::vector<int> RecordedSampleArray::ReadRespRawChannel() const
{
    std::vector<int> values;
    for (const RecordedSample& sample : m_samples) {
        if (sample.rheoSample.isValid())
            values.push_back(sample.rheoSample.value());
    }
    return values;
}

// The conversion entry decides the source: respiration goes to ReadRespRawChannel() with its
// shorter result, a lead without a raw channel gives one zero per sample, and the others give the
// raw value times the entry's sign. The result is int, so negating -32768 gives 32768 without
// wrapping.
std::vector<int> RecordedSampleArray::ReadLSChannel(ECGChannelNames lead) const
{
    const LeadSystemConversion::LeadConversion entry = m_conversion.GetConversionFromSystem(lead);
    if (entry.rawChannel == ECGChannelNames::Resp)
        return ReadRespRawChannel();
    const size_t count = static_cast<size_t>(m_samples.size());
    if (entry.rawChannel == ECGChannelNames::None)
        return std::vector<int>(count, 0);
    std::vector<int> values;
    if (count == 0)
        return values;
    values.reserve(count);
    for (const RecordedSample& sample : m_samples)
        values.push_back(entry.sign * sample.ecgSample[entry.rawChannel]);
    return values;
}

// Gives the length the array will have after a write. An empty array takes the target, up to
// MaxSamples; a filled one never grows but shrinks to a shorter target. With 500 samples, 800
// values leave 500 and ignore the surplus, while 300 values leave 300.
int RecordedSampleArray::sizeFor(qint64 target, const char* writer) const
{
    if (target > MaxSamples) {
        qDebug() << "RecordedSampleArray::" << writer << "of" << target << "samples bounded to"
                 << MaxSamples;
    }
    // Clamped in 64 bits first, so the casts to int below cannot overflow.
    target = qBound<qint64>(0, target, std::numeric_limits<int>::max());
    if (m_samples.isEmpty())
        return static_cast<int>(qMin<qint64>(target, MaxSamples));
    return static_cast<int>(qMin<qint64>(m_samples.size(), target));
}

// The array is resized as a whole, so a short write also cuts the other channels and the
// respiration, and an empty one removes all samples. To fill several channels, give each the same
// number of values.
void RecordedSampleArray::writeRaw(ECGChannelNames raw, const std::vector<short>& values, int sign)
{
    const int size = sizeFor(static_cast<qint64>(values.size()), "WriteRawChannel");
    // Refuse a channel that no sample holds before the array is touched.
    if (size > 0 && !ECGSample::isRawChannel(raw))
        (void)ECGSample()[raw];
    if (size != m_samples.size())
        m_samples.resize(size);
    if (size == 0)
        return;
    RecordedSample* samples = m_samples.data();
    // size never exceeds values.size(), so the index stays inside the values.
    for (int i = 0; i < size; ++i)
        samples[i].ecgSample.setValue(raw, low16(sign * values[static_cast<size_t>(i)]));
}

void RecordedSampleArray::WriteRawChannel(ECGChannelNames raw, const std::vector<short>& values)
{
    writeRaw(raw, values, 1);
}

void RecordedSampleArray::WriteLSChannel(ECGChannelNames lead, const std::vector<short>& values)
{
    const LeadSystemConversion::LeadConversion entry = m_conversion.GetConversionFromSystem(lead);
    // Returns before any resizing, so a lead without a raw channel leaves even the length
    // untouched.
    if (entry.rawChannel == ECGChannelNames::None)
        return;
    // The sign is 1 or -1 in effect only through the conversion entry; multiplying by the same
    // sign on writing and reading restores the value.
    writeRaw(entry.rawChannel, values, entry.sign);
}

// Spreads respiration values over the samples, one every `step` samples. Three values with step 4
// ask for 12 samples and land on 0, 4 and 8; the samples between them are not written. A step of 0
// or less gives the target 0, which empties the array.
void RecordedSampleArray::WriteRawChannel(const std::vector<int>& values, int step)
{
    const qint64 target
        = step > 0 ? static_cast<qint64>(step) * static_cast<qint64>(values.size()) : 0;
    const int size = sizeFor(target, "WriteRawChannel respiration");
    if (size != m_samples.size())
        m_samples.resize(size);
    if (size == 0)
        return;
    RecordedSample* samples = m_samples.data();
    // position is k times step and stays below size, which is at most step times the number of
    // values, so k stays inside the values. The 64-bit counters keep the last addition from
    // overflowing.
    for (qint64 k = 0, position = 0; position < size; ++k, position += step)
        samples[position].rheoSample.SetValue(values[static_cast<size_t>(k)]);
}

QList<int> RecordedSampleArray::getMarkArray(ECGParameterSource source, ECGGlobalMarks type) const
{
    return indexesOf(m_globalMarks, [source, type](const ECGGlobalMarkEntry& entry) {
        return entry.source() == source && entry.markType() == type;
    });
}

QList<int> RecordedSampleArray::getMarkArray(
    ECGParameterSource source, ECGChannelNames lead, ECGLocalMarks type) const
{
    return indexesOf(m_localMarks, [source, lead, type](const ECGLocalMarkEntry& entry) {
        return entry.source() == source && entry.lead() == lead && entry.markType() == type;
    });
}

// Replaces the marks of just this source and type. The indexes are stored as given, with no check
// against the array's length.
void RecordedSampleArray::setMarkArray(
    ECGParameterSource source, ECGGlobalMarks type, const QList<int>& indexes)
{
    replaceMarks(
        m_globalMarks,
        [source, type](const ECGGlobalMarkEntry& entry) {
            return entry.source() == source && entry.markType() == type;
        },
        indexes, [source, type](int index) { return ECGGlobalMarkEntry(index, source, type); });
}

void RecordedSampleArray::setMarkArray(
    ECGParameterSource source, ECGChannelNames lead, ECGLocalMarks type, const QList<int>& indexes)
{
    // Lead, source and type must all agree for an entry to be replaced, so marks of the same type
    // on other leads stay.
    replaceMarks(
        m_localMarks,
        [source, lead, type](const ECGLocalMarkEntry& entry) {
            return entry.source() == source && entry.lead() == lead && entry.markType() == type;
        },
        indexes,
        [source, lead, type](int index) { return ECGLocalMarkEntry(index, source, lead, type); });
}

QList<ECGGlobalMarkEntry> RecordedSampleArray::getGlobalMarkEntries(
    bool includeAuto, bool includeUser) const
{
    return entriesOf(m_globalMarks, includeAuto, includeUser);
}

QList<ECGLocalMarkEntry> RecordedSampleArray::getLocalMarkEntries(
    bool includeAuto, bool includeUser) const
{
    return entriesOf(m_localMarks, includeAuto, includeUser);
}

void RecordedSampleArray::setGlobalMarkEntries(
    QList<ECGGlobalMarkEntry> entries, bool includeAuto, bool includeUser)
{
    replaceEntries(m_globalMarks, entries, includeAuto, includeUser);
}

void RecordedSampleArray::setLocalMarkEntries(
    QList<ECGLocalMarkEntry> entries, bool includeAuto, bool includeUser)
{
    replaceEntries(m_localMarks, entries, includeAuto, includeUser);
}

// Stricter than checkCompare(): samples, settings and derived values must be equal too, and the
// mark lists must match entry by entry, so the same marks in a different order make the arrays
// unequal.
bool RecordedSampleArray::operator==(const RecordedSampleArray& other) const
{
    return m_conversion == other.m_conversion && m_samples == other.m_samples
        && m_samplingFrequency == other.m_samplingFrequency
        && m_rheographyStep == other.m_rheographyStep && m_hwHR == other.m_hwHR
        && m_hwLeadBreaks == other.m_hwLeadBreaks && m_hwPacemaker == other.m_hwPacemaker
        && m_hwArrhythmia == other.m_hwArrhythmia && m_rrStatistics == other.m_rrStatistics
        && m_numRAuto == other.m_numRAuto && m_numRUser == other.m_numRUser
        && m_numQRSAuto == other.m_numQRSAuto && m_numQRSUser == other.m_numQRSUser
        && m_globalMarks == other.m_globalMarks && m_localMarks == other.m_localMarks;
}

// ------------------------------------------------------------- comparison

namespace {

// Mark counts of one array in one pass over its entries, so that comparing
// records with many marks stays linear in the number of marks.
struct MarkCounts
{
    QHash<quint64, int> global;
    QHash<quint64, int> local;

    // Only leads and types that fit 16 bits can be among the named ones;
    // within that range the key is unique.
    static bool fits(qint32 value) { return value >= 0 && value <= 0xffff; }
    // Packs the source above bit 32, the lead into bits 16 to 31 and the type into the low 16
    // bits. Source 1, lead 2 and type 3 give 4295098371. Global marks pass lead 0 and have their
    // own table, so they cannot mix with local ones.
    static quint64 key(ECGParameterSource source, qint32 lead, qint32 type)
    {
        return (quint64(quint32(source)) << 32) | (quint64(lead) << 16) | quint64(type);
    }

    explicit MarkCounts(const RecordedSampleArray& array)
    {
        for (const ECGGlobalMarkEntry& e : array.globalMarkEntries()) {
            const auto type = static_cast<qint32>(e.markType());
            // A value over 16 bits would spill into the neighbouring field and be counted under a
            // wrong key.
            if (fits(type))
                ++global[key(e.source(), 0, type)];
        }
        for (const ECGLocalMarkEntry& e : array.localMarkEntries()) {
            const auto lead = static_cast<qint32>(e.lead());
            const auto type = static_cast<qint32>(e.markType());
            if (fits(lead) && fits(type))
                ++local[key(e.source(), lead, type)];
        }
    }
};

} // namespace

// Compares counts only, so marks that moved to other samples without changing in number are not
// reported. For each source the global marks come first, then lead by lead the R count and that
// lead's local marks, which fixes the order of the findings. Only the sources, leads and types
// listed by DocumentCheckResult are looked up.
DocumentCheckResult RecordedSampleArray::checkCompare(
    const QString& prefix, const RecordedSampleArray& other) const
{
    // Both tables are built once up front, so the nested loops below need a lookup per combination
    // instead of a walk through the entries.
    const MarkCounts own(*this);
    const MarkCounts theirs(other);

    DocumentCheckResult result;
    const auto& sources = DocumentCheckResult::availableSources();
    for (auto source = sources.constBegin(); source != sources.constEnd(); ++source) {
        const auto& globalMarks = DocumentCheckResult::availableGlobalMarks();
        for (auto mark = globalMarks.constBegin(); mark != globalMarks.constEnd(); ++mark) {
            const quint64 key = MarkCounts::key(source.key(), 0, static_cast<qint32>(mark.key()));
            // A key that was never counted gives 0, so a mark present in just one array shows up
            // as a difference.
            const int ownCount = own.global.value(key);
            const int otherCount = theirs.global.value(key);
            if (ownCount != otherCount) {
                // arg() applies to the literal alone and the prefix is added afterwards, so a
                // percent sign in the prefix is not taken for a placeholder. Own count comes
                // before the other's.
                result.add(DocumentCheckResult::GlobalMarkCountDiffers,
                    prefix
                        + QStringLiteral(" %1 global mark %2 counts are not equal: %3/%4")
                              .arg(source.value(), mark.value())
                              .arg(ownCount)
                              .arg(otherCount));
            }
        }

        const auto& leads = DocumentCheckResult::availableLeads();
        for (auto lead = leads.constBegin(); lead != leads.constEnd(); ++lead) {
            const int ownR = getNumR(source.key(), lead.key());
            const int otherR = other.getNumR(source.key(), lead.key());
            if (ownR != otherR) {
                result.add(DocumentCheckResult::RCountDiffers,
                    prefix
                        + QStringLiteral(" %1 lead %2 R counts are not equal: %3/%4")
                              .arg(source.value(), lead.value())
                              .arg(ownR)
                              .arg(otherR));
            }

            const auto& localMarks = DocumentCheckResult::availableLocalMarks();
            for (auto mark = localMarks.constBegin(); mark != localMarks.constEnd(); ++mark) {
                const quint64 key = MarkCounts::key(source.key(), static_cast<qint32>(lead.key()),
                    static_cast<qint32>(mark.key()));
                const int ownCount = own.local.value(key);
                const int otherCount = theirs.local.value(key);
                if (ownCount != otherCount) {
                    result.add(DocumentCheckResult::LocalMarkCountDiffers,
                        prefix
                            + QStringLiteral(" %1 local mark %2/%3 counts are not equal: %4/%5")
                                  .arg(source.value(), lead.value(), mark.value())
                                  .arg(ownCount)
                                  .arg(otherCount));
                }
            }
        }
    }
    return result;
}
