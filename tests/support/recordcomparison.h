#pragma once

// How a record read back from a record file is compared with the record that
// was written: everything a record file keeps must be equal; it keeps neither
// hardware mark 4, nor the device version, nor fractions of a second, and the
// read record's index is made from its ident.

#include "model/documentcheckresult.h"
#include "model/ecgdocument.h"
#include "model/recordedsamplearray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

inline std::vector<std::tuple<int, int, int>> globalMarksOf(const RecordedSampleArray& array)
{
    std::vector<std::tuple<int, int, int>> marks;
    for (const ECGGlobalMarkEntry& entry : array.globalMarkEntries())
        marks.emplace_back(static_cast<int>(entry.source()), static_cast<int>(entry.markType()), entry.sample());
    std::sort(marks.begin(), marks.end());
    return marks;
}

inline std::vector<std::tuple<int, int, int, int>> localMarksOf(const RecordedSampleArray& array)
{
    std::vector<std::tuple<int, int, int, int>> marks;
    for (const ECGLocalMarkEntry& entry : array.localMarkEntries())
        marks.emplace_back(static_cast<int>(entry.source()), static_cast<int>(entry.lead()),
                           static_cast<int>(entry.markType()), entry.sample());
    std::sort(marks.begin(), marks.end());
    return marks;
}

// The samples as a record file gives them back: hardware mark 4 is not kept.
inline std::vector<RecordedSample> withoutMark4(std::vector<RecordedSample> samples)
{
    for (RecordedSample& sample : samples)
        sample.ecgSample.resetHWGlobalMark(ECGGlobalMarks::HWMark4);
    return samples;
}

inline void expectSameRecord(const ECGDocument& restored, const ECGDocument& original)
{
    const DocumentCheckResult check = restored.checkCompare(original);
    for (const DocumentCheckError& error : check.errors())
        ADD_FAILURE() << error.code() << " " << error.message().toStdString();

    const RecordedSampleArray a = restored.sampleArray();
    const RecordedSampleArray b = original.sampleArray();
    EXPECT_EQ(a.leadSystem(), b.leadSystem());
    EXPECT_EQ(a.samplingFrequency(), b.samplingFrequency());
    EXPECT_EQ(a.rheographyStep(), 8);
    EXPECT_TRUE(a.rawSamples() == withoutMark4(b.rawSamples()));
    EXPECT_EQ(a.hwHR(), b.hwHR());
    EXPECT_EQ(a.hwPacemaker(), b.hwPacemaker());
    EXPECT_EQ(a.hwLeadBreaks(), b.hwLeadBreaks());
    EXPECT_EQ(a.hwArrhythmia(), b.hwArrhythmia());
    EXPECT_EQ(globalMarksOf(a), globalMarksOf(b));
    EXPECT_EQ(localMarksOf(a), localMarksOf(b));
    EXPECT_EQ(a.getNumQRS(ECGParameterSource::AUTO), b.getNumQRS(ECGParameterSource::AUTO));
    EXPECT_EQ(a.getNumQRS(ECGParameterSource::USER), b.getNumQRS(ECGParameterSource::USER));

    EXPECT_TRUE(restored.complexParameters() == original.complexParameters());
    EXPECT_EQ(restored.patientRecord(), original.patientRecord());
    EXPECT_EQ(restored.doctorRecord(), original.doctorRecord());
    // Record files keep neither the device version nor fractions of a second.
    DeviceRecord device = original.deviceRecord();
    device.setVersion(QString());
    EXPECT_EQ(restored.deviceRecord(), device);
    QDateTime acquired = original.study().acquired();
    if (acquired.isValid())
        acquired.setTime(QTime(acquired.time().hour(), acquired.time().minute(), acquired.time().second()));
    EXPECT_EQ(restored.study().acquired(), acquired);
    EXPECT_EQ(restored.study().conclusion(), original.study().conclusion());
    EXPECT_EQ(restored.autoGlobalEcgParameters(), original.autoGlobalEcgParameters());
    EXPECT_EQ(restored.autoGlobalRheoParameters(), original.autoGlobalRheoParameters());
    EXPECT_EQ(restored.getInterpretationCodes(), original.getInterpretationCodes());
    EXPECT_EQ(restored.identCode(), original.identCode());
    EXPECT_EQ(restored.ecgIndex(), ECGIndex::createFromIdent(original.identCode()));
}
