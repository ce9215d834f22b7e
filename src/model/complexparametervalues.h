#pragma once

#include "model/documentcheckresult.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// The values of one complex by parameter type: one double for each type of
// an enumeration numbered 0 .. Count - 1, all 0.0 at first. A type outside
// the enumeration reads 0.0 and changes nothing.
template <typename Type, int Count>
class ComplexParameterValues
{
public:
    static constexpr int TypeCount = Count;

    // 0.0 for a type outside the enumeration.
    double getParameter(Type type) const
    {
        return isValidType(type) ? m_values[static_cast<std::size_t>(type)] : 0.0;
    }
    // A type outside the enumeration changes nothing.
    void setParameter(Type type, double value)
    {
        if (isValidType(type))
            m_values[static_cast<std::size_t>(type)] = value;
    }
    void setParameter(const QList<Type>& types, double value)
    {
        for (const Type type : types)
            setParameter(type, value);
    }

protected:
    static bool isValidType(Type type)
    {
        const auto index = static_cast<std::int32_t>(type);
        return index >= 0 && index < Count;
    }

    // One ComplexParameterDiffers entry for each type of `types` whose values
    // differ beyond the tolerance, named by `name`.
    template <typename Types, typename Name>
    DocumentCheckResult compareValues(const QString& prefix, const ComplexParameterValues& other,
                                      double tolerance, const Types& types, Name name) const
    {
        DocumentCheckResult result;
        for (const Type type : types) {
            const double own = getParameter(type);
            const double theirs = other.getParameter(type);
            if (DocumentCheckResult::valuesDiffer(own, theirs, tolerance)) {
                result.add(DocumentCheckResult::ComplexParameterDiffers,
                           prefix + name(type)
                               + QStringLiteral(" parameters are not equal: %1 / %2")
                                     .arg(DocumentCheckResult::valueText(own),
                                          DocumentCheckResult::valueText(theirs)));
            }
        }
        return result;
    }

    bool sameValues(const ComplexParameterValues& other) const { return m_values == other.m_values; }

private:
    std::array<double, Count> m_values{};
};
