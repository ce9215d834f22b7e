#pragma once

#include "files/ecgfileformatbase.h"
#include "model/devicerecord.h"
#include "model/ecgdocument.h"
#include "model/patientrecord.h"
#include "model/recordedsamplearray.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The 54-byte header of an old record file.
class ECLFileHeader
{
public:
    ECLFileHeader();

    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString& value) { m_deviceName = value; }
    QString deviceSerial() const { return m_deviceSerial; }
    void setDeviceSerial(const QString& value) { m_deviceSerial = value; }
    // The words at offsets 24 and 26, kept as read.
    qint16 word24() const { return m_word24; }
    void setWord24(qint16 value) { m_word24 = value; }
    qint16 word26() const { return m_word26; }
    void setWord26(qint16 value) { m_word26 = value; }
    // High byte major, low byte minor: 0x0100 version 1, 0x0200 version 2.
    quint16 version() const { return m_version; }
    void setVersion(quint16 value) { m_version = value; }
    QDateTime acquired() const { return m_acquired; }
    void setAcquired(const QDateTime& value) { m_acquired = value; }
    qint16 word44() const { return m_word44; }
    void setWord44(qint16 value) { m_word44 = value; }
    qint16 word46() const { return m_word46; }
    void setWord46(qint16 value) { m_word46 = value; }
    qint32 sampleCount() const { return m_sampleCount; }
    void setSampleCount(qint32 value) { m_sampleCount = value; }
    qint16 word52() const { return m_word52; }
    void setWord52(qint16 value) { m_word52 = value; }

    // Name, serial and the version as "major.minor"; the argument does not
    // change the result.
    DeviceRecord deviceRecord(int frequency) const;
    ECGStudy study() const;

private:
    QString m_deviceName;
    QString m_deviceSerial;
    qint16 m_word24 = 100;
    qint16 m_word26 = 0;
    quint16 m_version = 0;
    QDateTime m_acquired;
    qint16 m_word44 = 0;
    qint16 m_word46 = 0;
    qint32 m_sampleCount = 0;
    qint16 m_word52 = 0;
};

class ECLPatientDataV1
{
public:
    QString ident() const { return m_ident; }
    void setIdent(const QString& value) { m_ident = value; }

    PatientRecord patient() const;

private:
    QString m_ident;
};

class ECLPatientDataV2
{
public:
    QString familyName() const { return m_familyName; }
    void setFamilyName(const QString& value) { m_familyName = value; }
    QDateTime birthDate() const { return m_birthDate; }
    void setBirthDate(const QDateTime& value) { m_birthDate = value; }
    quint8 sex() const { return m_sex; }
    void setSex(quint8 value) { m_sex = value; }
    QString ident() const { return m_ident; }
    void setIdent(const QString& value) { m_ident = value; }
    QString conclusion() const { return m_conclusion; }
    void setConclusion(const QString& value) { m_conclusion = value; }

    PatientRecord patient() const;

private:
    QString m_familyName;
    QDateTime m_birthDate;
    quint8 m_sex = 0;
    QString m_ident;
    QString m_conclusion;
};

// Measurements stored in the head of old record files. The reader skips over
// them; only the trailing-block flag of version 2 matters.
struct ECGMeasurementsV1
{
    qint16 values[8] = {};
    float value = 0.0f;
};

struct ECGSimpleMeasurements
{
    qint16 first[4] = {};
    float value = 0.0f;
    qint16 last[2] = {};
};

struct ECGFullMeasurements
{
    qint16 first[9] = {};
    float value = 0.0f; // not stored in the file
    qint16 last[10] = {};
};

struct ECGMeasurementsV2
{
    quint16 flags = 0;
    ECGFullMeasurements full;
    ECGSimpleMeasurements simple;

    bool hasTrailingMeasurements() const { return (flags & 0x1) != 0; }
    bool hasFullMeasurements() const { return (flags & 0x2) != 0; }
    bool hasSimpleMeasurements() const { return (flags & 0x4) != 0; }
};

// Reader of the old record files (".ecg"): a 512-byte head, then eight 16-bit
// channels per sampling instant at 800 Hz, from which the twelve standard
// leads are derived. The reading steps are virtual so that the readers of the
// devices' memory files only replace DecompressFile.
class ECLegacyFileFormat : public ECGFileFormatBase
{
    Q_OBJECT

public:
    static constexpr int HeadSize = 512;
    static constexpr int HeaderSize = 54;
    static constexpr int TrailingMeasurementsSize = 10844;
    static constexpr int SamplingFrequency = 800;
    // The live sample buffer's capacity; larger header counts are refused.
    static constexpr qint64 MaxSampleCount = RecordedSampleArray::MaxSamples;

    explicit ECLegacyFileFormat(QObject* parent = nullptr);

    QByteArray SerializeDocument(const ECGDocument& document) override;
    ECGDocument DeserializeDocument(const QByteArray& bytes) override;
    bool canSerialize() override;
    bool canDeserialize() override;
    bool supports(const QString& fileName) override;
    QString supportedSchemeName() override;

    virtual QByteArray DecompressFile(const QByteArray& bytes);
    virtual ECLFileHeader ReadHeader(QDataStream& in);
    virtual ECLPatientDataV1 ReadPatientDataV1(QDataStream& in);
    virtual ECLPatientDataV2 ReadPatientDataV2(QDataStream& in);
    virtual ECGMeasurementsV1 ReadMeasurementsV1(QDataStream& in);
    virtual ECGMeasurementsV2 ReadMeasurementsV2(QDataStream& in);
    virtual ECGSimpleMeasurements ReadSimpleMeasurements(QDataStream& in);
    virtual ECGFullMeasurements ReadFullMeasurements(QDataStream& in);
    // A field of `size` bytes up to its first zero byte. A size above 4096
    // gives an empty text and its bytes are skipped; a size of 0 or less
    // reads nothing.
    virtual QString ReadFixedString(QDataStream& in, int size, bool windows1251);
    // `count` instants at `frequency`, every lead times `factor`. Instants
    // beyond the data read as zero when they are at most one second of
    // samples or 1 % of the count (whichever is more); a count beyond that,
    // or above MaxSampleCount, is refused with an empty array and a log line.
    virtual RecordedSampleArray ReadStandardSamples(
        QDataStream& in, int count, int frequency, double factor);
};
