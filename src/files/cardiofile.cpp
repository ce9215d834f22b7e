/*
 * Keeps a list of byte records, each under a 16-bit code, and converts it to and from one checked
 * container. The typed adders reduce text, numbers, arrays and dates to bytes and pass them to one
 * adder that replaces an earlier record of the same code; the typed getters find the record and
 * decode it. Saving writes a version byte, the quoted records and a CRC trailer. Both loaders
 * clear the list first and refill it through a RecordCollector, so after a failed load it holds
 * the records accepted before the error, and the return code must be checked.
 */
#include "files/cardiofile.h"

#include "files/qbytehelpers.h"
#include "settings/wholefilewriter.h"

#include <QDebug>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// A byte array never holds more than this; a container that would not fit
// is refused by the buffer writer.
constexpr int64_t kMaxBufferSize = std::numeric_limits<int>::max() - 4096;

// The running CRC starts with all bits set; addCrcValue inverts it to 0, which is zlib's own start
// value. The trailer holds the inverted final value.
constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

// Shifting the value instead of copying its memory makes the result independent of the host's byte
// order. With width 2, 0x01F4 appends F4 01.
void appendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
    }
}

// Values of 16 or 32 bits as their little-endian bytes, one after another.
template <typename T>
std::vector<uint8_t> packLittleEndian(const T* values, size_t count)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4, "16- or 32-bit values");
    using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    std::vector<uint8_t> bytes(count * sizeof(T));
    uint8_t* out = bytes.data();
    for (size_t i = 0; i < count; ++i) {
        // The unsigned type of the same width keeps the bit pattern of negative values: the short
        // -2 becomes 0xFFFE and is stored as FE FF.
        const auto bits = static_cast<Bits>(values[i]);
        for (size_t b = 0; b < sizeof(T); ++b) {
            *out++ = static_cast<uint8_t>((bits >> (8 * b)) & 0xFF);
        }
    }
    return bytes;
}

// The caller must guarantee four readable bytes. Each byte is widened to unsigned before the
// shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int. E8 03 00 00
// gives 1000.
uint32_t readLittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
           | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

QString hexText(uint32_t value)
{
    return QString::number(value, 16);
}

// The narrowing to int relies on saveToBuffer having checked the total size before it calls this.
QByteArray toByteArray(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Collects the records of one load with the rule of addNewRecord (a code read
// again replaces the earlier record and moves to the end) in linear time.
// Small loads search the few records they hold; once there are many, an index
// by code is built, a replaced record is left as an empty hole and the holes
// are squeezed out when they pile up and when the load ends.
class RecordCollector
{
public:
    explicit RecordCollector(std::vector<cardioRecord>& target) : m_target(target)
    {
        // The old records go as soon as a load starts, so a load that fails at its first check
        // leaves an empty list.
        m_target.clear();
    }
    // Runs on every return path of a loader, so the list is free of holes after an error as well
    // as after success.
    ~RecordCollector() { compact(); }
    // A copy would hold its own slots and holes for the same list, and both objects would squeeze
    // it on destruction.
    RecordCollector(const RecordCollector&) = delete;
    RecordCollector& operator=(const RecordCollector&) = delete;

    void add(uint16_t code, std::vector<uint8_t>&& data)
    {
        // An empty m_slots marks the small phase, in which records are really erased. No duplicate
        // or hole exists when the index is first built.
        if (m_slots.empty()) {
            const auto old = std::find_if(m_target.begin(), m_target.end(),
                                          [code](const cardioRecord& r) { return r.code == code; });
            if (old != m_target.end()) {
                m_target.erase(old);
            }
            m_target.push_back(cardioRecord{code, std::move(data)});
            if (m_target.size() >= kIndexFrom) {
                buildIndex();
            }
            return;
        }
        // The slot gives the position of the live record for this code, or -1 when the load has
        // not met the code yet.
        int32_t& slot = m_slots[code];
        if (slot >= 0) {
            // Assigning a fresh vector gives the replaced data's memory back at once, where
            // clear() would keep the capacity. The emptied entry stays in place so that the
            // positions of later records remain valid.
            m_target[static_cast<size_t>(slot)].data = std::vector<uint8_t>();
            m_holes.push_back(static_cast<size_t>(slot));
        }
        // Must come before the push_back, while the size still equals the index the new record
        // will get.
        slot = static_cast<int32_t>(m_target.size());
        m_target.push_back(cardioRecord{code, std::move(data)});
        // Squeezing once holes outnumber half the list keeps the memory of
        // holes bounded and the cost linear over the whole load.
        if (m_holes.size() > std::max<size_t>(kCompactFrom, m_target.size() / 2)) {
            // The list size counts holes too: with 3000 entries the limit is 1500, so the 1501st
            // hole triggers the squeeze and 1499 records remain. Below 1025 holes nothing is
            // moved.
            compact();
        }
    }

private:
    static constexpr size_t kIndexFrom = 64;
    static constexpr size_t kCompactFrom = 1024;

    void buildIndex()
    {
        // One slot for each possible 16-bit code, so a lookup is a plain array access. Refilling
        // all of them also discards positions left from before a squeeze.
        m_slots.assign(65536, -1);
        for (size_t i = 0; i < m_target.size(); ++i) {
            m_slots[m_target[i].code] = static_cast<int32_t>(i);
        }
    }

    void compact()
    {
        if (m_holes.empty()) {
            return;
        }
        // Moves the live records forward over the holes and keeps their order. For A, hole, B,
        // hole, C the records land at 0, 1 and 2 and the list is cut to 3.
        std::vector<bool> isHole(m_target.size(), false);
        for (size_t hole : m_holes) {
            isHole[hole] = true;
        }
        m_holes.clear();
        size_t kept = 0;
        for (size_t i = 0; i < m_target.size(); ++i) {
            if (isHole[i]) {
                continue;
            }
            // Records before the first hole are already in place, and moving a vector onto itself
            // would leave its contents unspecified.
            if (kept != i) {
                m_target[kept] = std::move(m_target[i]);
            }
            ++kept;
        }
        m_target.resize(kept);
        // The move changed the positions of the records behind a hole, so the old slots no longer
        // match the list.
        buildIndex();
    }

    // The list belongs to the caller and must outlive the collector, whose destructor still works
    // on it.
    std::vector<cardioRecord>& m_target;
    std::vector<int32_t> m_slots;
    std::vector<size_t> m_holes;
};

// Byte reader over a file opened without Qt's buffer: it keeps its own
// buffer, no larger than the file (so a small file costs a small buffer),
// knows how much is left where the device can tell (a regular file) and
// reads record data in bounded pieces.
class FileByteReader
{
public:
    // The size is taken once: the reader trusts it only to refuse lengths
    // early, and a file that shrinks meanwhile still ends in a short read.
    explicit FileByteReader(QFile& file)
        : m_file(file), m_fileSize(file.isSequential() ? -1 : file.size())
    {
        // A device without a size gets the full 64 KiB. The lower bound of 1 keeps the buffer
        // usable for an empty file, where the first read then reports the end.
        const int64_t size = m_fileSize < 0 ? kBufferSize : m_fileSize;
        m_buffer.resize(static_cast<size_t>(std::clamp<int64_t>(size, 1, kBufferSize)));
    }

    bool getByte(uint8_t& byte)
    {
        if (m_next == m_filled && !refill()) {
            return false;
        }
        byte = m_buffer[m_next++];
        return true;
    }

    bool read(uint8_t* out, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!getByte(out[i])) {
                return false;
            }
        }
        return true;
    }

    // Bytes left, or -1 when the device cannot tell.
    int64_t remaining() const
    {
        if (m_fileSize < 0) {
            return -1;
        }
        // Adds what is still in the file to what is buffered but unread. For a file of 100000
        // bytes with 65536 fetched and 65530 consumed, that is 34464 + 6 = 34470.
        return std::max<int64_t>(0, m_fileSize - m_fromFile) + buffered();
    }

    // Tells whether just `count` bytes remain, without consuming them. loadFromFile uses it to
    // recognise the trailer by its position.
    bool exactlyLeft(int64_t count)
    {
        const int64_t left = remaining();
        if (left >= 0) {
            return left == count;
        }
        // A device without a size: look ahead through the own buffer.
        topUp(static_cast<size_t>(count) + 1);
        // One byte more than `count` was asked for, so a longer rest shows up as a larger buffered
        // amount and a shorter one as a smaller amount.
        return buffered() == count;
    }

    // Reads `count` bytes into `out`; false when fewer are there. Never
    // allocates more than the bytes really present (plus one piece).
    bool readData(uint32_t count, std::vector<uint8_t>& out)
    {
        out.clear();
        const int64_t left = remaining();
        // Refuses an impossible length before memory is reserved for it; a damaged length field
        // can claim almost 4 GiB.
        if (left >= 0 && static_cast<int64_t>(count) > left) {
            return false;
        }
        if (left >= 0) {
            out.reserve(count); // known to be in the file
        }
        int64_t done = 0;
        while (done < static_cast<int64_t>(count)) {
            if (m_next == m_filled && !refill()) {
                out.clear();
                return false;
            }
            // Takes what the buffer holds, up to what is still needed. With 10 bytes buffered and
            // full reads, a record of 100000 bytes arrives in pieces of 10, 65536 and 34454.
            const int64_t piece = std::min<int64_t>(static_cast<int64_t>(count) - done, buffered());
            out.insert(out.end(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_next),
                       m_buffer.begin() + static_cast<std::ptrdiff_t>(m_next + piece));
            m_next += static_cast<size_t>(piece);
            done += piece;
        }
        return true;
    }

private:
    // Has to stay larger than the look-ahead of exactlyLeft, because topUp stops at a full buffer.
    static constexpr int64_t kBufferSize = 64 * 1024;

    int64_t buffered() const { return static_cast<int64_t>(m_filled - m_next); }

    // Moves the unread bytes to the front and reads until at least `wanted`
    // bytes are buffered or the device has no more.
    void topUp(size_t wanted)
    {
        if (static_cast<size_t>(buffered()) >= wanted) {
            return;
        }
        // Makes room behind the unread bytes. The destination starts at or before the source, so
        // copying forward is correct even when the two ranges overlap.
        std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_next),
                  m_buffer.begin() + static_cast<std::ptrdiff_t>(m_filled), m_buffer.begin());
        m_filled -= m_next;
        m_next = 0;
        while (m_filled < wanted && m_filled < m_buffer.size()) {
            const qint64 got = m_file.read(reinterpret_cast<char*>(m_buffer.data() + m_filled),
                                           static_cast<qint64>(m_buffer.size() - m_filled));
            if (got <= 0) {
                return;
            }
            m_filled += static_cast<size_t>(got);
            m_fromFile += got;
        }
    }

    bool refill()
    {
        // Overwrites the whole buffer, so it may be called only when every buffered byte has been
        // consumed. A read error and the end of the file both give false.
        const qint64 got = m_file.read(reinterpret_cast<char*>(m_buffer.data()),
                                       static_cast<qint64>(m_buffer.size()));
        m_next = 0;
        m_filled = got > 0 ? static_cast<size_t>(got) : 0;
        m_fromFile += static_cast<int64_t>(m_filled);
        return m_filled > 0;
    }

    QFile& m_file;
    const int64_t m_fileSize;  // -1 when the device cannot tell
    int64_t m_fromFile = 0;    // bytes read from the file so far
    std::vector<uint8_t> m_buffer;
    // The unread bytes are those from m_next up to, but not including, m_filled; equal values mean
    // the buffer is used up.
    size_t m_next = 0;
    size_t m_filled = 0;
};

// Reads one field of a date text by the standard string-to-integer rule:
// leading white space, an optional sign, then digits up to the first
// non-digit. False when the field has no digit.
bool readDateField(const std::string& text, size_t from, size_t length, long& value)
{
    // substr throws when `from` lies beyond the text, so the caller has to check the text length
    // first.
    const std::string field = text.substr(from, length);
    const char* begin = field.c_str();
    char* end = nullptr;
    value = std::strtol(begin, &end, 10);
    return end != begin;
}

} // namespace

// ---------------------------------------------------------------------------
// Writers

void cardioFile::addNewRecord(cardioRecord record)
{
    // Deleting first keeps each code unique and moves a replaced record to the end, which is also
    // its place in the saved container. The record is taken by value, so one copied out of this
    // list survives the deletion.
    deleteRecord(record.code);
    m_records.push_back(std::move(record));
}

void cardioFile::addNewRecord(uint16_t code, const std::string& text)
{
    addNewRecord(cardioRecord{code, std::vector<uint8_t>(text.begin(), text.end())});
}

void cardioFile::addNewRecord(uint16_t code, const char* text)
{
    // A null text still creates a record, with no data. findRecord then finds the code while
    // isRecordExists reports false.
    if (text == nullptr) {
        addNewRecord(cardioRecord{code, {}});
        return;
    }
    addNewRecord(code, reinterpret_cast<const uint8_t*>(text),
                 static_cast<uint32_t>(std::strlen(text)));
}

void cardioFile::addNewRecord(uint16_t code, const QString& text)
{
    // The size is that of the UTF-8 bytes, not the number of characters, and no terminating zero
    // is stored.
    const QByteArray utf8 = text.toUtf8();
    addNewRecord(code, reinterpret_cast<const uint8_t*>(utf8.constData()),
                 static_cast<uint32_t>(utf8.size()));
}

void cardioFile::addNewRecord(uint16_t code, const uint8_t* data, uint32_t size)
{
    cardioRecord record{code, {}};
    if (data != nullptr && size > 0) {
        record.data.assign(data, data + size);
    }
    addNewRecord(std::move(record));
}

void cardioFile::addNew1ByteRecord(uint16_t code, uint8_t value)
{
    // The inner braces make a list with one element; passing the value in parentheses to the
    // vector would create that many zero bytes instead.
    addNewRecord(cardioRecord{code, {value}});
}

void cardioFile::addNewByteRecord(uint16_t code, uint8_t value)
{
    addNew1ByteRecord(code, value);
}

void cardioFile::addNew2ByteRecord(uint16_t code, uint16_t value)
{
    cardioRecord record{code, {}};
    appendLittleEndian(record.data, value, 2);
    addNewRecord(std::move(record));
}

void cardioFile::addNew4ByteRecord(uint16_t code, uint32_t value)
{
    cardioRecord record{code, {}};
    appendLittleEndian(record.data, value, 4);
    addNewRecord(std::move(record));
}

void cardioFile::addNewIntRecord(uint16_t code, int32_t value)
{
    addNew4ByteRecord(code, static_cast<uint32_t>(value));
}

// Takes DDMMYYYY, optionally followed by hhmmss, and stores day, month, a two-byte year and then
// the time, which makes 4 or 7 bytes. "05032021143000" becomes 05 03 E5 07 0E 1E 00. On false an
// existing record of this code stays as it was.
bool cardioFile::addNewDateRecord(uint16_t code, const std::string& text)
{
    // The length alone decides whether a time is expected, and it keeps the fixed field offsets
    // below inside the text.
    if (text.size() != 8 && text.size() != 14) {
        return false;
    }
    long year = 0;
    long month = 0;
    long day = 0;
    long hour = 0;
    long minute = 0;
    long second = 0;
    bool ok = readDateField(text, 4, 4, year) && readDateField(text, 2, 2, month)
              && readDateField(text, 0, 2, day);
    if (ok && text.size() == 14) {
        ok = readDateField(text, 8, 2, hour) && readDateField(text, 10, 2, minute)
             && readDateField(text, 12, 2, second);
    }
    if (!ok) {
        qDebug() << "cardioFile::addNewDateRecord invalid date text" << QByteArray::fromStdString(text)
                 << "for code" << hexText(code);
        return false;
    }
    cardioRecord record{code, {}};
    record.data.push_back(static_cast<uint8_t>(day));
    record.data.push_back(static_cast<uint8_t>(month));
    appendLittleEndian(record.data, static_cast<uint16_t>(year), 2);
    if (text.size() == 14) {
        record.data.push_back(static_cast<uint8_t>(hour));
        record.data.push_back(static_cast<uint8_t>(minute));
        record.data.push_back(static_cast<uint8_t>(second));
    }
    addNewRecord(std::move(record));
    return true;
}

bool cardioFile::addNewDateRecord(uint16_t code, const char* text)
{
    // A null pointer becomes an empty text, which the length check rejects.
    return addNewDateRecord(code, text == nullptr ? std::string() : std::string(text));
}

bool cardioFile::addNewDateRecord(uint16_t code, const QString& text)
{
    return addNewDateRecord(code, text.toUtf8().toStdString());
}

void cardioFile::addNewRecord(const cardioShortRecord& record)
{
    addNewRecord(convertShortRecordToCardioRecord(record));
}

void cardioFile::addNewVectorRecord(uint16_t code, const QVector<short>& values)
{
    // No element count is stored; a reader derives it from the record size. An empty vector gives
    // a record without data.
    addNewRecord(cardioRecord{code, packLittleEndian(values.constData(), static_cast<size_t>(values.size()))});
}

void cardioFile::addNewRecord(const cardioIntRecord& record)
{
    addNewRecord(convertIntRecordToCardioRecord(record));
}

void cardioFile::addNewVectorRecord(uint16_t code, const QVector<int>& values)
{
    addNewRecord(cardioRecord{code, packLittleEndian(values.constData(), static_cast<size_t>(values.size()))});
}

cardioRecord cardioFile::convertShortRecordToCardioRecord(const cardioShortRecord& record)
{
    return cardioRecord{record.code, packLittleEndian(record.values.data(), record.values.size())};
}

cardioRecord cardioFile::convertIntRecordToCardioRecord(const cardioIntRecord& record)
{
    return cardioRecord{record.code, packLittleEndian(record.values.data(), record.values.size())};
}

// Does nothing when the code is absent; the remaining records keep their order.
void cardioFile::deleteRecord(uint16_t code)
{
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [code](const cardioRecord& r) { return r.code == code; }),
                    m_records.end());
}

// ---------------------------------------------------------------------------
// Readers

const cardioRecord* cardioFile::findRecord(uint16_t code) const
{
    // A linear search over the list. The returned pointer is valid only until the list changes, so
    // the getters copy the data out before they return.
    for (const cardioRecord& record : m_records) {
        if (record.code == code) {
            return &record;
        }
    }
    return nullptr;
}

std::vector<uint8_t> cardioFile::getRecordByCode(uint16_t code) const
{
    const cardioRecord* record = findRecord(code);
    return record ? record->data : std::vector<uint8_t>();
}

// A record without data counts as missing here, although findRecord does return it.
bool cardioFile::isRecordExists(uint16_t code) const
{
    const cardioRecord* record = findRecord(code);
    return record && !record->data.empty();
}

// Returns 0 on success. For a missing or empty record it clears `out` and returns -1, which lets
// getRecordString ignore the result.
int cardioFile::getRecord(uint16_t code, std::string& out) const
{
    const cardioRecord* record = findRecord(code);
    if (!record || record->data.empty()) {
        out.clear();
        return -1;
    }
    out.assign(record->data.begin(), record->data.end());
    return 0;
}

std::string cardioFile::getRecordString(uint16_t code) const
{
    std::string out;
    getRecord(code, out);
    return out;
}

QString cardioFile::getRecordQString(uint16_t code) const
{
    const cardioRecord* record = findRecord(code);
    if (!record) {
        return QString();
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(record->data.data()),
                             static_cast<int>(record->data.size()));
}

int cardioFile::get1ByteRecord(uint16_t code, int& out) const
{
    const cardioRecord* record = findRecord(code);
    if (!record || record->data.empty()) {
        qDebug() << "get1ByteRecord empty" << hexText(code);
        out = 0;
        return -1;
    }
    // The byte is read as signed: 0x7F gives 127 and 0xFF gives -1.
    out = static_cast<int8_t>(record->data.front());
    return 0;
}

int cardioFile::get4ByteRecord(uint16_t code, int& out) const
{
    const cardioRecord* record = findRecord(code);
    if (!record || record->data.empty()) {
        qDebug() << "get4ByteRecord empty" << hexText(code);
        out = 0;
        return -1;
    }
    // Fewer than four bytes are an error and set the output to 0; in a longer record the bytes
    // after the fourth are ignored.
    if (record->data.size() < 4) {
        qDebug() << "get4ByteRecord size less 4 byte" << hexText(code) << record->data.size();
        out = 0;
        return -1;
    }
    out = static_cast<int32_t>(readLittleEndian32(record->data.data()));
    return 0;
}

int cardioFile::getRecord(uint16_t code, int& out) const
{
    const cardioRecord* record = findRecord(code);
    if (!record || record->data.empty()) {
        qDebug() << "getRecord empty" << code;
        out = 0;
        return -1;
    }
    if (record->data.size() < 4) {
        qDebug() << "getRecord size less for int" << code << record->data.size();
        out = 0;
        return -1;
    }
    out = static_cast<int32_t>(readLittleEndian32(record->data.data()));
    qDebug() << "getRecord" << code << static_cast<unsigned>(record->data.front()) << out;
    return 0;
}

std::vector<int16_t> cardioFile::getShortArrayRecord(uint16_t code) const
{
    std::vector<int16_t> values;
    const cardioRecord* record = findRecord(code);
    if (!record) {
        return values;
    }
    // Whole pairs only: a record of 5 bytes gives 2 values and the last byte is dropped.
    const size_t count = record->data.size() / 2;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t raw = static_cast<uint16_t>(record->data[2 * i] | (record->data[2 * i + 1] << 8));
        values.push_back(static_cast<int16_t>(raw));
    }
    return values;
}

std::vector<int32_t> cardioFile::getIntArrayRecord(uint16_t code) const
{
    std::vector<int32_t> values;
    const cardioRecord* record = findRecord(code);
    if (!record) {
        return values;
    }
    // The division drops an incomplete last value, so 10 bytes give 2 integers and no read passes
    // the end of the data.
    const size_t count = record->data.size() / 4;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        values.push_back(static_cast<int32_t>(readLittleEndian32(record->data.data() + 4 * i)));
    }
    return values;
}

QVector<int> cardioFile::getIntQVectorRecord(uint16_t code) const
{
    const std::vector<int32_t> values = getIntArrayRecord(code);
    return QVector<int>(values.begin(), values.end());
}

// Reverses addNewDateRecord: 05 03 E5 07 gives "05032021". A record that is missing, shorter than
// four bytes or outside the date ranges gives an empty string.
std::string cardioFile::getRecordDateTime(uint16_t code) const
{
    const cardioRecord* record = findRecord(code);
    if (!record || record->data.size() < 4) {
        return std::string();
    }
    const std::vector<uint8_t>& d = record->data;
    const unsigned day = d[0];
    const unsigned month = d[1];
    const unsigned year = static_cast<unsigned>(d[2]) | (static_cast<unsigned>(d[3]) << 8);
    if (year < 1800 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::string();
    }
    char text[32] = {};
    std::snprintf(text, sizeof(text), "%02u%02u%04u", day, month, year);
    std::string result(text);
    // The time is added only for a record of exactly 7 bytes; other lengths from 4 up give the
    // date alone.
    if (d.size() == 7) {
        std::snprintf(text, sizeof(text), "%02u%02u%02u", static_cast<unsigned>(d[4]),
                      static_cast<unsigned>(d[5]), static_cast<unsigned>(d[6]));
        result += text;
    }
    return result;
}

QString cardioFile::getRecordDateTimeString(uint16_t code) const
{
    return QString::fromStdString(getRecordDateTime(code));
}

// ---------------------------------------------------------------------------
// Whole container

uint32_t cardioFile::addCrcValue(uint32_t crc, const uint8_t* data, uint32_t length)
{
    // zlib's crc32 is the same CRC-32 with the initial and final inversion
    // built in: crc32(c, ...) runs the table over ~c and inverts the result.
    // Inverting on the way in and out leaves the plain running value.
    if (length == 0) {
        // For a null buffer zlib returns its start value whatever CRC it was given, and the data()
        // of an empty vector may be null. Without this exit an empty record could reset the
        // running value.
        return crc;
    }
    return ~static_cast<uint32_t>(::crc32_z(~crc & 0xFFFFFFFFul, data, length));
}

QByteArray cardioFile::saveToBuffer() const
{
    // The version byte and the four trailer bytes. Each record adds 12 framing bytes to its data,
    // and each gap between records adds 2. Two records with 3 and 0 data bytes make 5 + 15 + 12 +
    // 2 = 34.
    int64_t total = 1 + 4;
    for (const cardioRecord& record : m_records) {
        total += 12 + static_cast<int64_t>(record.data.size());
    }
    if (!m_records.empty()) {
        total += 2 * static_cast<int64_t>(m_records.size() - 1);
    }
    // The sum is kept in 64 bits so that it cannot wrap before this check, and the int casts below
    // depend on it. The empty result makes saveToFile return false.
    if (total > kMaxBufferSize) {
        qDebug() << "cardioFile::saveToBuffer container too large" << total;
        return QByteArray();
    }

    QByteArray out;
    out.reserve(static_cast<int>(total));
    out.append(static_cast<char>(kVersion));
    for (size_t i = 0; i < m_records.size(); ++i) {
        const cardioRecord& record = m_records[i];
        const char opening[] = {static_cast<char>(kQuote),
                                static_cast<char>(record.code & 0xFF),
                                static_cast<char>((record.code >> 8) & 0xFF),
                                static_cast<char>(kQuote),
                                static_cast<char>(kColon),
                                static_cast<char>(kSpace),
                                static_cast<char>(kQuote)};
        out.append(opening, sizeof(opening));
        out.append(QByteHelpers::addFixedSizeLong(static_cast<uint32_t>(record.data.size())));
        out.append(toByteArray(record.data));
        out.append(static_cast<char>(kQuote));
        // The divider stands between records only; the trailer follows the last closing quote
        // directly.
        if (i + 1 < m_records.size()) {
            out.append(static_cast<char>(kComma));
            out.append(static_cast<char>(kLineFeed));
        }
    }
    // Covers everything written so far, from the version byte to the last quote, so it has to be
    // computed before the trailer is appended.
    const uint32_t crc = ~addCrcValue(kCrcStart, reinterpret_cast<const uint8_t*>(out.constData()),
                                      static_cast<uint32_t>(out.size()));
    out.append(QByteHelpers::addFixedSizeLong(crc));
    return out;
}

bool cardioFile::saveToFile(const std::string& name) const
{
    const QString path = QString::fromStdString(name);
    const QByteArray bytes = saveToBuffer();
    if (bytes.isEmpty()) {
        qDebug() << "cardioFile::saveToFile nothing to write" << path;
        return false;
    }
    QString error;
    const WholeFileWriter::Result result = WholeFileWriter::write(path, bytes, &error);
    if (result != WholeFileWriter::Result::Written) {
        qDebug() << "cardioFile::saveToFile cannot write" << path << static_cast<int>(result) << error;
        return false;
    }
    return true;
}

bool cardioFile::save() const
{
    // loadFromFile sets the name before it opens the file, and loadFromBuffer clears it, so
    // content loaded from memory is not written over an earlier file.
    if (m_fileName.empty()) {
        return false;
    }
    return saveToFile(m_fileName);
}

int cardioFile::loadFromBuffer(const QByteArray& bytes)
{
    qDebug() << "cardioFile::loadFromBuffer" << bytes.size();
    m_fileName.clear();
    RecordCollector collector(m_records);

    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t size = bytes.size();
    // The smallest container is a version byte and a trailer, with no records between them.
    if (size < 5) {
        return -1;
    }
    if (data[0] != kVersion) {
        qDebug() << "cardioFile::loadFromBuffer error version";
        return -3;
    }
    uint32_t crc = addCrcValue(kCrcStart, data, 1);
    int64_t pos = 1;

    for (;;) {
        const int64_t left = size - pos;
        const uint8_t* at = data + pos;
        // Seven bytes or fewer cannot hold a record, so this must be the trailer, and it has to be
        // exactly four bytes long. The check also keeps the reads of at[0] to at[6] below within
        // the data.
        if (left <= 7) {
            if (left != 4) {
                qDebug() << "cardioFile::loadFromBuffer CRC size error" << left;
                return -4;
            }
            const uint32_t stored = readLittleEndian32(at);
            if (stored != ~crc) {
                qDebug() << "file crc error:" << hexText(~crc) << hexText(stored);
                return -4;
            }
            return 0;
        }

        if (at[0] != kQuote || at[3] != kQuote || at[6] != kQuote || at[4] != kColon
            || at[5] != kSpace) {
            const QByteArray head = bytes.mid(static_cast<int>(pos), 20);
            qDebug() << "cardioFile::loadFromBuffer error record dividers" << head.toHex(' ') << head;
            qDebug() << "cardioFile::loadFromBuffer parse record";
            return -18;
        }
        const uint16_t code = static_cast<uint16_t>(at[1] | (at[2] << 8));
        // Lengths are compared in 64 bits against the bytes really left, so
        // a length near 2^32 cannot wrap around the check.
        if (left < 12) {
            qDebug() << "cardioFile::loadFromBuffer error record end";
            qDebug() << "cardioFile::loadFromBuffer parse record";
            return -18;
        }
        const int64_t length = readLittleEndian32(at + 7);
        // The 11 bytes are the seven of the opening and the four of the length.
        crc = addCrcValue(crc, at, 11);
        // The 12 are those 11 bytes plus the closing quote: a record with 3 data bytes needs 15.
        // This also guarantees that the quote read at the new position exists.
        if (left < length + 12) {
            qDebug() << "cardioFile::loadFromBuffer error record end";
            qDebug() << "cardioFile::loadFromBuffer parse record";
            return -18;
        }
        const uint8_t* recordData = at + 11;
        crc = addCrcValue(crc, recordData, static_cast<uint32_t>(length));
        pos += 11 + length;

        if (data[pos] != kQuote) {
            const QByteArray shown(reinterpret_cast<const char*>(recordData),
                                   static_cast<int>(std::min<int64_t>(length, 32)));
            qDebug() << "cardioFile::loadFromBuffer error record end" << length << shown.toHex(' ');
            qDebug() << "cardioFile::loadFromBuffer parse record";
            return -18;
        }
        crc = addCrcValue(crc, data + pos, 1);
        ++pos;

        // Optional divider bytes; the last four bytes are always the trailer.
        for (const uint8_t divider : {uint8_t{0x0C}, kComma, kLineFeed}) {
            // Leaving four bytes untouched keeps a trailer that happens to begin with a divider
            // value from being shortened. Dividers that are skipped still count towards the CRC.
            if (size - pos > 4 && data[pos] == divider) {
                crc = addCrcValue(crc, data + pos, 1);
                ++pos;
            }
        }

        collector.add(code, std::vector<uint8_t>(recordData, recordData + length));
    }
}

int cardioFile::loadFromFile(const std::string& name)
{
    m_fileName = name;
    RecordCollector collector(m_records);

    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qDebug() << "cardioFile::loadFromFile cannot open" << file.fileName();
        return -1;
    }
    FileByteReader in(file);

    uint8_t byte = 0;
    if (!in.getByte(byte)) {
        return -2;
    }
    if (byte != kVersion) {
        return -3;
    }
    uint32_t crc = addCrcValue(kCrcStart, &byte, 1);

    // Reads one byte that must equal `expected` and adds it to the CRC.
    auto expectByte = [&](uint8_t expected, int unreadable, int wrong) {
        // Returns 0 on a match, so the `if` around each call is entered only on failure. The two
        // codes tell a missing byte from a wrong one.
        uint8_t b = 0;
        if (!in.getByte(b)) {
            return unreadable;
        }
        if (b != expected) {
            return wrong;
        }
        crc = addCrcValue(crc, &b, 1);
        return 0;
    };

    // Holds the next four bytes until it is clear whether they open a record (quote, code, quote)
    // or are the trailer. `carried` counts those already taken while looking for a divider.
    uint8_t candidate[4] = {};
    int carried = 0;
    for (;;) {
        for (int i = carried; i < 4; ++i) {
            if (!in.getByte(candidate[i])) {
                return -6;
            }
        }
        carried = 0;
        if (candidate[0] != kQuote || candidate[3] != kQuote) {
            break; // the trailer
        }
        // Added only once the bytes are known to open a record, because the trailer is not part of
        // its own CRC.
        crc = addCrcValue(crc, candidate, 4);
        const uint16_t code = static_cast<uint16_t>(candidate[1] | (candidate[2] << 8));

        if (int result = expectByte(kColon, -7, -8)) {
            return result;
        }
        if (int result = expectByte(kSpace, -9, -10)) {
            return result;
        }
        if (int result = expectByte(kQuote, -11, -12)) {
            return result;
        }
        uint8_t lengthBytes[4] = {};
        if (!in.read(lengthBytes, 4)) {
            return -13;
        }
        crc = addCrcValue(crc, lengthBytes, 4);
        const uint32_t length = readLittleEndian32(lengthBytes);
        std::vector<uint8_t> recordData;
        if (!in.readData(length, recordData)) {
            qDebug() << "cardioFile::loadFromFile record data incomplete" << code << length;
            return -14;
        }
        crc = addCrcValue(crc, recordData.data(), length);
        if (int result = expectByte(kQuote, -15, -16)) {
            return result;
        }

        // With exactly four bytes left they are the trailer, whatever their values. Without this
        // test, a CRC that begins with a comma and a line feed would be taken for a divider.
        if (in.exactlyLeft(4)) {
            collector.add(code, std::move(recordData));
            if (!in.read(candidate, 4)) {
                return -6;
            }
            break;
        }
        uint8_t next = 0;
        if (!in.getByte(next)) {
            return -17;
        }
        if (next == kComma) {
            uint8_t after = 0;
            if (!in.getByte(after)) {
                return -19;
            }
            collector.add(code, std::move(recordData));
            // Only the full pair is a divider and enters the CRC. Otherwise both bytes go back
            // into `candidate`, and the next round reads the remaining two.
            if (after == kLineFeed) {
                crc = addCrcValue(crc, &next, 1);
                crc = addCrcValue(crc, &after, 1);
            } else {
                candidate[0] = next;
                candidate[1] = after;
                carried = 2;
            }
            continue;
        }
        collector.add(code, std::move(recordData));
        // Records may follow one another without a divider: a quote read here becomes the first
        // byte of the next opening, and three more bytes complete it.
        candidate[0] = next;
        carried = 1;
    }

    const uint32_t stored = readLittleEndian32(candidate);
    // The stored value is the inverted running CRC, as saveToBuffer writes it. On a mismatch the
    // records stay in the list and only the return code reports it.
    if (stored != ~crc) {
        qDebug() << "file crc error:" << hexText(~crc) << hexText(stored);
        return -4;
    }
    return 0;
}
