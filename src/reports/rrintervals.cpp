/*
 * Turns the QRS marks of a range of frames into intervals in milliseconds and derives the rhythm
 * figures from them on demand. loadFromBuffer() fills the interval list and marks the figures
 * stale; the first non-const getter then runs calculateBaseParameters(), whose results serve until
 * the next reset. The const getDeltaCount() and getSortedMapRR() do not calculate, so after a load
 * another figure has to be asked for first.
 */
#include "reports/rrintervals.h"

#include "reports/packetbuffer.h"

#include <QDebug>

#include <cmath>
#include <limits>

RRintervals::RRintervals(QObject* parent)
    : QObject(parent)
{
    resetCalculatedFlags();
}

RRintervals::RRintervals(const RRintervals& other)
    : QObject(nullptr)
    , m_intervals(other.m_intervals)
{
    // The sample rate and the pacemaker flag stay at their defaults; the intervals are already in
    // milliseconds, so the figures do not need the rate.
    resetCalculatedFlags();
}

RRintervals& RRintervals::operator=(const RRintervals& other)
{
    m_intervals = other.m_intervals;
    resetCalculatedFlags();
    return *this;
}

RRintervals::~RRintervals() = default;

void RRintervals::resetCalculatedFlags()
{
    m_calculated = false;
    m_deltaMap.clear();
}

void RRintervals::clear()
{
    m_buffer = nullptr;
    m_from = 0;
    m_to = 0;
    m_intervals.clear();
    m_deltaMap.clear();
    m_calculated = false;
}

void RRintervals::loadFromBuffer(PacketBuffer* buffer, unsigned long from, unsigned long to, int sampleRate)
{
    m_to = to;
    m_buffer = buffer;
    m_sampleRate = sampleRate > 0 ? sampleRate : DefaultSampleRate;
    m_from = from;
    m_paceMakerDetected = false;
    m_intervals.clear();
    resetCalculatedFlags();
    if (!buffer)
        return;
    // A pointer past the stored frames would walk up to 2^31 frames of
    // wrapped reads.
    if (from >= buffer->getCount() || to > buffer->getCount()) {
        if (from != to)
            qDebug() << "RRintervals::loadFromBuffer range" << from << to << "beyond the" << buffer->getCount()
                     << "stored frames";
        return;
    }

    const auto n = static_cast<qint32>(buffer->getBufferSize(from, to));
    if (n <= 0)
        return;
    unsigned long p = from;
    int marksSeen = 0;
    qint64 sinceLastMark = -1;
    UBPpacket frame;
    for (qint32 i = 0; i < n; ++i) {
        buffer->getPacket(frame, p);
        if (frame.pacemaker)
            m_paceMakerDetected = true;
        if (frame.qrs) {
            if (marksSeen > 0)
                m_intervals.append(static_cast<double>(sinceLastMark) * 1000.0 / m_sampleRate);
            ++marksSeen;
            // The mark's own frame counts as one, so the counter holds the distance to the next
            // frame. With marks at frames 100 and 500 and a rate of 500 it is set to 1 at frame
            // 100, raised 399 times and stands at 400 at frame 500, giving 400 * 1000 / 500 = 800
            // ms.
            sinceLastMark = 1;
        } else {
            ++sinceLastMark;
        }
    }
}

void RRintervals::calculateBaseParameters()
{
    m_calculated = false;
    m_totalSum = 0.0;
    m_minInterval = std::numeric_limits<double>::max();
    // This is the smallest positive double, not a negative one; it works as a start because an
    // interval spans at least one frame.
    m_maxInterval = std::numeric_limits<double>::min();
    m_rrMap.clear();
    m_deltaMap.clear();
    m_deltaCount = 0;
    m_minCloseDelta = std::numeric_limits<int>::max();
    m_maxCloseDelta = std::numeric_limits<int>::min();
    if (m_intervals.isEmpty())
        return;

    for (int i = 0; i < m_intervals.size(); ++i) {
        const double c = m_intervals.at(i);
        m_totalSum += c;
        if (c < m_minInterval)
            m_minInterval = c;
        if (c > m_maxInterval)
            m_maxInterval = c;
        // Rounded to the nearest 100 ms, halves up: 849 goes to bin 800, 850 to bin 900.
        m_rrMap[std::floor(c / 100.0 + 0.5) * 100.0] += 1;
        if (i == 0)
            continue;
        const double d = std::fabs(m_intervals.at(i - 1) - c);
        ++m_deltaCount;
        // Truncated to a whole multiple of 100 ms; bounded to the int range.
        const double whole = std::min(std::trunc(d), static_cast<double>(std::numeric_limits<int>::max()));
        const int bin = static_cast<int>(whole) / 100 * 100;
        const bool newBin = !m_deltaMap.contains(bin);
        m_deltaMap[bin] += 1;
        if (newBin) {
            // Bin 0 is left out of the minimum, which is thus the smallest bin of 100 ms or more,
            // while the maximum may be 0. A bin seen before cannot move either.
            if (bin > 0 && bin < m_minCloseDelta)
                m_minCloseDelta = bin;
            if (bin > m_maxCloseDelta)
                m_maxCloseDelta = bin;
        }
    }
    m_average = m_totalSum / m_intervals.size();
    m_minToMax = m_minInterval > 0.0 ? m_maxInterval / m_minInterval : 0.0;
    m_averageHeartRate = static_cast<qint64>(std::floor(60.0 / m_average * 1000.0 + 0.5));
    m_calculated = true;
}

void RRintervals::calculateIfNeeded()
{
    if (!m_calculated)
        calculateBaseParameters();
}

double RRintervals::getTotalSum()
{
    calculateIfNeeded();
    return m_totalSum;
}

double RRintervals::getMin()
{
    calculateIfNeeded();
    return m_minInterval;
}

double RRintervals::getMax()
{
    calculateIfNeeded();
    return m_maxInterval;
}

double RRintervals::getAverage()
{
    calculateIfNeeded();
    return m_average;
}

double RRintervals::getMinToMax()
{
    calculateIfNeeded();
    return m_minToMax;
}

qint64 RRintervals::getAverageHeartRate()
{
    calculateIfNeeded();
    return m_averageHeartRate;
}

int RRintervals::getMinCloseDelta()
{
    calculateIfNeeded();
    // With two bins at least one is above 0, so the minimum has been set; with a single bin there
    // is no spread and the answer is 0.
    if (m_deltaMap.size() > 1)
        return m_minCloseDelta;
    m_minCloseDelta = 0;
    return 0;
}

int RRintervals::getMaxCloseDelta()
{
    calculateIfNeeded();
    if (m_deltaMap.size() > 1)
        return m_maxCloseDelta;
    m_maxCloseDelta = 0;
    return 0;
}

int RRintervals::getDeltaCount() const
{
    return m_deltaMap.size() > 1 ? m_deltaCount : 0;
}

QMap<double, int> RRintervals::getSortedMapRR() const
{
    QMap<double, int> sorted;
    for (auto it = m_rrMap.cbegin(); it != m_rrMap.cend(); ++it)
        sorted.insert(it.key() / 1000.0, it.value());
    // Looking up a double by equality works here: a whole bin divided by 1000 rounds to the same
    // value as the literal, as 200.0 / 1000.0 does to 0.2.
    for (const double key : {0.2, 0.4, 0.7, 1.0, 1.1, 1.4}) {
        if (!sorted.contains(key))
            sorted.insert(key, 0);
    }
    return sorted;
}
