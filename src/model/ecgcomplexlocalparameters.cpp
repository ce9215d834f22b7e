#include "model/ecgcomplexlocalparameters.h"

namespace {

using Type = ECGComplexLocalParameterTypes;

bool isValidType(Type type)
{
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < ECGComplexLocalParameters::TypeCount;
}

} // namespace

double ECGComplexLocalParameters::getParameter(Type type) const
{
    if (!isValidType(type))
        return 0.0;
    return m_values[static_cast<std::size_t>(type)];
}

void ECGComplexLocalParameters::setParameter(Type type, double value)
{
    if (isValidType(type))
        m_values[static_cast<std::size_t>(type)] = value;
}

void ECGComplexLocalParameters::setParameter(const QList<Type>& types, double value)
{
    for (const Type type : types)
        setParameter(type, value);
}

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
    DocumentCheckResult result;
    for (int i = 0; i < TypeCount; ++i) {
        const auto type = static_cast<Type>(i);
        const double own = getParameter(type);
        const double theirs = other.getParameter(type);
        if (DocumentCheckResult::valuesDiffer(own, theirs, tolerance)) {
            result.add(DocumentCheckResult::ComplexParameterDiffers,
                       prefix + parameterName(type)
                           + QStringLiteral(" parameters are not equal: %1 / %2")
                                 .arg(DocumentCheckResult::valueText(own),
                                      DocumentCheckResult::valueText(theirs)));
        }
    }
    return result;
}
