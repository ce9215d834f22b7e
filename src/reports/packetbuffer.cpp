/*
 * Keeps drawing frames in a vector that grows up to a capacity and is overwritten after that,
 * while callers walk it with index pointers of their own. getPacket joins a read with a one-frame
 * move, and getAveragePacket builds on it to squeeze the frames of a drawing step into one, with
 * max_by_module picking the lead peaks. The head, the count and the vector's size are separate
 * states: initBuffer and resizeBuffer change only some of them, so the other methods cannot take
 * one for another.
 */
#include "reports/packetbuffer.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>

PacketBuffer::PacketBuffer(unsigned long capacity)
{
    initBuffer(capacity);
}

PacketBuffer::~PacketBuffer() = default;

void PacketBuffer::initBuffer(unsigned long n)
{
    m_head = 0;
    m_capacity = n;
    m_count = 0;
    m_packets.reserve(std::min(n, MaxReservedFrames));
}

void PacketBuffer::clean()
{
    m_head = 0;
    m_count = 0;
    m_packets.clear();
}

void PacketBuffer::resizeBuffer(unsigned long n)
{
    m_packets.resize(n);
    m_capacity = n;
}

int PacketBuffer::incPointer(unsigned long& p, unsigned long n) const
{
    const auto fail = [this, &p] {
        p = m_count > 0 ? m_count - 1 : 0;
        return -1;
    };
    if (n > m_count)
        return fail();
    // With p below the capacity and n not above it, one subtraction is enough: capacity 10, p 8
    // and n 5 give 13, which becomes 3.
    if (isFull()) {
        p += n;
        if (p >= m_capacity)
            p -= m_capacity;
        return 0;
    }
    // p is tested first so that m_count - p cannot wrap round in unsigned arithmetic.
    if (p > m_count || n > m_count - p)
        return fail();
    p += n;
    return 0;
}

int PacketBuffer::decPointer(unsigned long& p, unsigned long n) const
{
    if (n > m_count) {
        p = 0;
        return -1;
    }
    p = p >= n ? p - n : p + m_capacity - n;
    return 0;
}

int PacketBuffer::shiftPointer(unsigned long& p, long n) const
{
    if (n == 0)
        return 0;
    if (n > 0)
        return incPointer(p, static_cast<unsigned long>(n));
    // -n without overflow for the smallest long.
    return decPointer(p, static_cast<unsigned long>(-(n + 1)) + 1);
}

quint32 PacketBuffer::initPointer(int n) const
{
    unsigned long p = m_head;
    if (shiftPointer(p, static_cast<long>(n) - 1) != 0) {
        // A failed shift has already overwritten p, so the step back must start from m_head again.
        p = m_head;
        decPointer(p, 1);
    }
    return static_cast<quint32>(p);
}

bool PacketBuffer::pointerInRange(unsigned long p, unsigned long from, unsigned long to)
{
    return from < p && p < to;
}

quint32 PacketBuffer::getBufferSize(const unsigned long& a, const unsigned long& b) const
{
    if (a == b)
        return 0;
    if (a < b)
        return static_cast<quint32>(b - a);
    // With 10 frames counted, a 8 and b 3 cover the frames 8, 9, 0, 1 and 2: 3 + 10 - 8 = 5.
    return static_cast<quint32>(b + m_count - a);
}

quint32 PacketBuffer::getBufferSize(const unsigned long& a) const
{
    return getBufferSize(a, m_head);
}

unsigned long long PacketBuffer::addPacket(const UBPpacket& packet)
{
    if (m_packets.size() < m_capacity) {
        m_packets.push_back(packet);
        m_head = m_packets.size() - 1;
        if (m_count < m_capacity)
            ++m_count;
        return m_head;
    }
    // Storage that is empty and still not below the capacity means capacity 0; without this exit
    // the write would index an empty vector.
    if (m_packets.empty()) {
        qDebug() << "PacketBuffer::addPacket no room in a buffer of capacity" << m_capacity;
        return 0;
    }
    // Full: the frame goes into the slot at head, which then moves on.
    if (m_head >= m_packets.size())
        m_head = 0;
    const unsigned long written = m_head;
    m_packets[written] = packet;
    m_head = written + 1 >= m_capacity ? 0 : written + 1;
    // After resizeBuffer the storage can be full of default frames that were never counted, so the
    // count still has to rise on this path.
    if (m_count < m_capacity)
        ++m_count;
    return written;
}

int PacketBuffer::replacePacket(const UBPpacket& packet, const unsigned long& index)
{
    if (index >= m_count || index >= m_packets.size())
        return -1;
    m_packets[index] = packet;
    return 0;
}

int PacketBuffer::getSinglePacket(UBPpacket& out, const unsigned long& index) const
{
    // Tested first so that getPacket can tell the end of the buffer, where it restarts at 0, from
    // a frame that is not stored.
    if (index >= m_capacity) {
        out = UBPpacket();
        return -2;
    }
    if (index >= m_packets.size() || index > m_head) {
        out = UBPpacket();
        return -1;
    }
    out = m_packets[index];
    return 0;
}

int PacketBuffer::getPacket(UBPpacket& out, unsigned long& p) const
{
    int result = getSinglePacket(out, p);
    if (result == -1)
        return result;
    if (result == -2) {
        qDebug() << "PacketBuffer::getPacket end of buffer" << p << getBufferSize(0, m_head)
                 << getBufferSize(p, m_head);
        p = 0;
        result = getSinglePacket(out, p);
    }
    incPointer(p, 1);
    return result;
}

int PacketBuffer::getAveragePacket(UBPpacket& out, double& position, double step) const
{
    // Pointers are whole frames below 2^62; a step never covers more frames
    // than are stored.
    constexpr double largestPosition = 4611686018427387904.0;
    // Casting NaN, infinity or a value out of range to an integer is undefined, so these are
    // turned away before the casts.
    if (!std::isfinite(position) || !std::isfinite(step) || position < 0.0 || step < 0.0
        || position >= largestPosition)
        return -1;
    const auto start = static_cast<unsigned long>(position);
    const double fraction = position - static_cast<double>(start);
    const double span = fraction + step;
    if (span >= static_cast<double>(m_count) + 1.0)
        return -1;
    // Position 10.25 with step 2.5 gives start 10 and span 2.75, so two frames are read, p becomes
    // 12 and the new position is 12 + 2.75 - 2 = 12.75. The next step then spans 3.25 and reads
    // three frames.
    const auto n = static_cast<unsigned long>(span);

    unsigned long p = start;
    UBPpacket frame;
    if (n <= 1) {
        if (n == 1) {
            const int result = getPacket(frame, p);
            if (result != 0)
                return result;
        }
        out = frame;
        position = static_cast<double>(p) + span - static_cast<double>(n);
        return 0;
    }

    std::array<std::vector<short>, UBPpacket::ChannelCount> leads;
    for (std::vector<short>& lead : leads)
        lead.reserve(n);
    UBPpacket merged;
    // The wires are joined with AND, so they must start as true; one frame without a wire clears
    // it.
    merged.wireR = merged.wireL = merged.wireF = true;
    merged.wireC1 = merged.wireC2 = merged.wireC3 = merged.wireC4 = merged.wireC5 = merged.wireC6 = true;
    long long heartRateSum = 0;
    for (unsigned long i = 0; i < n; ++i) {
        const int result = getPacket(frame, p);
        if (result != 0)
            return result;
        for (int c = 0; c < UBPpacket::ChannelCount; ++c)
            leads[static_cast<std::size_t>(c)].push_back(frame.channels[c]);
        merged.qrs = merged.qrs || frame.qrs;
        merged.pacemaker = merged.pacemaker || frame.pacemaker;
        merged.wireR = merged.wireR && frame.wireR;
        merged.wireL = merged.wireL && frame.wireL;
        merged.wireF = merged.wireF && frame.wireF;
        merged.wireC1 = merged.wireC1 && frame.wireC1;
        merged.wireC2 = merged.wireC2 && frame.wireC2;
        merged.wireC3 = merged.wireC3 && frame.wireC3;
        merged.wireC4 = merged.wireC4 && frame.wireC4;
        merged.wireC5 = merged.wireC5 && frame.wireC5;
        merged.wireC6 = merged.wireC6 && frame.wireC6;
        heartRateSum += frame.heartRate;
    }
    for (int c = 0; c < UBPpacket::ChannelCount; ++c)
        merged.channels[c] = max_by_module(leads[static_cast<std::size_t>(c)]);
    // The last frame's gain, respiration and status stand for the step.
    merged.gain = frame.gain;
    merged.resp = frame.resp;
    merged.statusFlag = frame.statusFlag;
    merged.heartRate = static_cast<qint16>(heartRateSum / static_cast<long long>(n));

    // The caller's values are set only after the last read has succeeded, so a failure leaves no
    // half-done step.
    out = merged;
    position = static_cast<double>(p) + span - static_cast<double>(n);
    return 0;
}

short max_by_module(const std::vector<short>& values)
{
    short best = 0;
    // Starting at -1 lets a first value of 0 win. Magnitudes are int because 32768 does not fit a
    // short; 3, -7, 7 gives -7.
    int bestMagnitude = -1;
    for (const short value : values) {
        const int magnitude = value < 0 ? -static_cast<int>(value) : value;
        if (magnitude > bestMagnitude) {
            best = value;
            bestMagnitude = magnitude;
        }
    }
    return best;
}

PacketBuffer* quon_packetbuffer()
{
    // The capacity is below MaxReservedFrames, so all the space is reserved on the first call and
    // appending up to it does not reallocate.
    static PacketBuffer* const buffer = new PacketBuffer(5400000);
    return buffer;
}
