#pragma once

// The system's own record format: one ECGDocument as a tagged-record
// container (cardioFile) and back. Files carry one of the extensions "vecg",
// "decg", "gecg" or "iecg"; the bytes do not depend on the extension.
//
// The format holds no mutable state: every call builds its own container and
// the tables below are constants, so one object serves several threads at
// once.

#include "files/cardiofile.h"
#include "files/ecgfileformatbase.h"
#include "model/autoglobalecgparameters.h"
#include "model/autoglobalrheoparameters.h"
#include "model/devicerecord.h"
#include "model/doctorrecord.h"
#include "model/ecgcomplexparameters.h"
#include "model/ecgdocument.h"
#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"
#include "model/patientrecord.h"
#include "model/recordedsamplearray.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class NelvoFileFormat : public ECGFileFormatBase
{
    Q_OBJECT
public:
    // A byte of the channel list of record 22 and the channel it names.
    struct CustomChannelEntry
    {
        quint8 byte;
        ECGChannelNames channel;
    };

    // Where the samples of one lead of one lead system are stored.
    struct FileLeadEntry
    {
        ECGLeadSystems leadSystem;
        ECGChannelNames channel;
        quint16 code;
    };

    // The lead system of record 22; the code is the row's position.
    static constexpr std::array<ECGLeadSystems, 6> leadSystemEntries{
        ECGLeadSystems::Standard, ECGLeadSystems::Nab,     ECGLeadSystems::Frank,
        ECGLeadSystems::Slopak,   ECGLeadSystems::Cabrera, ECGLeadSystems::Custom,
    };

    // The most channels a channel list of record 22 is read with.
    static constexpr std::size_t MostListedChannels = 64;
    static constexpr std::array<CustomChannelEntry, 14> custom_channel_entries{{
        {17, ECGChannelNames::I},
        {18, ECGChannelNames::II},
        {19, ECGChannelNames::III},
        {20, ECGChannelNames::aVR},
        {21, ECGChannelNames::aVL},
        {22, ECGChannelNames::aVF},
        {23, ECGChannelNames::V1},
        {24, ECGChannelNames::V2},
        {25, ECGChannelNames::V3},
        {26, ECGChannelNames::V4},
        {27, ECGChannelNames::V5},
        {28, ECGChannelNames::V6},
        {29, ECGChannelNames::invAVR},
        {30, ECGChannelNames::Resp},
    }};

    static constexpr std::array<FileLeadEntry, 44> fileLeadEntries{{
        {ECGLeadSystems::Standard, ECGChannelNames::I, 27},
        {ECGLeadSystems::Standard, ECGChannelNames::II, 28},
        {ECGLeadSystems::Standard, ECGChannelNames::III, 29},
        {ECGLeadSystems::Standard, ECGChannelNames::aVR, 30},
        {ECGLeadSystems::Standard, ECGChannelNames::aVL, 31},
        {ECGLeadSystems::Standard, ECGChannelNames::aVF, 32},
        {ECGLeadSystems::Standard, ECGChannelNames::V1, 33},
        {ECGLeadSystems::Standard, ECGChannelNames::V2, 34},
        {ECGLeadSystems::Standard, ECGChannelNames::V3, 35},
        {ECGLeadSystems::Standard, ECGChannelNames::V4, 36},
        {ECGLeadSystems::Standard, ECGChannelNames::V5, 37},
        {ECGLeadSystems::Standard, ECGChannelNames::V6, 38},
        {ECGLeadSystems::Standard, ECGChannelNames::Resp, 2137},
        {ECGLeadSystems::Custom, ECGChannelNames::I, 27},
        {ECGLeadSystems::Custom, ECGChannelNames::II, 28},
        {ECGLeadSystems::Custom, ECGChannelNames::III, 29},
        {ECGLeadSystems::Custom, ECGChannelNames::aVR, 30},
        {ECGLeadSystems::Custom, ECGChannelNames::invAVR, 54},
        {ECGLeadSystems::Custom, ECGChannelNames::aVL, 31},
        {ECGLeadSystems::Custom, ECGChannelNames::aVF, 32},
        {ECGLeadSystems::Custom, ECGChannelNames::V1, 33},
        {ECGLeadSystems::Custom, ECGChannelNames::V2, 34},
        {ECGLeadSystems::Custom, ECGChannelNames::V3, 35},
        {ECGLeadSystems::Custom, ECGChannelNames::V4, 36},
        {ECGLeadSystems::Custom, ECGChannelNames::V5, 37},
        {ECGLeadSystems::Custom, ECGChannelNames::V6, 38},
        {ECGLeadSystems::Custom, ECGChannelNames::Resp, 2137},
        {ECGLeadSystems::Cabrera, ECGChannelNames::I, 27},
        {ECGLeadSystems::Cabrera, ECGChannelNames::II, 28},
        {ECGLeadSystems::Cabrera, ECGChannelNames::III, 29},
        {ECGLeadSystems::Cabrera, ECGChannelNames::invAVR, 54},
        {ECGLeadSystems::Cabrera, ECGChannelNames::aVL, 31},
        {ECGLeadSystems::Cabrera, ECGChannelNames::aVF, 32},
        {ECGLeadSystems::Cabrera, ECGChannelNames::V1, 33},
        {ECGLeadSystems::Cabrera, ECGChannelNames::V2, 34},
        {ECGLeadSystems::Cabrera, ECGChannelNames::V3, 35},
        {ECGLeadSystems::Cabrera, ECGChannelNames::V4, 36},
        {ECGLeadSystems::Cabrera, ECGChannelNames::V5, 37},
        {ECGLeadSystems::Cabrera, ECGChannelNames::V6, 38},
        {ECGLeadSystems::Cabrera, ECGChannelNames::Resp, 2137},
        {ECGLeadSystems::Nab, ECGChannelNames::Dor, 51},
        {ECGLeadSystems::Nab, ECGChannelNames::Ant, 52},
        {ECGLeadSystems::Nab, ECGChannelNames::Inf, 53},
        {ECGLeadSystems::Nab, ECGChannelNames::Resp, 2137},
    }};

    // Record codes of the format outside the analysis records.
    enum RecordCode : quint16 {
        PatientFamilyName = 0,
        PatientBirthDate = 1,
        PatientSex = 2,
        PatientHeight = 3,
        PatientWeight = 4,
        PatientMedication = 5,
        PatientIdent = 6,
        DoctorUserName = 7,
        OrganizationName = 8,
        DeviceSerial = 9,
        DeviceName = 10,
        StudyAcquired = 11,
        Mains50Hz = 12,
        Mains60Hz = 13,
        AntiTremor25Hz = 14,
        AntiTremor30Hz = 15,
        AntiTremor35Hz = 16,
        AntiTremor40Hz = 17,
        AntiTremor45Hz = 18,
        AntiDrift005 = 19,
        AntiDrift050 = 20,
        LeadSystemRecord = 22,
        IdentText = 24,
        SamplingFrequency = 25,
        InterpretationCodes = 26,
        HWBeatSamples = 55,
        HWPacemakerSamples = 56,
        HWLeadBreakSamples = 57,
        RespirationRate = 2136,
        RespirationValues = 2137,
        AxisP = 2139,
        AxisQRS = 2140,
        AxisT = 2141,
        StudyConclusion = 2142,
        PatientGivenName = 2143,
        PatientMiddleName = 2144,
    };

    // The channel-list byte of the respiration channel in record 22.
    static constexpr quint8 RespirationChannelByte = 30;
    // The message of the refusal of a record with too many samples.
    static constexpr const char* TooManySamplesMessage = "Document holds more samples than a record can";
    // The message of the refusal of bytes that hold no whole container; for
    // the log (where it is shown, the user reads a translated text naming
    // the file).
    static constexpr const char* DamagedContainerMessage = "The record container is damaged";

    // The respiration step of every record read (the files do not store it).
    static constexpr int FileRespirationStep = 8;

    // Modes of handleDocumentData.
    enum DocumentDataMode : int {
        ReadDocumentData = 1,
        WriteDocumentData = 2,
    };

    // The shared instance, created on the first call without a parent and
    // never destroyed.
    static NelvoFileFormat* instance();

    explicit NelvoFileFormat(QObject* parent = nullptr);

    // The container's bytes; empty only when they could not be made.
    QByteArray SerializeDocument(const ECGDocument& document) override;
    // The record of a whole container; bytes after a whole container (as
    // older writers left them) are ignored, and a whole container without
    // samples gives a record without samples. Raises std::invalid_argument
    // with DamagedContainerMessage for bytes that are no container, are cut
    // short or fail the checksum (and for a record that cannot be built of
    // them), std::invalid_argument for the lead-system codes of Frank and
    // Slopak, std::ios_base::failure (TooManySamplesMessage) for a lead of
    // more than RecordedSampleArray::MaxSamples values, and nothing else.
    ECGDocument DeserializeDocument(const QByteArray& bytes) override;
    bool canSerialize() override;
    bool canDeserialize() override;
    // True when the suffix of the name (after the last "." of its last path
    // component), in lower case, is one of the format's extensions.
    bool supports(const QString& fileName) override;
    // The file dialogs' filter, in the interface language.
    QString supportedSchemeName() override;

    // --- Record steps, each on one container ---
    LeadSystemConversion ReadLeadSystemConversion(const cardioFile& file) const;
    RecordedSampleArray ReadSampleArray(const cardioFile& file, const LeadSystemConversion& conversion) const;
    PatientRecord ReadPatient(const cardioFile& file) const;
    DoctorRecord ReadDoctor(const cardioFile& file) const;
    DeviceRecord ReadDevice(const cardioFile& file) const;
    ECGStudy ReadStudy(const cardioFile& file) const;
    AutoGlobalEcgParameters ReadAutoGlobalEcgParameters(const cardioFile& file) const;
    AutoGlobalRheoParameters ReadAutoGlobalRheoParameters(const cardioFile& file) const;
    QList<unsigned short> ReadInterpretationCodes(const cardioFile& file) const;
    // The first two bytes as a signed 16-bit value (one byte as a signed
    // 8-bit value); false and the value unchanged when the record is missing
    // or empty.
    bool readShortValue(const cardioFile& file, quint16 code, short& value) const;

    void AddRecord(cardioFile& file, const RecordedSampleArray& samples) const;
    void AddRecord(cardioFile& file, const PatientRecord& patient) const;
    void AddRecord(cardioFile& file, const DoctorRecord& doctor) const;
    void AddRecord(cardioFile& file, const DeviceRecord& device) const;
    void AddRecord(cardioFile& file, const ECGStudy& study) const;
    void AddRecord(cardioFile& file, const AutoGlobalEcgParameters& parameters) const;
    void AddRecord(cardioFile& file, const AutoGlobalRheoParameters& parameters) const;
    void AddInterpretationCodes(cardioFile& file, const QList<unsigned short>& codes) const;

    // The container's bytes, made in memory (no temporary file).
    QByteArray saveToBuffer(const cardioFile& file) const;

    // The analysis records (marks, counts, complex parameters, statistics
    // and QTc formula numbers of both sources): mode 1 reads the container
    // into the record, mode 2 writes the record into the container; any
    // other mode does nothing.
    void handleDocumentData(cardioFile& file, ECGDocument& document, int mode) const;

    // --- One analysis entry each; the code first, the mode last ---
    void localMark(quint16 code, cardioFile& file, RecordedSampleArray& samples, ECGParameterSource source,
                   int leadIndex, ECGLocalMarks type, int mode) const;
    void localKolR(quint16 code, cardioFile& file, RecordedSampleArray& samples, ECGParameterSource source,
                   int leadIndex, int mode) const;
    void localComplexDurationParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                   const LeadSystemConversion& conversion, ECGParameterSource source,
                                   int leadIndex, ECGComplexLocalParameterTypes type, int mode) const;
    void localComplexAmplitudeParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                    const LeadSystemConversion& conversion, ECGParameterSource source,
                                    int leadIndex, ECGComplexLocalParameterTypes type, int mode) const;
    void globalMark(quint16 code, cardioFile& file, RecordedSampleArray& samples, ECGParameterSource source,
                    ECGGlobalMarks type, int mode) const;
    void globalNumQRS(quint16 code, cardioFile& file, RecordedSampleArray& samples, ECGParameterSource source,
                      int mode) const;
    void globalComplexDurationParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                    ECGParameterSource source, ECGComplexGlobalParameterTypes type,
                                    int mode) const;
    // Global amplitudes are not stored: does nothing in any mode.
    void globalComplexAmplitudeParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                     ECGParameterSource source, ECGComplexGlobalParameterTypes type,
                                     int mode) const;
    void globalStatisticsQuantity(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                  ECGParameterSource source, ECGComplexGlobalStatisticsTypes type,
                                  int mode) const;
    void globalQTCFormula(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                          ECGParameterSource source, int mode) const;

    // Older members of the family that the mapping does not call. Writes one
    // 16-bit element per value (thousandths, low 16 bits kept); nothing for
    // an empty list.
    void writeComplexParameterArray(cardioFile& file, quint16 code, const QList<double>& values) const;
    // Every 16-bit element divided by 1000; empty for a missing record.
    QList<double> readComplexParameterArray(const cardioFile& file, quint16 code) const;
    // The AUTO code of a complex parameter of a standard lead I..V6, or the
    // USER code of index 0..11, by the plain block rule (31 + t for t up to
    // aST3, none for aST4, 30 + t after it); 0xFFFF for anything else. For
    // aST2..aST4 and past the skipped USER runs this differs from the codes
    // that handleDocumentData uses.
    quint16 calculateLocalComplexParameterCode(ECGComplexLocalParameterTypes type, ECGChannelNames lead) const;
    quint16 calculateLocalComplexParameterCode(ECGComplexLocalParameterTypes type, int index) const;

    // The channel of a per-lead entry: AUTO index k (1..12) is the k-th
    // standard lead, USER index k the k-th channel of the conversion as
    // record 22 keeps it (a custom list without its channels that have no
    // byte there); None when there is no such channel.
    static ECGChannelNames leadOfIndex(ECGParameterSource source, int leadIndex,
                                       const LeadSystemConversion& conversion);
    // --- The codes of the analysis records ---
    // Every reader and writer of these records takes its codes from here.

    // The record code of one value of a per-lead block (offset 0..81) of a
    // source and lead index 1..12; 0xFFFF for an index or offset outside them.
    static quint16 leadBlockCode(ECGParameterSource source, int leadIndex, int offset);
    // The code of the marks of one type, of the R count, and of one complex
    // parameter type of a source and lead index 1..12 (aST2 has codes of its
    // own outside the blocks); 0xFFFF for an index or type outside them.
    static quint16 localMarkCode(ECGParameterSource source, int leadIndex, ECGLocalMarks type);
    static quint16 localKolRCode(ECGParameterSource source, int leadIndex);
    static quint16 localParameterCode(ECGParameterSource source, int leadIndex, ECGComplexLocalParameterTypes type);
    // Per-lead types 0..25 are durations, 26..51 amplitudes.
    static bool isDurationType(ECGComplexLocalParameterTypes type);

    // The global records of one source.
    struct GlobalCodes
    {
        std::array<quint16, 4> durations; // storedGlobalDurations
        std::array<quint16, 4> statistics; // storedStatistics
        std::array<quint16, 5> marks; // storedGlobalMarks
        quint16 qrsCount;
        quint16 rr; // GRR
        quint16 qtc; // GdQTc
        quint16 qtcFormula;
    };
    static const GlobalCodes& globalCodes(ECGParameterSource source);
    static constexpr std::array<ECGComplexGlobalParameterTypes, 4> storedGlobalDurations{
        ECGComplexGlobalParameterTypes::GdP, ECGComplexGlobalParameterTypes::GdPQ,
        ECGComplexGlobalParameterTypes::GdQRS, ECGComplexGlobalParameterTypes::GdQT,
    };
    static constexpr std::array<ECGComplexGlobalStatisticsTypes, 4> storedStatistics{
        ECGComplexGlobalStatisticsTypes::global_P_number, ECGComplexGlobalStatisticsTypes::global_PQ_number,
        ECGComplexGlobalStatisticsTypes::global_QRS_number, ECGComplexGlobalStatisticsTypes::global_QT_number,
    };
    static constexpr std::array<ECGGlobalMarks, 5> storedGlobalMarks{
        ECGGlobalMarks::nP, ECGGlobalMarks::eP, ECGGlobalMarks::nQRS, ECGGlobalMarks::eQRS, ECGGlobalMarks::eT,
    };

    // Stored forms of the complex parameters: durations in thousandths of a
    // millisecond, amplitudes in whole microvolts, each truncated toward
    // zero; a value that is not a number or does not fit 32 bits is stored as
    // the smallest 32-bit value. A duration whose thousandths fall within a
    // few units of rounding of a whole number is taken as that number, so a
    // stored value read and written again keeps its bytes.
    static qint32 encodeDuration(double milliseconds);
    static qint32 encodeAmplitude(double microvolts);
    // The values that the stored forms stand for.
    static double decodeDuration(qint32 stored);
    static double decodeAmplitude(qint32 stored);

private:
    // The bytes start with the whole container of the records read, followed
    // by other bytes.
    static bool isWholeContainerWithTail(const cardioFile& file, const QByteArray& bytes);
    // A per-lead complex parameter stored as a duration or an amplitude.
    static void localComplexStoredParam(quint16 code, cardioFile& file, ECGComplexParameters& parameters,
                                        const LeadSystemConversion& conversion, ECGParameterSource source,
                                        int leadIndex, ECGComplexLocalParameterTypes type, int mode,
                                        bool duration);

    QStringList m_extensions;
};
