/*
 * Carries one rate as a comparable value that can be put into a QVariant; it starts at 0 and is
 * stored unchecked.
 */
#pragma once

#include <QMetaType>

// The respiration rate of a record, per minute.
class AutoGlobalRheoParameters
{
public:
    AutoGlobalRheoParameters() = default;
    // Explicit, so that a plain int does not turn into a record's parameters unnoticed.
    explicit AutoGlobalRheoParameters(int respRate)
        : m_respRate(respRate)
    { }

    int respRate() const { return m_respRate; }

    bool operator==(const AutoGlobalRheoParameters& other) const
    {
        return m_respRate == other.m_respRate;
    }
    bool operator!=(const AutoGlobalRheoParameters& other) const { return !(*this == other); }

private:
    int m_respRate = 0;
};

Q_DECLARE_METATYPE(AutoGlobalRheoParameters)
