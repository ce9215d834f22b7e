#pragma once

// The values of one complex measured over all leads together. Times in
// milliseconds.

#include "model/documentcheckresult.h"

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

class ECGComplexGlobalParameters
{
public:
    static constexpr int TypeCount = 9;

    ECGComplexGlobalParameters() = default;

    // 0.0 for a type outside the enumeration.
    double getParameter(ECGComplexGlobalParameterTypes type) const;
    // A type outside the enumeration changes nothing.
    void setParameter(ECGComplexGlobalParameterTypes type, double value);
    void setParameter(const QList<ECGComplexGlobalParameterTypes>& types, double value);

    // Differences beyond the tolerance in GdP, GdPQ, GdQRS, GdQT, GRR and GdQTc.
    DocumentCheckResult checkCompare(const QString& prefix, const ECGComplexGlobalParameters& other,
                                     double tolerance) const;

    // The name of a type as the comparison messages write it; empty outside
    // the enumeration.
    static QString parameterName(ECGComplexGlobalParameterTypes type);

    bool operator==(const ECGComplexGlobalParameters& other) const { return m_values == other.m_values; }
    bool operator!=(const ECGComplexGlobalParameters& other) const { return !(*this == other); }

private:
    std::array<double, TypeCount> m_values{};
};

Q_DECLARE_METATYPE(ECGComplexGlobalParameterTypes)
Q_DECLARE_METATYPE(ECGComplexGlobalParameters)
