/*
 * Converts between an ECG document and the bytes of a container whose records are found by numeric
 * code. Reading checks the container, takes the lead system first because the samples depend on
 * it, builds the document and then fills in marks and measured values. Writing adds the same
 * records and returns the container's bytes. Marks and measured values pass through
 * handleDocumentData() in both directions, with a mode that selects reading or writing, so one
 * mapping of codes serves both. Reading reports failure by an exception, writing by an empty
 * array.
 */
#include "files/nelvofileformat.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <exception>
#include <ios>
#include <system_error>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Source = ECGParameterSource;
using LocalType = ECGComplexLocalParameterTypes;
using GlobalType = ECGComplexGlobalParameterTypes;

// AUTO per-lead values always belong to the twelve standard leads, whatever
// the record's lead system.
constexpr std::array<ECGChannelNames, 12> _standardLeads{
    ECGChannelNames::I,  ECGChannelNames::II, ECGChannelNames::III, ECGChannelNames::aVR,
    ECGChannelNames::aVL, ECGChannelNames::aVF, ECGChannelNames::V1, ECGChannelNames::V2,
    ECGChannelNames::V3, ECGChannelNames::V4, ECGChannelNames::V5, ECGChannelNames::V6,
};

// Lead indexes given to the code functions run from 1 to this count; the tables are indexed with
// leadIndex - 1.
constexpr int kLeadIndexCount = 12;

// A per-lead block holds 82 values: marks 1..30 at offsets 0..29, the R
// count at 30, complex parameters 0..43 at 31 + t and 45..51 at 30 + t.
// aST2 (44) has codes of its own.
constexpr int kMarkOffset = 0;
constexpr int kRCountOffset = 30;
// Offsets run from 0 to 81. Parameter 43 falls on 31 + 43 = 74 and parameter 45 on 30 + 45 = 75,
// so leaving out 44 makes no gap, and parameter 51 takes the last place, 81.
constexpr int kBlockSize = 82;

// AUTO blocks follow one another without gaps: lead k starts at 60 + 82 * (k - 1), so lead 12
// covers 962 to 1043.
constexpr int kAutoBlockStart = 60;
// Starts lie 82 apart, or 98 after a block that runs into a skipped run. The second block starts
// at 1156, jumps from 1231 to 1248 and ends at 1253, which is why the third starts at 1254.
constexpr std::array<int, kLeadIndexCount> kUserBlockStarts{
    1074, 1156, 1254, 1336, 1418, 1516, 1598, 1680, 1778, 1860, 1942, 2040,
};
// USER codes never take these runs of 16; a block that would reach one
// continues 16 codes higher.
constexpr std::array<int, 4> kSkippedUserRuns{1232, 1488, 1744, 2000};
constexpr int kSkippedRunLength = 16;

// The lead index from 1 to 12 is added to these bases, which gives 1044 to 1055 for AUTO, straight
// after the last AUTO block, and 2169 to 2180 for USER.
constexpr int kAutoAST2Base = 1043;
constexpr int kUserAST2Base = 2168;

// AUTO ash (38) of V3 and V4 is stored outside the block rule.
constexpr quint16 kAutoAshV3 = 12575;
constexpr quint16 kAutoAshV4 = 13887;

// Gives the place of a parameter within a lead block: 0 maps to 31, 43 to 74, 45 to 75 and 51 to
// 81. Callers must test for -1 before adding the result to a block start.
int localParameterOffset(LocalType type)
{
    const int t = static_cast<int>(type);
    if (t >= 0 && t <= 43)
        return 31 + t;
    if (t >= 45 && t <= 51)
        return 30 + t;
    return -1; // aST2 and values outside the enumeration
}

// The inner lists are paired by position with storedGlobalDurations, storedStatistics and
// storedGlobalMarks. Reordering only one side would store values under the codes of other
// quantities, and existing files would be read wrongly.
constexpr NelvoFileFormat::GlobalCodes kAutoGlobalCodes{
    {1060, 1061, 1062, 1063}, {1064, 1065, 1066, 1067}, {1068, 1069, 1070, 1071, 1072}, 1073, 2163, 2164, 2165,
};
constexpr NelvoFileFormat::GlobalCodes kUserGlobalCodes{
    {2122, 2123, 2124, 2125}, {2126, 2127, 2128, 2129}, {2130, 2131, 2132, 2133, 2134}, 2135, 2166, 2167, 2168,
};

bool isReadOrWrite(int mode)
{
    return mode == NelvoFileFormat::ReadDocumentData || mode == NelvoFileFormat::WriteDocumentData;
}

QVector<int> toIntVector(const QList<int>& values)
{
    return QVector<int>(values.begin(), values.end());
}

QList<int> toIntList(const std::vector<int32_t>& values)
{
    QList<int> list;
    list.reserve(static_cast<int>(values.size()));
    for (const int32_t value : values)
        list.append(value);
    return list;
}

// The bytes of the record of `code`, or null when the file has none.
const std::vector<uint8_t>* recordBytes(const cardioFile& file, quint16 code)
{
    // The first record with the code wins. The result points into the file's own storage, which
    // spares a copy of the lead data but ties the pointer to an unchanged file. An empty record
    // gives a pointer to an empty vector, not null.
    for (const cardioRecord& record : file.records()) {
        if (record.code == code)
            return &record.data;
    }
    return nullptr;
}

// The code depends on the lead system as well as on the channel. When no row matches, code keeps
// its old value, so the result has to be tested first.
bool fileLeadCode(ECGLeadSystems system, ECGChannelNames channel, quint16& code)
{
    for (const auto& entry : NelvoFileFormat::fileLeadEntries) {
        if (entry.leadSystem == system && entry.channel == channel) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

bool channelOfByte(quint8 byte, ECGChannelNames& channel)
{
    for (const auto& entry : NelvoFileFormat::custom_channel_entries) {
        if (entry.byte == byte) {
            channel = entry.channel;
            return true;
        }
    }
    return false;
}

// The reverse of channelOfByte() over the same table, which is what lets a written channel list be
// read back. byte is left alone when the channel has no entry.
bool byteOfChannel(ECGChannelNames channel, quint8& byte)
{
    for (const auto& entry : NelvoFileFormat::custom_channel_entries) {
        if (entry.channel == channel) {
            byte = entry.byte;
            return true;
        }
    }
    return false;
}

bool isSet(const cardioFile& file, quint16 code)
{
    int value = 0;
    if (file.getRecordByCode(code).empty())
        return false; // missing counts as 0, without the container's log line
    file.get1ByteRecord(code, value);
    return value != 0;
}

// Truncation turns 12.9 into 12 and -12.9 into -12. The range test is written as a negation
// because each comparison with NaN is false, so NaN takes the early return too; converting such
// values directly would be undefined in C++.
qint32 encodeScaled(double value)
{
    // Truncation toward zero; NaN, infinities and values outside the 32-bit
    // range become the smallest 32-bit value.
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

// A stored duration d read back is d / 1000, which times 1000 can land a unit
// of rounding below d; truncating that would lose a thousandth on every
// reading and writing. A product within a few units of rounding of a whole
// number is that number.
qint32 encodeThousandths(double milliseconds)
{
    // With a stored 1001 the value read is 1.001, and 1.001 * 1000 comes out just below 1001.
    // Truncation would give 1000; the nearest whole number is within the tolerance, so 1001 is
    // returned. For 1.0015 the product is half a unit from a whole number and is truncated to
    // 1001.
    const double product = milliseconds * 1000.0;
    const double nearest = std::nearbyint(product);
    if (std::isfinite(product) && nearest >= -2147483648.0 && nearest < 2147483648.0
        && std::fabs(product - nearest) <= std::fabs(nearest) * 4.0 * std::numeric_limits<double>::epsilon())
        return static_cast<qint32>(nearest);
    return encodeScaled(product);
}

} // namespace

// One format object serves the whole process. It is created on the first call and never deleted,
// so containers may keep a plain pointer to it.
NelvoFileFormat* NelvoFileFormat::instance()
{
    static NelvoFileFormat* const shared = new NelvoFileFormat(nullptr);
    return shared;
}

// The extensions must be in lower case, because supports() lowers the suffix of the file name
// before it looks here.
NelvoFileFormat::NelvoFileFormat(QObject* parent)
    : ECGFileFormatBase(parent)
    , m_extensions{QStringLiteral("vecg"), QStringLiteral("decg"), QStringLiteral("gecg"), QStringLiteral("iecg")}
{
}

bool NelvoFileFormat::canSerialize()
{
    return true;
}

bool NelvoFileFormat::canDeserialize()
{
    return true;
}

bool NelvoFileFormat::supports(const QString& fileName)
{
    // The suffix is what follows the last "." of the last path component.
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    // "a/rec.VECG" gives the suffix "vecg" and is supported. "dir.vecg/rec" has no dot in its last
    // component, and "rec." has nothing after the dot; both give an empty suffix and are refused.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    return !suffix.isEmpty() && m_extensions.contains(suffix);
}

QString NelvoFileFormat::supportedSchemeName()
{
    // The registry of formats tells formats apart by this text, so it serves as an identity as
    // well as a file dialog filter.
    return tr("Файлы ЭКГ Nelvo (*.vecg *.decg *.gecg *.iecg)");
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

ECGDocument NelvoFileFormat::DeserializeDocument(const QByteArray& bytes)
{
    cardioFile file;
    // A non-zero status is not final: a complete container followed by extra bytes is still
    // accepted when the check below can prove it complete.
    const int loaded = file.loadFromBuffer(bytes);
    if (loaded != 0 && !isWholeContainerWithTail(file, bytes)) {
        // Not a container, cut short or a failed checksum: what was read
        // before the damage is not handed out as the record.
        qDebug() << "NelvoFileFormat::DeserializeDocument the container is damaged:" << loaded;
        throw std::invalid_argument(DamagedContainerMessage);
    }

    // Frank and Slopak have no conversion: std::invalid_argument leaves here,
    // and callers expect it.
    const LeadSystemConversion conversion = ReadLeadSystemConversion(file);

    // Nothing else may escape into the caller's event loop.
    try {
        const RecordedSampleArray samples = ReadSampleArray(file, conversion);
        const PatientRecord patient = ReadPatient(file);
        const DoctorRecord doctor = ReadDoctor(file);
        const DeviceRecord device = ReadDevice(file);
        const ECGStudy study = ReadStudy(file);
        const AutoGlobalEcgParameters axes = ReadAutoGlobalEcgParameters(file);
        const AutoGlobalRheoParameters respiration = ReadAutoGlobalRheoParameters(file);
        const QList<unsigned short> codes = ReadInterpretationCodes(file);
        const QString ident = file.getRecordQString(IdentText);

        // The complex parameters start out empty here. handleDocumentData() sets them, together
        // with the marks, once the document has its samples and lead system. The identification
        // text is passed both parsed into an index and as it stands in the file.
        ECGDocument document(samples, doctor, patient, device, study, axes, respiration, ECGComplexParameters(),
                             ECGIndex::createFromIdent(ident), QString(), codes, ident);
        handleDocumentData(file, document, ReadDocumentData);
        return document;
    } catch (const std::ios_base::failure&) {
        // This handler must stand before the general one: std::ios_base::failure derives from
        // std::exception, and a record that is too long would otherwise be reported as a damaged
        // container.
        throw; // a record too long to load whole
    } catch (const std::exception& error) {
        // Other standard exceptions, std::bad_alloc among them, are logged and then replaced by
        // the damaged-container exception after the block.
        qDebug() << "NelvoFileFormat::DeserializeDocument cannot build the record:" << error.what();
    }
    throw std::invalid_argument(DamagedContainerMessage);
}

bool NelvoFileFormat::isWholeContainerWithTail(const cardioFile& file, const QByteArray& bytes)
{
    // Files of older writers may carry bytes after a complete container. The
    // records read are written again the way every writer of the format
    // writes them; the file holds a whole container when those bytes, with
    // their checksum, stand at its start.
    if (file.records().empty())
        return false;
    // The records are added in the order in which they were read, since the comparison is made
    // byte by byte.
    cardioFile rebuilt;
    for (const cardioRecord& record : file.records())
        rebuilt.addNewRecord(record);
    const QByteArray whole = rebuilt.saveToBuffer();
    // The file has to be strictly longer: with equal sizes there is no tail that could explain the
    // failed load. A 100-byte container followed by 20 stray bytes passes; a change in any of the
    // first 100 bytes makes it fail.
    return !whole.isEmpty() && bytes.size() > whole.size() && bytes.startsWith(whole);
}

LeadSystemConversion NelvoFileFormat::ReadLeadSystemConversion(const cardioFile& file) const
{
    // The first byte selects the lead system by its position in leadSystemEntries, and each
    // further byte names a channel. A missing or empty record gives the default conversion.
    const std::vector<uint8_t> record = file.getRecordByCode(LeadSystemRecord);
    if (record.empty())
        return LeadSystemConversion();

    // The byte is taken as signed, so values from 128 up turn negative and fall back to the
    // default conversion, as do numbers past the end of the table.
    const int code = static_cast<qint8>(record.front());
    if (code < 0 || code >= static_cast<int>(leadSystemEntries.size()))
        return LeadSystemConversion();
    const ECGLeadSystems system = leadSystemEntries[static_cast<std::size_t>(code)];

    // A custom list may name a channel more than once, but no list a record
    // is made with comes near MostListedChannels entries; what a damaged
    // record carries beyond that (a record 22 of millions of bytes), and
    // bytes that name no channel, are skipped and logged once.
    QList<ECGChannelNames> channels;
    bool withResp = false;
    std::size_t unknown = 0;
    std::size_t i = 1;
    // The limit counts accepted channels only; a byte that names no channel does not use up a
    // place in the list.
    for (; i < record.size() && static_cast<std::size_t>(channels.size()) < MostListedChannels; ++i) {
        ECGChannelNames channel = ECGChannelNames::None;
        if (!channelOfByte(record[i], channel)) {
            ++unknown;
            continue;
        }
        channels.append(channel);
        if (channel == ECGChannelNames::Resp)
            withResp = true;
        qDebug() << "found channel " << LeadSystemConversion::GetChannelName(channel);
    }
    // This is 0 when the loop ran to the end of the record. If the list filled up with i at 7 in a
    // record of 10 bytes, 3 bytes are left over.
    const std::size_t beyond = record.size() - i;
    if (unknown > 0 || beyond > 0)
        qDebug().nospace() << "NelvoFileFormat::ReadLeadSystemConversion skipped " << unknown
                           << " channel bytes that name no channel and " << beyond << " bytes past the "
                           << MostListedChannels << " channels a list can hold";

    // Only a custom system takes its channels and their order from the record. For the other
    // systems the list matters only for whether respiration occurs in it.
    if (system == ECGLeadSystems::Custom)
        return LeadSystemConversion(channels);
    // Frank and Slopak have no conversion: std::invalid_argument leaves here.
    return LeadSystemConversion(system, withResp);
}

RecordedSampleArray NelvoFileFormat::ReadSampleArray(const cardioFile& file,
                                                     const LeadSystemConversion& conversion) const
{
    int frequency = 0;
    // Without a readable sampling frequency the result is a default array, whatever leads the file
    // holds.
    if (file.get4ByteRecord(SamplingFrequency, frequency) != 0)
        return RecordedSampleArray();
    qDebug() << "sampling frequency is: " << frequency;

    // The record is as long as its longest lead, which the lead records'
    // byte counts tell before anything is decoded. A shorter lead reads as 0
    // past its end, and respiration fills the samples it has values for;
    // neither cuts the other leads.
    struct Lead
    {
        ECGChannelNames channel;
        // Points into the file's records. It stays valid because the file is not changed while
        // this function runs.
        const std::vector<uint8_t>* bytes;
    };
    const ECGLeadSystems system = conversion.leadSystemType();
    std::vector<Lead> leads;
    const std::vector<uint8_t>* respiration = nullptr;
    std::size_t respirationCount = 0;
    std::size_t longest = 0;
    for (const ECGChannelNames channel : conversion.channelTypes()) {
        quint16 code = 0;
        // A channel without a code in this lead system is skipped, and the remaining channels are
        // still read.
        if (!fileLeadCode(system, channel, code)) {
            qDebug() << "cannot find: " << LeadSystemConversion::GetChannelName(channel);
            continue;
        }
        const std::vector<uint8_t>* const bytes = recordBytes(file, code);
        std::size_t count = 0;
        if (channel == ECGChannelNames::Resp) {
            respiration = bytes;
            // Respiration values take four bytes each. Their count is kept apart from longest, so
            // respiration never stretches a record that has lead samples.
            respirationCount = bytes ? bytes->size() / 4 : 0;
            count = respirationCount;
        } else {
            // Lead samples take two bytes, and the division drops an incomplete one: 7 bytes count
            // as 3 samples.
            count = bytes ? bytes->size() / 2 : 0;
            // A lead longer than any record is refused rather than cut: a cut
            // record saved again would overwrite the file without its tail.
            if (count > static_cast<std::size_t>(RecordedSampleArray::MaxSamples)) {
                qDebug() << "NelvoFileFormat::ReadSampleArray lead" << LeadSystemConversion::GetChannelName(channel)
                         << "holds" << count << "samples, more than" << RecordedSampleArray::MaxSamples;
                throw std::ios_base::failure(TooManySamplesMessage, std::make_error_code(std::io_errc::stream));
            }
            longest = std::max(longest, count);
            if (count > 0)
                leads.push_back(Lead{channel, bytes});
        }
        qDebug() << "reading " << LeadSystemConversion::GetChannelName(channel) << " code = " << code << " with "
                 << count << " samples";
    }

    // A record of respiration alone is as long as its values take.
    qint64 length = static_cast<qint64>(longest);
    // Applies only when no lead holds a sample. Each respiration value then stands for
    // FileRespirationStep samples.
    if (length == 0 && respirationCount > 0) {
        const qint64 wanted = static_cast<qint64>(respirationCount) * FileRespirationStep;
        if (wanted > RecordedSampleArray::MaxSamples) {
            qDebug() << "NelvoFileFormat::ReadSampleArray respiration of" << wanted << "samples bounded to"
                     << RecordedSampleArray::MaxSamples;
        }
        // A record of respiration alone is cut at the limit and logged, whereas a lead that is too
        // long is refused above.
        length = std::min<qint64>(wanted, RecordedSampleArray::MaxSamples);
    }

    // The samples are made once at their full length and each record is
    // decoded straight into them, one after the other. The array takes them
    // only when they are complete and is not written here again, so no write
    // finds them shared and copies them (this function's reference goes at
    // its return); its constructor analyses the hardware marks once.
    //
    // Grown from empty, the vector takes the block size Qt gives a growing
    // vector (a power of two of bytes), as the array's own writers do.
    // Records opened one after another then get a block of that size back
    // from the allocator without new pages; an exact size had every read of
    // a 10-minute record fault its samples in afresh.
    QVector<RecordedSample> base;
    base.resize(static_cast<int>(length));
    // With length 0 the pointer is never used: there is then no lead in the list, the respiration
    // block is skipped and no mark index can be below length.
    RecordedSample* const out = length > 0 ? base.data() : nullptr;
    for (const Lead& lead : leads) {
        // Into the lead's raw channel with its sign, so that the lead reads
        // back as stored; a lead without a raw channel is not kept.
        const LeadSystemConversion::LeadConversion entry = conversion.GetConversionFromSystem(lead.channel);
        if (entry.rawChannel == ECGChannelNames::None)
            continue;
        const uint8_t* const bytes = lead.bytes->data();
        const std::size_t count = lead.bytes->size() / 2;
        // count cannot pass the end of the samples, because length is the largest of these counts
        // whenever a lead is in the list.
        for (std::size_t i = 0; i < count; ++i) {
            // The product is formed as an int and cut back to 16 bits on the next line. An
            // inverted -32768 becomes 32768 and is kept as -32768.
            const int value = entry.sign * qFromLittleEndian<qint16>(bytes + 2 * i);
            out[i].ecgSample.setValue(entry.rawChannel, static_cast<short>(static_cast<quint16>(value & 0xFFFF)));
        }
    }
    if (respiration && length > 0) {
        const uint8_t* const bytes = respiration->data();
        std::size_t k = 0;
        // Value k goes to sample k * FileRespirationStep and the samples between are not written.
        // The loop ends at the last value or at the end of the samples, whichever comes first.
        for (qint64 position = 0; k < respirationCount && position < length; ++k, position += FileRespirationStep)
            out[position].rheoSample.SetValue(qFromLittleEndian<qint32>(bytes + 4 * k));
        if (k < respirationCount && longest > 0) {
            qDebug() << "NelvoFileFormat::ReadSampleArray" << respirationCount - k
                     << "respiration values lie past the last lead sample";
        }
    }
    // Hardware marks as sample indexes; an index outside the samples is skipped.
    const std::array<std::pair<ECGGlobalMarks, quint16>, 3> marks{{
        {ECGGlobalMarks::HWBeat, HWBeatSamples},
        {ECGGlobalMarks::HWPacemaker, HWPacemakerSamples},
        {ECGGlobalMarks::HWLeadBreak, HWLeadBreakSamples},
    }};
    for (const auto& mark : marks) {
        for (const int32_t index : file.getIntArrayRecord(mark.second)) {
            if (index >= 0 && index < length)
                out[index].ecgSample.setHWGlobalMark(mark.first);
        }
    }
    return RecordedSampleArray(conversion, base, frequency, FileRespirationStep);
}

PatientRecord NelvoFileFormat::ReadPatient(const cardioFile& file) const
{
    PatientRecord patient;
    patient.setGivenName(file.getRecordQString(PatientGivenName));
    patient.setFamilyName(file.getRecordQString(PatientFamilyName));
    patient.setMiddleName(file.getRecordQString(PatientMiddleName));
    patient.setIdent(file.getRecordQString(PatientIdent));

    int sex = 0;
    file.get1ByteRecord(PatientSex, sex);
    patient.setSex(sex);

    // The text holds day, month and year without separators, so 5 March 1980 is "05031980". No
    // text at all gives the current date, while text that does not parse gives an invalid date.
    // AddRecord() formats with the same pattern, and the two must stay alike.
    const QString birthDate = file.getRecordDateTimeString(PatientBirthDate);
    patient.setBirthDate(birthDate.isEmpty() ? QDate::currentDate()
                                             : QDate::fromString(birthDate, tr("ddMMyyyy")));

    int height = 0;
    file.get4ByteRecord(PatientHeight, height);
    patient.setHeight(height);
    int weight = 0;
    file.get4ByteRecord(PatientWeight, weight);
    patient.setWeight(weight);
    patient.setMedication(file.getRecordQString(PatientMedication));
    return patient;
}

DoctorRecord NelvoFileFormat::ReadDoctor(const cardioFile& file) const
{
    return DoctorRecord(file.getRecordQString(OrganizationName), file.getRecordQString(DoctorUserName));
}

DeviceRecord NelvoFileFormat::ReadDevice(const cardioFile& file) const
{
    // The file has a flag for each mode, not one number. If both mains flags were set, 50 Hz would
    // win because it is tested first; without a set flag the filter is disabled.
    MainsFilterMode mains = MainsFilterMode::MDisabled;
    if (isSet(file, Mains50Hz))
        mains = MainsFilterMode::M50Hz;
    else if (isSet(file, Mains60Hz))
        mains = MainsFilterMode::M60Hz;

    // The order of this table must follow the record codes, since the loop adds its index to
    // AntiTremor25Hz. The first flag set decides.
    static constexpr std::array<AntiTremorFilterMode, 5> tremorModes{
        AntiTremorFilterMode::AT25Hz, AntiTremorFilterMode::AT30Hz, AntiTremorFilterMode::AT35Hz,
        AntiTremorFilterMode::AT40Hz, AntiTremorFilterMode::AT45Hz,
    };
    AntiTremorFilterMode tremor = AntiTremorFilterMode::ATDisabled;
    for (std::size_t i = 0; i < tremorModes.size(); ++i) {
        if (isSet(file, static_cast<quint16>(AntiTremor25Hz + i))) {
            tremor = tremorModes[i];
            break;
        }
    }

    AntiDriftFilterMode drift = AntiDriftFilterMode::ADDisabled;
    if (isSet(file, AntiDrift005))
        drift = AntiDriftFilterMode::AD005;
    else if (isSet(file, AntiDrift050))
        drift = AntiDriftFilterMode::AD050;

    return DeviceRecord(file.getRecordQString(DeviceSerial), file.getRecordQString(DeviceName), QString(),
                        DeviceFilterState(mains, tremor, drift));
}

ECGStudy NelvoFileFormat::ReadStudy(const cardioFile& file) const
{
    // Day, month, year and time stand without separators: "05032020143000" is 5 March 2020,
    // 14:30:00. A missing text gives an invalid date-time, which the writer in turn leaves out.
    const QString acquired = file.getRecordDateTimeString(StudyAcquired);
    return ECGStudy(QDateTime::fromString(acquired, tr("ddMMyyyyhhmmss")),
                    file.getRecordQString(StudyConclusion));
}

AutoGlobalEcgParameters NelvoFileFormat::ReadAutoGlobalEcgParameters(const cardioFile& file) const
{
    // readShortValue() leaves its target alone when a record is missing or empty, so such an axis
    // stays at 0.
    short p = 0;
    short qrs = 0;
    short t = 0;
    readShortValue(file, AxisP, p);
    readShortValue(file, AxisQRS, qrs);
    readShortValue(file, AxisT, t);
    return AutoGlobalEcgParameters(p, qrs, t);
}

AutoGlobalRheoParameters NelvoFileFormat::ReadAutoGlobalRheoParameters(const cardioFile& file) const
{
    int rate = 0;
    file.get4ByteRecord(RespirationRate, rate);
    return AutoGlobalRheoParameters(rate);
}

QList<unsigned short> NelvoFileFormat::ReadInterpretationCodes(const cardioFile& file) const
{
    // The container holds signed 16-bit values, and the cast restores codes above 32767: a stored
    // -25536 is read as 40000.
    QList<unsigned short> codes;
    for (const int16_t value : file.getShortArrayRecord(InterpretationCodes))
        codes.append(static_cast<unsigned short>(value));
    return codes;
}

// Accepts records of one byte or more. A single byte is sign-extended, so A6 reads as -90;
// otherwise the first two bytes are taken low byte first, so A6 FF reads as -90 too, and further
// bytes are ignored.
bool NelvoFileFormat::readShortValue(const cardioFile& file, quint16 code, short& value) const
{
    const std::vector<uint8_t> record = file.getRecordByCode(code);
    if (record.empty())
        return false;
    if (record.size() == 1)
        value = static_cast<qint8>(record[0]);
    else
        value = static_cast<short>(static_cast<quint16>(record[0] | (record[1] << 8)));
    return true;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

QByteArray NelvoFileFormat::SerializeDocument(const ECGDocument& document)
{
    // An empty result tells the caller that the record could not be written;
    // no exception escapes into the caller's event loop.
    try {
        cardioFile file;
        AddRecord(file, document.sampleArray());
        AddRecord(file, document.patientRecord());
        file.addNewRecord(IdentText, document.identCode());
        AddRecord(file, document.doctorRecord());
        AddRecord(file, document.deviceRecord());
        AddRecord(file, document.study());
        AddRecord(file, document.autoGlobalEcgParameters());
        AddRecord(file, document.autoGlobalRheoParameters());
        AddInterpretationCodes(file, document.getInterpretationCodes());

        // The shared mapping takes a document it can change, because it also serves reading. When
        // writing it does not store anything back, and the copy satisfies the signature while the
        // caller's document stays const.
        ECGDocument copy(document);
        handleDocumentData(file, copy, WriteDocumentData);
        return saveToBuffer(file);
    } catch (const std::exception& error) {
        qDebug() << "NelvoFileFormat::SerializeDocument cannot write the record:" << error.what();
    }
    return QByteArray();
}

void NelvoFileFormat::AddRecord(cardioFile& file, const RecordedSampleArray& samples) const
{
    const LeadSystemConversion conversion = samples.leadSystem();
    const ECGLeadSystems system = conversion.leadSystemType();
    // The row number becomes the first byte of the lead system record, and
    // ReadLeadSystemConversion() uses it as an index. Reordering the table would therefore change
    // the meaning of files already written.
    const auto row = std::find(leadSystemEntries.begin(), leadSystemEntries.end(), system);
    // For a lead system without a row, neither frequency nor samples nor hardware marks are
    // written; SerializeDocument() still adds the other records.
    if (row == leadSystemEntries.end())
        return;

    const QList<ECGChannelNames> channels = conversion.channelTypes();
    std::vector<uint8_t> leadRecord{static_cast<uint8_t>(row - leadSystemEntries.begin())};
    const bool withResp = conversion.hasResp();
    if (system == ECGLeadSystems::Custom) {
        // The list in its own order, respiration included where it stands:
        // the USER lead blocks are numbered by this list (leadOfIndex), so a
        // reader must get the same order back. A channel without a byte is
        // left out.
        for (const ECGChannelNames channel : channels) {
            quint8 byte = 0;
            if (byteOfChannel(channel, byte))
                leadRecord.push_back(byte);
        }
    } else if (withResp) {
        // The channels of these systems follow from the system itself, so the reader needs only
        // this byte to know that respiration belongs to the record.
        leadRecord.push_back(RespirationChannelByte);
    }
    file.addNewRecord(cardioRecord{LeadSystemRecord, std::move(leadRecord)});

    file.addNewIntRecord(SamplingFrequency, samples.samplingFrequency());

    for (const ECGChannelNames channel : channels) {
        quint16 code = 0;
        // Respiration is held back for its own record below, because its values are 32 bits wide
        // and not 16.
        if (channel == ECGChannelNames::Resp || !fileLeadCode(system, channel, code))
            continue;
        const std::vector<int> values = samples.ReadLSChannel(channel);
        QVector<short> stored(static_cast<int>(values.size()));
        short* out = stored.data();
        // Only the low 16 bits are stored, so 32768 becomes -32768. ReadSampleArray() cuts its
        // values in the same way.
        for (const int value : values)
            *out++ = static_cast<short>(static_cast<quint16>(value & 0xFFFF));
        file.addNewVectorRecord(code, stored);
    }

    if (withResp) {
        // Stored as 32-bit values, the width by which ReadSampleArray() divides the record's size
        // to count them.
        const std::vector<int> values = samples.ReadRespRawChannel();
        file.addNewVectorRecord(RespirationValues, QVector<int>(values.begin(), values.end()));
    }

    static constexpr std::array<std::pair<ECGGlobalMarks, quint16>, 3> hardwareMarks{{
        {ECGGlobalMarks::HWBeat, HWBeatSamples},
        {ECGGlobalMarks::HWPacemaker, HWPacemakerSamples},
        {ECGGlobalMarks::HWLeadBreak, HWLeadBreakSamples},
    }};
    for (const auto& mark : hardwareMarks) {
        // The record holds sample indexes, not a flag per sample, and a mark that never occurs
        // adds no record.
        const std::vector<int> indexes = samples.getHWMarkedSamples(mark.first);
        if (!indexes.empty())
            file.addNewVectorRecord(mark.second, QVector<int>(indexes.begin(), indexes.end()));
    }
}

void NelvoFileFormat::AddRecord(cardioFile& file, const PatientRecord& patient) const
{
    file.addNewRecord(PatientGivenName, patient.givenName());
    file.addNewRecord(PatientFamilyName, patient.familyName());
    file.addNewRecord(PatientMiddleName, patient.middleName());
    file.addNewRecord(PatientIdent, patient.ident());
    file.addNewRecord(PatientMedication, patient.medication());
    // A null date formats to an empty text, which writes no record.
    file.addNewDateRecord(PatientBirthDate, patient.birthDate().toString(tr("ddMMyyyy")));
    // The record has room for one byte, so higher bits of the value are dropped.
    file.addNew1ByteRecord(PatientSex, static_cast<uint8_t>(patient.sex() & 0xFF));
    file.addNewIntRecord(PatientHeight, patient.height());
    file.addNewIntRecord(PatientWeight, patient.weight());
}

void NelvoFileFormat::AddRecord(cardioFile& file, const DoctorRecord& doctor) const
{
    file.addNewRecord(DoctorUserName, doctor.userName());
    file.addNewRecord(OrganizationName, doctor.organizationName());
}

void NelvoFileFormat::AddRecord(cardioFile& file, const DeviceRecord& device) const
{
    file.addNewRecord(DeviceName, device.name());
    file.addNewRecord(DeviceSerial, device.serial());

    const DeviceFilterState state = device.filterState();
    // Each mode gets its own flag record, and the zeros are written too: a disabled filter appears
    // as a group of zeros. As a filter has one mode at a time, at most one flag in its group is 1,
    // which is what ReadDevice() looks for.
    const auto flag = [](bool set) { return static_cast<uint8_t>(set ? 1 : 0); };
    const MainsFilterMode mains = state.mainsFilterMode();
    file.addNew1ByteRecord(Mains50Hz, flag(mains == MainsFilterMode::M50Hz));
    file.addNew1ByteRecord(Mains60Hz, flag(mains == MainsFilterMode::M60Hz));
    const AntiTremorFilterMode tremor = state.antiTremorFilterMode();
    file.addNew1ByteRecord(AntiTremor25Hz, flag(tremor == AntiTremorFilterMode::AT25Hz));
    file.addNew1ByteRecord(AntiTremor30Hz, flag(tremor == AntiTremorFilterMode::AT30Hz));
    file.addNew1ByteRecord(AntiTremor35Hz, flag(tremor == AntiTremorFilterMode::AT35Hz));
    file.addNew1ByteRecord(AntiTremor40Hz, flag(tremor == AntiTremorFilterMode::AT40Hz));
    file.addNew1ByteRecord(AntiTremor45Hz, flag(tremor == AntiTremorFilterMode::AT45Hz));
    const AntiDriftFilterMode drift = state.antiDriftFilterMode();
    file.addNew1ByteRecord(AntiDrift050, flag(drift == AntiDriftFilterMode::AD050));
    file.addNew1ByteRecord(AntiDrift005, flag(drift == AntiDriftFilterMode::AD005));
}

void NelvoFileFormat::AddRecord(cardioFile& file, const ECGStudy& study) const
{
    const QDateTime acquired = study.acquired();
    // An invalid date-time formats to an empty text, which writes no record.
    if (acquired.isValid())
        file.addNewDateRecord(StudyAcquired, acquired.toString(tr("ddMMyyyyhhmmss")));
    file.addNewRecord(StudyConclusion, study.conclusion());
}

void NelvoFileFormat::AddRecord(cardioFile& file, const AutoGlobalEcgParameters& parameters) const
{
    // The cast keeps the bits of a negative angle: -90 is stored as FFA6, and readShortValue()
    // turns it back into -90.
    file.addNew2ByteRecord(AxisP, static_cast<uint16_t>(parameters.angleP()));
    file.addNew2ByteRecord(AxisQRS, static_cast<uint16_t>(parameters.angleQRS()));
    file.addNew2ByteRecord(AxisT, static_cast<uint16_t>(parameters.angleT()));
}

void NelvoFileFormat::AddRecord(cardioFile& file, const AutoGlobalRheoParameters& parameters) const
{
    file.addNewIntRecord(RespirationRate, parameters.respRate());
}

void NelvoFileFormat::AddInterpretationCodes(cardioFile& file, const QList<unsigned short>& codes) const
{
    // The cast to short keeps all 16 bits, so 40000 is stored as -25536 and
    // ReadInterpretationCodes() gets 40000 back.
    QVector<short> values;
    values.reserve(codes.size());
    for (const unsigned short code : codes)
        values.append(static_cast<short>(code));
    // Written also when there are no codes.
    file.addNewVectorRecord(InterpretationCodes, values);
}

QByteArray NelvoFileFormat::saveToBuffer(const cardioFile& file) const
{
    // The bytes are made in memory, by the same writer that writes files, so
    // no record ever passes through the temporary directory.
    return file.saveToBuffer();
}

// ---------------------------------------------------------------------------
// Analysis records
// ---------------------------------------------------------------------------

ECGChannelNames NelvoFileFormat::leadOfIndex(ECGParameterSource source, int leadIndex,
                                             const LeadSystemConversion& conversion)
{
    // None tells the handlers to skip this lead, in reading and in writing alike.
    if (leadIndex < 1 || leadIndex > kLeadIndexCount)
        return ECGChannelNames::None;
    // AUTO values do not depend on the record's lead system, so index 7 means V1 in any file.
    if (source == Source::AUTO)
        return _standardLeads[static_cast<std::size_t>(leadIndex - 1)];
    if (conversion.leadSystemType() != ECGLeadSystems::Custom)
        return conversion.leadSystemChannel(leadIndex - 1);
    // A custom list counts only the channels that record 22 keeps, so that
    // the writer numbers the leads as a reader of the file will.
    int position = 0;
    for (const LeadSystemConversion::LeadConversion& entry : conversion.conversions()) {
        quint8 byte = 0;
        // The position advances only for channels that have a byte, because && stops before the
        // increment for the others. If the second of three listed channels has no byte, index 2
        // names the third.
        if (byteOfChannel(entry.leadSystemChannel, byte) && ++position == leadIndex)
            return entry.leadSystemChannel;
    }
    return ECGChannelNames::None;
}

// Turns source, lead index and offset into a record code, or 0xFFFF when one of the numbers is out
// of range. For AUTO, lead 2 and the R count at offset 30 it gives 60 + 82 + 30 = 172.
quint16 NelvoFileFormat::leadBlockCode(ECGParameterSource source, int leadIndex, int offset)
{
    if (leadIndex < 1 || leadIndex > kLeadIndexCount || offset < 0 || offset >= kBlockSize)
        return 0xFFFF;
    if (source == Source::AUTO) {
        // ash is parameter 38 and has offset 69. The plain rule would give 785 for V3 and 867 for
        // V4; those two codes are not used for it.
        if (offset == localParameterOffset(LocalType::ash)) {
            if (leadIndex == 9)
                return kAutoAshV3;
            if (leadIndex == 10)
                return kAutoAshV4;
        }
        return static_cast<quint16>(kAutoBlockStart + kBlockSize * (leadIndex - 1) + offset);
    }
    const int start = kUserBlockStarts[static_cast<std::size_t>(leadIndex - 1)];
    int code = start + offset;
    for (const int run : kSkippedUserRuns) {
        // A run below the block's start is already counted in that start, so only runs inside the
        // block shift the code. For lead 2, offset 75 gives 1231 and offset 76 gives 1232, which
        // moves to 1248. The runs lie 256 apart and a block is shorter, so at most one of them
        // applies.
        if (start < run && code >= run)
            code += kSkippedRunLength;
    }
    return static_cast<quint16>(code);
}

quint16 NelvoFileFormat::localMarkCode(ECGParameterSource source, int leadIndex, ECGLocalMarks type)
{
    // Marks count from 1 while offsets count from 0, so marks 1 and 30 of the first AUTO lead have
    // the codes 60 and 89.
    const int m = static_cast<int>(type);
    if (m < 1 || m > 30)
        return 0xFFFF;
    return leadBlockCode(source, leadIndex, kMarkOffset + m - 1);
}

quint16 NelvoFileFormat::localKolRCode(ECGParameterSource source, int leadIndex)
{
    return leadBlockCode(source, leadIndex, kRCountOffset);
}

quint16 NelvoFileFormat::localParameterCode(ECGParameterSource source, int leadIndex,
                                            ECGComplexLocalParameterTypes type)
{
    // The lead has to be checked here because the aST2 branch returns without going through
    // leadBlockCode(). For lead 3 that branch gives 1046 for AUTO and 2171 for USER.
    if (leadIndex < 1 || leadIndex > kLeadIndexCount)
        return 0xFFFF;
    if (type == LocalType::aST2)
        return static_cast<quint16>((source == Source::AUTO ? kAutoAST2Base : kUserAST2Base) + leadIndex);
    const int offset = localParameterOffset(type);
    if (offset < 0)
        return 0xFFFF;
    return leadBlockCode(source, leadIndex, offset);
}

bool NelvoFileFormat::isDurationType(ECGComplexLocalParameterTypes type)
{
    // Parameters 0 to 25 are the ones leadBlock in handleDocumentData() stores as durations; the
    // rest it stores as amplitudes. The two places must agree.
    const int t = static_cast<int>(type);
    return t >= 0 && t <= 25;
}

const NelvoFileFormat::GlobalCodes& NelvoFileFormat::globalCodes(ECGParameterSource source)
{
    return source == Source::AUTO ? kAutoGlobalCodes : kUserGlobalCodes;
}

qint32 NelvoFileFormat::encodeDuration(double milliseconds)
{
    // Durations are stored in whole thousandths of a millisecond: 1.5 ms becomes 1500.
    return encodeThousandths(milliseconds);
}

qint32 NelvoFileFormat::encodeAmplitude(double microvolts)
{
    // Amplitudes are stored unscaled, so the fraction of a microvolt is lost: 12.9 becomes 12.
    return encodeScaled(microvolts);
}

double NelvoFileFormat::decodeDuration(qint32 stored)
{
    // A value that could not be encoded was stored as the smallest 32-bit number, and it comes
    // back as the duration -2147483.648, not as NaN.
    return stored / 1000.0;
}

double NelvoFileFormat::decodeAmplitude(qint32 stored)
{
    // A double represents each 32-bit integer exactly, so reading and writing again does not
    // change the stored number.
    return static_cast<double>(stored);
}

void NelvoFileFormat::handleDocumentData(cardioFile& file, ECGDocument& document, int mode) const
{
    if (!isReadOrWrite(mode))
        return;

    // The handlers work on these copies in both modes. Only reading puts them back into the
    // document at the end, so a write pass leaves the document as it was.
    ECGComplexParameters parameters = document.complexParameters();
    RecordedSampleArray samples = document.sampleArray();
    const LeadSystemConversion conversion = samples.leadSystem();

    // Handles everything stored within one lead block: the marks, the R count, the durations and
    // then the amplitudes. The captures are references, so each call works on the same samples and
    // parameters.
    const auto leadBlock = [&](Source source, int k) {
        for (int m = 1; m <= 30; ++m) {
            const auto type = static_cast<ECGLocalMarks>(m);
            localMark(localMarkCode(source, k, type), file, samples, source, k, type, mode);
        }
        localKolR(localKolRCode(source, k), file, samples, source, k, mode);
        for (int t = 0; t <= 25; ++t) {
            const auto type = static_cast<LocalType>(t);
            localComplexDurationParam(localParameterCode(source, k, type), file, parameters, conversion, source,
                                      k, type, mode);
        }
        for (int t = 26; t <= 51; ++t) {
            const auto type = static_cast<LocalType>(t);
            if (type == LocalType::aST2)
                continue; // stored after the blocks
            localComplexAmplitudeParam(localParameterCode(source, k, type), file, parameters, conversion, source,
                                       k, type, mode);
        }
    };
    const auto globals = [&](Source source) {
        const GlobalCodes& codes = globalCodes(source);
        // The index couples a code with its quantity, so the code lists in globalCodes() and the
        // stored... tables must have the same order.
        for (std::size_t i = 0; i < storedGlobalDurations.size(); ++i)
            globalComplexDurationParam(codes.durations[i], file, parameters, source, storedGlobalDurations[i],
                                       mode);
        for (std::size_t i = 0; i < storedStatistics.size(); ++i)
            globalStatisticsQuantity(codes.statistics[i], file, parameters, source, storedStatistics[i], mode);
        for (std::size_t i = 0; i < storedGlobalMarks.size(); ++i)
            globalMark(codes.marks[i], file, samples, source, storedGlobalMarks[i], mode);
        globalNumQRS(codes.qrsCount, file, samples, source, mode);
    };
    // These three codes lie apart from the other global ones (2163 to 2165 and 2166 to 2168) and
    // are handled after the USER globals.
    const auto rrAndQtc = [&](Source source) {
        const GlobalCodes& codes = globalCodes(source);
        globalComplexDurationParam(codes.rr, file, parameters, source, GlobalType::GRR, mode);
        globalComplexDurationParam(codes.qtc, file, parameters, source, GlobalType::GdQTc, mode);
        globalQTCFormula(codes.qtcFormula, file, parameters, source, mode);
    };
    const auto aST2 = [&](Source source) {
        for (int k = 1; k <= kLeadIndexCount; ++k)
            localComplexAmplitudeParam(localParameterCode(source, k, LocalType::aST2), file, parameters,
                                       conversion, source, k, LocalType::aST2, mode);
    };

    // AUTO entries come before USER entries of the same kind, so that a
    // USER value read later overrides the USER value that setting the AUTO
    // one also set.
    for (int k = 1; k <= kLeadIndexCount; ++k)
        leadBlock(Source::AUTO, k);
    aST2(Source::AUTO);
    globals(Source::AUTO);
    for (int k = 1; k <= kLeadIndexCount; ++k)
        leadBlock(Source::USER, k);
    globals(Source::USER);
    rrAndQtc(Source::AUTO);
    rrAndQtc(Source::USER);
    aST2(Source::USER);

    if (mode == ReadDocumentData) {
        document.setSampleArray(samples);
        document.setComplexParameters(parameters);
    }
}

void NelvoFileFormat::localMark(quint16 code, cardioFile& file, RecordedSampleArray& samples,
                                ECGParameterSource source, int leadIndex, ECGLocalMarks type, int mode) const
{
    // USER indexes go through the record's lead system, so the same code can mean another lead in
    // another record; the samples must carry the right lead system before this is called.
    const ECGChannelNames lead = leadOfIndex(source, leadIndex, samples.leadSystem());
    if (lead == ECGChannelNames::None)
        return;
    if (mode == WriteDocumentData) {
        const QList<int> indexes = samples.getMarkArray(source, lead, type);
        // No marks means no record, and a missing record leaves the marks as they are when
        // reading. An empty list and a missing one are therefore the same in the file.
        if (!indexes.isEmpty())
            file.addNewVectorRecord(code, toIntVector(indexes));
    } else if (mode == ReadDocumentData) {
        const std::vector<int32_t> values = file.getIntArrayRecord(code);
        if (!values.empty())
            samples.setMarkArray(source, lead, type, toIntList(values));
    }
}

void NelvoFileFormat::localKolR(quint16 code, cardioFile& file, RecordedSampleArray& samples,
                                ECGParameterSource source, int leadIndex, int mode) const
{
    const ECGChannelNames lead = leadOfIndex(source, leadIndex, samples.leadSystem());
    if (lead == ECGChannelNames::None)
        return;
    if (mode == WriteDocumentData) {
        // The count is written even when it is 0, unlike the mark lists, which are left out when
        // empty.
        file.addNewIntRecord(code, samples.getNumR(source, lead));
    } else if (mode == ReadDocumentData) {
        int count = 0;
        // Status 0 means that a value was read; otherwise the count in the samples is left alone.
        if (file.get4ByteRecord(code, count) == 0)
            samples.setNumR(source, lead, count);
    }
}

void NelvoFileFormat::localComplexDurationParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                                const LeadSystemConversion& conversion,
                                                ECGParameterSource source, int leadIndex,
                                                ECGComplexLocalParameterTypes type, int mode) const
{
    // The final argument selects the duration scale, in thousandths; the amplitude form below
    // passes false and stores whole units.
    localComplexStoredParam(code, file, parameters, conversion, source, leadIndex, type, mode, true);
}

void NelvoFileFormat::localComplexAmplitudeParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                                 const LeadSystemConversion& conversion,
                                                 ECGParameterSource source, int leadIndex,
                                                 ECGComplexLocalParameterTypes type, int mode) const
{
    localComplexStoredParam(code, file, parameters, conversion, source, leadIndex, type, mode, false);
}

// Does the work for both kinds of per-lead values. The flag duration picks the matching pair of
// encoder and decoder, and it must be the same in reading and writing, or values would come back
// off by a factor of 1000.
void NelvoFileFormat::localComplexStoredParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                              const LeadSystemConversion& conversion,
                                              ECGParameterSource source, int leadIndex,
                                              ECGComplexLocalParameterTypes type, int mode, bool duration)
{
    const ECGChannelNames lead = leadOfIndex(source, leadIndex, conversion);
    if (lead == ECGChannelNames::None)
        return;
    if (mode == WriteDocumentData) {
        const QList<double> values = parameters.getParameterArray(source, lead, type);
        if (values.isEmpty())
            return;
        QVector<int> stored;
        stored.reserve(values.size());
        for (const double value : values)
            stored.append(duration ? encodeDuration(value) : encodeAmplitude(value));
        file.addNewVectorRecord(code, stored);
    } else if (mode == ReadDocumentData) {
        const std::vector<int32_t> stored = file.getIntArrayRecord(code);
        // A missing or empty record must not reach setParameterArray(), so values already set stay
        // in place, such as a USER value that came with its AUTO counterpart.
        if (stored.empty())
            return;
        QList<double> values;
        values.reserve(static_cast<int>(stored.size()));
        for (const int32_t value : stored)
            values.append(duration ? decodeDuration(value) : decodeAmplitude(value));
        parameters.setParameterArray(source, lead, type, values);
    }
}

void NelvoFileFormat::globalMark(quint16 code, cardioFile& file, RecordedSampleArray& samples,
                                 ECGParameterSource source, ECGGlobalMarks type, int mode) const
{
    // These marks belong to the whole record, so no lead is looked up and the source alone selects
    // the array.
    if (mode == WriteDocumentData) {
        const QList<int> indexes = samples.getMarkArray(source, type);
        if (!indexes.isEmpty())
            file.addNewVectorRecord(code, toIntVector(indexes));
    } else if (mode == ReadDocumentData) {
        const std::vector<int32_t> values = file.getIntArrayRecord(code);
        if (!values.empty())
            samples.setMarkArray(source, type, toIntList(values));
    }
}

void NelvoFileFormat::globalNumQRS(quint16 code, cardioFile& file, RecordedSampleArray& samples,
                                   ECGParameterSource source, int mode) const
{
    if (mode == WriteDocumentData) {
        // Written in each write pass, even for a count of 0.
        file.addNewIntRecord(code, samples.getNumQRS(source));
    } else if (mode == ReadDocumentData) {
        int count = 0;
        if (file.get4ByteRecord(code, count) == 0)
            samples.setNumQRS(source, count);
    }
}

void NelvoFileFormat::globalComplexDurationParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                                 ECGParameterSource source, ECGComplexGlobalParameterTypes type,
                                                 int mode) const
{
    if (mode == WriteDocumentData) {
        // Global values are lists as well, stored in thousandths like the durations of a lead; an
        // empty list writes no record.
        const QList<double> values = parameters.getParameterArray(source, type);
        if (values.isEmpty())
            return;
        QVector<int> stored;
        stored.reserve(values.size());
        for (const double value : values)
            stored.append(encodeDuration(value));
        file.addNewVectorRecord(code, stored);
    } else if (mode == ReadDocumentData) {
        const std::vector<int32_t> stored = file.getIntArrayRecord(code);
        if (stored.empty())
            return;
        QList<double> values;
        values.reserve(static_cast<int>(stored.size()));
        for (const int32_t value : stored)
            values.append(decodeDuration(value));
        parameters.setParameterArray(source, type, values);
    }
}

void NelvoFileFormat::globalComplexAmplitudeParam(quint16, cardioFile&, ECGComplexParameters&, ECGParameterSource,
                                                  ECGComplexGlobalParameterTypes, int) const
{
}

void NelvoFileFormat::globalStatisticsQuantity(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                               ECGParameterSource source, ECGComplexGlobalStatisticsTypes type,
                                               int mode) const
{
    if (mode == WriteDocumentData) {
        // Stored as a plain 32-bit integer without the factor of 1000 that durations have.
        file.addNewIntRecord(code, parameters.getStatisticParameter(source, type));
    } else if (mode == ReadDocumentData) {
        int value = 0;
        if (file.get4ByteRecord(code, value) == 0)
            parameters.setStatisticParameter(source, type, value);
    }
}

void NelvoFileFormat::globalQTCFormula(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                       ECGParameterSource source, int mode) const
{
    if (mode == WriteDocumentData) {
        // The formula is stored as its number, once per source, whether or not QTc values exist.
        file.addNewIntRecord(code, parameters.getGlobalQtcFormula(source));
    } else if (mode == ReadDocumentData) {
        int value = 0;
        if (file.get4ByteRecord(code, value) == 0)
            parameters.setGlobalQtcFormula(source, value);
    }
}

// ---------------------------------------------------------------------------
// Further members of the same family that the mapping above does not call:
// they store 16-bit elements, and the codes they compute know neither the
// codes of aST2 nor the skipped USER runs.
// ---------------------------------------------------------------------------

void NelvoFileFormat::writeComplexParameterArray(cardioFile& file, quint16 code, const QList<double>& values) const
{
    if (values.isEmpty())
        return;
    QVector<short> stored;
    stored.reserve(values.size());
    // Only the low 16 bits of the thousandths are kept, so values from -32.768 to 32.767 can be
    // read back by readComplexParameterArray().
    for (const double value : values)
        stored.append(static_cast<short>(static_cast<quint32>(encodeDuration(value)) & 0xFFFF));
    file.addNewVectorRecord(code, stored);
}

QList<double> NelvoFileFormat::readComplexParameterArray(const cardioFile& file, quint16 code) const
{
    QList<double> values;
    // Undoes the factor of 1000 that encodeDuration() applies in the writer above.
    for (const int16_t value : file.getShortArrayRecord(code))
        values.append(value / 1000.0);
    return values;
}

namespace {

// Differs from localParameterOffset() for three values: 44 gives 75 instead of -1, 45 gives 76
// instead of 75, and 46 gives -1 instead of 76. The two agree on all others.
int oldLocalParameterOffset(ECGComplexLocalParameterTypes type)
{
    const int t = static_cast<int>(type);
    if (t >= 0 && t <= 45)
        return 31 + t;
    if (t >= 47 && t <= 51)
        return 30 + t;
    return -1;
}

} // namespace

quint16 NelvoFileFormat::calculateLocalComplexParameterCode(ECGComplexLocalParameterTypes type,
                                                            ECGChannelNames lead) const
{
    // The number of the channel itself serves as the lead index here, so only channels numbered 1
    // to 12 have a code. Parameter 0 of channel 1 gives 60 + 31 = 91.
    const int k = static_cast<int>(lead);
    const int offset = oldLocalParameterOffset(type);
    if (k < 1 || k > kLeadIndexCount || offset < 0)
        return 0xFFFF;
    return static_cast<quint16>(kAutoBlockStart + kBlockSize * (k - 1) + offset);
}

quint16 NelvoFileFormat::calculateLocalComplexParameterCode(ECGComplexLocalParameterTypes type, int index) const
{
    const int offset = oldLocalParameterOffset(type);
    // This index counts from 0, unlike the lead indexes elsewhere, and selects a USER block: index
    // 0 with parameter 0 gives 1074 + 31 = 1105.
    if (index < 0 || index >= kLeadIndexCount || offset < 0)
        return 0xFFFF;
    return static_cast<quint16>(kUserBlockStarts[static_cast<std::size_t>(index)] + offset);
}
