/*
 * Names the global values of a complex and selects which of them a comparison looks at. The values
 * sit in the base template, to which checkCompare passes parameterName along with the selected
 * types.
 */
#include "model/ecgcomplexglobalparameters.h"

using Type = ECGComplexGlobalParameterTypes;

QString ECGComplexGlobalParameters::parameterName(Type type)
{
    // The position in the table is the enumeration value, so GRR (7) reads the eighth entry;
    // reordering either one alone would give wrong names.
    static const std::array<const char*, TypeCount> names{
        "GdP", "GdReserved1", "GdReserved2", "GdReserved3", "GdPQ", "GdQRS", "GdQT", "GRR", "GdQTc",
    };
    if (!isValidType(type))
        return QString();
    return QString::fromLatin1(names[static_cast<std::size_t>(type)]);
}

DocumentCheckResult ECGComplexGlobalParameters::checkCompare(const QString& prefix,
                                                             const ECGComplexGlobalParameters& other,
                                                             double tolerance) const
{
    // The three reserved values carry nothing of their own and are not compared.
    static const Type compared[] = {Type::GdP, Type::GdPQ, Type::GdQRS, Type::GdQT, Type::GRR, Type::GdQTc};

    return compareValues(prefix, other, tolerance, compared, &ECGComplexGlobalParameters::parameterName);
}
