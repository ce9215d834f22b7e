/*
 * Turns a byte stream cut at arbitrary points into scaled samples. write() joins new bytes to the
 * unused end of the previous call, decodeAll() looks for sync pairs and passes whole frames to
 * decodeFrame(), and what it could not use stays in m_pending. The frame count and the last beat
 * index also carry over between calls, so one decoder serves one stream, fed in order.
 */
#include "devices/legacyframedecoder.h"

#include <cmath>
#include <cstring>

namespace {

// Low byte first: 0x34 0x12 gives 4660, and 0xFF 0xFF gives -1.
qint16 readInt16(const uchar* p)
{
    return static_cast<qint16>(static_cast<quint16>(p[0] | (p[1] << 8)));
}

bool isSync(const char* p)
{
    return static_cast<quint8>(p[0]) == LegacyFrameDecoder::SyncFirst
        && static_cast<quint8>(p[1]) == LegacyFrameDecoder::SyncSecond;
}

// First sync pair at or after `from`, or -1.
int findSync(const char* data, int size, int from)
{
    for (int i = from; i + 1 < size; ++i) {
        // The search leaves out the last byte, so data[i + 1] is in range for each hit. After a
        // hit without its partner the loop goes on one byte later.
        const void* hit = std::memchr(data + i, LegacyFrameDecoder::SyncFirst, size - i - 1);
        if (hit == nullptr)
            return -1;
        i = static_cast<int>(static_cast<const char*>(hit) - data);
        if (static_cast<quint8>(data[i + 1]) == LegacyFrameDecoder::SyncSecond)
            return i;
    }
    return -1;
}

} // namespace

LegacyFrameDecoder::LegacyFrameDecoder(double scale)
    : m_scale(scale)
{ }

qint16 LegacyFrameDecoder::scaledLead(double value)
{
    const double truncated = std::trunc(value);
    // Written as a negation so that NaN, which fails every comparison, also ends here and never
    // reaches the cast. In range, 161.25 becomes 161 and -161.25 becomes -161.
    if (!(truncated > -32768.0))
        return -32768;
    if (truncated > 32767.0)
        return 32767;
    return static_cast<qint16>(truncated);
}

RecordedSample LegacyFrameDecoder::decodeFrame(const uchar* frame, quint8* heartRate)
{
    const auto deviceMark = static_cast<qint8>(frame[2]);
    const auto wires = static_cast<quint8>(frame[3]);
    const auto pacemaker = static_cast<qint8>(frame[4]);
    const auto beat = static_cast<qint8>(frame[6]);
    const auto rate = static_cast<quint8>(frame[7]);
    const double a = readInt16(frame + 8);
    const double b = readInt16(frame + 10);
    const double k = m_scale;
    const double chestBase = (a + b) / 3.0;

    ECGSample ecg;
    ecg[ECGChannelNames::I] = scaledLead((b - a) * k);
    ecg[ECGChannelNames::II] = scaledLead(b * k);
    ecg[ECGChannelNames::III] = scaledLead(a * k);
    ecg[ECGChannelNames::aVR] = scaledLead((0.5 * a - b) * k);
    ecg[ECGChannelNames::aVL] = scaledLead((0.5 * b - a) * k);
    ecg[ECGChannelNames::aVF] = scaledLead((a + b) * 0.5 * k);
    for (int n = 0; n < 6; ++n) {
        const double c = readInt16(frame + 12 + 2 * n);
        const auto channel = static_cast<ECGChannelNames>(static_cast<int>(ECGChannelNames::V1) + n);
        ecg[channel] = scaledLead((chestBase - c) * k);
    }

    ECGCableFlags cable(true, true, true, true, true, true, true, true, true);
    if (wires != 0) {
        // A set bit marks a loose wire and turns its flag false. For wires = 0x05, bits 0 and 2
        // are set, so the second and fourth flags are false; the third has no bit and stays true.
        auto clear = [wires](int bit) { return (wires & (1u << bit)) == 0; };
        cable = ECGCableFlags(clear(1), clear(0), true, clear(2), clear(3), clear(4), clear(5),
            clear(6), clear(7));
        ecg.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
    }
    if (deviceMark != 0)
        ecg.setHWGlobalMark(ECGGlobalMarks::HWMark4);
    if (pacemaker != 0)
        ecg.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    // A beat signalled over several frames is marked once. After a mark at frame 10, the next can
    // come at frame 11 + BeatRefractoryFrames at the earliest; beats skipped meanwhile do not
    // extend the pause.
    if (beat != 0
        && (m_lastBeatIndex < 0 || m_frameCount - m_lastBeatIndex > BeatRefractoryFrames)) {
        ecg.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        m_lastBeatIndex = m_frameCount;
    }
    if (heartRate != nullptr)
        *heartRate = rate;
    ++m_frameCount;
    return RecordedSample(ecg, RheoSample(), cable);
}

int LegacyFrameDecoder::decodeAll(const char* data, int size, const Sink& sink, bool* decoded)
{
    int pos = 0;
    while (true) {
        if (size - pos >= 2 && isSync(data + pos)) {
            if (size - pos < FrameSize)
                return pos; // a frame's start waits for the rest
            quint8 rate = 0;
            const RecordedSample sample
                = decodeFrame(reinterpret_cast<const uchar*>(data + pos), &rate);
            *decoded = true;
            if (sink)
                sink(sample, rate);
            pos += FrameSize;
            continue;
        }
        const int next = findSync(data, size, pos);
        if (next >= 0) {
            pos = next;
            continue;
        }
        // No sync pair left: a last byte 0xF0 may be the start of one.
        if (size > pos && static_cast<quint8>(data[size - 1]) == SyncFirst)
            return size - 1;
        return size;
    }
}

bool LegacyFrameDecoder::write(const QByteArray& bytes, const Sink& sink)
{
    return write(bytes.constData(), bytes.size(), sink);
}

bool LegacyFrameDecoder::write(const char* data, int size, const Sink& sink)
{
    bool decoded = false;
    if (size <= 0)
        return false;
    if (m_pending.isEmpty()) {
        // Walk the new bytes in place and keep only their unused end.
        const int used = decodeAll(data, size, sink, &decoded);
        m_pending = QByteArray(data + used, size - used);
        return decoded;
    }
    m_pending.append(data, size);
    // The walk reads m_pending in place, so the sink must not call write() on this decoder.
    const int used = decodeAll(m_pending.constData(), m_pending.size(), sink, &decoded);
    m_pending.remove(0, used);
    return decoded;
}
