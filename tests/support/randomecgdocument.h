#pragma once

// Seeded random records for tests of the record files. Everything a record
// file keeps is filled (samples with hardware marks and respiration, patient,
// doctor, device with filter modes, study, axes, codes, ident, marks, counts,
// complex parameters, statistics and QTc numbers of both sources), with values
// that the main record format stores exactly:
//   - ECG values only in the raw channels that the leads of the conversion
//     are stored from, respiration in every 8th sample;
//   - durations in steps of 1/8 ms and whole-microvolt amplitudes;
//   - AUTO per-lead values on the twelve standard leads, USER per-lead values
//     on the first twelve channels of the conversion, global marks of the
//     types nP, eP, nQRS, eQRS and eT;
//   - dates and times that a record file can hold (whole seconds, years
//     1900-2099), texts in Latin and Cyrillic letters.
// The same seed and conversion always give the same record.

#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"

#include <QtGlobal>

namespace randomrecord {

ECGDocument makeDocument(quint32 seed, const LeadSystemConversion& conversion, int sampleCount = 160);

} // namespace randomrecord
