#pragma once

// The counts of global measurements of one source. -1 stands for a missing
// statistic.

#include "model/documentcheckresult.h"

#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>

enum class ECGComplexGlobalStatisticsTypes : std::int32_t {
    global_P_number = 0,
    global_reserved1_number = 1,
    global_reserved2_number = 2,
    global_reserved3_number = 3,
    global_PQ_number = 4,
    global_QRS_number = 5,
    global_QT_number = 6,
};

class ECGComplexGlobalStatistics
{
public:
    static constexpr int TypeCount = 7;

    ECGComplexGlobalStatistics();

    // -1 for a type outside the enumeration.
    int parameter(ECGComplexGlobalStatisticsTypes type) const;
    // A type outside the enumeration changes nothing.
    void setParameter(ECGComplexGlobalStatisticsTypes type, int value);

    // Exact differences in the P, PQ, QRS and QT counts.
    DocumentCheckResult checkCompare(const QString& prefix, const ECGComplexGlobalStatistics& other) const;

    // The name of a type as the comparison messages write it; empty outside
    // the enumeration.
    static QString parameterName(ECGComplexGlobalStatisticsTypes type);

    bool operator==(const ECGComplexGlobalStatistics& other) const { return m_values == other.m_values; }
    bool operator!=(const ECGComplexGlobalStatistics& other) const { return !(*this == other); }

private:
    std::array<std::int32_t, TypeCount> m_values;
};

Q_DECLARE_METATYPE(ECGComplexGlobalStatisticsTypes)
Q_DECLARE_METATYPE(ECGComplexGlobalStatistics)
