/*
 * Rebuilds sample frames by summing differences per channel. DecodeStream handles one frame at a
 * time: FillArray supplies the values, taking its bytes from FillBuffer, and WriteArray stores the
 * scaled sums. A short count travels up this chain and ends the decoding.
 */
#include "files/ecgdeltadecoder.h"

#include <QtEndian>

#include <array>

namespace {

short scaled(short value)
{
    // Shifting as unsigned keeps negative samples well defined and lets large ones wrap: 5000
    // becomes 40000, stored as -25536.
    return static_cast<short>(static_cast<quint16>(static_cast<quint16>(value) << 3));
}

} // namespace

int ECGDeltaDecoder::DecodeStream(QDataStream& in, QDataStream& out)
{
    std::array<short, ChannelCount> accumulators {};
    std::array<short, ChannelCount> frame {};

    int read = FillArray(in, accumulators.data(), ChannelCount);
    if (read <= 0)
        return 0;
    for (int i = 0; i < ChannelCount; ++i)
        frame[i] = scaled(accumulators[i]);
    WriteArray(out, frame.data(), ChannelCount);

    std::array<short, ChannelCount> differences {};
    while (read == ChannelCount) {
        // Clearing matters for a cut-off frame: channels without a new value must add 0, not the
        // previous difference.
        differences.fill(0);
        read = FillArray(in, differences.data(), ChannelCount);
        if (read <= 0)
            break;
        for (int i = 0; i < ChannelCount; ++i) {
            // The sums stay unscaled and only the output is multiplied: 100 plus a difference of
            // -3 gives 97, written as 776.
            accumulators[i] = static_cast<short>(
                static_cast<quint16>(accumulators[i]) + static_cast<quint16>(differences[i]));
            frame[i] = scaled(accumulators[i]);
        }
        WriteArray(out, frame.data(), ChannelCount);
    }
    return 0;
}

int ECGDeltaDecoder::FillArray(QDataStream& in, short* values, int count)
{
    if (values == nullptr || count <= 0)
        return 0;
    constexpr int ChunkValues = 64;
    std::array<unsigned char, ChunkValues * 2> bytes {};
    int stored = 0;
    while (stored < count) {
        const int wanted = qMin(count - stored, ChunkValues);
        const int got = FillBuffer(in, bytes.data(), wanted * 2);
        const int whole = got / 2;
        for (int i = 0; i < whole; ++i)
            values[stored + i] = qFromLittleEndian<qint16>(bytes.data() + 2 * i);
        stored += whole;
        // FillBuffer already retries, so fewer bytes than wanted means the stream has ended or
        // failed.
        if (got < wanted * 2)
            break;
    }
    return stored;
}

int ECGDeltaDecoder::FillBuffer(QDataStream& in, unsigned char* bytes, int size)
{
    if (bytes == nullptr || size <= 0)
        return 0;
    int total = 0;
    while (total < size) {
        const int got = in.readRawData(reinterpret_cast<char*>(bytes) + total, size - total);
        // readRawData gives 0 at the end and -1 on an error; both stop the loop.
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

int ECGDeltaDecoder::WriteArray(QDataStream& out, const short* values, int count)
{
    if (values == nullptr || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        unsigned char bytes[2];
        qToLittleEndian<qint16>(values[i], bytes);
        out.writeRawData(reinterpret_cast<const char*>(bytes), 2);
    }
    return count;
}
