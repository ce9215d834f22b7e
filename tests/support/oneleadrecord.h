#pragma once

// The bytes of a main-format record file that holds one lead (lead I of a
// custom lead system) of `count` values at 500 Hz, value k being k % 1000.
// Built straight on the container, so that it may hold more samples than a
// record can: tests of the record capacity read it. Header only, for the
// suites that link the file library.

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"

#include <QByteArray>
#include <QVector>

namespace oneleadrecord {

inline QByteArray bytes(int count)
{
    // Row 5 of the lead-system table is Custom; channel byte 17 is lead I,
    // whose samples are stored under code 27.
    cardioFile file;
    file.addNewRecord(cardioRecord { NelvoFileFormat::LeadSystemRecord, { 5, 17 } });
    file.addNewIntRecord(NelvoFileFormat::SamplingFrequency, 500);
    QVector<short> values(count);
    for (int k = 0; k < count; ++k)
        values[k] = static_cast<short>(k % 1000);
    file.addNewVectorRecord(27, values);
    return file.saveToBuffer();
}

} // namespace oneleadrecord
