/*
 * Rebuilds an ECG document from the bytes of an old record file. DeserializeDocument drives it:
 * DecompressFile brings the input to the plain layout, the head steps read header, patient and
 * measurements, and ReadStandardSamples turns the sample area into twelve leads. The head steps
 * share one little-endian stream and know no offsets, so each must consume exactly its own bytes,
 * in file order. The version word picks that order, the amplitude scale and whether a trailing
 * block is cut off. A head that ends early reads as zeros and empty texts.
 */
#include "files/eclegacyfileformat.h"

#include "model/leadsystemconversion.h"

#include <QDebug>
#include <QFileInfo>
#include <QTextCodec>
#include <QVector>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Divisors, since samples are multiplied by 1 / scale: a channel value of 100 gives 155 in lead II
// for version 1 (155.04 truncated) and 192 for version 2 (192.3 truncated).
constexpr double ScaleVersion1 = 0.645;
constexpr double ScaleVersion2 = 0.52;
constexpr quint16 Version1 = 0x0100;
constexpr quint16 Version2 = 0x0200;
constexpr int FixedStringLimit = 4096;
constexpr qint64 FrameSize = 16; // eight 16-bit channel values

// The low 16 bits of a value truncated toward zero, without saturation.
short low16(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The remainder lies between -65535 and 65535, so the cast to qint32 is defined for every
    // finite input. 40000.7 gives 40000 and comes out as -25536; -1.5 gives -1.
    const double truncated = std::fmod(std::trunc(value), 65536.0);
    return static_cast<short>(static_cast<quint16>(static_cast<qint32>(truncated)));
}

float readDouble(QDataStream& in)
{
    // Read as an integer, the field takes eight bytes in the stream's byte order, whatever
    // floating-point precision the stream is set to.
    quint64 bits = 0;
    in >> bits;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<float>(value);
}

// Returns an invalid date when no form matches. The numeric forms differ in separators or field
// order, so a text fits only one of them and their sequence does not matter.
QDate birthDateFromText(const QString& text)
{
    QDate date = QDateTime::fromString(text, Qt::TextDate).date();
    if (date.isValid())
        return date;
    // The text date form cannot fit the 12-byte field; the numeric forms can.
    const QString trimmed = text.trimmed();
    for (const char* format : { "dd.MM.yyyy", "yyyy-MM-dd", "dd/MM/yyyy" }) {
        date = QDate::fromString(trimmed, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return QDate();
}

} // namespace

ECLFileHeader::ECLFileHeader()
    : m_acquired(QDateTime::currentDateTime())
{ }

DeviceRecord ECLFileHeader::deviceRecord(int /*frequency*/) const
{
    DeviceRecord record;
    record.setName(m_deviceName);
    record.setSerial(m_deviceSerial);
    record.setVersion(QStringLiteral("%1.%2").arg(m_version >> 8).arg(m_version & 0xFF));
    return record;
}

ECGStudy ECLFileHeader::study() const
{
    ECGStudy study;
    study.setAcquired(m_acquired);
    return study;
}

PatientRecord ECLPatientDataV1::patient() const
{
    PatientRecord patient;
    patient.setIdent(m_ident);
    return patient;
}

// The conclusion is left out because it belongs to the study; DeserializeDocument puts it there.
PatientRecord ECLPatientDataV2::patient() const
{
    PatientRecord patient;
    patient.setFamilyName(m_familyName);
    patient.setIdent(m_ident);
    patient.setSex(m_sex);
    patient.setBirthDate(m_birthDate.date());
    return patient;
}

ECLegacyFileFormat::ECLegacyFileFormat(QObject* parent)
    : ECGFileFormatBase(parent)
{ }

QByteArray ECLegacyFileFormat::SerializeDocument(const ECGDocument& /*document*/)
{
    return QByteArray();
}

bool ECLegacyFileFormat::canSerialize()
{
    return false;
}

bool ECLegacyFileFormat::canDeserialize()
{
    return true;
}

bool ECLegacyFileFormat::supports(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("ecg");
}

QString ECLegacyFileFormat::supportedSchemeName()
{
    return tr("Файлы старого формата (*.ecg)");
}

// The hook through which packed formats reuse this reader. An override must return the complete
// plain file, head included, because the offsets used afterwards are counted in its result.
QByteArray ECLegacyFileFormat::DecompressFile(const QByteArray& bytes)
{
    return bytes;
}

ECGDocument ECLegacyFileFormat::DeserializeDocument(const QByteArray& bytes)
{
    ECGDocument document;
    PatientRecord patient;

    const QByteArray data = DecompressFile(bytes);
    qDebug().nospace() << "ECLegacyFileFormat::DeserializeDocument: file size: " << bytes.size()
                       << " => " << data.size();

    QDataStream head(data);
    head.setByteOrder(QDataStream::LittleEndian);
    const ECLFileHeader header = ReadHeader(head);
    const DeviceRecord device = header.deviceRecord(SamplingFrequency);
    ECGStudy study = header.study();

    qint64 sampleBytes = qint64(data.size()) - HeadSize;
    double scale = 1.0;
    switch (header.version()) {
    case Version1: {
        // Version 1 has the patient field, at offset 58, before the measurements; version 2 has
        // them the other way round.
        head.skipRawData(4);
        patient = ReadPatientDataV1(head).patient();
        ReadMeasurementsV1(head);
        scale = ScaleVersion1;
        break;
    }
    case Version2: {
        // These 64 bytes must be read first, although only one flag of them is used: they bring
        // the stream to the patient data at offset 118.
        const ECGMeasurementsV2 measurements = ReadMeasurementsV2(head);
        const ECLPatientDataV2 patientData = ReadPatientDataV2(head);
        patient = patientData.patient();
        study.setConclusion(patientData.conclusion());
        // The block lies behind the samples and would otherwise be read as channel values. A
        // 43356-byte file keeps 43356 - 512 - 10844 = 32000 bytes, which is 2000 instants or 2.5
        // seconds.
        if (measurements.hasTrailingMeasurements())
            sampleBytes = qint64(data.size()) - HeadSize - TrailingMeasurementsSize;
        scale = ScaleVersion2;
        break;
    }
    // An unknown version keeps a default patient and a scale of 1; its samples are still read.
    default:
        break;
    }

    // The samples come from their own stream over the sample area, whatever
    // the head steps consumed. A negative length takes everything after the head.
    QByteArray area;
    if (data.size() > HeadSize)
        area = data.mid(HeadSize, sampleBytes < 0 ? -1 : static_cast<int>(sampleBytes));
    QDataStream samplesStream(area);
    samplesStream.setByteOrder(QDataStream::LittleEndian);
    const RecordedSampleArray samples
        = ReadStandardSamples(samplesStream, header.sampleCount(), SamplingFrequency, 1.0 / scale);

    document.setSampleArray(samples);
    document.setDeviceRecord(device);
    document.setPatientRecord(patient);
    document.setStudy(study);
    document.setIdentCode(QString());
    return document;
}

ECLFileHeader ECLegacyFileFormat::ReadHeader(QDataStream& in)
{
    ECLFileHeader header;
    header.setDeviceName(ReadFixedString(in, 14, true));
    header.setDeviceSerial(ReadFixedString(in, 10, false));

    qint16 word = 0;
    in >> word;
    header.setWord24(word);
    in >> word;
    header.setWord26(word);
    quint16 version = 0;
    in >> version;
    header.setVersion(version);

    qint32 year = 0;
    qint16 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    in >> year >> month >> day >> hour >> minute >> second;
    // Added in 64 bits because a stored year near the top of qint32 would overflow. A stored 24
    // becomes 2024; a year out of range gives a null date and so an invalid acquisition time.
    const qint64 fullYear = qint64(year) + 2000;
    const QDate date = fullYear >= -4713 && fullYear <= 9999
        ? QDate(static_cast<int>(fullYear), month, day)
        : QDate();
    header.setAcquired(QDateTime(date, QTime(hour, minute, second), Qt::LocalTime));

    in >> word;
    header.setWord44(word);
    in >> word;
    header.setWord46(word);
    qint32 count = 0;
    in >> count;
    header.setSampleCount(count);
    in >> word;
    header.setWord52(word);
    return header;
}

ECLPatientDataV1 ECLegacyFileFormat::ReadPatientDataV1(QDataStream& in)
{
    ECLPatientDataV1 data;
    data.setIdent(ReadFixedString(in, 16, true));
    return data;
}

ECLPatientDataV2 ECLegacyFileFormat::ReadPatientDataV2(QDataStream& in)
{
    ECLPatientDataV2 data;
    data.setFamilyName(ReadFixedString(in, 20, true));
    const QString birth = ReadFixedString(in, 12, false);
    data.setBirthDate(QDateTime(birthDateFromText(birth), QTime(0, 0)));
    quint8 sex = 0;
    in >> sex;
    data.setSex(sex);
    data.setIdent(ReadFixedString(in, 18, false));
    data.setConclusion(ReadFixedString(in, 40, true));
    return data;
}

ECGMeasurementsV1 ECLegacyFileFormat::ReadMeasurementsV1(QDataStream& in)
{
    ECGMeasurementsV1 measurements;
    for (qint16& value : measurements.values)
        in >> value;
    measurements.value = readDouble(in);
    return measurements;
}

ECGMeasurementsV2 ECLegacyFileFormat::ReadMeasurementsV2(QDataStream& in)
{
    ECGMeasurementsV2 measurements;
    in >> measurements.flags;
    // Both groups are read whatever the flags say. With 2 bytes of flags, 38 of full and 20 of
    // simple measurements, the 4 skipped bytes complete the 64 of this block.
    measurements.full = ReadFullMeasurements(in);
    measurements.simple = ReadSimpleMeasurements(in);
    in.skipRawData(4);
    return measurements;
}

ECGSimpleMeasurements ECLegacyFileFormat::ReadSimpleMeasurements(QDataStream& in)
{
    ECGSimpleMeasurements measurements;
    for (qint16& value : measurements.first)
        in >> value;
    measurements.value = readDouble(in);
    for (qint16& value : measurements.last)
        in >> value;
    return measurements;
}

ECGFullMeasurements ECLegacyFileFormat::ReadFullMeasurements(QDataStream& in)
{
    ECGFullMeasurements measurements;
    for (qint16& value : measurements.first)
        in >> value;
    for (qint16& value : measurements.last)
        in >> value;
    return measurements;
}

QString ECLegacyFileFormat::ReadFixedString(QDataStream& in, int size, bool windows1251)
{
    if (size <= 0)
        return QString();
    if (size > FixedStringLimit) {
        // No text is taken from so long a field, but its bytes are passed
        // over (as far as the stream holds them), so the fields after it are
        // read from their own offsets.
        qDebug() << "ECLegacyFileFormat::ReadFixedString: field of" << size << "bytes skipped";
        in.skipRawData(size);
        return QString();
    }
    // The extra byte stays zero, so strlen stops inside the buffer even when the text fills the
    // whole field.
    QByteArray buffer(size + 1, '\0');
    const int read = in.readRawData(buffer.data(), size);
    if (read < size)
        std::memset(
            buffer.data() + qMax(read, 0), 0, static_cast<std::size_t>(size - qMax(read, 0)));
    const int length = static_cast<int>(std::strlen(buffer.constData()));

    if (!windows1251)
        return QString::fromUtf8(buffer.constData(), length);
    // The stream has already passed the field, so a missing codec loses this text but leaves later
    // fields at their offsets.
    QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    if (codec == nullptr) {
        qDebug() << "ECLegacyFileFormat::ReadFixedString: cannot find 1251 codec";
        return QString();
    }
    return codec->toUnicode(buffer.constData(), length);
}

RecordedSampleArray ECLegacyFileFormat::ReadStandardSamples(
    QDataStream& in, int count, int frequency, double factor)
{
    const LeadSystemConversion conversion(ECGLeadSystems::Standard, false);
    if (count > MaxSampleCount) {
        qDebug() << "ECLegacyFileFormat::ReadStandardSamples: sample count" << count << "exceeds"
                 << MaxSampleCount << "- no samples read";
        return RecordedSampleArray(conversion, QVector<RecordedSample>(), frequency, 1);
    }
    // Instants the data does not hold read as zero, so a recording cut near
    // its end keeps its length. That holds for a short overrun only: one
    // second of samples or 1 % of the count, whichever is more. A header
    // that claims more (a 54-byte file claiming millions of instants) is
    // refused like a count above the capacity.
    const QIODevice* device = in.device();
    if (count > 0 && device != nullptr && !device->isSequential()) {
        // Rounded up, so an instant cut in the middle counts as held: 100 bytes are 7 instants.
        const qint64 held = (qMax<qint64>(0, device->size() - device->pos()) + FrameSize - 1) / FrameSize;
        // At 800 Hz the one-second limit decides up to a count of 80000. A count of 10000 passes
        // with 9200 instants held and is refused with 9199.
        const qint64 overrun = qMax<qint64>(frequency, count / 100);
        if (count - held > overrun) {
            qDebug() << "ECLegacyFileFormat::ReadStandardSamples: sample count" << count << "exceeds the"
                     << held << "instants of the data by more than" << overrun << "- no samples read";
            return RecordedSampleArray(conversion, QVector<RecordedSample>(), frequency, 1);
        }
    }

    QVector<RecordedSample> samples(qMax(count, 0));
    constexpr int FramesPerRead = 1024;
    std::vector<unsigned char> frames(FramesPerRead * 16);
    int index = 0;
    // index advances by wanted and not by got, so the loop ends even when the data runs out.
    while (index < samples.size()) {
        const int wanted = qMin(FramesPerRead, samples.size() - index);
        int got = in.readRawData(reinterpret_cast<char*>(frames.data()), wanted * 16);
        got = qMax(got, 0);
        // What the data does not hold reads as zero, and so does a value whose
        // second byte is missing.
        got -= got % 2;
        // The buffer is reused, so without this a short read would leave values of the previous
        // block in its tail.
        std::memset(frames.data() + got, 0, static_cast<std::size_t>(wanted * 16 - got));

        for (int f = 0; f < wanted; ++f, ++index) {
            double c[8];
            for (int i = 0; i < 8; ++i)
                c[i] = qFromLittleEndian<qint16>(frames.data() + f * 16 + i * 2);
            // Channels 0 and 1 are leads III and II. Taking each channel as the left leg potential
            // minus another electrode (left arm in 0, right arm in 1), e is the left leg minus the
            // mean of the three limbs, and e - c[k] is a chest electrode against that mean.
            const double e = (c[0] + c[1]) / 3.0;
            ECGSample& sample = samples[index].ecgSample;
            // Each lead is combined from unrounded channels, then scaled and truncated once. With
            // factor 1, c[0] = 300, c[1] = 900 and c[2] = 500: e = 400, I = 600, aVR = -750, aVL =
            // 150, aVF = 600 and V1 = -100.
            sample.setValue(ECGChannelNames::I, low16((c[1] - c[0]) * factor));
            sample.setValue(ECGChannelNames::II, low16(c[1] * factor));
            sample.setValue(ECGChannelNames::III, low16(c[0] * factor));
            sample.setValue(ECGChannelNames::aVR, low16((0.5 * c[0] - c[1]) * factor));
            sample.setValue(ECGChannelNames::aVL, low16((0.5 * c[1] - c[0]) * factor));
            sample.setValue(ECGChannelNames::aVF, low16((0.5 * (c[1] + c[0])) * factor));
            sample.setValue(ECGChannelNames::V1, low16((e - c[2]) * factor));
            sample.setValue(ECGChannelNames::V2, low16((e - c[3]) * factor));
            sample.setValue(ECGChannelNames::V3, low16((e - c[4]) * factor));
            sample.setValue(ECGChannelNames::V4, low16((e - c[5]) * factor));
            sample.setValue(ECGChannelNames::V5, low16((e - c[6]) * factor));
            sample.setValue(ECGChannelNames::V6, low16((e - c[7]) * factor));
        }
    }
    return RecordedSampleArray(conversion, samples, frequency, 1);
}
