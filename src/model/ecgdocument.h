#pragma once

// One ECG record in memory: the samples with everything tied to sample
// positions, the doctor, patient and device records, the study, the automatic
// global parameters, the complex parameters of both sources, the identity,
// the checksum of the file it was imported from, the interpretation codes and
// the ident code.
//
// A plain value: copies are independent (every member is a value or an
// implicitly shared Qt container, the samples included, which is copied when
// either side first writes), so a copy may be handed to another thread. Callers that only read use the const
// references (constSampleArray, constComplexParameters), which copy nothing.

#include "model/autoglobalecgparameters.h"
#include "model/autoglobalrheoparameters.h"
#include "model/devicerecord.h"
#include "model/doctorrecord.h"
#include "model/documentcheckresult.h"
#include "model/ecgcomplexparameters.h"
#include "model/ecgindex.h"
#include "model/ecgstudy.h"
#include "model/patientrecord.h"
#include "model/recordedsamplearray.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QRandomGenerator>
#include <QString>

class ECGDocument
{
public:
    ECGDocument();
    ECGDocument(const RecordedSampleArray& sampleArray, const DoctorRecord& doctorRecord,
                const PatientRecord& patientRecord, const DeviceRecord& deviceRecord, const ECGStudy& study,
                const AutoGlobalEcgParameters& autoGlobalEcgParameters,
                const AutoGlobalRheoParameters& autoGlobalRheoParameters,
                const ECGComplexParameters& complexParameters, const ECGIndex& ecgIndex,
                const QString& importedFileChecksum, QList<unsigned short> codes, const QString& identCode);

    // --- Members: copies and whole replacements ---
    RecordedSampleArray sampleArray() const { return m_sampleArray; }
    void setSampleArray(const RecordedSampleArray& sampleArray) { m_sampleArray = sampleArray; }
    DoctorRecord doctorRecord() const { return m_doctorRecord; }
    void setDoctorRecord(const DoctorRecord& record) { m_doctorRecord = record; }
    PatientRecord patientRecord() const { return m_patientRecord; }
    void setPatientRecord(const PatientRecord& record) { m_patientRecord = record; }
    DeviceRecord deviceRecord() const { return m_deviceRecord; }
    void setDeviceRecord(const DeviceRecord& record) { m_deviceRecord = record; }
    ECGStudy study() const { return m_study; }
    void setStudy(const ECGStudy& study) { m_study = study; }
    AutoGlobalEcgParameters autoGlobalEcgParameters() const { return m_autoGlobalEcgParameters; }
    void setAutoGlobalEcgParameters(const AutoGlobalEcgParameters& parameters)
    {
        m_autoGlobalEcgParameters = parameters;
    }
    AutoGlobalRheoParameters autoGlobalRheoParameters() const { return m_autoGlobalRheoParameters; }
    void setAutoGlobalRheoParameters(const AutoGlobalRheoParameters& parameters)
    {
        m_autoGlobalRheoParameters = parameters;
    }
    ECGComplexParameters complexParameters() const { return m_complexParameters; }
    void setComplexParameters(const ECGComplexParameters& parameters) { m_complexParameters = parameters; }
    ECGIndex ecgIndex() const { return m_ecgIndex; }
    // Stores the index; an index with an ident also replaces the ident code.
    void setECGIndex(const ECGIndex& index);
    QString importedFileChecksum() const { return m_importedFileChecksum; }
    void setImportedFileChecksum(const QString& checksum) { m_importedFileChecksum = checksum; }
    QList<unsigned short> getInterpretationCodes() const { return m_interpretationCodes; }
    void setInterpretaionCodes(QList<unsigned short> codes) { m_interpretationCodes = codes; }
    QString identCode() const { return m_identCode; }
    void setIdentCode(const QString& identCode) { m_identCode = identCode; }

    // Read access without copies.
    const RecordedSampleArray& constSampleArray() const { return m_sampleArray; }
    const ECGComplexParameters& constComplexParameters() const { return m_complexParameters; }

    // --- Sample array ---
    bool isEmpty() const;
    int samplingFrequency() const;
    int rheographyStep() const;
    LeadSystemConversion leadSystem() const;
    double hardwareHR() const;
    bool hasHWPacemaker() const;
    bool hasHWLeadBreaks() const;
    bool hasHWArrhythmia() const;
    AutoGlobalRRStatistics rrStatistics() const;
    int getNumR(ECGParameterSource source, ECGChannelNames lead) const;
    void setNumR(ECGParameterSource source, ECGChannelNames lead, int count);
    int getGlobalNumQRS(ECGParameterSource source) const;
    void setGlobalNumQRS(ECGParameterSource source, int count);
    QList<ECGGlobalMarkEntry> getGlobalMarkEntries(bool includeAuto, bool includeUser) const;
    QList<ECGLocalMarkEntry> getLocalMarkEntries(bool includeAuto, bool includeUser) const;
    void setGlobalMarkEntries(QList<ECGGlobalMarkEntry> entries, bool includeAuto, bool includeUser);
    void setLocalMarkEntries(QList<ECGLocalMarkEntry> entries, bool includeAuto, bool includeUser);

    // --- Complex parameters ---
    void setAutoComplexParameters(const ECGComplexLocalMap& locals);
    void setAutoComplexParameters(const ECGComplexGlobalList& globals);
    void setUserComplexParameters(const ECGComplexLocalMap& locals);
    void setUserComplexParameters(const ECGComplexGlobalList& globals);
    QList<ECGChannelNames> getComplexChannelList(ECGParameterSource source) const;
    int complexCount(ECGParameterSource source, ECGChannelNames lead) const;
    int complexCount(ECGParameterSource source) const;
    ECGComplexLocalParameters getComplexParameters(ECGParameterSource source, ECGChannelNames lead,
                                                   int index) const;
    ECGComplexGlobalParameters getComplexParameters(ECGParameterSource source, int index) const;
    bool hasComplexParameters(ECGParameterSource source, ECGChannelNames lead, int index) const;
    bool hasComplexParameters(ECGParameterSource source, int index) const;
    void insertComplex(ECGParameterSource source, ECGChannelNames lead, int index,
                       const ECGComplexLocalParameters& parameters);
    void insertComplex(ECGParameterSource source, int index, const ECGComplexGlobalParameters& parameters);
    void setComplexPrameters(ECGParameterSource source, ECGChannelNames lead, int index,
                             const ECGComplexLocalParameters& parameters);
    void setComplexParameters(ECGParameterSource source, int index, const ECGComplexGlobalParameters& parameters);
    void removeComplex(ECGParameterSource source, ECGChannelNames lead, int index);
    void removeComplex(ECGParameterSource source, ECGChannelNames lead);
    void removeComplex(ECGParameterSource source, int index);
    void revertComplexToAuto(ECGChannelNames lead, int index);
    void revertComplexToAuto(ECGChannelNames lead);
    void revertComplexToAuto(int index);
    void revertLocalComplexesToAuto();
    void revertGlobalComlexesToAuto();
    void removeAllLocalComplexes(ECGParameterSource source);
    void removeAllGlobalComplexes(ECGParameterSource source);
    void setParameter(ECGParameterSource source, ECGChannelNames lead, int index, ECGComplexLocalParameterTypes type,
                      double value);
    void setParameter(ECGParameterSource source, int index, ECGComplexGlobalParameterTypes type, double value);
    void setParameter(ECGParameterSource source, ECGChannelNames lead, int index,
                      QList<ECGComplexLocalParameterTypes> types, double value);
    void setParameter(ECGParameterSource source, int index, QList<ECGComplexGlobalParameterTypes> types,
                      double value);
    QList<double> getComplexParameterArray(ECGParameterSource source, ECGComplexGlobalParameterTypes type) const;
    QList<double> getComplexParameterArray(ECGParameterSource source, ECGChannelNames lead,
                                           ECGComplexLocalParameterTypes type) const;
    void setComplexParameterArray(ECGParameterSource source, ECGComplexGlobalParameterTypes type,
                                  const QList<double>& values);
    void setComplexParameterArray(ECGParameterSource source, ECGChannelNames lead,
                                  ECGComplexLocalParameterTypes type, const QList<double>& values);

    // --- Random test records ---
    // The demo record (":/files/demo/checker9.iecg", read through
    // FSContainerProvider) with a random patient and device and the index of
    // the null UUID and the ident "<demo serial>-<10000..99998>". A default
    // record, with a debug line, when no format reads the demo record.
    // Defined in the record files library (src/files), since the model does
    // not read files: callers link ecg_files and ecg_resources and call
    // Q_INIT_RESOURCE(demorecord).
    static ECGDocument generateRandom(QRandomGenerator* generator = QRandomGenerator::global());

    // --- Comparison ---
    // Every difference in marks, counts, complex parameters, axis angles,
    // ident code and interpretation codes, own values first.
    DocumentCheckResult checkCompare(const ECGDocument& other) const;

    // Exact equality of every member, the samples included.
    bool operator==(const ECGDocument& other) const;
    bool operator!=(const ECGDocument& other) const { return !(*this == other); }

private:
    RecordedSampleArray m_sampleArray;
    DoctorRecord m_doctorRecord;
    PatientRecord m_patientRecord;
    DeviceRecord m_deviceRecord;
    ECGStudy m_study;
    AutoGlobalEcgParameters m_autoGlobalEcgParameters;
    AutoGlobalRheoParameters m_autoGlobalRheoParameters;
    ECGComplexParameters m_complexParameters;
    ECGIndex m_ecgIndex;
    QString m_importedFileChecksum;
    QList<unsigned short> m_interpretationCodes;
    QString m_identCode;
};

Q_DECLARE_METATYPE(ECGDocument)
