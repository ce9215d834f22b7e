#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class cardioFile;
struct cardioRecord;

// Values of the main record format read straight out of a container, the
// value kind of every record code and a readable text of any record. None of
// them changes anything; a null container reads as an empty one.
class CardioFileHelpers
{
public:
    CardioFileHelpers() = delete;

    // Value kinds of getRecordType.
    enum RecordType : int {
        Binary = 0,
        Date = 1,
        Text = 2,
        Short = 3,
        Int = 4,
        ShortArray = 5,
        IntArray = 6,
    };

    // Mains filter in Hz: 50 (record 12), 60 (record 13) or 0.
    static int getNetFilterFreq(const cardioFile* file);
    // Anti-tremor filter in Hz: records 14-18 stand for 25-45 Hz when they
    // hold exactly 1; the highest set record wins; 0 when none is set.
    static int getAtFilterFreq(const cardioFile* file);
    // Drift filter: record 19 or record 20 non-zero.
    static bool getAdFilterState(const cardioFile* file);
    // Paper speed in mm/s from the index in record 21.
    static double getPaperSpeed(const cardioFile* file);
    // Family, given and middle name joined by single spaces, trimmed.
    static QString getPatientFIO(const cardioFile* file);

    static int getRecordType(uint16_t code);
    static QString getRecordTypeString(uint16_t code);
    // Name of a value kind; "unknown" for any other number.
    static QString recordTypeName(int type);
    static QString toString(const cardioRecord& record);
    // Whether an outside information system may overwrite the record.
    static bool canUpdateFromKis(uint16_t code);
};

// "0x" and the bytes as lower-case hexadecimal; after the byte at an index
// greater than `limit`, "..." ends the text.
QString convertVectorToHex(const std::vector<uint8_t>& bytes, uint64_t limit);
QString convertVectorToText(const std::vector<uint8_t>& bytes);
// "yyyy-MM-dd" for 4 bytes, "yyyy-MM-dd hh:mm:ss" for 7, else "invalid".
QString convertVectorToDate(const std::vector<uint8_t>& bytes);
// Exactly 4 bytes as an unsigned 32-bit value; "<empty>" or "<error size n>".
QString convertVectorToInt(const std::vector<uint8_t>& bytes);
// Signed 16-bit values joined by ", "; "<empty>" or "<error size>".
QString convertVectorToShortArray(const std::vector<uint8_t>& bytes);
// Signed 32-bit values joined by ", "; "<empty>" or "<error size>".
QString convertVectorToIntArray(const std::vector<uint8_t>& bytes);
