#pragma once

// The numbering of leads, lead systems, parameter sources and marks. These
// numbers are stored as they are in record files and settings, so every value
// is fixed.

#include <QMetaType>

#include <cstdint>

// A channel as a raw value of a sample (1..12 and Resp) or as a lead that the
// user sees (any value, mapped to a raw channel by a LeadSystemConversion).
enum class ECGChannelNames : std::int32_t {
    None = 0,
    I = 1,
    II = 2,
    III = 3,
    aVR = 4,
    aVL = 5,
    aVF = 6,
    V1 = 7,
    V2 = 8,
    V3 = 9,
    V4 = 10,
    V5 = 11,
    V6 = 12,
    invAVR = 13,
    S1 = 14,
    S2 = 15,
    S3 = 16,
    S4 = 17,
    Ant = 18,
    Dor = 19,
    Inf = 20,
    Resp = 21,
};

enum class ECGLeadSystems : std::int32_t {
    Unknown = 0,
    Standard = 1,
    Cabrera = 2,
    Nab = 3,
    Frank = 4,
    Slopak = 5,
    Custom = 99,
};

// Where a mark, a count or a complex parameter comes from.
enum class ECGParameterSource : std::int32_t {
    AUTO = 1,
    USER = 2,
};

// Marks that concern all leads at one sample. 1..4 are hardware marks held as
// bits of a sample's mark word (bit n = mark n); 5..15 are analysis marks held
// as global mark entries.
enum class ECGGlobalMarks : std::int32_t {
    HWBeat = 1,
    HWPacemaker = 2,
    HWLeadBreak = 3,
    HWMark4 = 4,
    nP = 5,
    eP = 6,
    GlobalMark7 = 7,
    GlobalMark8 = 8,
    GlobalMark9 = 9,
    GlobalMark10 = 10,
    GlobalMark11 = 11,
    GlobalMark12 = 12,
    nQRS = 13,
    eQRS = 14,
    eT = 15,
};

// Per-lead wave points. Names are case-sensitive (r and R are different marks).
enum class ECGLocalMarks : std::int32_t {
    P0 = 1,
    P = 2,
    P1 = 3,
    Ph = 4,
    P2 = 5,
    N = 6,
    Q = 7,
    R0 = 8,
    r = 9,
    rh = 10,
    R = 11,
    R1 = 12,
    Rh = 13,
    Rhh = 14,
    Rhhh = 15,
    R2 = 16,
    S0 = 17,
    s = 18,
    sh = 19,
    S = 20,
    S1 = 21,
    S2 = 22,
    Sh = 23,
    Shh = 24,
    J = 25,
    T0 = 26,
    T = 27,
    T1 = 28,
    Th = 29,
    T2 = 30,
};

Q_DECLARE_METATYPE(ECGChannelNames)
Q_DECLARE_METATYPE(ECGLeadSystems)
Q_DECLARE_METATYPE(ECGParameterSource)
Q_DECLARE_METATYPE(ECGGlobalMarks)
Q_DECLARE_METATYPE(ECGLocalMarks)
