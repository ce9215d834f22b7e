#pragma once

#include "model/ecgcableflags.h"
#include "model/ecgsample.h"
#include "model/rheosample.h"

#include <QMetaType>

#include <type_traits>

// One sampling instant of a recording: the raw ECG values with the hardware
// marks, the electrode wires and the respiration value. Plain fixed-size data:
// records and the live buffer hold millions of them, and the devices send them
// by value across threads. The default value is all zero bits, which lets the
// containers skip constructor calls (see the type info below).
struct RecordedSample
{
    RecordedSample() = default;
    RecordedSample(const ECGSample& ecg, const RheoSample& rheo, const ECGCableFlags& cable)
        : ecgSample(ecg)
        , cableFlags(cable)
        , rheoSample(rheo)
    { }

    bool operator==(const RecordedSample& other) const
    {
        return ecgSample == other.ecgSample && cableFlags == other.cableFlags
            && rheoSample == other.rheoSample;
    }
    bool operator!=(const RecordedSample& other) const { return !(*this == other); }

    ECGSample ecgSample;
    ECGCableFlags cableFlags;
    RheoSample rheoSample;
};

static_assert(std::is_trivially_copyable<RecordedSample>::value,
    "samples are copied member by member in bulk");

Q_DECLARE_TYPEINFO(RecordedSample, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(RecordedSample)
