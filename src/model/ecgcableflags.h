#pragma once

#include "model/ecgenumerations.h"

#include <QMetaType>
#include <QtGlobal>

// The nine electrode wires of one sampling instant in the order R, L, F
// (limb wires), C1 to C6 (chest wires). A flag is true while its wire is
// attached and false when the wire is off.
class ECGCableFlags
{
public:
    enum Wire : int { R = 0, L, F, C1, C2, C3, C4, C5, C6 };
    static constexpr int WireCount = 9;

    ECGCableFlags() = default;
    ECGCableFlags(bool r, bool l, bool f, bool c1, bool c2, bool c3, bool c4, bool c5, bool c6);

    // False for an index outside R..C6.
    bool isAttached(int wire) const;
    // An index outside R..C6 changes nothing.
    void setAttached(int wire, bool attached);

    // A copy in which every wire whose argument is false (a wire that is not
    // used) counts as attached; the other flags are copied.
    ECGCableFlags corrected(
        bool r, bool l, bool f, bool c1, bool c2, bool c3, bool c4, bool c5, bool c6) const;
    // The same with the wires the lead system uses: Frank leaves R and L
    // unused, Nab the six chest wires; every other system uses all nine.
    ECGCableFlags corrected(ECGLeadSystems system) const;

    // Some wire is off.
    bool hasBreaks() const;

    // Bit 0 R, bit 1 L, bit 2 F, bit 3 always 0, bits 4 to 9 C1 to C6; a bit
    // is set when its wire is attached.
    int toFlags() const;

    bool operator==(const ECGCableFlags& other) const;
    bool operator!=(const ECGCableFlags& other) const { return !(*this == other); }

private:
    bool m_attached[WireCount] = {};
};

Q_DECLARE_TYPEINFO(ECGCableFlags, Q_PRIMITIVE_TYPE);
