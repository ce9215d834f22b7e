#pragma once

#include "analysis/dynamic_array.h"

#include <cstddef>
#include <cstdint>

namespace mirvan {

// One row of a lead's mark table: the kinds (1-30) of a complex's present
// marks in time order, 0 in the empty slots. A slot outside 0-30 prints the
// bounds message, reads 0 and writes nowhere.
class PQRSTRow
{
public:
    static constexpr int SLOTS = 31;

    int& operator[](int slot) noexcept;
    const int& operator[](int slot) const noexcept;

private:
    int m_slots[SLOTS] = {};
    mutable int m_scratch = 0;
};

// The marks and measurements of one lead. Lead 0's record also carries the
// all-lead block (the G* values, counts, all-lead marks and KolQRS).
//
// Marks are sample positions in the padded frame, 0 when the complex has no
// such mark. The 30 mark arrays follow the mark kinds 1-30 and the 52 value
// arrays the per-complex value order of the record model.
class Measurements
{
public:
    static constexpr std::size_t MARK_KINDS = 30;
    static constexpr std::size_t VALUE_COUNT = 52;
    static constexpr std::size_t GLOBAL_VALUE_COUNT = 9;
    static constexpr std::size_t GLOBAL_MARK_COUNT = 11;
    static constexpr std::size_t GLOBAL_COUNT_COUNT = 7;
    // Entries beyond PQRST_number in every per-complex value array.
    static constexpr int SPARE_VALUES = 50;
    // Names of the mark arrays (mark order) and of the value arrays (value
    // order) as messages and the dump write them.
    static const char* const MARK_NAMES[MARK_KINDS];
    static const char* const VALUE_NAMES[VALUE_COUNT];

    Measurements() = default;
    Measurements(const Measurements&) = delete;
    Measurements& operator=(const Measurements&) = delete;

    // Mark array of kind index k (0 = P0 ... 29 = T2); value array p
    // (0 = RR ... 51 = aTm); all-lead arrays and counts by their order.
    // An index outside its range throws nothing and gives a scratch array.
    utils::dynamic_array<int>& mark(std::size_t k) noexcept;
    const utils::dynamic_array<int>& mark(std::size_t k) const noexcept;
    utils::dynamic_array<double>& value(std::size_t p) noexcept;
    const utils::dynamic_array<double>& value(std::size_t p) const noexcept;
    utils::dynamic_array<double>& global_value(std::size_t g) noexcept;
    const utils::dynamic_array<double>& global_value(std::size_t g) const noexcept;
    utils::dynamic_array<int>& global_mark(std::size_t g) noexcept;
    const utils::dynamic_array<int>& global_mark(std::size_t g) const noexcept;
    utils::dynamic_array<int>& global_mark_lead(std::size_t g) noexcept;
    const utils::dynamic_array<int>& global_mark_lead(std::size_t g) const noexcept;
    int& global_count(std::size_t g) noexcept;
    int global_count(std::size_t g) const noexcept;

    // Cleared by init_qrs once the delineation marks are allocated; a lead
    // still flagged takes no part in the alignment and all-lead measurements.
    bool marks_unallocated = true;
    // Cleared by init_extended_qrs.
    bool extended_marks_unallocated = true;

    // The 30 mark arrays, one entry per complex (mark kinds 1-30).
    utils::dynamic_array<int> P0, P, P1, Ph, P2, N, Q, R0, r, rh, R, R1, Rh, Rhh, Rhhh, R2, S0, s, sh,
        S, S1, S2, Sh, Shh, J, T0, T, T1, Th, T2;

    // Complexes of the lead.
    int PQRST_number = 0;
    bool PQRST_allocated = false;
    // The mark table, PQRST_rows rows.
    utils::dynamic_array<PQRSTRow> PQRST_table;
    int PQRST_rows = 0;

    // N and J as the fiducial-point search left them after its first
    // refinement, and the complex count that goes with them.
    utils::dynamic_array<int> N_rez, J_rez;
    int rez_number = 0;

    // The 52 per-complex values (PQRST_number + 50 entries each): durations
    // and intervals in ms, amplitudes in signal units.
    utils::dynamic_array<double> RR, QT, QTc, dP, dP1, dP2, dQ, PQint, PQseg, QRS, ST, dT, dT1, dT2,
        dr, drh, dR, dR1, dR2, ds, dsh, dS, dS1, dS2, RPEAK, INTDEF, aIzol, aP, aP1, aP2, aN, aQ, ar,
        arh, aR, aR1, aR2, as, ash, aS, aS1, aS2, aJ, aST1, aST2, aST3, aST4, aT, aT1, aT2, aTp, aTm;

    // All-lead values in ms, one entry per all-lead complex (lead 0 only).
    utils::dynamic_array<double> GdP, GdQ, GdR, GdS, GdPQ, GdQRS, GdQT, GRR, GdQTc;
    // QTc formula selector.
    int flag_QTc = 0;
    // All-lead counts.
    int KolG_P = 0, KolG_Q = 0, KolG_R = 0, KolG_S = 0, KolG_PQ = 0, KolG_QRS = 0, KolG_QT = 0;
    // All-lead marks (positions) and the leads that gave them.
    utils::dynamic_array<int> nP, eP, nQ, eQ, nR, eR, nS, eS, nQRS, eQRS, eT;
    utils::dynamic_array<int> inP, ieP, inQ, ieQ, inR, ieR, inS, ieS, inQRS, ieQRS, ieT;
    // For each all-lead complex, this lead's own complex index, -1 for none.
    utils::dynamic_array<int> global_order;
    // All-lead complexes.
    int KolQRS = 0;
    // Read only by the debug printer; never filled.
    utils::dynamic_array<int> ext_t;
    int n_ext = 0;

private:
    utils::dynamic_array<int> m_scratchInts;
    utils::dynamic_array<double> m_scratchDoubles;
    int m_scratchCount = 0;
};

} // namespace mirvan
