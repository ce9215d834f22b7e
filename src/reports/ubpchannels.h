#pragma once

#include <QtGlobal>

// The channels that a drawing frame (UBPpacket) supplies, as the lead maps,
// the printed channel lists and the view modes number them. Note the order
// 4, 5, 6 = aVF, aVR, aVL, unlike the order of UBPpacket::channels.
namespace UBPChannels {

enum class UBPChannelNames : qint32 {
    UBP_NONE = 0,
    UBP_I = 1,
    UBP_II = 2,
    UBP_III = 3,
    UBP_AVF = 4,
    UBP_AVR = 5,
    UBP_AVL = 6,
    UBP_V1 = 7,
    UBP_V2 = 8,
    UBP_V3 = 9,
    UBP_V4 = 10,
    UBP_V5 = 11,
    UBP_V6 = 12,
    UBP_S1 = 13,
    UBP_S2 = 14,
    UBP_S3 = 15,
    UBP_S4 = 16,
    UBP_QRS = 17,
    UBP_BPM = 18,
    UBP_RESP = 19,
};

} // namespace UBPChannels
