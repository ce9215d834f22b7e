#pragma once

// The values of one complex measured over all leads together. Times in
// milliseconds.

#include "model/complexparametervalues.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>

enum class ECGComplexGlobalParameterTypes : std::int32_t {
    GdP = 0,
    GdReserved1 = 1,
    GdReserved2 = 2,
    GdReserved3 = 3,
    GdPQ = 4,
    GdQRS = 5,
    GdQT = 6,
    GRR = 7,
    GdQTc = 8,
};

class ECGComplexGlobalParameters : public ComplexParameterValues<ECGComplexGlobalParameterTypes, 9>
{
public:
    ECGComplexGlobalParameters() = default;

    // Differences beyond the tolerance in GdP, GdPQ, GdQRS, GdQT, GRR and GdQTc.
    DocumentCheckResult checkCompare(const QString& prefix, const ECGComplexGlobalParameters& other,
                                     double tolerance) const;

    // The name of a type as the comparison messages write it; empty outside
    // the enumeration.
    static QString parameterName(ECGComplexGlobalParameterTypes type);

    bool operator==(const ECGComplexGlobalParameters& other) const { return sameValues(other); }
    bool operator!=(const ECGComplexGlobalParameters& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ECGComplexGlobalParameterTypes)
Q_DECLARE_METATYPE(ECGComplexGlobalParameters)
