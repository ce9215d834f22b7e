#pragma once

// Encoders that build old record files and device memory files from known
// samples, so the readers are checked against values the tests chose.

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace legacyfixtures {

using Frame = std::array<qint16, 8>;

// Codes of any width, most significant bit first; the last byte is padded
// with zero bits.
class CodeWriter
{
public:
    void write(quint32 code, int width);
    QByteArray finish() const;

private:
    QByteArray m_bytes;
    quint64 m_bits = 0;
    int m_count = 0;
};

// LZW with the devices' code widths: the first code after the start and after
// every reset is 8 bits wide, the width grows when the next code to assign
// reaches a power of two, and the dictionary starts over once the decoder's
// last code reaches dictionarySize - 1.
QByteArray lzwEncode(const QByteArray& data, int dictionarySize);

// Width of the i-th code (1-based) after a start or a reset: 8 bits for the
// first; afterwards the bit length of the next code to assign.
int codeWidth(int index);

// The stream of (code, width) pairs written by a CodeWriter.
QByteArray codeStream(std::initializer_list<std::pair<int, int>> codeAndWidth);

// A short LZW stream built by hand and what both decoders make of it.
struct LzwCase
{
    const char* name;
    QByteArray input;
    int dictionarySize;
    QByteArray expected;
};
std::vector<LzwCase> lzwHandMadeCases();

// The difference stream: the first frame as it is, then each frame minus the
// one before it, in wrapping 16-bit arithmetic.
QByteArray deltaEncode(const std::vector<Frame>& frames);

// Inputs for LZW round trips, made from a fixed seed: 70,000 random bytes,
// long runs (long strings and codes that name the entry being defined), and a
// difference stream like the devices write (small steps around zero).
std::vector<QByteArray> lzwRoundTripInputs();

// Frames as little-endian 16-bit values, eight to a frame.
QByteArray frameBytes(const std::vector<Frame>& frames);
std::vector<Frame> framesFromBytes(const QByteArray& bytes);

// The 512-byte head of an old record file. Texts are raw bytes (Windows-1251
// where the file holds such texts), cut or zero-padded to their field.
struct LegacyHead
{
    QByteArray deviceName; // 14 bytes
    QByteArray serial; // 10 bytes
    quint16 version = 0x0200;
    qint32 year = 15; // since 2000
    qint16 month = 3;
    qint16 day = 4;
    qint16 hour = 10;
    qint16 minute = 20;
    qint16 second = 30;
    qint32 sampleCount = 0;
    QByteArray identV1; // version 1: 16 bytes
    quint16 flags = 0; // version 2: bit 0 trailing measurement block
    QByteArray familyName; // version 2: 20 bytes
    QByteArray birthDate; // version 2: 12 bytes
    quint8 sex = 0;
    QByteArray identV2; // version 2: 18 bytes
    QByteArray conclusion; // version 2: 40 bytes
};

// Exactly 512 bytes. Bytes the reader skips hold a 0xEE pattern and the
// measurement values are non-zero, so a reader at a wrong offset shows.
QByteArray buildHead(const LegacyHead& head);

// An old record file: the head, the frames, then the trailing block if any.
QByteArray ecgFile(const LegacyHead& head, const std::vector<Frame>& frames,
    const QByteArray& trailing = QByteArray());

// Memory files of the devices. `values` are the devices' own values: the
// rebuilt old record file holds them times 8.
QByteArray ecxFile(const LegacyHead& head, const std::vector<Frame>& values);
QByteArray eczFile(const LegacyHead& head, const std::vector<Frame>& values,
    const QByteArray& trailing = QByteArray());

// The frames a memory file's values become in the rebuilt file.
std::vector<Frame> timesEight(const std::vector<Frame>& values);

} // namespace legacyfixtures
