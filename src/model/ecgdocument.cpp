/*
 * Gathers one record's data behind a single object and passes most calls straight to one of two
 * members. Questions about samples, counts and marks go to m_sampleArray; per-beat values go to
 * m_complexParameters, where the source argument picks the AUTO or USER side. The two members are
 * not kept in step here: a change to one leaves the other as it was. Logic of the class's own is
 * found in setECGIndex, which also updates the ident code, and in the two comparisons.
 * checkCompare builds a readable list of differences from part of the record, while operator==
 * covers every member and gives only a yes or no.
 */
#include "model/ecgdocument.h"

#include <QSet>

#include <algorithm>

// The checksum, the ident code and the code list start out empty; the other members take their own
// defaults.
ECGDocument::ECGDocument() = default;

// Stores every argument as given. The ident code comes from identCode alone, even when ecgIndex
// carries an ident of its own: the rule in setECGIndex that lets the index override it is not
// applied here, so a caller who wants both to agree must pass matching values.
ECGDocument::ECGDocument(const RecordedSampleArray& sampleArray, const DoctorRecord& doctorRecord,
                         const PatientRecord& patientRecord, const DeviceRecord& deviceRecord,
                         const ECGStudy& study, const AutoGlobalEcgParameters& autoGlobalEcgParameters,
                         const AutoGlobalRheoParameters& autoGlobalRheoParameters,
                         const ECGComplexParameters& complexParameters, const ECGIndex& ecgIndex,
                         const QString& importedFileChecksum, QList<unsigned short> codes,
                         const QString& identCode)
    : m_sampleArray(sampleArray),
      m_doctorRecord(doctorRecord),
      m_patientRecord(patientRecord),
      m_deviceRecord(deviceRecord),
      m_study(study),
      m_autoGlobalEcgParameters(autoGlobalEcgParameters),
      m_autoGlobalRheoParameters(autoGlobalRheoParameters),
      m_complexParameters(complexParameters),
      m_ecgIndex(ecgIndex),
      m_importedFileChecksum(importedFileChecksum),
      m_interpretationCodes(codes),
      m_identCode(identCode)
{
}

void ECGDocument::setECGIndex(const ECGIndex& index)
{
    m_ecgIndex = index;
    // An index without an ident leaves the earlier ident code in place. With the code "A-1",
    // setting an index whose ident is "B-2" changes it to "B-2", and setting one with an empty
    // ident after that still leaves "B-2". The code and the index can therefore differ, and
    // setIdentCode does not write back into the index.
    if (!index.ecgIdent().isEmpty())
        m_identCode = index.ecgIdent();
}

// ----------------------------------------------------------- sample array

bool ECGDocument::isEmpty() const
{
    // Only the sample array decides, so a document that holds patient data, complexes or codes can
    // still report that it is empty.
    return m_sampleArray.isEmpty();
}

int ECGDocument::samplingFrequency() const
{
    return m_sampleArray.samplingFrequency();
}

int ECGDocument::rheographyStep() const
{
    return m_sampleArray.rheographyStep();
}

LeadSystemConversion ECGDocument::leadSystem() const
{
    return m_sampleArray.leadSystem();
}

double ECGDocument::hardwareHR() const
{
    return m_sampleArray.hwHR();
}

bool ECGDocument::hasHWPacemaker() const
{
    return m_sampleArray.hwPacemaker();
}

bool ECGDocument::hasHWLeadBreaks() const
{
    return m_sampleArray.hwLeadBreaks();
}

bool ECGDocument::hasHWArrhythmia() const
{
    return m_sampleArray.hwArrhythmia();
}

AutoGlobalRRStatistics ECGDocument::rrStatistics() const
{
    return m_sampleArray.rrStatistics();
}

// This count lives in the sample array, apart from the complex lists. insertComplex and
// removeComplex do not touch it, so it need not match complexCount for the same lead; code that
// changes the complexes and wants both to agree must call setNumR too.
int ECGDocument::getNumR(ECGParameterSource source, ECGChannelNames lead) const
{
    return m_sampleArray.getNumR(source, lead);
}

void ECGDocument::setNumR(ECGParameterSource source, ECGChannelNames lead, int count)
{
    m_sampleArray.setNumR(source, lead, count);
}

int ECGDocument::getGlobalNumQRS(ECGParameterSource source) const
{
    return m_sampleArray.getNumQRS(source);
}

// As with setNumR, storing a count adds or removes no global complexes.
void ECGDocument::setGlobalNumQRS(ECGParameterSource source, int count)
{
    m_sampleArray.setNumQRS(source, count);
}

QList<ECGGlobalMarkEntry> ECGDocument::getGlobalMarkEntries(bool includeAuto, bool includeUser) const
{
    return m_sampleArray.getGlobalMarkEntries(includeAuto, includeUser);
}

QList<ECGLocalMarkEntry> ECGDocument::getLocalMarkEntries(bool includeAuto, bool includeUser) const
{
    return m_sampleArray.getLocalMarkEntries(includeAuto, includeUser);
}

void ECGDocument::setGlobalMarkEntries(QList<ECGGlobalMarkEntry> entries, bool includeAuto, bool includeUser)
{
    m_sampleArray.setGlobalMarkEntries(entries, includeAuto, includeUser);
}

void ECGDocument::setLocalMarkEntries(QList<ECGLocalMarkEntry> entries, bool includeAuto, bool includeUser)
{
    m_sampleArray.setLocalMarkEntries(entries, includeAuto, includeUser);
}

// ----------------------------------------------------- complex parameters

void ECGDocument::setAutoComplexParameters(const ECGComplexLocalMap& locals)
{
    // The overloads here are told apart by argument type: a map goes to the per-lead complexes, a
    // list to the global ones. Statistics and the QTc formula have no forwarding setter in this
    // class; to change them, take a copy with complexParameters(), edit it and store it with
    // setComplexParameters.
    m_complexParameters.setAutoComplexParameters(locals);
}

void ECGDocument::setAutoComplexParameters(const ECGComplexGlobalList& globals)
{
    m_complexParameters.setAutoComplexParameters(globals);
}

void ECGDocument::setUserComplexParameters(const ECGComplexLocalMap& locals)
{
    m_complexParameters.setUserComplexParameters(locals);
}

void ECGDocument::setUserComplexParameters(const ECGComplexGlobalList& globals)
{
    m_complexParameters.setUserComplexParameters(globals);
}

QList<ECGChannelNames> ECGDocument::getComplexChannelList(ECGParameterSource source) const
{
    return m_complexParameters.getChannelList(source);
}

int ECGDocument::complexCount(ECGParameterSource source, ECGChannelNames lead) const
{
    return m_complexParameters.complexCount(source, lead);
}

int ECGDocument::complexCount(ECGParameterSource source) const
{
    return m_complexParameters.complexCount(source);
}

ECGComplexLocalParameters ECGDocument::getComplexParameters(ECGParameterSource source, ECGChannelNames lead,
                                                            int index) const
{
    // Because a bad lead or index yields zeros and no error, call hasComplexParameters first where
    // a complex of zeros must be told from a missing one.
    return m_complexParameters.getComplexParameters(source, lead, index);
}

ECGComplexGlobalParameters ECGDocument::getComplexParameters(ECGParameterSource source, int index) const
{
    return m_complexParameters.getComplexParameters(source, index);
}

bool ECGDocument::hasComplexParameters(ECGParameterSource source, ECGChannelNames lead, int index) const
{
    return m_complexParameters.hasComplexParameters(source, lead, index);
}

bool ECGDocument::hasComplexParameters(ECGParameterSource source, int index) const
{
    return m_complexParameters.hasComplexParameters(source, index);
}

void ECGDocument::insertComplex(ECGParameterSource source, ECGChannelNames lead, int index,
                                const ECGComplexLocalParameters& parameters)
{
    // With three complexes in the lead, index 7 places the new one at position 3 and index -2
    // places it at position 0. Complexes behind the insertion point move up by one, so indexes a
    // caller noted earlier must be adjusted.
    m_complexParameters.insertComplex(source, lead, index, parameters);
}

void ECGDocument::insertComplex(ECGParameterSource source, int index, const ECGComplexGlobalParameters& parameters)
{
    m_complexParameters.insertComplex(source, index, parameters);
}

void ECGDocument::setComplexPrameters(ECGParameterSource source, ECGChannelNames lead, int index,
                                      const ECGComplexLocalParameters& parameters)
{
    m_complexParameters.setComplexPrameters(source, lead, index, parameters);
}

void ECGDocument::setComplexParameters(ECGParameterSource source, int index,
                                       const ECGComplexGlobalParameters& parameters)
{
    // Replaces a single global complex. The one-argument overload of the same name swaps the
    // entire parameter set, both sources and the statistics included.
    m_complexParameters.setComplexPrameters(source, index, parameters);
}

void ECGDocument::removeComplex(ECGParameterSource source, ECGChannelNames lead, int index)
{
    m_complexParameters.removeComplex(source, lead, index);
}

void ECGDocument::removeComplex(ECGParameterSource source, ECGChannelNames lead)
{
    m_complexParameters.removeComplex(source, lead);
}

void ECGDocument::removeComplex(ECGParameterSource source, int index)
{
    // An index is a position in the list, so complexes behind a removed one move down. When
    // removing several, go from the highest index to the lowest to keep the remaining indexes
    // valid.
    m_complexParameters.removeComplex(source, index);
}

void ECGDocument::revertComplexToAuto(ECGChannelNames lead, int index)
{
    m_complexParameters.revertToAuto(lead, index);
}

void ECGDocument::revertComplexToAuto(ECGChannelNames lead)
{
    m_complexParameters.revertToAuto(lead);
}

void ECGDocument::revertComplexToAuto(int index)
{
    m_complexParameters.revertToAuto(index);
}

void ECGDocument::revertLocalComplexesToAuto()
{
    m_complexParameters.revertLocalComplexesToAuto();
}

void ECGDocument::revertGlobalComlexesToAuto()
{
    m_complexParameters.revertGlobalComlexesToAuto();
}

void ECGDocument::removeAllLocalComplexes(ECGParameterSource source)
{
    m_complexParameters.removeAllLocalComplexes(source);
}

void ECGDocument::removeAllGlobalComplexes(ECGParameterSource source)
{
    m_complexParameters.removeAllGlobalComplexes(source);
}

void ECGDocument::setParameter(ECGParameterSource source, ECGChannelNames lead, int index,
                               ECGComplexLocalParameterTypes type, double value)
{
    m_complexParameters.setParameter(source, lead, index, type, value);
}

void ECGDocument::setParameter(ECGParameterSource source, int index, ECGComplexGlobalParameterTypes type,
                               double value)
{
    m_complexParameters.setParameter(source, index, type, value);
}

void ECGDocument::setParameter(ECGParameterSource source, ECGChannelNames lead, int index,
                               QList<ECGComplexLocalParameterTypes> types, double value)
{
    m_complexParameters.setParameter(source, lead, index, types, value);
}

void ECGDocument::setParameter(ECGParameterSource source, int index, QList<ECGComplexGlobalParameterTypes> types,
                               double value)
{
    m_complexParameters.setParameter(source, index, types, value);
}

QList<double> ECGDocument::getComplexParameterArray(ECGParameterSource source,
                                                    ECGComplexGlobalParameterTypes type) const
{
    return m_complexParameters.getParameterArray(source, type);
}

QList<double> ECGDocument::getComplexParameterArray(ECGParameterSource source, ECGChannelNames lead,
                                                    ECGComplexLocalParameterTypes type) const
{
    return m_complexParameters.getParameterArray(source, lead, type);
}

void ECGDocument::setComplexParameterArray(ECGParameterSource source, ECGComplexGlobalParameterTypes type,
                                           const QList<double>& values)
{
    // With two complexes and the values 80, 82 and 85, the first two complexes get 80 and 82, and
    // a third is appended that is zero except for 85 under this type. With five complexes and the
    // same values, the last two keep what they had.
    m_complexParameters.setParameterArray(source, type, values);
}

void ECGDocument::setComplexParameterArray(ECGParameterSource source, ECGChannelNames lead,
                                           ECGComplexLocalParameterTypes type, const QList<double>& values)
{
    m_complexParameters.setParameterArray(source, lead, type, values);
}

// ------------------------------------------------------------- comparison

DocumentCheckResult ECGDocument::checkCompare(const ECGDocument& other) const
{
    // Differences are added in a fixed order: samples, complexes, global ECG parameters, ident
    // code, then interpretation codes. Doctor, patient, device, study, rheography parameters,
    // index and checksum are not looked at, so a result without differences does not imply that
    // operator== returns true.
    DocumentCheckResult result;
    result.add(m_sampleArray.checkCompare(QStringLiteral("SAMPLE ARRAY "), other.m_sampleArray));
    result.add(m_complexParameters.checkCompare(other.m_complexParameters));
    result.add(m_autoGlobalEcgParameters.checkCompare(QStringLiteral("GLOBAL ECG PARAMETERS "),
                                                      other.m_autoGlobalEcgParameters));

    if (m_identCode != other.m_identCode) {
        // The two-string form of arg fills both places in one pass. Chained calls would search the
        // inserted ident code again, and one containing "%2" would garble the message.
        result.add(DocumentCheckResult::IdentDiffers,
                   QStringLiteral("ECG IDENTs are not equal: %1 / %2").arg(m_identCode, other.m_identCode));
    }

    const QList<unsigned short>& ownCodes = m_interpretationCodes;
    const QList<unsigned short>& otherCodes = other.m_interpretationCodes;
    // Sizes count repeated codes. When they differ, only the two sizes are reported and the
    // code-by-code search is skipped.
    if (ownCodes.size() != otherCodes.size()) {
        result.add(DocumentCheckResult::CodeCountDiffers,
                   QStringLiteral("DIAG CODE SIZES ARE NOT EQUAL: %1 / %2").arg(ownCodes.size()).arg(otherCodes.size()));
        return result;
    }

    // Missing codes in ascending order, so that the result does not depend
    // on hashing.
    const auto missing = [](const QList<unsigned short>& from, const QList<unsigned short>& in) {
        // Sets drop order and repeats: each missing code is reported once, and lists such as 1, 1,
        // 2 and 1, 2, 2 produce no entry, though operator== tells them apart.
        const QSet<unsigned short> present(in.cbegin(), in.cend());
        QList<unsigned short> codes;
        for (const unsigned short code : QSet<unsigned short>(from.cbegin(), from.cend())) {
            if (!present.contains(code))
                codes.append(code);
        }
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    // Own codes 10, 20, 30 against 40, 20, 10 report 30 as absent from the other side here, and
    // the loop below then reports 40 as absent from the own side.
    for (const unsigned short code : missing(ownCodes, otherCodes))
        result.add(DocumentCheckResult::CodeMissing, QStringLiteral("CODE %1 not present in OTHER CODES").arg(code));
    for (const unsigned short code : missing(otherCodes, ownCodes))
        result.add(DocumentCheckResult::CodeMissing, QStringLiteral("CODE %1 not present in OWN CODES").arg(code));
    return result;
}

bool ECGDocument::operator==(const ECGDocument& other) const
{
    // Interpretation codes are compared as lists, so the same codes in another order make two
    // documents unequal. Evaluation stops at the first member that differs.
    return m_sampleArray == other.m_sampleArray && m_doctorRecord == other.m_doctorRecord
        && m_patientRecord == other.m_patientRecord && m_deviceRecord == other.m_deviceRecord
        && m_study == other.m_study && m_autoGlobalEcgParameters == other.m_autoGlobalEcgParameters
        && m_autoGlobalRheoParameters == other.m_autoGlobalRheoParameters
        && m_complexParameters == other.m_complexParameters && m_ecgIndex == other.m_ecgIndex
        && m_importedFileChecksum == other.m_importedFileChecksum
        && m_interpretationCodes == other.m_interpretationCodes && m_identCode == other.m_identCode;
}
