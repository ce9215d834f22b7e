#pragma once

#include <QMetaType>

// Heart rate (beats per minute) and RR intervals (milliseconds) from the
// device's beat marks. The values are stored as given; nothing is derived
// here (the sample array computes them).
class AutoGlobalRRStatistics
{
public:
    AutoGlobalRRStatistics() = default;
    AutoGlobalRRStatistics(int HR, int rrMin, int rrMax, int rrAvg, int rrDelta, double rrMinMax)
        : m_HR(HR)
        , m_rrMin(rrMin)
        , m_rrMax(rrMax)
        , m_rrAvg(rrAvg)
        , m_rrDelta(rrDelta)
        , m_rrMinMax(rrMinMax)
    { }

    int HR() const { return m_HR; }
    int rrMin() const { return m_rrMin; }
    int rrMax() const { return m_rrMax; }
    int rrAvg() const { return m_rrAvg; }
    int rrDelta() const { return m_rrDelta; }
    double rrMinMax() const { return m_rrMinMax; }

    bool operator==(const AutoGlobalRRStatistics& other) const
    {
        return m_HR == other.m_HR && m_rrMin == other.m_rrMin && m_rrMax == other.m_rrMax
            && m_rrAvg == other.m_rrAvg && m_rrDelta == other.m_rrDelta
            && m_rrMinMax == other.m_rrMinMax;
    }
    bool operator!=(const AutoGlobalRRStatistics& other) const { return !(*this == other); }

private:
    int m_HR = 0;
    int m_rrMin = 0;
    int m_rrMax = 0;
    int m_rrAvg = 0;
    int m_rrDelta = 0;
    double m_rrMinMax = 0.0;
};

Q_DECLARE_METATYPE(AutoGlobalRRStatistics)
