#include "legacyfixtures.h"

#include <QtEndian>

#include <unordered_map>

namespace legacyfixtures {

void CodeWriter::write(quint32 code, int width)
{
    m_bits = (m_bits << width) | (code & ((quint64(1) << width) - 1));
    m_count += width;
    while (m_count >= 8) {
        m_bytes.append(static_cast<char>((m_bits >> (m_count - 8)) & 0xFF));
        m_count -= 8;
    }
}

QByteArray CodeWriter::finish() const
{
    QByteArray bytes = m_bytes;
    if (m_count > 0)
        bytes.append(static_cast<char>((m_bits << (8 - m_count)) & 0xFF));
    return bytes;
}

QByteArray lzwEncode(const QByteArray& data, int dictionarySize)
{
    CodeWriter writer;
    std::unordered_map<quint32, int> entries; // (prefix << 8 | byte) -> code
    int width = 8;
    int last = 255;       // the decoder's last assigned code
    bool first = true;    // the decoder adds no entry for this code

    // Emits a code and follows the decoder's state; true when the decoder
    // starts its dictionary over after this code.
    auto emitCode = [&](int code) {
        writer.write(static_cast<quint32>(code), width);
        if (!first)
            ++last;
        first = false;
        if (last + 1 == (1 << width))
            ++width;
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

std::vector<Frame> framesFromBytes(const QByteArray& bytes)
{
    std::vector<Frame> frames;
    for (int offset = 0; offset + 16 <= bytes.size(); offset += 16) {
        Frame frame{};
        for (int i = 0; i < 8; ++i)
            frame[static_cast<std::size_t>(i)] = qFromLittleEndian<qint16>(bytes.constData() + offset + 2 * i);
        frames.push_back(frame);
    }
    return frames;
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
        Frame difference{};
        for (std::size_t i = 0; i < 8; ++i)
            difference[i] = static_cast<qint16>(static_cast<quint16>(frames[k][i])
                                                - static_cast<quint16>(frames[k - 1][i]));
        differences.push_back(difference);
    }
    return frameBytes(differences);
}

} // namespace legacyfixtures
