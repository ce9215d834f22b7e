#pragma once

#include <QByteArray>

// The bytes a packet transport received and nobody has taken yet, cut into
// FF frames. Every transport (serial, UDP, Bluetooth LE) keeps one.
//
// The front of the buffer is kept at a plausible frame start: bytes before
// the first FF are dropped, and so is a leading FF whose version byte is not
// 01 or whose length byte is under 6. A frame the decoder rejects loses only
// its leading FF, so real frames that a false start swallowed are found
// again. The buffer holds at most 64 KiB; older bytes are dropped beyond that.
class FFReceiveBuffer
{
public:
    static constexpr int Capacity = 64 * 1024;

    // Appends received bytes and puts the front at a frame start.
    void append(const QByteArray& bytes);

    // A complete frame stands at the front.
    bool hasPackets() const;

    // Takes the frame at the front: false when there is none. Otherwise `out`
    // is its payload, empty when the decoder rejected the frame, and true is
    // returned.
    bool readPacket(QByteArray& out);

    void clear();
    int size() const { return m_data.size() - m_head; }
    QByteArray bytes() const { return m_data.mid(m_head); }

private:
    void resynchronise();
    const unsigned char* front() const
    {
        return reinterpret_cast<const unsigned char*>(m_data.constData()) + m_head;
    }

    QByteArray m_data;
    int m_head = 0; // bytes of m_data already taken or dropped
};
