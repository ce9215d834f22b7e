#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <type_traits>

// One sample instant as the twelve-channel drawing and print code sees it:
// the twelve lead values in microvolts (I, II, III, aVR, aVL, aVF, V1-V6),
// the respiration value, the marks and the electrode wires of the instant.
// A plain value of fixed size; the default frame is all zero, so it reports
// every electrode as detached. A gain of 99 marks the end of played data.
struct UBPpacket
{
    static constexpr int ChannelCount = 12;

    qint16 channels[ChannelCount] = {};
    qint32 resp = 0;
    bool statusFlag = false;
    bool pacemaker = false;
    bool wireR = false;
    bool wireL = false;
    bool wireF = false;
    bool wireC1 = false;
    bool wireC2 = false;
    bool wireC3 = false;
    bool wireC4 = false;
    bool wireC5 = false;
    bool wireC6 = false;
    qint16 gain = 0;
    bool qrs = false;
    qint16 heartRate = 0;
};

static_assert(std::is_trivially_copyable<UBPpacket>::value, "frames are copied in bulk");

Q_DECLARE_TYPEINFO(UBPpacket, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(UBPpacket)
