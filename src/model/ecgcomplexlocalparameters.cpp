/*
 * Supplies the names of the per-lead values and compares two records over all of them. The values
 * sit in the base template, so only the choice of types and the name lookup are added here; the
 * extra field takes no part.
 */
#include "model/ecgcomplexlocalparameters.h"

using Type = ECGComplexLocalParameterTypes;

QString ECGComplexLocalParameters::parameterName(Type type)
{
    static const std::array<const char*, TypeCount> names{
        "RR",   "QT",   "QTc",  "dP",   "dP1",   "dP2",   "dQ",  "PQint", "PQseg", "QRS", "ST",
        "dT",   "dT1",  "dT2",  "dr",   "drh",   "dR",    "dR1", "dR2",   "ds",    "dsh", "dS",
        "dS1",  "dS2",  "RPEAK", "INTDEF", "aIzol", "aP", "aP1", "aP2",   "aN",    "aQ",  "ar",
        "arh",  "aR",   "aR1",  "aR2",  "as",    "ash",   "aS",  "aS1",   "aS2",   "aJ",  "aST1",
        "aST2", "aST3", "aST4", "aT",   "aT1",   "aT2",   "aTp", "aTm",
    };
    if (!isValidType(type))
        return QString();
    return QString::fromLatin1(names[static_cast<std::size_t>(type)]);
}

DocumentCheckResult ECGComplexLocalParameters::checkCompare(const QString& prefix,
                                                            const ECGComplexLocalParameters& other,
                                                            double tolerance) const
{
    // Casting the indices works because the enumeration runs from 0 without gaps; a gap would
    // compare a type that has no name of its own.
    std::array<Type, TypeCount> all{};
    for (int i = 0; i < TypeCount; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<Type>(i);
    return compareValues(prefix, other, tolerance, all, &ECGComplexLocalParameters::parameterName);
}
