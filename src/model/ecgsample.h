#pragma once

#include "model/ecgenumerations.h"

#include <QMetaType>
#include <QtGlobal>

// The twelve raw ECG values of one sampling instant and the device's hardware
// mark word. Raw channels 1 to 12 (I, II, III, aVR, aVL, aVF, V1-V6) are held
// in channel order; the values are device units, unscaled. Bit n of the mark
// word stands for hardware mark n of ECGGlobalMarks.
class ECGSample
{
public:
    static constexpr int ChannelCount = 12;

    ECGSample() = default;
    ECGSample(short i, short ii, short iii, short aVR, short aVL, short aVF, short v1, short v2,
        short v3, short v4, short v5, short v6, quint32 hwMarks);

    // True for the raw ECG channels 1 to 12, the only ones a sample holds.
    static bool isRawChannel(ECGChannelNames channel)
    {
        const auto value = static_cast<qint32>(channel);
        return value >= 1 && value <= ChannelCount;
    }

    // Raw channel 1 to 12; any other channel throws std::out_of_range.
    short& operator[](ECGChannelNames channel) { return m_values[indexOf(channel)]; }
    short operator[](ECGChannelNames channel) const { return m_values[indexOf(channel)]; }
    void setValue(ECGChannelNames channel, short value) { m_values[indexOf(channel)] = value; }

    // All twelve values are 0; the mark word is not looked at.
    bool isZero() const;

    quint32 hwMarks() const { return m_hwMarks; }
    void setHWMarks(quint32 marks) { m_hwMarks = marks; }

    // Set, clear and test bit `mark` of the mark word. A value that names no
    // bit of the 32-bit word is ignored (and never present).
    void setHWGlobalMark(ECGGlobalMarks mark);
    void resetHWGlobalMark(ECGGlobalMarks mark);
    bool hasHWGlobalMark(ECGGlobalMarks mark) const;

    bool operator==(const ECGSample& other) const;
    bool operator!=(const ECGSample& other) const { return !(*this == other); }

private:
    static int indexOf(ECGChannelNames channel)
    {
        if (!isRawChannel(channel))
            throwInvalidChannel();
        return static_cast<int>(channel) - 1;
    }
    [[noreturn]] static void throwInvalidChannel();
    static quint32 markBit(ECGGlobalMarks mark);

    short m_values[ChannelCount] = {};
    quint32 m_hwMarks = 0;
};

Q_DECLARE_TYPEINFO(ECGSample, Q_PRIMITIVE_TYPE);
