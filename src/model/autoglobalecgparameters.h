#pragma once

#include "model/documentcheckresult.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// The electrical axis angles of a record, in whole degrees.
class AutoGlobalEcgParameters
{
public:
    AutoGlobalEcgParameters() = default;
    AutoGlobalEcgParameters(qint16 angleP, qint16 angleQRS, qint16 angleT)
        : m_angleP(angleP)
        , m_angleQRS(angleQRS)
        , m_angleT(angleT)
    { }

    qint16 angleP() const { return m_angleP; }
    qint16 angleQRS() const { return m_angleQRS; }
    qint16 angleT() const { return m_angleT; }

    // Exact differences of the P, QRS and T angles, in this order.
    DocumentCheckResult checkCompare(const QString& prefix, const AutoGlobalEcgParameters& other) const;

    bool operator==(const AutoGlobalEcgParameters& other) const
    {
        return m_angleP == other.m_angleP && m_angleQRS == other.m_angleQRS
            && m_angleT == other.m_angleT;
    }
    bool operator!=(const AutoGlobalEcgParameters& other) const { return !(*this == other); }

private:
    qint16 m_angleP = 0;
    qint16 m_angleQRS = 0;
    qint16 m_angleT = 0;
};

Q_DECLARE_METATYPE(AutoGlobalEcgParameters)
