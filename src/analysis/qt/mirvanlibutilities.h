#pragma once

#include "analysis/mirvanresult.h"
#include "model/autoglobalecgparameters.h"
#include "model/ecgcomplexparameters.h"
#include "model/ecgenumerations.h"
#include "model/recordedsamplearray.h"

#include <QList>
#include <QMap>

#include <vector>

// The application's view of an analysis result: pure conversions of a
// mirvan::MirvanResult into record-model values. Nothing here touches a
// record.
//
// The caller's rule: apply these values to a record only when
// mirvan::measure_and_analyze returned 0. A failed run leaves the result
// empty, and its conversions (empty lists, zero counts) would erase the
// record's marks, values and codes; keep the record and show the returned
// text instead.
//
// Positions keep the analysis's one-second front padding (500 samples at
// 500 Hz, 1000 at 1000 Hz), as the record model stores them; 0 stands for a
// missing mark and is copied like any other position.
namespace mirvanlibutilities {

// The twelve standard leads I ... V6 (1-12); block i of a result belongs to
// the lead at place i.
extern const QList<ECGChannelNames> _standardLeads;

// Per-lead complexes (by the RR vector's length), all-lead complexes (by
// GRR's length), statistics and QTc formula; both sources get the same.
ECGComplexParameters getEcgComplexParameters(const mirvan::MirvanResult& result);

// The eleven all-lead mark lists as mark types 5-15, each first as automatic
// entries (when automatic) and then as user entries (when user).
QList<ECGGlobalMarkEntry> getGlobalMarks(const mirvan::MirvanResult& result, bool automatic, bool user);

// The 30 mark lists of every lead, lead by lead, kind by kind, automatic
// entries before user entries.
QList<ECGLocalMarkEntry> getLocalMarks(const mirvan::MirvanResult& result, bool automatic, bool user);

// Number of all-lead complexes (entries of nR).
int getGlobalNumQRS(const mirvan::MirvanResult& result);

// The library's P, QRS and T axis angles (angle_P, angle_QRS, angle_T), cut
// to whole degrees.
AutoGlobalEcgParameters getAutoGlobalECGParameters(const mirvan::MirvanResult& result);

// The diagnosis codes in order.
QList<unsigned short> getDiagnoses(const mirvan::MirvanResult& result);

// Complexes per lead (entries of each block's RR vector), every lead present.
QMap<ECGChannelNames, int> getLocalNumR(const mirvan::MirvanResult& result);

// Appends one entry per position, in order.
void copyMarks(const std::vector<int>& positions, QList<ECGGlobalMarkEntry>& list, ECGParameterSource source,
               ECGGlobalMarks markType);
void copyMarks(const std::vector<int>& positions, QList<ECGLocalMarkEntry>& list, ECGParameterSource source,
               ECGChannelNames lead, ECGLocalMarks markType);

// Mean of the values (zeros included), 0 for none.
double getAverageInterval(const std::vector<double>& values);

// Axis angle in degrees, [0, 360), from a lead I and a lead aVF value, or
// from the means of two lists.
double getAngleAVF(double leadI, double aVF);
double getAngleAVF(const std::vector<double>& leadI, const std::vector<double>& aVF);

} // namespace mirvanlibutilities
