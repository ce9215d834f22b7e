/*
 * Turns the records of a container into single settings and readable text. Each getter reads fixed
 * record codes through two small helpers that accept a null container, so an absent value comes
 * out as 0 or as empty text. For display, toString looks up the kind of a record by its code in a
 * constant table and passes the bytes to the convertVector function of that kind. Those functions
 * check the length themselves and answer with a placeholder text where the bytes do not fit. The
 * constant tables are the only shared data, and no call depends on an earlier one.
 */
#include "files/cardiofilehelpers.h"

#include "files/cardiofile.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QStringList>
#include <QTime>

#include <iterator>

namespace {

using Kind = CardioFileHelpers::RecordType;

// An entry stores only its upper end, so the table works only in ascending order: an entry placed
// after a larger one would never be found. Code 3 passes the entries ending at 0, 1 and 2 and
// lands in the one ending at 4, Int.
struct CodeRange
{
    uint16_t last; // the range runs from the previous entry's last + 1
    Kind kind;
};

// Value kind of every record code, in ascending order of codes.
constexpr CodeRange kRecordKinds[] = {
    {0, Kind::Text},         {1, Kind::Date},         {2, Kind::Short},
    {4, Kind::Int},          {10, Kind::Text},        {11, Kind::Date},
    {23, Kind::Short},       {24, Kind::Binary},      {25, Kind::Int},
    {54, Kind::ShortArray},  {58, Kind::IntArray},    {59, Kind::Text},
    {89, Kind::IntArray},    {90, Kind::Int},         {141, Kind::ShortArray},
    {171, Kind::IntArray},   {172, Kind::Int},        {223, Kind::ShortArray},
    {253, Kind::IntArray},   {254, Kind::Int},        {305, Kind::ShortArray},
    {335, Kind::IntArray},   {336, Kind::Int},        {387, Kind::ShortArray},
    {417, Kind::IntArray},   {418, Kind::Int},        {469, Kind::ShortArray},
    {499, Kind::IntArray},   {500, Kind::Int},        {551, Kind::ShortArray},
    {581, Kind::IntArray},   {582, Kind::Int},        {633, Kind::ShortArray},
    {663, Kind::IntArray},   {664, Kind::Int},        {715, Kind::ShortArray},
    {745, Kind::IntArray},   {746, Kind::Int},        {797, Kind::ShortArray},
    {827, Kind::IntArray},   {828, Kind::Int},        {879, Kind::ShortArray},
    {909, Kind::IntArray},   {910, Kind::Int},        {961, Kind::ShortArray},
    {991, Kind::IntArray},   {992, Kind::Int},        {1063, Kind::ShortArray},
    {1067, Kind::Int},       {1103, Kind::IntArray},  {1104, Kind::Int},
    {1155, Kind::ShortArray}, {1185, Kind::IntArray}, {1186, Kind::Int},
    {1253, Kind::ShortArray}, {1283, Kind::IntArray}, {1284, Kind::Int},
    {1335, Kind::ShortArray}, {1365, Kind::IntArray}, {1366, Kind::Int},
    {1417, Kind::ShortArray}, {1447, Kind::IntArray}, {1448, Kind::Int},
    {1515, Kind::ShortArray}, {1545, Kind::IntArray}, {1546, Kind::Int},
    {1597, Kind::ShortArray}, {1627, Kind::IntArray}, {1628, Kind::Int},
    {1679, Kind::ShortArray}, {1709, Kind::IntArray}, {1710, Kind::Int},
    {1777, Kind::ShortArray}, {1807, Kind::IntArray}, {1808, Kind::Int},
    {1859, Kind::ShortArray}, {1889, Kind::IntArray}, {1890, Kind::Int},
    {1941, Kind::ShortArray}, {1971, Kind::IntArray}, {1972, Kind::Int},
    {2039, Kind::ShortArray}, {2069, Kind::IntArray}, {2070, Kind::Int},
    {2125, Kind::ShortArray}, {2129, Kind::Int},      {2134, Kind::IntArray},
    {2136, Kind::Int},       {2138, Kind::IntArray},  {2141, Kind::Int},
    {2162, Kind::Text},      {2164, Kind::ShortArray}, {2165, Kind::Int},
    {65535, Kind::Binary},
};

// Names of the value kinds, indexed by kind.
const char* const kRecordKindNames[] = {
    "binary", "date", "text", "short", "int", "short array", "int array",
};

// Paper speeds in mm/s, indexed by the value of record 21.
constexpr double kPaperSpeeds[] = {5.0, 10.0, 12.5, 25.0, 50.0};
// Used when the index lies outside the table.
constexpr double kDefaultPaperSpeed = 25.0;

// Records an outside information system may overwrite: the codes from
// `first` to `last` answer `allowed`; codes in no range are unknown.
struct KisRange
{
    uint16_t first;
    uint16_t last;
    bool allowed;
};
// Both ends are stored here, so gaps are possible: code 24 and the codes above 2165 lie in no
// range.
constexpr KisRange kKisRanges[] = {
    {0, 4, true},      {5, 5, false},      {6, 6, true},       {7, 23, false},
    {25, 25, false},   {26, 26, true},     {27, 58, false},    {59, 2136, true},
    {2137, 2137, false}, {2138, 2165, true},
};

// The status of the read is dropped, so a null container, a missing record and a stored 0 all give
// 0. The byte is signed: 0xFF arrives as -1.
int oneByte(const cardioFile* file, uint16_t code)
{
    int value = 0;
    if (file) {
        file->get1ByteRecord(code, value);
    }
    return value;
}

QString text(const cardioFile* file, uint16_t code)
{
    return file ? file->getRecordQString(code) : QString();
}

// Needs four readable bytes; the callers check the length first. Each byte is widened to unsigned
// before the shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int. FE FF
// FF FF becomes 0xFFFFFFFE, which is -2.
int32_t signed32(const uint8_t* bytes)
{
    const uint32_t raw = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
                         | (static_cast<uint32_t>(bytes[2]) << 16)
                         | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(raw);
}

} // namespace

// Record 12 is asked first, so 50 wins when both records are set. The test is for a positive
// value: a byte of 0x80 or more reads as negative and counts as off.
int CardioFileHelpers::getNetFilterFreq(const cardioFile* file)
{
    if (oneByte(file, 12) > 0) {
        return 50;
    }
    if (oneByte(file, 13) > 0) {
        return 60;
    }
    return 0;
}

int CardioFileHelpers::getAtFilterFreq(const cardioFile* file)
{
    int frequency = 0;
    // The loop has no early exit, which is what lets the highest record win: with 14 and 17 both
    // set, 25 is overwritten by 25 + 5 * 3 = 40.
    for (int i = 0; i < 5; ++i) {
        if (oneByte(file, static_cast<uint16_t>(14 + i)) == 1) {
            frequency = 25 + 5 * i;
        }
    }
    return frequency;
}

bool CardioFileHelpers::getAdFilterState(const cardioFile* file)
{
    // Compares with zero rather than testing for a positive value, so bytes that read as negative
    // also count as on.
    return oneByte(file, 19) != 0 || oneByte(file, 20) != 0;
}

double CardioFileHelpers::getPaperSpeed(const cardioFile* file)
{
    const int index = oneByte(file, 21);
    // The signed byte can be negative, so both ends are checked before indexing: 0xFF gives -1 and
    // the default speed. A missing record reads as index 0 and therefore gives 5 mm/s, not the
    // default.
    if (index < 0 || index >= static_cast<int>(std::size(kPaperSpeeds))) {
        return kDefaultPaperSpeed;
    }
    return kPaperSpeeds[index];
}

QString CardioFileHelpers::getPatientFIO(const cardioFile* file)
{
    const QString joined = text(file, 0) + QLatin1Char(' ') + text(file, 2143) + QLatin1Char(' ')
                           + text(file, 2144);
    // Trimming removes only the outer spaces. When just the middle part is empty, both separators
    // remain between the other two.
    return joined.trimmed();
}

int CardioFileHelpers::getRecordType(uint16_t code)
{
    // The first entry whose end is not below the code decides. Code 100 passes the entry ending at
    // 90 and stops at 141, ShortArray.
    for (const CodeRange& range : kRecordKinds) {
        if (code <= range.last) {
            return range.kind;
        }
    }
    // Not reached while the last table entry ends at 65535, the largest 16-bit code.
    return Binary;
}

QString CardioFileHelpers::recordTypeName(int type)
{
    // The number may come from any caller, so it is checked before indexing. The name table must
    // keep the order of RecordType; a new kind needs its name at the same position.
    if (type < 0 || type >= static_cast<int>(std::size(kRecordKindNames))) {
        return QStringLiteral("unknown");
    }
    return QString::fromLatin1(kRecordKindNames[type]);
}

QString CardioFileHelpers::getRecordTypeString(uint16_t code)
{
    return recordTypeName(getRecordType(code));
}

// The kind follows from the code alone, never from the data, so a record with an unexpected length
// shows the placeholder of its converter.
QString CardioFileHelpers::toString(const cardioRecord& record)
{
    switch (getRecordType(record.code)) {
    case Date:
        return convertVectorToDate(record.data);
    case Text:
        return convertVectorToText(record.data);
    case Short:
        if (record.data.empty()) {
            return QStringLiteral("<empty>");
        }
        // Only the first byte counts, read as signed: 0xFF shows as -1 and further bytes are
        // ignored.
        return QString::number(static_cast<int8_t>(record.data.front()));
    case Int:
        return convertVectorToInt(record.data);
    case ShortArray:
        return convertVectorToShortArray(record.data);
    case IntArray:
        return convertVectorToIntArray(record.data);
    case Binary:
    default:
        // With a limit of 30, index 31 is the first beyond it, so at most 32 bytes are shown; a
        // record of 31 bytes appears whole.
        return convertVectorToHex(record.data, 30);
    }
}

bool CardioFileHelpers::canUpdateFromKis(uint16_t code)
{
    for (const KisRange& range : kKisRanges) {
        if (code >= range.first && code <= range.last) {
            return range.allowed;
        }
    }
    // A code in no range is logged in hexadecimal, 24 as "18", and still answers true.
    qDebug() << "CardioFileHelpers::canUpdateFromKis code unknown:" << QString::number(code, 16);
    return true;
}

QString convertVectorToHex(const std::vector<uint8_t>& bytes, uint64_t limit)
{
    static const char kDigits[] = "0123456789abcdef";
    QString result = QStringLiteral("0x");
    for (uint64_t i = 0; i < bytes.size(); ++i) {
        result.append(QLatin1Char(kDigits[bytes[i] >> 4]));
        result.append(QLatin1Char(kDigits[bytes[i] & 0x0F]));
        // Tested after the byte is appended, so the byte that passes the limit is still part of
        // the text.
        if (i > limit) {
            result.append(QStringLiteral("..."));
            break;
        }
    }
    return result;
}

QString convertVectorToText(const std::vector<uint8_t>& bytes)
{
    // The length is passed explicitly, so the bytes need no terminator.
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<int>(bytes.size()));
}

QString convertVectorToDate(const std::vector<uint8_t>& bytes)
{
    const QString invalid = QStringLiteral("invalid");
    // The length is settled before any indexing, since the year needs bytes 2 and 3 and the time
    // bytes 4 to 6.
    if (bytes.size() != 4 && bytes.size() != 7) {
        return invalid;
    }
    // Day and month come first, then the year with its low byte first: 1F 0C E7 07 is day 31,
    // month 12, year 0x07E7 = 2023, shown as 2023-12-31.
    const int year = bytes[2] | (bytes[3] << 8);
    const QDate date(year, bytes[1], bytes[0]);
    if (bytes.size() == 4) {
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : invalid;
    }
    // QDateTime takes an invalid time for midnight, so the time is checked
    // on its own.
    const QTime time(bytes[4], bytes[5], bytes[6]);
    if (!date.isValid() || !time.isValid()) {
        return invalid;
    }
    const QDateTime dateTime(date, time, Qt::LocalTime);
    // Qt may reject a local time skipped by a daylight-saving change although date and time are
    // each valid; the result is then "invalid" too.
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : invalid;
}

QString convertVectorToInt(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        return QStringLiteral("<empty>");
    }
    if (bytes.size() != 4) {
        return QStringLiteral("<error size %1>").arg(bytes.size());
    }
    // The cast back to unsigned makes FF FF FF FF print as 4294967295, whereas
    // convertVectorToIntArray prints the same bytes as -1.
    return QString::number(static_cast<uint32_t>(signed32(bytes.data())));
}

QString convertVectorToShortArray(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        return QStringLiteral("<empty>");
    }
    if (bytes.size() < 2) {
        return QStringLiteral("<error size>");
    }
    QStringList values;
    // The condition requires a complete pair, so an odd last byte is dropped: 5 bytes give 2
    // values.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        values.append(QString::number(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8))));
    }
    return values.join(QStringLiteral(", "));
}

QString convertVectorToIntArray(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        return QStringLiteral("<empty>");
    }
    if (bytes.size() < 4) {
        return QStringLiteral("<error size>");
    }
    QStringList values;
    // Only complete groups of four are read: 10 bytes give 2 values and the last 2 bytes are
    // ignored.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        values.append(QString::number(signed32(bytes.data() + i)));
    }
    return values.join(QStringLiteral(", "));
}
