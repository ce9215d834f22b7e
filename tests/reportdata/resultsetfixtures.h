#pragma once

// Small helpers of the result set suites.

#include "reportdata/mirvandata.h"

#include <QString>

#include <random>

namespace resultset {

// The folder of the suite's fixture files.
inline QString fixturePath(const QString& name)
{
    return QStringLiteral(REPORTDATA_FIXTURE_DIR "/") + name;
}

// Fills every field of the set with seeded values that the record format
// stores exactly: durations in steps of 1/8 ms, whole-microvolt amplitudes;
// about a fifth of the lists stay empty.
inline void fillRandom(MirvanData& set, unsigned seed)
{
    std::mt19937 engine(seed);
    const auto between = [&engine](int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); };
    const auto marks = [&] {
        QVector<int> values;
        if (between(0, 4) != 0) {
            for (int i = between(1, 4); i > 0; --i)
                values.append(between(0, 50000));
        }
        return values;
    };
    const auto values = [&](bool duration) {
        QVector<double> list;
        if (between(0, 4) != 0) {
            for (int i = between(1, 4); i > 0; --i)
                list.append(duration ? between(-800, 16000) / 8.0 : between(-5000, 5000));
        }
        return list;
    };
    set.clear();
    set.freq = 500.0;
    set.gain = 1000.0;
    set.GdP = values(true);
    set.GdPQ = values(true);
    set.GdQRS = values(true);
    set.GdQT = values(true);
    set.GRR = values(true);
    set.GdQTc = values(true);
    set.inP = marks();
    set.ieP = marks();
    set.inQRS = marks();
    set.ieQRS = marks();
    set.ieT = marks();
    set.flag_QTc = between(-1, 6);
    set.KolG_P = between(-1, 400);
    set.KolG_PQ = between(-1, 400);
    set.KolG_QRS = between(-1, 400);
    set.KolG_QT = between(-1, 400);
    set.KolQRS = between(1, 300);
    set.diag = {between(1, 30), between(1, 30)};
    set.diag_count = set.diag.size();
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        set.KolR[lead] = between(0, 300);
        for (QVector<int>* list : {&set.P0[lead], &set.P[lead], &set.R[lead], &set.S[lead], &set.T2[lead],
                                   &set.J[lead], &set.Rhhh[lead]})
            *list = marks();
        for (QVector<double>* list : {&set.RR[lead], &set.QRS[lead], &set.INTDEF[lead], &set.dP[lead]})
            *list = values(true);
        for (QVector<double>* list : {&set.aIzol[lead], &set.aP[lead], &set.aR[lead], &set.ash[lead],
                                      &set.aST2[lead], &set.aST3[lead], &set.aTm[lead], &set.aT[lead]})
            *list = values(false);
    }
}

} // namespace resultset
