/*
 * Turns a stream of received bytes into frames. append() adds bytes at the end, readPacket() takes
 * a frame by moving m_head forward, and both finish in resynchronise(), so that hasPackets() needs
 * to look only at the front. Taken bytes stay in m_data until the next append() or clear().
 */
#include "devices/packet/ffreceivebuffer.h"

#include "devices/packet/ffprotocol.h"

#include <QDebug>

#include <cstring>

void FFReceiveBuffer::append(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    // Taken bytes go first, so that m_data.size() below counts only waiting bytes.
    if (m_head > 0) {
        m_data.remove(0, m_head);
        m_head = 0;
    }
    if (bytes.size() >= Capacity) {
        qDebug() << "FFReceiveBuffer: receive buffer full," << m_data.size() + bytes.size() - Capacity
                 << "oldest bytes dropped\n";
        m_data = bytes.right(Capacity);
    } else {
        // With 65000 bytes waiting and 1000 arriving, over is 66000 - 65536 = 464.
        const int over = m_data.size() + bytes.size() - Capacity;
        if (over > 0) {
            qDebug() << "FFReceiveBuffer: receive buffer full," << over
                     << "oldest bytes dropped\n";
            m_data.remove(0, over);
        }
        m_data.append(bytes);
    }
    resynchronise();
}

bool FFReceiveBuffer::hasPackets() const
{
    const int available = size();
    // This check also makes bytes[2] readable. The length byte counts the whole frame: FF 01 08
    // with seven bytes present is not yet a packet.
    if (available < FFprotocol::MinFrameSize) {
        return false;
    }
    const unsigned char* bytes = front();
    const int length = bytes[2];
    return bytes[0] == 0xFF && length >= FFprotocol::MinFrameSize && length <= available;
}

bool FFReceiveBuffer::readPacket(QByteArray& out)
{
    if (!hasPackets()) {
        return false;
    }
    const int length = front()[2];
    out = FFprotocol::decode(QByteArray(reinterpret_cast<const char*>(front()), length));
    m_head += out.isEmpty() ? 1 : length;
    resynchronise();
    return true;
}

void FFReceiveBuffer::clear()
{
    m_data.clear();
    m_head = 0;
}

void FFReceiveBuffer::resynchronise()
{
    // Each round that does not return moves m_head forward, so the loop ends. For 00 FF 02 FF 01
    // 08 it skips 00, rejects the FF before 02 and stops at the second FF. A lone FF at the end is
    // kept until its version byte arrives.
    for (;;) {
        const int available = size();
        const auto* start = front();
        const auto* signature = static_cast<const unsigned char*>(
            std::memchr(start, 0xFF, static_cast<size_t>(available)));
        if (signature == nullptr) {
            clear();
            return;
        }
        m_head += static_cast<int>(signature - start);
        const int left = size();
        const bool badVersion = left >= 2 && signature[1] != 1;
        const bool badLength = left >= 3 && signature[2] < FFprotocol::MinFrameSize;
        if (!badVersion && !badLength) {
            return;
        }
        ++m_head;
    }
}
