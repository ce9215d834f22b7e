/*
 * Holds seven counts in a fixed array indexed by the enumeration value and reports differences
 * between two such sets. Reads, writes and names share one range check, so a value cast from
 * outside the enumeration never reaches an array.
 */
#include "model/ecgcomplexglobalstatistics.h"

namespace {

using Type = ECGComplexGlobalStatisticsTypes;

// The enumeration has a fixed 32-bit type, so a cast can put any such integer into it; 7 or -1 is
// refused here, and 6 is the last one accepted.
bool isValidType(Type type)
{
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < ECGComplexGlobalStatistics::TypeCount;
}

} // namespace

ECGComplexGlobalStatistics::ECGComplexGlobalStatistics()
{
    m_values.fill(-1);
}

int ECGComplexGlobalStatistics::parameter(Type type) const
{
    if (!isValidType(type))
        return -1;
    return m_values[static_cast<std::size_t>(type)];
}

void ECGComplexGlobalStatistics::setParameter(Type type, int value)
{
    if (isValidType(type))
        m_values[static_cast<std::size_t>(type)] = value;
}

QString ECGComplexGlobalStatistics::parameterName(Type type)
{
    static const std::array<const char*, TypeCount> names{
        "global_P_number",         "global_reserved1_number", "global_reserved2_number",
        "global_reserved3_number", "global_PQ_number",        "global_QRS_number",
        "global_QT_number",
    };
    if (!isValidType(type))
        return QString();
    return QString::fromLatin1(names[static_cast<std::size_t>(type)]);
}

DocumentCheckResult ECGComplexGlobalStatistics::checkCompare(const QString& prefix,
                                                             const ECGComplexGlobalStatistics& other) const
{
    // The three reserved counts carry nothing of their own and are not compared.
    static const Type compared[] = {Type::global_P_number, Type::global_PQ_number, Type::global_QRS_number,
                                    Type::global_QT_number};

    DocumentCheckResult result;
    for (const Type type : compared) {
        const int own = parameter(type);
        const int theirs = other.parameter(type);
        // Two missing counts agree, as both are -1; a missing one against 3 is reported with the
        // ending -1 / 3.
        if (own != theirs) {
            result.add(DocumentCheckResult::GlobalValueDiffers,
                       prefix + parameterName(type)
                           + QStringLiteral(" parameters are not equal: %1 / %2").arg(own).arg(theirs));
        }
    }
    return result;
}
