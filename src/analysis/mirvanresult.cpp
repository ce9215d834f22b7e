/*
 * Gives access by number to the named vectors and counts of a result, so that callers can loop
 * over them. Constant tables of member pointers translate an index into a member, and each
 * accessor checks the index against the table's size before applying the entry to its own object.
 * An index past the end yields an empty vector, or 0 for a count: writable access gets the
 * object's scratch vector, read-only access a shared constant one.
 */
#include "analysis/mirvanresult.h"

namespace mirvan {

namespace {

using Block = MirvanResult::Measurements;

// Entry k belongs to mark kind k + 1, so mark(10) is R, kind 11. The order carries the meaning:
// swapping two entries redirects reads and writes without a compile error, and leaving one out
// puts a null member pointer at the end.
std::vector<int> Block::*const kMarks[Block::MARK_KINDS] = {
    &Block::P0, &Block::P, &Block::P1, &Block::Ph, &Block::P2, &Block::N, &Block::Q, &Block::R0,
    &Block::r, &Block::rh, &Block::R, &Block::R1, &Block::Rh, &Block::Rhh, &Block::Rhhh, &Block::R2,
    &Block::S0, &Block::s, &Block::sh, &Block::S, &Block::S1, &Block::S2, &Block::Sh, &Block::Shh,
    &Block::J, &Block::T0, &Block::T, &Block::T1, &Block::Th, &Block::T2,
};

// Places count from 0: RR is 0, INTDEF 24 and QTc 25, which must stay equal to QTC_PLACE.
std::vector<double> Block::*const kValues[Block::VALUE_COUNT] = {
    &Block::RR, &Block::QT, &Block::dP, &Block::dP1, &Block::dP2, &Block::dQ, &Block::PQint,
    &Block::PQseg, &Block::QRS, &Block::ST, &Block::dT, &Block::dT1, &Block::dT2, &Block::dr,
    &Block::drh, &Block::dR, &Block::dR1, &Block::dR2, &Block::ds, &Block::dsh, &Block::dS,
    &Block::dS1, &Block::dS2, &Block::RPEAK, &Block::INTDEF, &Block::QTc, &Block::aIzol, &Block::aP,
    &Block::aP1, &Block::aP2, &Block::aN, &Block::aQ, &Block::ar, &Block::arh, &Block::aR,
    &Block::aR1, &Block::aR2, &Block::as, &Block::ash, &Block::aS, &Block::aS1, &Block::aS2,
    &Block::aJ, &Block::aST1, &Block::aST2, &Block::aST3, &Block::aST4, &Block::aT, &Block::aT1,
    &Block::aT2, &Block::aTp, &Block::aTm,
};

std::vector<double> MirvanResult::*const kGlobalValues[MirvanResult::GLOBAL_VALUE_COUNT] = {
    &MirvanResult::GdP, &MirvanResult::GdQ, &MirvanResult::GdR, &MirvanResult::GdS,
    &MirvanResult::GdPQ, &MirvanResult::GdQRS, &MirvanResult::GdQT, &MirvanResult::GRR,
    &MirvanResult::GdQTc,
};

std::vector<int> MirvanResult::*const kGlobalMarks[MirvanResult::GLOBAL_MARK_COUNT] = {
    &MirvanResult::nP, &MirvanResult::eP, &MirvanResult::nQ, &MirvanResult::eQ,
    &MirvanResult::nR, &MirvanResult::eR, &MirvanResult::nS, &MirvanResult::eS,
    &MirvanResult::nQRS, &MirvanResult::eQRS, &MirvanResult::eT,
};

// flag_QTc is a selector, not a count, and so has no entry here.
int MirvanResult::*const kGlobalCounts[MirvanResult::GLOBAL_COUNT_COUNT] = {
    &MirvanResult::KolG_P, &MirvanResult::KolG_Q, &MirvanResult::KolG_R, &MirvanResult::KolG_S,
    &MirvanResult::KolG_PQ, &MirvanResult::KolG_QRS, &MirvanResult::KolG_QT,
};

// Handed out for an index outside a table; cleared on every such access so
// that nothing written there is ever read back.
template <typename T>
std::vector<T>& cleared(std::vector<T>& vector)
{
    vector.clear();
    return vector;
}

// One vector per element type, created on first use and shared by all results; being const, it
// stays empty without clearing.
template <typename T>
const std::vector<T>& emptyVector()
{
    static const std::vector<T> vector;
    return vector;
}

} // namespace

std::vector<int>& Block::mark(std::size_t k)
{
    // mark(29) is T2, the last entry; mark(30) clears and returns the scratch vector, so anything
    // written through an earlier out-of-range reference is gone.
    return k < MARK_KINDS ? this->*kMarks[k] : cleared(m_scratchMarks);
}

const std::vector<int>& Block::mark(std::size_t k) const
{
    return k < MARK_KINDS ? this->*kMarks[k] : emptyVector<int>();
}

std::vector<double>& Block::value(std::size_t p)
{
    return p < VALUE_COUNT ? this->*kValues[p] : cleared(m_scratchValues);
}

const std::vector<double>& Block::value(std::size_t p) const
{
    return p < VALUE_COUNT ? this->*kValues[p] : emptyVector<double>();
}

std::vector<double>& MirvanResult::global_value(std::size_t g)
{
    return g < GLOBAL_VALUE_COUNT ? this->*kGlobalValues[g] : cleared(m_scratchValues);
}

const std::vector<double>& MirvanResult::global_value(std::size_t g) const
{
    return g < GLOBAL_VALUE_COUNT ? this->*kGlobalValues[g] : emptyVector<double>();
}

std::vector<int>& MirvanResult::global_mark(std::size_t g)
{
    return g < GLOBAL_MARK_COUNT ? this->*kGlobalMarks[g] : cleared(m_scratchMarks);
}

const std::vector<int>& MirvanResult::global_mark(std::size_t g) const
{
    return g < GLOBAL_MARK_COUNT ? this->*kGlobalMarks[g] : emptyVector<int>();
}

int MirvanResult::global_count(std::size_t g) const
{
    return g < GLOBAL_COUNT_COUNT ? this->*kGlobalCounts[g] : 0;
}

} // namespace mirvan
