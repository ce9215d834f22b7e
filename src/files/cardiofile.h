#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One record of the container: a 16-bit code and its raw bytes.
struct cardioRecord
{
    uint16_t code = 0;
    std::vector<uint8_t> data;
};

// A record of signed 16-bit values, stored as 2 little-endian bytes each.
struct cardioShortRecord
{
    uint16_t code = 0;
    std::vector<int16_t> values;
};

// A record of signed 32-bit values, stored as 4 little-endian bytes each.
struct cardioIntRecord
{
    uint16_t code = 0;
    std::vector<int32_t> values;
};

// The tagged-record container under the system's own record files.
//
// An ordered list of records with at most one record per code. Adding a code
// that exists removes the old record and appends the new one, so the list is
// in order of last insertion and is written in that order. Bytes:
//
//   01, then per record  22 <code:2> 22 3A 20 22 <n:4> <n bytes> 22
//   with 2C 0A between two records, then the CRC-32 (IEEE 802.3) of every
//   byte before it; all numbers little-endian.
//
// The readers never throw: they answer 0 or a negative code and keep the
// records read before a failure; a value that cannot be read gives 0.
class cardioFile
{
public:
    static constexpr uint8_t kVersion = 0x01;
    static constexpr uint8_t kLineFeed = 0x0A;
    static constexpr uint8_t kQuote = 0x22;
    static constexpr uint8_t kSpace = 0x20;
    static constexpr uint8_t kColon = 0x3A;
    static constexpr uint8_t kComma = 0x2C;

    cardioFile() = default;

    // --- Writers: each removes the record of its code, then appends. ---
    void addNewRecord(cardioRecord record);
    void addNewRecord(uint16_t code, const std::string& text);
    // Bytes up to the terminator; a null pointer gives an empty record.
    void addNewRecord(uint16_t code, const char* text);
    void addNewRecord(uint16_t code, const QString& text);
    // `size` raw bytes; a null pointer gives an empty record.
    void addNewRecord(uint16_t code, const uint8_t* data, uint32_t size);
    void addNew1ByteRecord(uint16_t code, uint8_t value);
    void addNewByteRecord(uint16_t code, uint8_t value);
    void addNew2ByteRecord(uint16_t code, uint16_t value);
    void addNew4ByteRecord(uint16_t code, uint32_t value);
    void addNewIntRecord(uint16_t code, int32_t value);
    // "ddMMyyyy" gives a 4-byte date record, "ddMMyyyyhhmmss" a 7-byte
    // date-time record; any other length writes nothing. A field without a
    // digit is refused with a debug line and writes nothing. True when a
    // record was written.
    bool addNewDateRecord(uint16_t code, const std::string& text);
    bool addNewDateRecord(uint16_t code, const char* text);
    bool addNewDateRecord(uint16_t code, const QString& text);
    void addNewRecord(const cardioShortRecord& record);
    void addNewVectorRecord(uint16_t code, const QVector<short>& values);
    void addNewRecord(const cardioIntRecord& record);
    void addNewVectorRecord(uint16_t code, const QVector<int>& values);
    static cardioRecord convertShortRecordToCardioRecord(const cardioShortRecord& record);
    static cardioRecord convertIntRecordToCardioRecord(const cardioIntRecord& record);
    void deleteRecord(uint16_t code);

    // --- Readers: none changes the container. ---
    std::vector<uint8_t> getRecordByCode(uint16_t code) const;
    // False for a missing record and for an empty one.
    bool isRecordExists(uint16_t code) const;
    int getRecord(uint16_t code, std::string& out) const;
    std::string getRecordString(uint16_t code) const;
    QString getRecordQString(uint16_t code) const;
    // First byte as a signed 8-bit value.
    int get1ByteRecord(uint16_t code, int& out) const;
    // First 4 bytes as a signed 32-bit little-endian value.
    int get4ByteRecord(uint16_t code, int& out) const;
    int getRecord(uint16_t code, int& out) const;
    std::vector<int16_t> getShortArrayRecord(uint16_t code) const;
    std::vector<int32_t> getIntArrayRecord(uint16_t code) const;
    QVector<int> getIntQVectorRecord(uint16_t code) const;
    // "ddMMyyyy", or "ddMMyyyyhhmmss" for a 7-byte record; empty when the
    // record is missing, shorter than 4 bytes or outside 1800-2100.
    std::string getRecordDateTime(uint16_t code) const;
    QString getRecordDateTimeString(uint16_t code) const;

    // The records in list order, and the file name that `save` writes to.
    // On a temporary container they are handed out by value, so a loop over
    // `makeContainer().records()` does not read a destroyed container.
    const std::vector<cardioRecord>& records() const& { return m_records; }
    std::vector<cardioRecord> records() && { return std::move(m_records); }
    const std::string& fileName() const& { return m_fileName; }
    std::string fileName() && { return std::move(m_fileName); }

    // --- Whole container. ---
    // The container's bytes. A container of more than INT_MAX - 4096 bytes
    // does not fit in one byte array and is refused: the result is then
    // empty (never a valid container). Records of this system stay far
    // below that: 8,000,000 samples of twelve leads are 192 MB.
    QByteArray saveToBuffer() const;
    // Writes exactly the bytes of saveToBuffer() through WholeFileWriter, so
    // a failed write leaves an earlier file untouched (a folder without write
    // permission gets a direct write into the existing file). True when
    // written.
    // The stored file name is not changed.
    bool saveToFile(const std::string& name) const;
    // saveToFile with the stored file name; false when there is none.
    bool save() const;
    // Replace the content by the file's records (the name is kept for save).
    // 0, or -1 cannot open, -2 first byte unreadable, -3 version, -4 CRC,
    // -6 opening unreadable, -7/-8 colon, -9/-10 space, -11/-12 quote,
    // -13 length unreadable, -14 data incomplete, -15/-16 closing quote,
    // -17 byte after the closing quote unreadable, -19 byte after a comma
    // unreadable.
    int loadFromFile(const std::string& name);
    // Replace the content by the records in the bytes; the file name is
    // emptied. 0, or -1 fewer than 5 bytes, -3 version, -4 CRC or trailer
    // size, -18 malformed record.
    int loadFromBuffer(const QByteArray& bytes);

    // Running CRC-32 (IEEE 802.3, zlib's) over the bytes, without initial
    // value or final inversion: the result equals the byte-by-byte rule
    // crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF] of the reflected polynomial
    // 0xEDB88320, computed by zlib.
    static uint32_t addCrcValue(uint32_t crc, const uint8_t* data, uint32_t length);

private:
    const cardioRecord* findRecord(uint16_t code) const;

    std::vector<cardioRecord> m_records;
    std::string m_fileName;
};
