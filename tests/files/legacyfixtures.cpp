/*
 * Builds binary heads, sample frames and LZW streams as test fixtures. deltaEncode turns frames
 * into changes between neighbours, frameBytes lays them out, and lzwEncode compresses the result
 * through CodeWriter. The file builders differ in how much of this they apply: plain frames, a
 * stream that also covers the head from byte 54, or a stream that starts after the whole head.
 * Numbers are stored little-endian, while codes are packed highest bit first.
 */
#include "legacyfixtures.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace legacyfixtures {

// New bits enter at the low end and full bytes leave from the high end, so fewer than 8 bits are
// pending between calls. Bits already written out stay in m_bits but are masked off on output.
void CodeWriter::write(quint32 code, int width)
{
    m_bits = (m_bits << width) | (code & ((quint64(1) << width) - 1));
    m_count += width;
    while (m_count >= 8) {
        m_bytes.append(static_cast<char>((m_bits >> (m_count - 8)) & 0xFF));
        m_count -= 8;
    }
}

// Pads the last partial byte with zero bits on the right. It works on a copy, so the writer's own
// state is unchanged.
QByteArray CodeWriter::finish() const
{
    QByteArray bytes = m_bytes;
    if (m_count > 0)
        bytes.append(static_cast<char>((m_bits << (8 - m_count)) & 0xFF));
    return bytes;
}

// Greedy LZW that mirrors the decoder's state to choose each code's width. For "AAA" it emits 65
// in 8 bits, stores the pair A A as 256, then emits 256 in 9 bits, before the decoder has finished
// defining that entry. Empty input gives no bytes.
QByteArray lzwEncode(const QByteArray& data, int dictionarySize)
{
    CodeWriter writer;
    std::unordered_map<quint32, int> entries; // (prefix << 8 | byte) -> code
    int width = 8;
    int last = 255; // the decoder's last assigned code
    bool first = true; // the decoder adds no entry for this code

    // Emits a code and follows the decoder's state; true when the decoder
    // starts its dictionary over after this code.
    auto emitCode = [&](int code) {
        writer.write(static_cast<quint32>(code), width);
        if (!first)
            ++last;
        first = false;
        // The next code can be as high as last + 1, the entry still being defined, so the width
        // grows as soon as that value no longer fits: after the first code, 256 needs 9 bits.
        if (last + 1 == (1 << width))
            ++width;
        // This check must follow the width step, because a full dictionary overrides any growth
        // and goes back to 8 bits. With size 256 that happens after every code.
        if (last + 1 == dictionarySize) {
            width = 8;
            last = 255;
            first = true;
            entries.clear();
            return true;
        }
        return false;
    };

    int current = -1;
    for (const char ch : data) {
        const auto byte = static_cast<quint8>(ch);
        if (current < 0) {
            current = byte;
            continue;
        }
        const quint32 key = (static_cast<quint32>(current) << 8) | byte;
        const auto found = entries.find(key);
        if (found != entries.end()) {
            current = found->second;
            continue;
        }
        // After a reset the pair is not stored, since the decoder also starts over and adds
        // nothing for its next code.
        if (!emitCode(current))
            entries.emplace(key, last + 1);
        current = byte;
    }
    if (current >= 0)
        emitCode(current);
    return writer.finish();
}

QByteArray frameBytes(const std::vector<Frame>& frames)
{
    QByteArray bytes;
    bytes.reserve(static_cast<int>(frames.size() * 16));
    for (const Frame& frame : frames) {
        for (const qint16 value : frame) {
            char le[2];
            qToLittleEndian<qint16>(value, le);
            bytes.append(le, 2);
        }
    }
    return bytes;
}

// An incomplete frame at the end, under 16 bytes, is dropped.
std::vector<Frame> framesFromBytes(const QByteArray& bytes)
{
    std::vector<Frame> frames;
    for (int offset = 0; offset + 16 <= bytes.size(); offset += 16) {
        Frame frame {};
        for (int i = 0; i < 8; ++i)
            frame[static_cast<std::size_t>(i)]
                = qFromLittleEndian<qint16>(bytes.constData() + offset + 2 * i);
        frames.push_back(frame);
    }
    return frames;
}

// Width of the code at a 1-based position in a stream without resets. Position 2 may carry code
// 256 and gets 9 bits; position 258 may carry 512 and gets 10.
int codeWidth(int index)
{
    if (index == 1)
        return 8;
    const int nextCode = 254 + index;
    int width = 0;
    while ((1 << width) <= nextCode)
        ++width;
    return width;
}

QByteArray deltaEncode(const std::vector<Frame>& frames)
{
    std::vector<Frame> differences;
    differences.reserve(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (k == 0) {
            differences.push_back(frames[0]);
            continue;
        }
        // Unsigned subtraction lets differences wrap modulo 65536: going from 32767 to -32768
        // gives 1, and a wrapping addition restores the sample.
        Frame difference {};
        for (std::size_t i = 0; i < 8; ++i)
            difference[i] = static_cast<qint16>(
                static_cast<quint16>(frames[k][i]) - static_cast<quint16>(frames[k - 1][i]));
        differences.push_back(difference);
    }
    return frameBytes(differences);
}

QByteArray codeStream(std::initializer_list<std::pair<int, int>> codeAndWidth)
{
    CodeWriter writer;
    for (const auto& [code, width] : codeAndWidth)
        writer.write(static_cast<quint32>(code), width);
    return writer.finish();
}

std::vector<LzwCase> lzwHandMadeCases()
{
    // Each case gives a name, the compressed bytes, the dictionary size and the expected output.
    // In "existing entries", 256 becomes AB and 257 becomes BA, so the four codes yield A, B, AB,
    // BA.
    return {
        { "empty input", QByteArray(), 4096, QByteArray() },
        { "one 8-bit code", QByteArray("\x41", 1), 4096, QByteArray("A") },
        { "one 8-bit code above 127", QByteArray("\xC1", 1), 4096, QByteArray("\xC1") },
        // 0x41 with 8 bits, then 256 with 9 bits: the entry being defined (A A);
        // the last 7 bits cannot complete a code and are dropped.
        { "code being defined", QByteArray("\x41\x80\x00", 3), 4096, QByteArray("AAA") },
        { "existing entries", codeStream({ { 'A', 8 }, { 'B', 9 }, { 256, 9 }, { 257, 9 } }), 4096,
            QByteArray("ABABBA") },
        { "chained entries", codeStream({ { 'a', 8 }, { 'b', 9 }, { 256, 9 }, { 258, 9 }, { 259, 9 } }),
            16384, QByteArray("abababaabaa") }, // a, b, ab, aba, abaa
        // 17 bits of codes in three bytes: the 7 padding bits are no code.
        { "padding bits dropped", codeStream({ { 'x', 8 }, { 'y', 9 } }), 4096, QByteArray("xy") },
        // Every code resets a dictionary of 256: all codes are 8 bits wide.
        { "dictionary of the byte table only", codeStream({ { 'x', 8 }, { 'y', 8 }, { 'x', 8 } }), 256,
            QByteArray("xyx") },
    };
}

std::vector<QByteArray> lzwRoundTripInputs()
{
    // The fixed seed repeats the same data on every run. The noise is long enough to fill even a
    // 16384-entry dictionary and force a reset.
    QRandomGenerator random(20240611);
    QByteArray noise(70000, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random.bounded(256));

    QByteArray runs;
    for (int i = 0; i < 400; ++i)
        runs += QByteArray(1 + (i * 37) % 900, static_cast<char>('a' + i % 3));

    std::vector<Frame> frames;
    for (int k = 0; k < 20000; ++k) {
        Frame frame {};
        for (int ch = 0; ch < 8; ++ch)
            frame[static_cast<std::size_t>(ch)]
                = static_cast<qint16>(200 * std::sin(k / (40.0 + ch)) + random.bounded(5));
        frames.push_back(frame);
    }
    return { noise, runs, deltaEncode(frames) };
}

namespace {

void put16(QByteArray& bytes, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + offset);
}

void put32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// Shorter text is padded with zeros and longer text is cut at the width; text that fills the field
// has no terminating zero.
void putText(QByteArray& bytes, int offset, int width, const QByteArray& text)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = i < text.size() ? text[i] : '\0';
}

void putDouble(QByteArray& bytes, int offset, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, bytes.data() + offset);
}

} // namespace

QByteArray buildHead(const LegacyHead& head)
{
    // Bytes no field covers keep the 0xEE filler, so a read at a wrong offset does not find a
    // harmless zero. A version other than the two below gets only the fields up to byte 53.
    QByteArray bytes(512, '\xEE');
    putText(bytes, 0, 14, head.deviceName);
    putText(bytes, 14, 10, head.serial);
    put16(bytes, 24, 100);
    put16(bytes, 26, 0);
    put16(bytes, 28, head.version);
    put32(bytes, 30, static_cast<quint32>(head.year));
    put16(bytes, 34, static_cast<quint16>(head.month));
    put16(bytes, 36, static_cast<quint16>(head.day));
    put16(bytes, 38, static_cast<quint16>(head.hour));
    put16(bytes, 40, static_cast<quint16>(head.minute));
    put16(bytes, 42, static_cast<quint16>(head.second));
    put16(bytes, 44, 7);
    put16(bytes, 46, 9);
    put32(bytes, 48, static_cast<quint32>(head.sampleCount));
    put16(bytes, 52, 11);

    if (head.version == 0x0100) {
        putText(bytes, 58, 16, head.identV1);
        for (int i = 0; i < 8; ++i)
            put16(bytes, 74 + 2 * i, static_cast<quint16>(300 + i));
        putDouble(bytes, 90, 72.5);
    } else if (head.version == 0x0200) {
        put16(bytes, 54, head.flags);
        // Consecutive values differ, so a shifted or swapped field shows up; these 19 end at byte
        // 93, right before the next group.
        for (int i = 0; i < 19; ++i)
            put16(bytes, 56 + 2 * i, static_cast<quint16>(400 + i));
        for (int i = 0; i < 4; ++i)
            put16(bytes, 94 + 2 * i, static_cast<quint16>(500 + i));
        putDouble(bytes, 102, 0.25);
        put16(bytes, 110, 510);
        put16(bytes, 112, 511);
        putText(bytes, 118, 20, head.familyName);
        putText(bytes, 138, 12, head.birthDate);
        bytes[150] = static_cast<char>(head.sex);
        putText(bytes, 151, 18, head.identV2);
        putText(bytes, 169, 40, head.conclusion);
    }
    return bytes;
}

QByteArray ecgFile(
    const LegacyHead& head, const std::vector<Frame>& frames, const QByteArray& trailing)
{
    return buildHead(head) + frameBytes(frames) + trailing;
}

QByteArray ecxFile(const LegacyHead& head, const std::vector<Frame>& values)
{
    const QByteArray bytes = buildHead(head);
    // The first 54 bytes, including version and sample count, stay readable without decompression.
    // The other 458 head bytes and the deltas form one stream sharing one dictionary.
    return bytes.left(54) + lzwEncode(bytes.mid(54) + deltaEncode(values), 4096);
}

QByteArray eczFile(
    const LegacyHead& head, const std::vector<Frame>& values, const QByteArray& trailing)
{
    // The trailing bytes follow the padded stream uncompressed.
    return buildHead(head) + lzwEncode(deltaEncode(values), 16384) + trailing;
}

std::vector<Frame> timesEight(const std::vector<Frame>& values)
{
    std::vector<Frame> frames = values;
    // Shifts the unsigned bit pattern, so negatives work (-1 becomes -8) and large values wrap
    // (5000 becomes -25536).
    for (Frame& frame : frames)
        for (qint16& value : frame)
            value = static_cast<qint16>(static_cast<quint16>(static_cast<quint16>(value) << 3));
    return frames;
}

} // namespace legacyfixtures
