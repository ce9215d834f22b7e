/*
 * Stores one attached flag per wire in a fixed array and derives everything else from it by
 * looping over the wire index. Both corrected overloads work on copies, so the measured flags
 * survive; calling hasBreaks on a corrected copy ignores the unused wires.
 */
#include "model/ecgcableflags.h"

ECGCableFlags::ECGCableFlags(
    bool r, bool l, bool f, bool c1, bool c2, bool c3, bool c4, bool c5, bool c6)
    : m_attached { r, l, f, c1, c2, c3, c4, c5, c6 }
{ }

bool ECGCableFlags::isAttached(int wire) const
{
    // The range tests come first, so && stops before a bad index reaches the array.
    return wire >= 0 && wire < WireCount && m_attached[wire];
}

void ECGCableFlags::setAttached(int wire, bool attached)
{
    if (wire >= 0 && wire < WireCount)
        m_attached[wire] = attached;
}

ECGCableFlags ECGCableFlags::corrected(
    bool r, bool l, bool f, bool c1, bool c2, bool c3, bool c4, bool c5, bool c6) const
{
    const bool used[WireCount] = { r, l, f, c1, c2, c3, c4, c5, c6 };
    ECGCableFlags result(*this);
    for (int wire = 0; wire < WireCount; ++wire) {
        if (!used[wire])
            result.m_attached[wire] = true;
    }
    return result;
}

ECGCableFlags ECGCableFlags::corrected(ECGLeadSystems system) const
{
    // With Nab and only C3 off, the copy has no breaks; with F off it still does.
    switch (system) {
    case ECGLeadSystems::Frank:
        return corrected(false, false, true, true, true, true, true, true, true);
    case ECGLeadSystems::Nab:
        return corrected(true, true, true, false, false, false, false, false, false);
    default:
        return *this;
    }
}

bool ECGCableFlags::hasBreaks() const
{
    for (bool attached : m_attached) {
        if (!attached)
            return true;
    }
    return false;
}

int ECGCableFlags::toFlags() const
{
    // The chest wires start at bit 4: bit 3 is kept free.
    static constexpr int bitOfWire[WireCount] = { 0, 1, 2, 4, 5, 6, 7, 8, 9 };
    // R and C1 alone give 1 + 16 = 17; all nine wires give 7 + 1008 = 1015.
    int flags = 0;
    for (int wire = 0; wire < WireCount; ++wire) {
        if (m_attached[wire])
            flags |= 1 << bitOfWire[wire];
    }
    return flags;
}

bool ECGCableFlags::operator==(const ECGCableFlags& other) const
{
    for (int wire = 0; wire < WireCount; ++wire) {
        if (m_attached[wire] != other.m_attached[wire])
            return false;
    }
    return true;
}
