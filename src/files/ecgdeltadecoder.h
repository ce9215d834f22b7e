#pragma once

#include <QDataStream>

// Turns the difference stream of device memory files back into sample frames.
// The stream holds frames of eight little-endian 16-bit values: the first
// frame gives the start values of eight accumulators, every later frame the
// differences to add to them. Every output frame is the accumulators times 8
// (the devices store the samples at an eighth of the old record files' scale),
// all in wrapping 16-bit arithmetic.
class ECGDeltaDecoder
{
public:
    static constexpr int ChannelCount = 8;

    // Reads the whole stream and writes the frames; returns 0. A stream that
    // ends inside a frame still yields that frame: channels without a value
    // keep their last value (0 in the first frame). A trailing odd byte is
    // ignored.
    static int DecodeStream(QDataStream& in, QDataStream& out);

    // Reads up to 2 x count bytes and returns the number of whole 16-bit
    // little-endian values stored into `values`.
    static int FillArray(QDataStream& in, short* values, int count);
    // Reads up to `size` bytes, retrying after short reads, and returns the
    // number of bytes read.
    static int FillBuffer(QDataStream& in, unsigned char* bytes, int size);
    // Writes the values as little-endian 16-bit numbers; returns count.
    static int WriteArray(QDataStream& out, const short* values, int count);
};
