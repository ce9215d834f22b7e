#pragma once

// The values of one complex of one lead. Durations and intervals in
// milliseconds, amplitudes in microvolts; RPEAK and INTDEF as the analysis
// delivers them.

#include "model/complexparametervalues.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>

enum class ECGComplexLocalParameterTypes : std::int32_t {
    RR = 0,
    QT = 1,
    QTc = 2,
    dP = 3,
    dP1 = 4,
    dP2 = 5,
    dQ = 6,
    PQint = 7,
    PQseg = 8,
    QRS = 9,
    ST = 10,
    dT = 11,
    dT1 = 12,
    dT2 = 13,
    dr = 14,
    drh = 15,
    dR = 16,
    dR1 = 17,
    dR2 = 18,
    ds = 19,
    dsh = 20,
    dS = 21,
    dS1 = 22,
    dS2 = 23,
    RPEAK = 24,
    INTDEF = 25,
    aIzol = 26,
    aP = 27,
    aP1 = 28,
    aP2 = 29,
    aN = 30,
    aQ = 31,
    ar = 32,
    arh = 33,
    aR = 34,
    aR1 = 35,
    aR2 = 36,
    as = 37,
    ash = 38,
    aS = 39,
    aS1 = 40,
    aS2 = 41,
    aJ = 42,
    aST1 = 43,
    aST2 = 44,
    aST3 = 45,
    aST4 = 46,
    aT = 47,
    aT1 = 48,
    aT2 = 49,
    aTp = 50,
    aTm = 51,
};

class ECGComplexLocalParameters : public ComplexParameterValues<ECGComplexLocalParameterTypes, 52>
{
public:
    ECGComplexLocalParameters() = default;

    // A further 32-bit field that travels with the values. It is copied with
    // the record but neither written to record files nor compared.
    std::int32_t extraField() const { return m_extraField; }
    void setExtraField(std::int32_t value) { m_extraField = value; }

    // Differences beyond the tolerance in any of the 52 values.
    DocumentCheckResult checkCompare(const QString& prefix, const ECGComplexLocalParameters& other,
                                     double tolerance) const;

    // The name of a type as the comparison messages write it; empty outside
    // the enumeration.
    static QString parameterName(ECGComplexLocalParameterTypes type);

    // Equality of the 52 values (the extra field is not compared).
    bool operator==(const ECGComplexLocalParameters& other) const { return sameValues(other); }
    bool operator!=(const ECGComplexLocalParameters& other) const { return !(*this == other); }

private:
    std::int32_t m_extraField = 0;
};

Q_DECLARE_METATYPE(ECGComplexLocalParameterTypes)
Q_DECLARE_METATYPE(ECGComplexLocalParameters)
