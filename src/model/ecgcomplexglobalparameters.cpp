#include "model/ecgcomplexglobalparameters.h"

namespace {

using Type = ECGComplexGlobalParameterTypes;

bool isValidType(Type type)
{
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < ECGComplexGlobalParameters::TypeCount;
}

} // namespace

double ECGComplexGlobalParameters::getParameter(Type type) const
{
    if (!isValidType(type))
        return 0.0;
    return m_values[static_cast<std::size_t>(type)];
}

void ECGComplexGlobalParameters::setParameter(Type type, double value)
{
    if (isValidType(type))
        m_values[static_cast<std::size_t>(type)] = value;
}

void ECGComplexGlobalParameters::setParameter(const QList<Type>& types, double value)
{
    for (const Type type : types)
        setParameter(type, value);
}

QString ECGComplexGlobalParameters::parameterName(Type type)
{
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

    DocumentCheckResult result;
    for (const Type type : compared) {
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
