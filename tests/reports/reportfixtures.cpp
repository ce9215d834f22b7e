/*
 * Builds a complete ECG record whose samples follow a formula, so tests can recompute any stored
 * value with rawValue.
 */
#include "reportfixtures.h"

#include "model/recordedsamplearray.h"

#include <QVector>

namespace reportfixtures {

short rawValue(int channel, int i)
{
    // For arguments from 0 up the remainder is 0 to 4000, so the result stays within -2000 to 2000
    // and fits a short. Channel 1, sample 0 gives 37 - 2000 = -1963.
    return static_cast<short>((channel * 37 + i * 13) % 4001 - 2000);
}

ECGDocument makeRecord(const LeadSystemConversion& conversion, int count, int rate)
{
    QVector<RecordedSample> samples(count);
    for (int i = 0; i < count; ++i) {
        RecordedSample& sample = samples[i];
        for (int c = 1; c <= 12; ++c)
            sample.ecgSample.setValue(static_cast<ECGChannelNames>(c), rawValue(c, i));
        // Other samples keep their default respiration value; the same step of 8 is passed to
        // RecordedSampleArray below.
        if (i % 8 == 0)
            sample.rheoSample.SetValue(1000 + i);
    }
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(conversion, samples, rate, 8));
    document.setPatientRecord(PatientRecord(QStringLiteral("Ivan"), QStringLiteral("Ivanov"),
                                            QStringLiteral("Ivanovich"), QStringLiteral("ID-42"), 0,
                                            QDate(1960, 3, 2), 175, 80, QString()));
    document.setDoctorRecord(DoctorRecord(QStringLiteral("Clinic"), QStringLiteral("Petrov Petr")));
    document.setDeviceRecord(DeviceRecord(QStringLiteral("SN123"), QStringLiteral("Model-12"),
                                          QStringLiteral("v1.2.3"), DeviceFilterState()));
    document.setStudy(ECGStudy(QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9)), QString()));
    return document;
}

} // namespace reportfixtures
