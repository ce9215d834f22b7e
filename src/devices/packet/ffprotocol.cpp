/*
 * Turns payloads into frames and back, and unpacks a fixed-size drawing frame into a UBPpacket.
 * encode() sums the bytes first and then replaces FF bytes by a chain of distances; decode() and
 * ParseFF2UbpPacket() walk that chain to put the FF bytes back before they check the sum. The
 * three functions share no state. decode() works on a copy of the payload, while
 * ParseFF2UbpPacket() rewrites the caller's buffer.
 */
#include "devices/packet/ffprotocol.h"

#include "model/ubppacket.h"

#include <QDebug>

namespace {

constexpr char Signature = '\xFF';
constexpr int LengthOffset = 2;
constexpr int LinkOffset = 3;

quint16 readLE16(const unsigned char* bytes)
{
    return static_cast<quint16>(bytes[0] | (bytes[1] << 8));
}

quint32 readLE32(const unsigned char* bytes)
{
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
    // a signed int.
    return static_cast<quint32>(bytes[0]) | (static_cast<quint32>(bytes[1]) << 8)
        | (static_cast<quint32>(bytes[2]) << 16) | (static_cast<quint32>(bytes[3]) << 24);
}

} // namespace

FFprotocol::FFprotocol(QObject* parent)
    : QObject(parent)
    , m_version(1)
{ }

QByteArray FFprotocol::encode(const QByteArray& payload)
{
    const int n = payload.size();
    // The upper limit follows from the length byte: 250 + 5 = 255 is the largest value it can
    // hold.
    if (n < 1 || n > MaxPayloadSize) {
        qDebug() << "FFprotocol::encode payload of" << n << "bytes cannot be framed\n";
        return QByteArray();
    }
    QByteArray frame;
    frame.reserve(n + 5);
    frame.append(Signature).append('\x01').append('\0').append('\0').append(payload);
    frame[LengthOffset] = static_cast<char>(n + 5);

    // Summed while the link is 0 and the FF bytes are still in place, so a receiver must restore
    // them before it compares.
    quint8 sum = 0;
    for (char byte : qAsConst(frame)) {
        sum = static_cast<quint8>(sum + static_cast<quint8>(byte));
    }
    frame.append(static_cast<char>(sum));

    char* bytes = frame.data();
    // A replaced byte stays 0, the end of the chain, unless a later FF stores its distance there.
    // Payload FF 01 first gives FF 01 07 00 FF 01 with sum 07; the FF at index 4 then puts 1 into
    // the link, and the frame is FF 01 07 01 00 01 07.
    int previous = LinkOffset;
    for (int i = HeaderSize; i < frame.size(); ++i) {
        if (bytes[i] == Signature) {
            bytes[i] = 0;
            bytes[previous] = static_cast<char>(i - previous);
            previous = i;
        }
    }
    return frame;
}

QByteArray FFprotocol::decode(const QByteArray& frame)
{
    if (frame.size() < MinFrameSize) {
        qDebug() << "FFprotocol::decode no data" << frame.toHex(' ');
        return QByteArray();
    }
    if (frame.at(0) != Signature) {
        qDebug() << "FFprotocol::decode no FF signature" << frame.toHex(' ');
        return QByteArray();
    }
    if (frame.at(1) != 1) {
        qDebug() << "FFprotocol::decode invalid version" << frame.toHex(' ');
        return QByteArray();
    }
    const int length = static_cast<quint8>(frame.at(LengthOffset));
    // Past this check the payload has 1 to 250 bytes, so position 255 is free to stand for the
    // link byte.
    if (length <= 5 || length != frame.size()) {
        qDebug() << "FFprotocol::decode size error" << length << frame.size()
                 << frame.toHex(' ');
        return QByteArray();
    }

    const int n = length - 5;
    QByteArray payload = frame.mid(HeaderSize, n);
    char* bytes = payload.data();

    // Walk the chain of replaced bytes; positions are payload indexes in
    // 8-bit arithmetic, the link byte standing at index -1 (255).
    quint8 link = static_cast<quint8>(frame.at(LinkOffset));
    quint8 position = 255;
    bool chainReachedChecksum = false;
    while (link != 0) {
        // A first link of 1 gives 255 + 1 = 256, which wraps to index 0, the first payload byte.
        position = static_cast<quint8>(position + link);
        if (position > n) {
            qDebug() << "FFPOS error:" << position << link << payload.size() << n
                     << frame.size() << frame.toHex(' ');
            break;
        }
        if (position == n) {
            chainReachedChecksum = true; // the checksum byte, not part of the payload
            break;
        }
        link = static_cast<quint8>(bytes[position]);
        bytes[position] = Signature;
    }

    // The header contributes FF + 01 + length, and FF + 01 is 0 modulo 256, so the length alone is
    // the starting value.
    quint8 sum = static_cast<quint8>(n + 5);
    for (int i = 0; i < n; ++i) {
        sum = static_cast<quint8>(sum + static_cast<quint8>(bytes[i]));
    }
    // A checksum of FF travels replaced, as the 0 that ends the chain; the
    // chain ends there exactly when the sum was FF. Taking 0 for FF without
    // the chain (or the chain's 0 for any other sum) would let a frame whose
    // sum is one off pass.
    const quint8 received = static_cast<quint8>(frame.at(frame.size() - 1));
    // Payload F9 shows the replaced case: 06 + F9 = FF, so the frame is FF 01 06 02 F9 00. Its
    // link 2 leads to position 1, which equals n, and the received 0 is accepted.
    const bool valid = chainReachedChecksum ? (sum == 0xFF && received == 0)
                                            : (sum != 0xFF && sum == received);
    if (valid) {
        return payload;
    }
    qDebug() << "FFprotocol::decode CRC error" << sum << received << frame.size() << n;
    qDebug() << "encoded:" << frame.toHex(' ');
    qDebug() << "decoded:" << payload.toHex(' ');
    return QByteArray();
}

bool FFprotocol::ParseFF2UbpPacket(unsigned char* buffer, int length, UBPpacket& packet)
{
    if (buffer == nullptr || length != UbpFrameSize) {
        qDebug() << "FFprotocol::ParseFF2UbpPacket frame of" << length << "bytes refused\n";
        return false;
    }
    constexpr int Last = UbpFrameSize - 1;
    // The walk starts at the link byte itself, which therefore becomes FF and is set back to 0
    // after the loop, as the sum requires. It may also reach index 38, so a replaced checksum is
    // restored and compares directly.
    int position = LinkOffset;
    while (position <= Last) {
        const unsigned char link = buffer[position];
        buffer[position] = 0xFF;
        if (link == 0) {
            break;
        }
        position += link;
    }
    buffer[LinkOffset] = 0;

    quint8 sum = 0;
    for (int i = 0; i < Last; ++i) {
        sum = static_cast<quint8>(sum + buffer[i]);
    }
    if (sum != buffer[Last]) {
        return false;
    }

    for (int i = 0; i < UBPpacket::ChannelCount; ++i) {
        const quint16 raw = readLE16(buffer + 4 + 2 * i);
        const qint16 value = static_cast<qint16>(raw);
        // Readings of 20000 and above become -1; negative readings pass unchanged.
        packet.channels[i] = value >= 20000 ? qint16(-1) : value;
    }
    packet.resp = static_cast<qint32>(readLE32(buffer + 28));
    const quint32 flags = readLE32(buffer + 32);
    packet.heartRate = static_cast<qint16>(readLE16(buffer + 36));

    bool* const flagFields[] = { &packet.statusFlag, &packet.pacemaker, &packet.wireR,
        &packet.wireL, &packet.wireF, &packet.wireC1, &packet.wireC2, &packet.wireC3,
        &packet.wireC4, &packet.wireC5, &packet.wireC6 };
    const int flagBits[] = { 1, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15 };
    // A clear bit leaves its field as the caller passed it, so the fields show this frame's state
    // only if they start out false. Flags of 0x60 set pacemaker (bit 5) and wireR (bit 6).
    for (int i = 0; i < 11; ++i) {
        if (flags & (1u << flagBits[i])) {
            *flagFields[i] = true;
        }
    }
    if (flags & (1u << 18)) {
        packet.qrs = true;
    }
    // Bits 16 and 17 form the gain code: flags of 0x10000 give code 1 and gain 5.
    switch ((flags >> 16) & 3u) {
    case 0:
        packet.gain = 10;
        break;
    case 1:
        packet.gain = 5;
        break;
    case 3:
        packet.gain = 3;
        break;
    default:
        break; // code 2 keeps the gain
    }
    return true;
}
