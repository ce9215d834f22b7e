/*
 * Compares two sets of axis angles and adds one error for each angle that differs, without a
 * tolerance; equal sets give an empty result.
 */
#include "model/autoglobalecgparameters.h"

DocumentCheckResult AutoGlobalEcgParameters::checkCompare(const QString& prefix,
                                                          const AutoGlobalEcgParameters& other) const
{
    const struct {
        const char* name;
        qint16 own;
        qint16 other;
    } angles[] = {
        {"m_angleP", m_angleP, other.m_angleP},
        {"m_angleQRS", m_angleQRS, other.m_angleQRS},
        {"m_angleT", m_angleT, other.m_angleT},
    };

    DocumentCheckResult result;
    for (const auto& angle : angles) {
        if (angle.own != angle.other) {
            // The arg() calls bind only to the literal, so a "%1" inside the prefix stays as it
            // is. Angles 45 and 47 end the message with "45 / 47".
            result.add(DocumentCheckResult::GlobalValueDiffers,
                       prefix + QLatin1String(angle.name)
                           + QStringLiteral(" parameters are not equal: %1 / %2").arg(angle.own).arg(angle.other));
        }
    }
    return result;
}
