#pragma once

#include <QByteArray>
#include <QObject>

struct UBPpacket;

// The "FF" framing of the twelve-channel devices' packet protocol. A frame is
//   FF, version 01, length (payload + 5), link, payload..., checksum
// where the checksum is the byte sum of the frame with the link at 0, and
// every later FF byte (payload and checksum) is replaced by a link of a chain
// that starts at the link byte, so that FF only ever opens a frame.
class FFprotocol : public QObject
{
    Q_OBJECT
public:
    static constexpr int HeaderSize = 4;
    static constexpr int MinFrameSize = 6;
    static constexpr int MaxPayloadSize = 250;
    static constexpr int UbpFrameSize = 39;

    explicit FFprotocol(QObject* parent = nullptr);

    // The frame of a payload of 1 to 250 bytes. Any other payload (empty or
    // too long for the length byte) gives an empty array and a debug line.
    static QByteArray encode(const QByteArray& payload);

    // The payload of exactly one frame, or an empty array (with a debug line)
    // when the frame is short, not a frame, of the wrong size or fails its
    // checksum.
    static QByteArray decode(const QByteArray& frame);

    // Restores the 39-byte drawing frame in `buffer` in place and, when its
    // checksum holds, fills `packet`. A `length` other than 39 or a wrong
    // checksum gives false and leaves `packet` as it was.
    static bool ParseFF2UbpPacket(unsigned char* buffer, int length, UBPpacket& packet);

private:
    quint8 m_version;
};
