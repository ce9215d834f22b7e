#pragma once

// One ECG record as the bytes of a DICOM Part 10 file: a 12-lead ECG Waveform
// Storage instance (General ECG Waveform Storage when a record is longer than
// the 12-lead object allows), explicit VR little endian. The writer encodes
// every element, sequence and item itself.
//
// Use: construct, load (from a record or from a record file), then
// getContents() or saveToFile(). Every call of either makes three new UIDs
// (instance, study, series). The clock and the UID source are seams for
// tests.

#include "model/ecgenumerations.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class ECGDocument;

class DicomEcg
{
public:
    using Clock = std::function<QDateTime()>;
    using UidSource = std::function<QString()>;

    // The 12-lead object holds at most this many samples per channel; a
    // longer record is written as a General ECG object.
    static constexpr int MaxTwelveLeadSamples = 16384;
    // The longest record a loader takes, in samples per channel.
    static constexpr int MaxSamples = 8000000;

    static const char* const TwelveLeadEcgSopClass;
    static const char* const GeneralEcgSopClass;
    static const char* const ExplicitVrLittleEndian;
    static const char* const ImplementationClassUid;
    static const char* const ImplementationVersionName;
    static const char* const ManufacturerName;

    DicomEcg();
    ~DicomEcg();

    // Every field but the instance UID and the sampling frequency back to
    // its empty value.
    void clear();

    // Fills every field but the instance UID from the record; always 0.
    int loadFromFile(const ECGDocument& document);
    // clear(), then the fields from a record file's container; 0, or the
    // container's negative load code.
    int loadFromFile(const QString& path);

    // The whole file; empty (with a debug line) when there is no ECG channel
    // or no sample, or the data would be too large for one array.
    QByteArray getContents();
    // Writes getContents() through WholeFileWriter: an earlier file survives
    // a failed write, and a folder where only the file itself may be written
    // gets a direct write. True when written; otherwise `reason` (when
    // given) receives the system's reason, or stays as it was when there was
    // nothing to write.
    bool saveToFile(const QString& path, QString* reason = nullptr);

    // A new UID: "2.25." and a random UUID as a decimal number.
    static QString makeUuidUid();

    // Seams: where the current local time and new UIDs come from.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setUidSource(UidSource source) { m_uidSource = std::move(source); }

    QByteArray instanceUid() const { return m_instanceUid; }
    QDateTime acquired() const { return m_acquired; }
    QString operatorName() const { return m_operatorName; }
    QString deviceModel() const { return m_deviceModel; }
    QString deviceVersion() const { return m_deviceVersion; }
    QString deviceSerial() const { return m_deviceSerial; }
    QString patientName() const { return m_patientName; }
    QString patientId() const { return m_patientId; }
    int patientSex() const { return m_patientSex; }
    QDateTime birthDate() const { return m_birthDate; }
    int height() const { return m_height; }
    int weight() const { return m_weight; }
    int channelCount() const { return m_channelCount; }
    int samplingFrequency() const { return m_samplingFrequency; }
    const QByteArray& waveform() const { return m_waveform; }
    QList<QString> channelNames() const { return m_channelNames; }

    // The SCP-ECG code value of a lead name; "5.6.3-9-0" for an unknown one.
    static QString getScpEcgUid(const QString& leadName);
    // One encoded element.
    static QByteArray makeTagSet(quint16 group, quint16 element, const QString& vr, const QByteArray& value);
    // A sequence of one item holding all entries, and one of an item per entry.
    static QByteArray makeSQ(quint16 group, quint16 element, const QList<QByteArray>& entries);
    static QByteArray makeDlSQ(quint16 group, quint16 element, const QList<QByteArray>& entries);

private:
    QString generateUID();
    QDateTime now() const;
    QByteArray makeHeader(const char* sopClass);
    QByteArray makeModuleAcquisitionContext() const;
    QByteArray makeSqChannel(const QString& leadName) const;
    QByteArray makeSqChannelList() const;
    void appendModuleWaveform(QByteArray& out) const;
    void appendModules(QByteArray& out, const char* sopClass, const QDateTime& created);
    int sampleCount() const;

    QByteArray m_instanceUid;
    QDateTime m_acquired;
    QString m_operatorName;
    QString m_deviceModel;
    QString m_deviceVersion;
    QString m_deviceSerial;
    QString m_patientName;
    QString m_patientId;
    int m_patientSex = -1;
    QDateTime m_birthDate;
    int m_height = 0;
    int m_weight = 0;
    int m_channelCount = 12;
    int m_samplingFrequency = 500;
    QByteArray m_waveform;
    QMap<ECGChannelNames, QString> m_leadNames;
    QList<QString> m_channelNames;

    Clock m_clock;
    UidSource m_uidSource;
};
