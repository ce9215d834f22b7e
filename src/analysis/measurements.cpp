/*
 * Gives the named arrays and counts of a lead record a second, numeric way in, so that loops can
 * size, clear, sort or report them by index. Constant tables of member pointers fix the order; an
 * accessor checks the index, picks the pointer and applies it to its own object. A bad index
 * prints a message and yields scratch storage or 0 instead of an exception. The name tables repeat
 * the order of the pointer tables and have to change together with them.
 */
#include "analysis/measurements.h"

#include <cstdio>

namespace mirvan {

namespace {

using IntArray = utils::dynamic_array<int>;
using DoubleArray = utils::dynamic_array<double>;

// Mark kind k sits at index k - 1: kind 6 is index 5, N, and kind 25 is index 24, J. Measurer
// lists kinds by number and the PQRST rows store them, so moving an entry changes what those
// numbers mean.
IntArray Measurements::*const kMarks[Measurements::MARK_KINDS] = {
    &Measurements::P0, &Measurements::P, &Measurements::P1, &Measurements::Ph, &Measurements::P2,
    &Measurements::N, &Measurements::Q, &Measurements::R0, &Measurements::r, &Measurements::rh,
    &Measurements::R, &Measurements::R1, &Measurements::Rh, &Measurements::Rhh, &Measurements::Rhhh,
    &Measurements::R2, &Measurements::S0, &Measurements::s, &Measurements::sh, &Measurements::S,
    &Measurements::S1, &Measurements::S2, &Measurements::Sh, &Measurements::Shh, &Measurements::J,
    &Measurements::T0, &Measurements::T, &Measurements::T1, &Measurements::Th, &Measurements::T2,
};

// Entry p here and VALUE_NAMES[p] must name the same member, since InitIzmer uses one index for
// the array and for its message. The declared size rejects an extra entry at compile time, but a
// missing one would compile and leave a null member pointer at the end.
DoubleArray Measurements::*const kValues[Measurements::VALUE_COUNT] = {
    &Measurements::RR, &Measurements::QT, &Measurements::QTc, &Measurements::dP, &Measurements::dP1,
    &Measurements::dP2, &Measurements::dQ, &Measurements::PQint, &Measurements::PQseg,
    &Measurements::QRS, &Measurements::ST, &Measurements::dT, &Measurements::dT1, &Measurements::dT2,
    &Measurements::dr, &Measurements::drh, &Measurements::dR, &Measurements::dR1, &Measurements::dR2,
    &Measurements::ds, &Measurements::dsh, &Measurements::dS, &Measurements::dS1, &Measurements::dS2,
    &Measurements::RPEAK, &Measurements::INTDEF, &Measurements::aIzol, &Measurements::aP,
    &Measurements::aP1, &Measurements::aP2, &Measurements::aN, &Measurements::aQ, &Measurements::ar,
    &Measurements::arh, &Measurements::aR, &Measurements::aR1, &Measurements::aR2, &Measurements::as,
    &Measurements::ash, &Measurements::aS, &Measurements::aS1, &Measurements::aS2, &Measurements::aJ,
    &Measurements::aST1, &Measurements::aST2, &Measurements::aST3, &Measurements::aST4,
    &Measurements::aT, &Measurements::aT1, &Measurements::aT2, &Measurements::aTp, &Measurements::aTm,
};

DoubleArray Measurements::*const kGlobalValues[Measurements::GLOBAL_VALUE_COUNT] = {
    &Measurements::GdP, &Measurements::GdQ, &Measurements::GdR, &Measurements::GdS, &Measurements::GdPQ,
    &Measurements::GdQRS, &Measurements::GdQT, &Measurements::GRR, &Measurements::GdQTc,
};

IntArray Measurements::*const kGlobalMarks[Measurements::GLOBAL_MARK_COUNT] = {
    &Measurements::nP, &Measurements::eP, &Measurements::nQ, &Measurements::eQ,
    &Measurements::nR, &Measurements::eR, &Measurements::nS, &Measurements::eS,
    &Measurements::nQRS, &Measurements::eQRS, &Measurements::eT,
};

// Runs parallel to kGlobalMarks: one index gives the position there and the lead that supplied it
// here, as 8 gives nQRS and inQRS.
IntArray Measurements::*const kGlobalMarkLeads[Measurements::GLOBAL_MARK_COUNT] = {
    &Measurements::inP, &Measurements::ieP, &Measurements::inQ, &Measurements::ieQ,
    &Measurements::inR, &Measurements::ieR, &Measurements::inS, &Measurements::ieS,
    &Measurements::inQRS, &Measurements::ieQRS, &Measurements::ieT,
};

// These members are single integers, not arrays, so global_count is written out by hand instead of
// coming from the macro below.
int Measurements::*const kGlobalCounts[Measurements::GLOBAL_COUNT_COUNT] = {
    &Measurements::KolG_P, &Measurements::KolG_Q, &Measurements::KolG_R, &Measurements::KolG_S,
    &Measurements::KolG_PQ, &Measurements::KolG_QRS, &Measurements::KolG_QT,
};

// Prints directly, without a Log, so the message appears whatever log_level is.
void reportTable(const char* table, std::size_t index, std::size_t size)
{
    std::printf("Measurements::%s: index out of range: %zu of %zu\n", table, index, size);
}

} // namespace

const char* const Measurements::MARK_NAMES[Measurements::MARK_KINDS] = {
    "P0", "P", "P1", "Ph", "P2", "N", "Q", "R0", "r", "rh", "R", "R1", "Rh", "Rhh", "Rhhh",
    "R2", "S0", "s", "sh", "S", "S1", "S2", "Sh", "Shh", "J", "T0", "T", "T1", "Th", "T2",
};

const char* const Measurements::VALUE_NAMES[Measurements::VALUE_COUNT] = {
    "RR", "QT", "QTc", "dP", "dP1", "dP2", "dQ", "PQint", "PQseg", "QRS", "ST", "dT", "dT1",
    "dT2", "dr", "drh", "dR", "dR1", "dR2", "ds", "dsh", "dS", "dS1", "dS2", "RPEAK", "INTDEF",
    "aIzol", "aP", "aP1", "aP2", "aN", "aQ", "ar", "arh", "aR", "aR1", "aR2", "as", "ash", "aS",
    "aS1", "aS2", "aJ", "aST1", "aST2", "aST3", "aST4", "aT", "aT1", "aT2", "aTp", "aTm",
};

// The caller may assign through the result, so a bad slot still needs a real int to refer to. It
// is zeroed on each such call, which makes a value written through an earlier bad slot read as 0.
int& PQRSTRow::operator[](int slot) noexcept
{
    if (slot >= 0 && slot < SLOTS)
        return m_slots[slot];
    std::printf("PQRSTRow::operator[]: slot out of range: %d\n", slot);
    m_scratch = 0;
    return m_scratch;
}

// m_scratch is mutable so that this const overload can zero it too; the other overload may have
// left a written value there.
const int& PQRSTRow::operator[](int slot) const noexcept
{
    if (slot >= 0 && slot < SLOTS)
        return m_slots[slot];
    std::printf("PQRSTRow::operator[]: slot out of range: %d\n", slot);
    m_scratch = 0;
    return m_scratch;
}

// The scratch arrays stay empty, so every access to them reads 0 through
// the array's own bounds check.
#define MEASUREMENTS_TABLE_ACCESS(Name, Table, Type, Scratch)                                     \
    Type& Measurements::Name(std::size_t index) noexcept                                          \
    {                                                                                             \
        if (index < sizeof(Table) / sizeof(Table[0]))                                             \
            return this->*Table[index];                                                           \
        reportTable(#Name, index, sizeof(Table) / sizeof(Table[0]));                              \
        Scratch.recreate(0);                                                                      \
        return Scratch;                                                                           \
    }                                                                                             \
    const Type& Measurements::Name(std::size_t index) const noexcept                              \
    {                                                                                             \
        if (index < sizeof(Table) / sizeof(Table[0]))                                             \
            return this->*Table[index];                                                           \
        reportTable(#Name, index, sizeof(Table) / sizeof(Table[0]));                              \
        return Scratch;                                                                           \
    }

// Each line expands to a writable and a const accessor. Accessors of the same element type share
// one scratch array, and the writable form empties it at each bad index, so a caller that resized
// it earlier leaves nothing behind for the next.
MEASUREMENTS_TABLE_ACCESS(mark, kMarks, IntArray, m_scratchInts)
MEASUREMENTS_TABLE_ACCESS(value, kValues, DoubleArray, m_scratchDoubles)
MEASUREMENTS_TABLE_ACCESS(global_value, kGlobalValues, DoubleArray, m_scratchDoubles)
MEASUREMENTS_TABLE_ACCESS(global_mark, kGlobalMarks, IntArray, m_scratchInts)
MEASUREMENTS_TABLE_ACCESS(global_mark_lead, kGlobalMarkLeads, IntArray, m_scratchInts)

#undef MEASUREMENTS_TABLE_ACCESS

int& Measurements::global_count(std::size_t index) noexcept
{
    if (index < GLOBAL_COUNT_COUNT)
        return this->*kGlobalCounts[index];
    reportTable("global_count", index, GLOBAL_COUNT_COUNT);
    m_scratchCount = 0;
    return m_scratchCount;
}

// Returns by value, so a bad index can give a plain 0 without touching m_scratchCount.
int Measurements::global_count(std::size_t index) const noexcept
{
    if (index < GLOBAL_COUNT_COUNT)
        return this->*kGlobalCounts[index];
    reportTable("global_count", index, GLOBAL_COUNT_COUNT);
    return 0;
}

} // namespace mirvan
