/*
 * Converts an ECG record into a DICOM waveform object and writes it to disk. Either loadFromFile
 * fills the descriptive fields and one buffer of interleaved 16-bit little-endian samples;
 * getContents then puts the file header and the data set around that buffer, and saveToFile hands
 * the bytes to WholeFileWriter. The channel names, the channel count and the interleaving must
 * agree, because the data set describes the buffer through them. Within getContents the header
 * comes first, since it creates the instance UID that the data set repeats.
 */
#include "reports/dicomecg.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "files/qbytehelpers.h"
#include "model/ecgdocument.h"
#include "model/recordedsamplearray.h"
#include "settings/wholefilewriter.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

const char* const DicomEcg::TwelveLeadEcgSopClass = "1.2.840.10008.5.1.4.1.1.9.1.1";
const char* const DicomEcg::GeneralEcgSopClass = "1.2.840.10008.5.1.4.1.1.9.1.2";
const char* const DicomEcg::ExplicitVrLittleEndian = "1.2.840.10008.1.2.1";
// Our own implementation class: a UUID-derived UID fixed once.
const char* const DicomEcg::ImplementationClassUid = "2.25.52501734604973284974298542510054055420";
const char* const DicomEcg::ImplementationVersionName = "dicomecg.v1";
const char* const DicomEcg::ManufacturerName = "Nelvo";

namespace {

using Code = NelvoFileFormat::RecordCode;

// The longest LO value and the longest PN component group, in bytes: the
// values are UTF-8, and a Cyrillic letter takes two bytes.
constexpr int MaxTextBytes = 64;
// The most "^" a person name holds (five components).
constexpr int MaxNameDelimiters = 4;
// The largest data set the writer builds in one array.
constexpr qint64 MaxWaveformBytes = std::numeric_limits<int>::max() / 2;

// Tags are written low byte first, so FEFF00E0 is tag (FFFE,E000). The length FFFFFFFF means
// undefined: the item runs until itemEnd, so nobody has to know its size beforehand. The two
// closing marks carry a length of zero.
const QByteArray itemStart = QByteArray::fromHex("FEFF00E0FFFFFFFF");
const QByteArray itemEnd = QByteArray::fromHex("FEFF0DE000000000");
const QByteArray sequenceEnd = QByteArray::fromHex("FEFFDDE000000000");

QByteArray ascii(const char* text)
{
    return QByteArray(text);
}

// For UIDs, codes, dates and the sex letter, which are plain ASCII. Names and other free text go
// through textValue or personNameValue instead, as Latin-1 would lose Cyrillic letters.
QByteArray ascii(const QString& text)
{
    return text.toLatin1();
}

// The UTF-8 size of the character starting at `at`, and in `units` the
// number of UTF-16 code units it takes. A lone surrogate is counted as the
// three bytes of a replacement character, never less than it is written as.
int utf8Size(const QString& text, int at, int& units)
{
    const QChar c = text.at(at);
    units = 1;
    // A surrogate pair is one character of four UTF-8 bytes, and both halves are consumed
    // together, so that utf8Prefix cannot cut between them.
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        units = 2;
        return 4;
    }
    if (c.unicode() < 0x80)
        return 1;
    return c.unicode() < 0x800 ? 2 : 3;
}

int utf8Size(const QString& text)
{
    int bytes = 0;
    int units = 0;
    for (int at = 0; at < text.size(); at += units)
        bytes += utf8Size(text, at, units);
    return bytes;
}

// The longest beginning of the text whose UTF-8 form fits in `bytes`, cut
// between two characters.
QString utf8Prefix(const QString& text, int bytes)
{
    int used = 0;
    int at = 0;
    int units = 0;
    while (at < text.size()) {
        const int size = utf8Size(text, at, units);
        if (used + size > bytes)
            break;
        used += size;
        at += units;
    }
    return text.left(at);
}

// A backslash separates values in DICOM text, so a single value never holds one.
QString withoutBackslash(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Cutting by bytes rather than characters matters here: of 40 Cyrillic letters, 80 bytes, the
// first 32 are kept. The replacement slash takes one byte like the backslash, so it does not alter
// the size.
QByteArray textValue(const QString& text)
{
    return utf8Prefix(withoutBackslash(text), MaxTextBytes).toUtf8();
}

// A person name value from "^"-separated components. "=" would start a
// further component group, so it is replaced as a backslash is. A name too
// long for one component group is cut from its longest components, each
// between two characters, so that every component and every "^" stays.
QByteArray personNameValue(const QString& name)
{
    QStringList components
        = withoutBackslash(name).replace(QLatin1Char('='), QLatin1Char('/')).split(QLatin1Char('^'));
    const int count = components.size();
    QVector<int> sizes(count);
    // Starts with the one-byte delimiters between the components, since they count towards the
    // limit too.
    int total = count - 1;
    for (int i = 0; i < count; ++i) {
        sizes[i] = utf8Size(components[i]);
        total += sizes[i];
    }
    if (total > MaxTextBytes) {
        QVector<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&sizes](int a, int b) { return sizes[a] < sizes[b]; });
        // Shortest first: a component below an equal share keeps all of it,
        // and what it leaves over goes to the longer ones.
        int remaining = std::max(MaxTextBytes - (count - 1), 0);
        int left = count;
        for (const int i : order) {
            // Components of 10, 40 and 40 bytes with two delimiters make 92. There are 62 bytes to
            // share: the first may take 62 / 3 = 20 and keeps its 10, the next gets 52 / 2 = 26
            // and the last the remaining 26, which with the delimiters makes 64.
            components[i] = utf8Prefix(components[i], std::min(sizes[i], remaining / left));
            // Subtracts what was really kept, not the share: a cut before a two-byte letter can
            // leave a byte over, and that goes to the next component.
            remaining -= utf8Size(components[i]);
            --left;
        }
    }
    return components.join(QLatin1Char('^')).toUtf8();
}

// One name part: its own "^" would split it into further components.
QString namePart(QString part)
{
    return part.replace(QLatin1Char('^'), QLatin1Char(' '));
}

// Both delimiters are written even when parts are empty, so a given name stays the second
// component when the family name is missing.
QString patientNameOf(const QString& family, const QString& given, const QString& middle)
{
    return namePart(family) + QLatin1Char('^') + namePart(given) + QLatin1Char('^') + namePart(middle);
}

// Blanks (and carets) become component delimiters, at most four of them; any
// after the fourth become blanks. A name of one word keeps the delimiter
// after its family name, so that it is not read as the retired free form.
QString operatorNameOf(QString name)
{
    int delimiters = 0;
    for (QChar& c : name) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('^'))
            continue;
        // With six words, "a b c d e f" becomes "a^b^c^d^e f": the fifth component takes the rest
        // of the name.
        c = delimiters < MaxNameDelimiters ? QLatin1Char('^') : QLatin1Char(' ');
        if (c == QLatin1Char('^'))
            ++delimiters;
    }
    if (!name.isEmpty() && delimiters == 0)
        name += QLatin1Char('^');
    return name;
}

// Clamps instead of letting the cast wrap: 40000 is stored as 32767, where wrapping would turn a
// high peak into -25536.
qint16 saturated(int value)
{
    return static_cast<qint16>(std::clamp(value, static_cast<int>(std::numeric_limits<qint16>::min()),
                                          static_cast<int>(std::numeric_limits<qint16>::max())));
}

// A 128-bit number (16 bytes, most significant first) in decimal.
QString decimalOf(std::array<quint8, 16> bytes)
{
    QString digits;
    bool zero = false;
    // Long division by ten over the whole number, once per digit, the lowest digit first. With 1
    // and 2 as the last two bytes (258), the passes leave 25, 2 and 0 with remainders 8, 5 and 2,
    // giving "258". The loop runs at least once, so zero gives "0".
    while (!zero) {
        quint32 remainder = 0;
        zero = true;
        for (quint8& byte : bytes) {
            const quint32 current = (remainder << 8) | byte;
            // The remainder is at most 9, so current is at most 9 * 256 + 255 = 2559 and the
            // quotient at most 255: the cast loses nothing.
            byte = static_cast<quint8>(current / 10);
            remainder = current % 10;
            if (byte != 0)
                zero = false;
        }
        digits.prepend(QChar(static_cast<char16_t>(u'0' + remainder)));
    }
    return digits;
}

// The sample codes of the twelve standard leads, in lead order.
std::vector<quint16> standardLeadCodes()
{
    // The order is that of the table fileLeadEntries. Loading from a path interleaves the leads in
    // this order and names them from a fixed list, so a change to the table's order or number of
    // leads must be matched there.
    std::vector<quint16> codes;
    for (const NelvoFileFormat::FileLeadEntry& entry : NelvoFileFormat::fileLeadEntries) {
        if (entry.leadSystem == ECGLeadSystems::Standard && entry.channel != ECGChannelNames::Resp)
            codes.push_back(entry.code);
    }
    return codes;
}

} // namespace

DicomEcg::DicomEcg()
    : m_leadNames{
          {ECGChannelNames::I, QStringLiteral("I")},      {ECGChannelNames::II, QStringLiteral("II")},
          {ECGChannelNames::III, QStringLiteral("III")},  {ECGChannelNames::aVR, QStringLiteral("aVR")},
          {ECGChannelNames::aVL, QStringLiteral("aVL")},  {ECGChannelNames::aVF, QStringLiteral("aVF")},
          {ECGChannelNames::V1, QStringLiteral("V1")},    {ECGChannelNames::V2, QStringLiteral("V2")},
          {ECGChannelNames::V3, QStringLiteral("V3")},    {ECGChannelNames::V4, QStringLiteral("V4")},
          {ECGChannelNames::V5, QStringLiteral("V5")},    {ECGChannelNames::V6, QStringLiteral("V6")},
          {ECGChannelNames::invAVR, QStringLiteral("-aVR")}, {ECGChannelNames::Ant, QStringLiteral("A")},
          {ECGChannelNames::Dor, QStringLiteral("D")},    {ECGChannelNames::Inf, QStringLiteral("J")},
      }
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_uidSource(&DicomEcg::makeUuidUid)
{
    // Must follow the setting of m_clock, because clear() takes the acquisition time from now().
    clear();
}

DicomEcg::~DicomEcg() = default;

// Leaves an object that loads fine but writes nothing: twelve channels are announced while the
// names and the waveform are empty, which getContents turns down.
void DicomEcg::clear()
{
    m_acquired = now();
    m_operatorName.clear();
    m_deviceModel = QStringLiteral("unknown");
    m_deviceVersion = QStringLiteral("v0.0.0");
    m_deviceSerial = QStringLiteral("0000000000");
    m_patientName.clear();
    m_patientId.clear();
    m_patientSex = -1;
    m_birthDate = QDateTime();
    m_height = 0;
    m_weight = 0;
    m_channelCount = 12;
    m_waveform.clear();
    m_channelNames.clear();
}

// The clock can be replaced, which makes the written times repeatable; an empty function falls
// back to the system time.
QDateTime DicomEcg::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Takes the values from an open document, whose channels may belong to another lead system than
// the standard twelve. It does not call clear() but assigns the descriptive fields one after
// another.
int DicomEcg::loadFromFile(const ECGDocument& document)
{
    m_acquired = document.study().acquired();
    m_operatorName = document.doctorRecord().userName();

    const DeviceRecord device = document.deviceRecord();
    m_deviceModel = device.name();
    m_deviceVersion = device.version();
    m_deviceSerial = device.serial();

    const PatientRecord patient = document.patientRecord();
    m_patientName = patientNameOf(patient.familyName(), patient.givenName(), patient.middleName());
    m_patientId = patient.ident();
    // Anything but 0 and 1 becomes -1, which appendModules writes as an empty sex.
    m_patientSex = (patient.sex() == 0 || patient.sex() == 1) ? patient.sex() : -1;
    m_birthDate = QDateTime();
    if (patient.birthDate().isValid())
        m_birthDate = QDateTime(patient.birthDate(), QTime(0, 0));
    m_height = patient.height();
    m_weight = patient.weight();

    const RecordedSampleArray& samples = document.constSampleArray();
    const LeadSystemConversion conversion = samples.leadSystem();
    m_channelCount = conversion.numECGChannels();
    m_samplingFrequency = samples.samplingFrequency();

    m_waveform.clear();
    m_channelNames.clear();
    const qint64 count = samples.numECGSamples();
    // Two bytes per value, calculated in 64 bits so that a long record cannot overflow before it
    // is compared with the limit. The limit is half the int range, which leaves room for the data
    // set around the waveform in one array.
    const qint64 bytes = count * m_channelCount * 2;
    if (bytes > MaxWaveformBytes) {
        qDebug() << "DicomEcg::loadFromFile the record is too large:" << count << "samples of" << m_channelCount
                 << "channels";
        // The waveform and names are already empty here, so although the result is 0, getContents
        // returns nothing and saveToFile returns false.
        return 0;
    }

    std::vector<std::vector<int>> channels;
    for (const ECGChannelNames type : conversion.channelTypes()) {
        if (type == ECGChannelNames::Resp || type == ECGChannelNames::None)
            continue;
        // The name is appended before the values are read, so names and channels stay paired even
        // when the read throws. A lead without a known name becomes "UNK", for which getScpEcgUid
        // gives its general code.
        m_channelNames.append(m_leadNames.value(type, QStringLiteral("UNK")));
        try {
            channels.push_back(samples.ReadLSChannel(type));
        } catch (const std::out_of_range&) {
            // A custom lead such as S1 names a channel that no sample holds.
            qDebug() << "DicomEcg::loadFromFile no values for lead" << LeadSystemConversion::GetChannelName(type);
            // A channel of zeros keeps the place of the lead; leaving it out would shift every
            // later channel in the interleaved samples.
            channels.emplace_back(static_cast<std::size_t>(count), 0);
        }
    }

    // Sized from m_channelCount, while the loop below writes one value for each entry of channels:
    // the two numbers have to be equal.
    m_waveform.resize(static_cast<int>(bytes));
    char* out = m_waveform.data();
    // Sample by sample, all channels of one moment side by side. With 12 channels, sample 1 of the
    // third channel begins at byte (12 + 2) * 2 = 28.
    for (qint64 i = 0; i < count; ++i) {
        for (const std::vector<int>& values : channels) {
            const int value = i < static_cast<qint64>(values.size()) ? values[static_cast<std::size_t>(i)] : 0;
            qToLittleEndian<qint16>(saturated(value), out);
            out += 2;
        }
    }
    return 0;
}

// Clearing first means that a failed load leaves no patient data or waveform of an earlier record
// behind. Returns the container's own code on failure and 0 on success.
int DicomEcg::loadFromFile(const QString& path)
{
    qDebug() << "DicomEcg::loadFromFile" << path;
    clear();

    cardioFile file;
    const int result = file.loadFromFile(path.toUtf8().toStdString());
    if (result != 0) {
        qDebug() << "error load ecg from fileName" << path << result;
        return result;
    }

    const QString acquired = file.getRecordDateTimeString(Code::StudyAcquired);
    // A missing time becomes the current one. A text that does not parse gives an invalid time,
    // which appendModules later replaces with the creation time.
    m_acquired = acquired.isEmpty() ? now() : QDateTime::fromString(acquired, QStringLiteral("ddMMyyyyhhmmss"));
    m_operatorName = file.getRecordQString(Code::DoctorUserName);

    const QString deviceText = file.getRecordQString(Code::DeviceName);
    if (!deviceText.isEmpty()) {
        // Splits the device text at a version: "Recorder v1.2.3" gives the model "Recorder" and
        // the version "v1.2.3". Whatever follows the version stays with it.
        static const QRegularExpression versionPattern(QStringLiteral("\\sv(\\d+)\\.(\\d+)\\.(\\d+)"));
        const QRegularExpressionMatch match = versionPattern.match(deviceText);
        // Something must stand before the version, or the model would be empty. Without a split
        // the whole text is the model, and the version keeps the placeholder set by clear().
        if (match.hasMatch() && match.capturedStart() >= 1) {
            m_deviceModel = deviceText.left(match.capturedStart()).trimmed();
            m_deviceVersion = deviceText.mid(match.capturedStart()).trimmed();
        } else {
            m_deviceModel = deviceText;
        }
    }
    m_deviceSerial = file.getRecordQString(Code::DeviceSerial);

    m_patientName = patientNameOf(file.getRecordQString(Code::PatientFamilyName),
                                  file.getRecordQString(Code::PatientGivenName),
                                  file.getRecordQString(Code::PatientMiddleName));
    m_patientId = file.getRecordQString(Code::PatientIdent);
    int sex = -1;
    // A failed read and an unexpected value both end as unknown, so a damaged byte is not exported
    // as a sex.
    if (file.get1ByteRecord(Code::PatientSex, sex) != 0 || (sex != 0 && sex != 1))
        sex = -1;
    m_patientSex = sex;
    const QString birthDate = file.getRecordDateTimeString(Code::PatientBirthDate);
    if (!birthDate.isEmpty()) {
        // Only the day is wanted: "05031970000000" is cut to "05031970" and read as 5 March 1970.
        // If that is no real date, the birth date stays invalid and is written empty.
        const QDate date = QDate::fromString(birthDate.left(8), QStringLiteral("ddMMyyyy"));
        if (date.isValid())
            m_birthDate = QDateTime(date, QTime(0, 0));
    }
    file.get4ByteRecord(Code::PatientHeight, m_height);
    file.get4ByteRecord(Code::PatientWeight, m_weight);

    int frequency = 0;
    file.get4ByteRecord(Code::SamplingFrequency, frequency);
    // A frequency of zero or less would give the samples no usable time scale, so 500 is assumed.
    m_samplingFrequency = frequency > 0 ? frequency : 500;
    m_channelCount = 12;

    const std::vector<quint16> codes = standardLeadCodes();
    std::vector<std::vector<int16_t>> leads;
    for (const quint16 code : codes)
        leads.push_back(file.getShortArrayRecord(code));
    // The first lead sets the length for all: shorter leads are filled up with zeros below and
    // longer ones are cut. The standard lead table must therefore yield at least one code.
    std::size_t count = leads.front().size();
    if (count > static_cast<std::size_t>(MaxSamples)) {
        qDebug() << "DicomEcg::loadFromFile keeps the first" << MaxSamples << "of" << count << "samples";
        count = MaxSamples;
    }
    // The number of codes sizes the buffer, while m_channelCount is fixed at 12. sampleCount() is
    // right only as long as both are the same.
    m_waveform.resize(static_cast<int>(count * codes.size() * 2));
    char* out = m_waveform.data();
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::vector<int16_t>& values : leads) {
            qToLittleEndian<qint16>(i < values.size() ? values[i] : 0, out);
            out += 2;
        }
    }
    // These names have to stand in the order of standardLeadCodes(), as each one labels the
    // samples at its own position.
    for (const char* name : {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"})
        m_channelNames.append(QString::fromLatin1(name));
    return 0;
}

// Derived from the buffer instead of being stored, so it cannot drift from it: 120000 bytes at 12
// channels are 5000 samples. The check keeps a channel count of 0 from dividing.
int DicomEcg::sampleCount() const
{
    if (m_channelCount <= 0)
        return 0;
    return m_waveform.size() / m_channelCount / 2;
}

// Gives the complete file as bytes, or an empty array when there are no samples or when names and
// channels differ in number. Each successful call draws new UIDs, so two calls give two distinct
// DICOM objects even for the same record.
QByteArray DicomEcg::getContents()
{
    if (m_channelCount <= 0 || m_channelNames.size() != m_channelCount || sampleCount() == 0) {
        qDebug() << "DicomEcg::getContents nothing to write:" << m_channelCount << "channels," << sampleCount()
                 << "samples";
        return QByteArray();
    }
    // The choice depends on the samples per channel alone, and the same class goes into both the
    // header and the data set, which must agree.
    const char* sopClass = sampleCount() > MaxTwelveLeadSamples ? GeneralEcgSopClass : TwelveLeadEcgSopClass;
    // Read once, so that the creation date and time belong to the same moment even around
    // midnight.
    const QDateTime created = now();
    const QByteArray header = makeHeader(sopClass);
    QByteArray contents;
    // The data set around the waveform takes a few hundred bytes per channel.
    contents.reserve(header.size() + m_waveform.size() + 8192 + 1024 * m_channelCount);
    contents.append(header);
    appendModules(contents, sopClass, created);
    return contents;
}

// The reason is filled only when the writer fails. If there is nothing to write, the result is
// false and the reason stays as the caller left it.
bool DicomEcg::saveToFile(const QString& path, QString* reason)
{
    qDebug() << "DicomEcg::saveToFile" << path;
    const QByteArray bytes = getContents();
    if (bytes.isEmpty()) {
        qDebug() << "DicomEcg::saveToFile nothing to write" << path;
        return false;
    }
    QString error;
    const WholeFileWriter::Result result = WholeFileWriter::write(path, bytes, &error);
    if (reason && result != WholeFileWriter::Result::Written)
        *reason = error;
    switch (result) {
    case WholeFileWriter::Result::Written:
        return true;
    case WholeFileWriter::Result::CannotOpen:
        qDebug() << "DicomEcg::saveToFile error open" << path << error;
        return false;
    case WholeFileWriter::Result::CannotWrite:
        qDebug() << "DicomEcg::saveToFile write error" << path << error;
        return false;
    case WholeFileWriter::Result::CannotCommit:
        qDebug() << "DicomEcg::saveToFile cannot commit" << path << error;
        return false;
    }
    return false;
}

// A 128-bit number has at most 39 decimal digits, so with "2.25." the UID takes at most 44
// characters, within the 64 that DICOM allows. toRfc4122 delivers the bytes most significant
// first, as decimalOf expects.
QString DicomEcg::makeUuidUid()
{
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    std::array<quint8, 16> bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return QStringLiteral("2.25.") + decimalOf(bytes);
}

QString DicomEcg::generateUID()
{
    return m_uidSource ? m_uidSource() : makeUuidUid();
}

// The keys are the texts of m_leadNames, so a lead renamed there must be renamed here too, or it
// silently falls back to the general code at the end.
QString DicomEcg::getScpEcgUid(const QString& leadName)
{
    static const QMap<QString, QString> codes{
        {QStringLiteral("I"), QStringLiteral("5.6.3-9-1")},     {QStringLiteral("II"), QStringLiteral("5.6.3-9-2")},
        {QStringLiteral("III"), QStringLiteral("5.6.3-9-61")},  {QStringLiteral("aVR"), QStringLiteral("5.6.3-9-62")},
        {QStringLiteral("aVL"), QStringLiteral("5.6.3-9-63")},  {QStringLiteral("aVF"), QStringLiteral("5.6.3-9-64")},
        {QStringLiteral("V1"), QStringLiteral("5.6.3-9-3")},    {QStringLiteral("V2"), QStringLiteral("5.6.3-9-4")},
        {QStringLiteral("V3"), QStringLiteral("5.6.3-9-5")},    {QStringLiteral("V4"), QStringLiteral("5.6.3-9-6")},
        {QStringLiteral("V5"), QStringLiteral("5.6.3-9-7")},    {QStringLiteral("V6"), QStringLiteral("5.6.3-9-8")},
        {QStringLiteral("-aVR"), QStringLiteral("5.6.3-9-65")}, {QStringLiteral("D"), QStringLiteral("5.6.3-9-70")},
        {QStringLiteral("A"), QStringLiteral("5.6.3-9-71")},    {QStringLiteral("J"), QStringLiteral("5.6.3-9-72")},
    };
    return codes.value(leadName, QStringLiteral("5.6.3-9-0"));
}

// Builds one element in explicit VR little endian form: tag, two-letter VR, length, value. The
// length is taken after padding, so it covers the padding byte.
QByteArray DicomEcg::makeTagSet(quint16 group, quint16 element, const QString& vr, const QByteArray& value)
{
    QByteArray bytes = QByteHelpers::addFixedSizeShort(group);
    bytes.append(QByteHelpers::addFixedSizeShort(element));
    bytes.append(vr.toLatin1());

    QByteArray data = value;
    // DICOM values have an even length. UIDs are filled up with a zero byte and text with a blank:
    // "ECG" is stored as "ECG " with length 4. Other kinds are written as given, so the caller
    // must pass an even size.
    const bool odd = (data.size() % 2) != 0;
    if (vr == QLatin1String("UI")) {
        if (odd)
            data.append('\0');
    } else if (odd
               && (vr == QLatin1String("CS") || vr == QLatin1String("SH") || vr == QLatin1String("LO")
                   || vr == QLatin1String("IS") || vr == QLatin1String("DS") || vr == QLatin1String("PN")
                   || vr == QLatin1String("DA") || vr == QLatin1String("TM") || vr == QLatin1String("DT")
                   || vr == QLatin1String("AS"))) {
        data.append(' ');
    }

    // These two carry two reserved bytes and a 32-bit length. The other kinds have a 16-bit
    // length, so their values must stay below 65536 bytes. Sequences are not built here but by
    // sequenceStart.
    if (vr == QLatin1String("OB") || vr == QLatin1String("OW")) {
        bytes.append(QByteHelpers::addFixedSizeShort(0));
        bytes.append(QByteHelpers::addFixedSizeLong(static_cast<quint32>(data.size())));
    } else {
        bytes.append(QByteHelpers::addFixedSizeShort(static_cast<quint16>(data.size())));
    }
    bytes.append(data);
    return bytes;
}

namespace {

// The undefined length lets items be appended without counting them first; whoever calls this must
// finish with sequenceEnd.
QByteArray sequenceStart(quint16 group, quint16 element)
{
    QByteArray bytes = QByteHelpers::addFixedSizeShort(group);
    bytes.append(QByteHelpers::addFixedSizeShort(element));
    bytes.append("SQ");
    bytes.append(QByteHelpers::addFixedSizeShort(0));
    bytes.append(QByteHelpers::addFixedSizeLong(0xFFFFFFFFu));
    return bytes;
}

} // namespace

// Puts all entries into a single item, so they are the elements of one record. An empty list still
// gives one empty item.
QByteArray DicomEcg::makeSQ(quint16 group, quint16 element, const QList<QByteArray>& entries)
{
    QByteArray bytes = sequenceStart(group, element);
    bytes.append(itemStart);
    for (const QByteArray& entry : entries)
        bytes.append(entry);
    bytes.append(itemEnd);
    bytes.append(sequenceEnd);
    return bytes;
}

// Wraps each entry in an item of its own, so an entry must already be a complete set of elements.
// An empty list gives a sequence without items.
QByteArray DicomEcg::makeDlSQ(quint16 group, quint16 element, const QList<QByteArray>& entries)
{
    QByteArray bytes = sequenceStart(group, element);
    for (const QByteArray& entry : entries) {
        bytes.append(itemStart);
        bytes.append(entry);
        bytes.append(itemEnd);
    }
    bytes.append(sequenceEnd);
    return bytes;
}

QByteArray DicomEcg::makeHeader(const char* sopClass)
{
    // Kept in the member because appendModules writes the same UID as (0008,0018); readers expect
    // the header and the data set to name the same instance.
    m_instanceUid = ascii(generateUID());

    // Collected separately, as the group length written ahead of it must be known first. That
    // length counts the bytes after its own element.
    QByteArray group;
    group.append(makeTagSet(0x0002, 0x0001, QStringLiteral("OB"), QByteArray::fromHex("0001")));
    group.append(makeTagSet(0x0002, 0x0002, QStringLiteral("UI"), ascii(sopClass)));
    group.append(makeTagSet(0x0002, 0x0003, QStringLiteral("UI"), m_instanceUid));
    group.append(makeTagSet(0x0002, 0x0010, QStringLiteral("UI"), ascii(ExplicitVrLittleEndian)));
    group.append(makeTagSet(0x0002, 0x0012, QStringLiteral("UI"), ascii(ImplementationClassUid)));
    group.append(makeTagSet(0x0002, 0x0013, QStringLiteral("SH"), ascii(ImplementationVersionName)));

    // A DICOM file starts with 128 free bytes and the letters DICM, by which readers recognise it.
    QByteArray header(128, '\0');
    header.append("DICM");
    header.append(makeTagSet(0x0002, 0x0000, QStringLiteral("UL"),
                             QByteHelpers::addFixedSizeLong(static_cast<quint32>(group.size()))));
    header.append(group);
    return header;
}

// Fixed content that does not depend on the loaded record: a coded name and value pair for the
// electrode placement. The elements stand in ascending tag order, A040, A043, A168, as DICOM
// requires within an item.
QByteArray DicomEcg::makeModuleAcquisitionContext() const
{
    const QByteArray conceptName
        = makeSQ(0x0040, 0xA043,
                 {makeTagSet(0x0008, 0x0100, QStringLiteral("SH"), "5.4.5-33-1"),
                  makeTagSet(0x0008, 0x0102, QStringLiteral("SH"), "SCPECG"),
                  makeTagSet(0x0008, 0x0103, QStringLiteral("SH"), "1.3"),
                  makeTagSet(0x0008, 0x0104, QStringLiteral("LO"), "Electrode Placement")});
    const QByteArray conceptCode
        = makeSQ(0x0040, 0xA168,
                 {makeTagSet(0x0008, 0x0100, QStringLiteral("SH"), "5.4.5-33-1-0"),
                  makeTagSet(0x0008, 0x0102, QStringLiteral("SH"), "SCPECG"),
                  makeTagSet(0x0008, 0x0103, QStringLiteral("SH"), "1.3"),
                  makeTagSet(0x0008, 0x0104, QStringLiteral("LO"),
                             "Standard 12-lead positions: limb leads placed at extremities")});
    return makeSQ(0x0040, 0x0555,
                  {makeTagSet(0x0040, 0xA040, QStringLiteral("CS"), "CODE"), conceptName, conceptCode});
}

QByteArray DicomEcg::makeSqChannel(const QString& leadName) const
{
    QByteArray bytes = makeSQ(0x003A, 0x0208,
                              {makeTagSet(0x0008, 0x0100, QStringLiteral("SH"), ascii(getScpEcgUid(leadName))),
                               makeTagSet(0x0008, 0x0102, QStringLiteral("SH"), "SCPECG"),
                               makeTagSet(0x0008, 0x0103, QStringLiteral("SH"), "1.3"),
                               makeTagSet(0x0008, 0x0104, QStringLiteral("LO"), textValue("Lead " + leadName))});
    // One waveform unit is one microvolt.
    bytes.append(makeTagSet(0x003A, 0x0210, QStringLiteral("DS"), "1"));
    bytes.append(makeSQ(0x003A, 0x0211,
                        {makeTagSet(0x0008, 0x0100, QStringLiteral("SH"), "uV"),
                         makeTagSet(0x0008, 0x0102, QStringLiteral("SH"), "UCUM"),
                         makeTagSet(0x0008, 0x0103, QStringLiteral("SH"), "1.4"),
                         makeTagSet(0x0008, 0x0104, QStringLiteral("LO"), "microvolt")}));
    // Correction factor 1, baseline 0 and skew 0 mean that a stored number is the microvolt value
    // itself and that the channels were sampled together. The 16 bits stored match the qint16
    // values of the waveform.
    bytes.append(makeTagSet(0x003A, 0x0212, QStringLiteral("DS"), "1"));
    bytes.append(makeTagSet(0x003A, 0x0213, QStringLiteral("DS"), "0"));
    bytes.append(makeTagSet(0x003A, 0x0215, QStringLiteral("DS"), "0"));
    bytes.append(makeTagSet(0x003A, 0x021A, QStringLiteral("US"), QByteHelpers::addFixedSizeShort(16)));
    return bytes;
}

// One item per channel in the order of m_channelNames. A reader assigns the interleaved samples by
// this order, so it must not be sorted or filtered.
QByteArray DicomEcg::makeSqChannelList() const
{
    QList<QByteArray> items;
    for (const QString& name : m_channelNames)
        items.append(makeSqChannel(name));
    return makeDlSQ(0x003A, 0x0200, items);
}

void DicomEcg::appendModuleWaveform(QByteArray& out) const
{
    // Written straight into the output: the waveform is copied once.
    out.append(sequenceStart(0x5400, 0x0100));
    out.append(itemStart);
    out.append(makeTagSet(0x003A, 0x0004, QStringLiteral("CS"), "ORIGINAL"));
    out.append(makeTagSet(0x003A, 0x0005, QStringLiteral("US"),
                          QByteHelpers::addFixedSizeShort(static_cast<quint16>(m_channelCount))));
    out.append(makeTagSet(0x003A, 0x0010, QStringLiteral("UL"),
                          QByteHelpers::addFixedSizeLong(static_cast<quint32>(sampleCount()))));
    out.append(makeTagSet(0x003A, 0x001A, QStringLiteral("DS"), QByteArray::number(m_samplingFrequency)));
    out.append(makeTagSet(0x003A, 0x0020, QStringLiteral("SH"), "RHYTHM"));
    out.append(makeSqChannelList());
    // 16 bits allocated and "SS", signed 16-bit, describe exactly what the load functions put into
    // the buffer; a different sample type there needs a change here.
    out.append(makeTagSet(0x5400, 0x1004, QStringLiteral("US"), QByteHelpers::addFixedSizeShort(16)));
    out.append(makeTagSet(0x5400, 0x1006, QStringLiteral("CS"), "SS"));
    // makeTagSet gives 12 bytes for an empty value, the last four being the length 0. They are
    // dropped and the real length follows, so the large buffer does not pass through makeTagSet.
    // It needs no padding, as it consists of two-byte values.
    out.append(makeTagSet(0x5400, 0x1010, QStringLiteral("OW"), QByteArray()).chopped(4));
    out.append(QByteHelpers::addFixedSizeLong(static_cast<quint32>(m_waveform.size())));
    out.append(m_waveform);
    out.append(itemEnd);
    out.append(sequenceEnd);
}

// Writes the data set in ascending tag order, which DICOM demands, so a new element must go in at
// its place. makeHeader has to run before, or the instance UID would be empty or that of the
// previous call.
void DicomEcg::appendModules(QByteArray& bytes, const char* sopClass, const QDateTime& created)
{
    // An unknown acquisition time would leave mandatory dates empty.
    const QDateTime acquired = m_acquired.isValid() ? m_acquired : created;
    const QString sex = m_patientSex == 0 ? QStringLiteral("M") : m_patientSex == 1 ? QStringLiteral("F") : QString();
    // The height is converted from centimetres to the metres DICOM uses: 175 becomes "1.75".
    // Heights and weights below 1 count as unknown and are written empty.
    const QByteArray size
        = m_height >= 1 ? QByteArray::number(m_height / 100.0, 'g', 12) : QByteArray();
    const QByteArray weight = m_weight >= 1 ? QByteArray::number(m_weight) : QByteArray();
    const QByteArray birthDate
        = m_birthDate.isValid() ? ascii(m_birthDate.toString(QStringLiteral("yyyyMMdd"))) : QByteArray();

    const auto add = [&bytes](quint16 group, quint16 element, const char* vr, const QByteArray& value) {
        bytes.append(makeTagSet(group, element, QLatin1String(vr), value));
    };
    // This names UTF-8 as the character set and must match textValue and personNameValue, which
    // encode as UTF-8.
    add(0x0008, 0x0005, "CS", "ISO_IR 192");
    add(0x0008, 0x0012, "DA", ascii(created.toString(QStringLiteral("yyyyMMdd"))));
    add(0x0008, 0x0013, "TM", ascii(created.toString(QStringLiteral("hhmmss"))));
    add(0x0008, 0x0016, "UI", ascii(sopClass));
    add(0x0008, 0x0018, "UI", m_instanceUid);
    add(0x0008, 0x0020, "DA", ascii(acquired.toString(QStringLiteral("yyyyMMdd"))));
    add(0x0008, 0x0023, "DA", ascii(acquired.toString(QStringLiteral("yyyyMMdd"))));
    add(0x0008, 0x002A, "DT", ascii(acquired.toString(QStringLiteral("yyyyMMddhhmmss"))));
    add(0x0008, 0x0030, "TM", ascii(acquired.toString(QStringLiteral("hhmmss"))));
    add(0x0008, 0x0033, "TM", ascii(acquired.toString(QStringLiteral("hhmmss"))));
    // Elements without a known value are still written, with length 0, so that a reader finds them
    // present but empty.
    add(0x0008, 0x0050, "SH", QByteArray());
    add(0x0008, 0x0060, "CS", "ECG");
    add(0x0008, 0x0070, "LO", textValue(QString::fromUtf8(ManufacturerName)));
    add(0x0008, 0x0090, "PN", QByteArray());
    add(0x0008, 0x1030, "LO", QByteArray());
    // The operator name is a free text, so it is first split into components and only then cut to
    // size; the patient name below was already joined with delimiters while loading.
    add(0x0008, 0x1070, "PN", personNameValue(operatorNameOf(m_operatorName)));
    add(0x0008, 0x1090, "LO", textValue(m_deviceModel));
    add(0x0010, 0x0010, "PN", personNameValue(m_patientName));
    add(0x0010, 0x0020, "LO", textValue(m_patientId));
    add(0x0010, 0x0030, "DA", birthDate);
    add(0x0010, 0x0040, "CS", ascii(sex));
    add(0x0010, 0x1010, "AS", QByteArray());
    add(0x0010, 0x1020, "DS", size);
    add(0x0010, 0x1030, "DS", weight);
    add(0x0018, 0x1000, "LO", textValue(m_deviceSerial));
    add(0x0018, 0x1020, "LO", textValue(m_deviceVersion));
    // Study and series get fresh UIDs at every call, so each export forms a study of its own and
    // is not joined to earlier exports of the same record.
    add(0x0020, 0x000D, "UI", ascii(generateUID()));
    add(0x0020, 0x000E, "UI", ascii(generateUID()));
    add(0x0020, 0x0010, "SH", "1");
    add(0x0020, 0x0011, "IS", "1");
    add(0x0020, 0x0013, "IS", "1");
    bytes.append(makeModuleAcquisitionContext());
    // Group 5400 is the highest used, so the waveform comes last.
    appendModuleWaveform(bytes);
}
