/*
 * Carries three independent flags as one value that can be compared and put into a QVariant; a
 * default-constructed one has no warning set.
 */
#pragma once

#include <QMetaType>

// Warning flags of the live signal: pacemaker, electrode break, arrhythmia.
class AutoGlobalFeatures
{
public:
    AutoGlobalFeatures() = default;
    AutoGlobalFeatures(bool pacemaker, bool leadBreaks, bool arrhythmia)
        : m_pacemaker(pacemaker)
        , m_leadBreaks(leadBreaks)
        , m_arrhythmia(arrhythmia)
    { }

    bool hasPacemaker() const { return m_pacemaker; }
    bool hasLeadBreaks() const { return m_leadBreaks; }
    bool hasArrhythmia() const { return m_arrhythmia; }

    bool operator==(const AutoGlobalFeatures& other) const
    {
        // A new flag has to be added here too, or a change in it alone would go unnoticed by both
        // operators.
        return m_pacemaker == other.m_pacemaker && m_leadBreaks == other.m_leadBreaks
            && m_arrhythmia == other.m_arrhythmia;
    }
    bool operator!=(const AutoGlobalFeatures& other) const { return !(*this == other); }

private:
    bool m_pacemaker = false;
    bool m_leadBreaks = false;
    bool m_arrhythmia = false;
};

// Needs the complete type and has to stand outside any namespace.
Q_DECLARE_METATYPE(AutoGlobalFeatures)
