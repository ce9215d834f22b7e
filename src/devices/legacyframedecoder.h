#pragma once

#include "model/recordedsample.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Finds the 24-byte sample frames of the older serial devices in a byte
// stream and turns each into a twelve-lead sample. Frames start with 0xF0
// 0x0F; then the device mark, wire, pacemaker, reserved, beat and heart-rate
// bytes; then channel A (lead III), channel B (lead II) and the six chest
// channels as little-endian 16-bit values.
class LegacyFrameDecoder
{
public:
    static constexpr int FrameSize = 24;
    static constexpr quint8 SyncFirst = 0xF0;
    static constexpr quint8 SyncSecond = 0x0F;
    // A beat byte within this many frames of the last beat mark is ignored.
    static constexpr int BeatRefractoryFrames = 136;

    // Called once per decoded frame with its sample and its heart-rate byte
    // (0 when the frame carries none).
    using Sink = std::function<void(const RecordedSample& sample, quint8 heartRate)>;

    explicit LegacyFrameDecoder(double scale);

    // Takes the next bytes of the stream and decodes every complete frame
    // in what is held; true if at least one frame was decoded. Bytes outside
    // frames are dropped. Afterwards at most the start of one frame is held
    // (from its sync pair on), or a last byte 0xF0 that may begin one.
    bool write(const QByteArray& bytes, const Sink& sink);
    bool write(const char* data, int size, const Sink& sink);

    // Decodes one frame (its 24 bytes) with this decoder's scale and beat
    // state, and counts it.
    RecordedSample decodeFrame(const uchar* frame, quint8* heartRate);

    double scale() const { return m_scale; }
    int frameCount() const { return m_frameCount; }
    int lastBeatIndex() const { return m_lastBeatIndex; }
    const QByteArray& pending() const { return m_pending; }

    // Scaled lead value, truncated toward zero and held to -32768..32767.
    static qint16 scaledLead(double value);

private:
    // Decodes the frames of data[0, size); returns how many bytes were used
    // (everything before the part that must wait for more bytes).
    int decodeAll(const char* data, int size, const Sink& sink, bool* decoded);

    double m_scale;
    int m_frameCount = 0;
    int m_lastBeatIndex = -1;
    QByteArray m_pending;
};
