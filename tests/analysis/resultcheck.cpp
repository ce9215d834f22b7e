/*
 * Compares two results field by field and builds a recognisable, partly filled result, so that
 * tests can tell whether a call left its caller's record untouched, replaced it or mixed old and
 * new values.
 */
#include "resultcheck.h"

using mirvan::MirvanResult;
using Diagnosis = MirvanResult::AnalyzeResult::Diagnosis;

bool sameResult(const MirvanResult& a, const MirvanResult& b)
{
    for (std::size_t lead = 0; lead < MirvanResult::LEAD_COUNT; ++lead) {
        for (std::size_t k = 0; k < MirvanResult::Measurements::MARK_KINDS; ++k)
            if (a.measurements[lead].mark(k) != b.measurements[lead].mark(k))
                return false;
        for (std::size_t p = 0; p < MirvanResult::Measurements::VALUE_COUNT; ++p)
            if (a.measurements[lead].value(p) != b.measurements[lead].value(p))
                return false;
    }
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_VALUE_COUNT; ++g)
        if (a.global_value(g) != b.global_value(g))
            return false;
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_MARK_COUNT; ++g)
        if (a.global_mark(g) != b.global_mark(g))
            return false;
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_COUNT_COUNT; ++g)
        if (a.global_count(g) != b.global_count(g))
            return false;
    // Comparison is exact, without a tolerance, which suits repeated runs on the same input. A NaN
    // in an angle or a value list makes even a result and its own copy differ.
    return a.flag_QTc == b.flag_QTc && a.angle_P == b.angle_P && a.angle_QRS == b.angle_QRS
        && a.angle_T == b.angle_T && a.diagnoses == b.diagnoses && a.eah_state == b.eah_state;
}

// Gives equal contents on each call, so a test can pass one in and compare it with a fresh one
// later. Per-lead values, a global mark list, a count and diagnoses are all set, so leftovers in
// any of these show.
MirvanResult usedResult()
{
    MirvanResult result;
    result.diagnoses = { Diagnosis::TACHYCARDIA, Diagnosis::QT_SHORTENING };
    result.measurements[2].RR = { 1, 2, 3 };
    result.nR = { 9 };
    result.KolG_R = 5;
    return result;
}
