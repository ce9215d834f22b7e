/*
 * Builds and compares samples and edits their mark word. The mark operations share one helper that
 * turns a mark into a mask, and a mark without a bit becomes mask 0, which changes nothing when
 * set or cleared.
 */
#include "model/ecgsample.h"

#include <stdexcept>

// The values must follow the channel numbers, because a channel is looked up at its number minus
// one: V1 (7) at index 6.
ECGSample::ECGSample(short i, short ii, short iii, short aVR, short aVL, short aVF, short v1,
    short v2, short v3, short v4, short v5, short v6, quint32 hwMarks)
    : m_values { i, ii, iii, aVR, aVL, aVF, v1, v2, v3, v4, v5, v6 }
    , m_hwMarks(hwMarks)
{ }

void ECGSample::throwInvalidChannel()
{
    throw std::out_of_range("invalid channel supplied as subscript element");
}

quint32 ECGSample::markBit(ECGGlobalMarks mark)
{
    const auto bit = static_cast<qint32>(mark);
    // C++ leaves a shift by a negative amount or by 32 and more undefined, so such marks stop
    // here. Mark 3 gives 0x8.
    if (bit < 0 || bit > 31)
        return 0;
    return quint32(1) << bit;
}

bool ECGSample::isZero() const
{
    for (short value : m_values) {
        if (value != 0)
            return false;
    }
    return true;
}

void ECGSample::setHWGlobalMark(ECGGlobalMarks mark)
{
    m_hwMarks |= markBit(mark);
}

void ECGSample::resetHWGlobalMark(ECGGlobalMarks mark)
{
    m_hwMarks &= ~markBit(mark);
}

bool ECGSample::hasHWGlobalMark(ECGGlobalMarks mark) const
{
    const quint32 bit = markBit(mark);
    return bit != 0 && (m_hwMarks & bit) != 0;
}

bool ECGSample::operator==(const ECGSample& other) const
{
    if (m_hwMarks != other.m_hwMarks)
        return false;
    for (int i = 0; i < ChannelCount; ++i) {
        if (m_values[i] != other.m_values[i])
            return false;
    }
    return true;
}
