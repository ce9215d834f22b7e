#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirvan {

// The one record that leaves the analysis library. The caller constructs it,
// hands it to measure_and_analyze and reads it afterwards (the application
// through its adapter). Plain standard vectors only.
//
// Positions are sample indexes of the library's padded frame: one second of
// padding stands in front of the caller's first sample, so the caller's
// sample k is reported as k + 500 (k + 1000 for 1000 Hz input), and 0 means
// that the complex has no such mark. Nothing takes the padding off again:
// the record model stores the positions as they are.
//
// The record is filled only by a run that returned 0; after a failed run it
// is exactly as the caller passed it.
class MirvanResult
{
public:
    // The interpretation's codes and classes.
    struct AnalyzeResult
    {
        // Diagnosis codes; 0, 9, 10, 13 and 25 are not used. The names are
        // kept as they are spelled elsewhere (translation keys).
        enum class Diagnosis : std::int32_t {
            SINUS_RHYTHM = 1,
            TACHYCARDIA = 2,
            BRADYCARDIA = 3,
            ATRIAL_FIBRILLATION = 4,
            ATRIAL_RHYTHM = 5,
            AB_RHYTHM = 6,
            SUPRAVENTRICULAR_TACHYCARDIA = 7,
            VENTRICULAR_TACHYCARDIA = 8,
            SUPRAVENTRICULAR_EXTRASYSTOLE = 11,
            VENTRICULAR_EXTRASYSTOLE_PARASYSTOLE = 12,
            AB_BLOCKADE_FIRST_DEGREE = 14,
            PQ_SHORTENING_SYNDROME = 15,
            AB_BLOCKADE_SECOND_DEGREE = 16,
            PAUSE_BY_SA_BLOCKADE_OR_SINUS_NODE_STOPPING = 17,
            BLOCKED_SUPRAVENTICULAR_EXTRASYSTOLE = 18,
            PAUSE_BY_AF = 19,
            AB_BLOCKADE_THIRD_DEGREE = 20,
            APW = 21,
            COMPLETE_BLOCKADE_RIGHT_LEG = 22,
            COMPLETE_BLOCKADE_LEFT_LEG = 23,
            COMPLETE_BLOCKADE_FROMT_BRANCH_OF_LEFT_LEG = 24,
            QT_PROLONGATION = 26,
            QT_SHORTENING = 27,
            ACUTE_CORONARY_SYNDROME = 28,
            HEART_ATTACK = 29,
            LEFT_VETRICULAR_HYPERTROPHY = 30,
        };

        // Electrical-axis classes; NONE when no class was assigned.
        enum class EAH_state : std::int32_t {
            NONE = 0,
            NORMAL = 1,
            NORMAL_LEFT = 2,
            STRONG_DEVIATION = 3,
            DEVIATION_TO_RIGHT = 4,
            DEVIATION_TO_LEFT = 5,
        };
    };

    // The complexes of one lead: 30 mark vectors (mark kinds 1-30) and 52
    // value vectors, one entry per complex. Note the value order: QTc stands
    // at place 25, after INTDEF, not at place 2.
    struct Measurements
    {
        static constexpr std::size_t MARK_KINDS = 30;
        static constexpr std::size_t VALUE_COUNT = 52;
        static constexpr std::size_t QTC_PLACE = 25;

        // Vector k = mark kind k + 1; value vector p at its place. An index
        // outside the range gives an empty scratch vector.
        std::vector<int>& mark(std::size_t k);
        const std::vector<int>& mark(std::size_t k) const;
        std::vector<double>& value(std::size_t p);
        const std::vector<double>& value(std::size_t p) const;

        std::vector<int> P0, P, P1, Ph, P2, N, Q, R0, r, rh, R, R1, Rh, Rhh, Rhhh, R2, S0, s, sh, S,
            S1, S2, Sh, Shh, J, T0, T, T1, Th, T2;

        std::vector<double> RR, QT, dP, dP1, dP2, dQ, PQint, PQseg, QRS, ST, dT, dT1, dT2, dr, drh,
            dR, dR1, dR2, ds, dsh, dS, dS1, dS2, RPEAK, INTDEF, QTc, aIzol, aP, aP1, aP2, aN, aQ, ar,
            arh, aR, aR1, aR2, as, ash, aS, aS1, aS2, aJ, aST1, aST2, aST3, aST4, aT, aT1, aT2, aTp,
            aTm;

    private:
        std::vector<int> m_scratchMarks;
        std::vector<double> m_scratchValues;
    };

    static constexpr std::size_t LEAD_COUNT = 12;
    static constexpr std::size_t GLOBAL_VALUE_COUNT = 9;
    static constexpr std::size_t GLOBAL_MARK_COUNT = 11;
    static constexpr std::size_t GLOBAL_COUNT_COUNT = 7;

    // All-lead vectors and counts by their order (GdP ... GdQTc; nP ... eT;
    // KolG_P ... KolG_QT). An index outside the range gives an empty scratch.
    std::vector<double>& global_value(std::size_t g);
    const std::vector<double>& global_value(std::size_t g) const;
    std::vector<int>& global_mark(std::size_t g);
    const std::vector<int>& global_mark(std::size_t g) const;
    int global_count(std::size_t g) const;

    // One block per lead: 0 I, 1 II, 2 III, 3 aVR, 4 aVL, 5 aVF, 6-11 V1-V6.
    std::array<Measurements, LEAD_COUNT> measurements;

    // All-lead values in ms, one entry per all-lead complex.
    std::vector<double> GdP, GdQ, GdR, GdS, GdPQ, GdQRS, GdQT, GRR, GdQTc;

    // QTc formula selector (0 Bazett) and the all-lead counts.
    int flag_QTc = 0;
    int KolG_P = 0, KolG_Q = 0, KolG_R = 0, KolG_S = 0, KolG_PQ = 0, KolG_QRS = 0, KolG_QT = 0;

    // All-lead marks (positions), in the record model's global mark order 5-15.
    std::vector<int> nP, eP, nQ, eQ, nR, eR, nS, eS, nQRS, eQRS, eT;

    // The library's own axis angles in degrees.
    double angle_P = 0;
    double angle_QRS = 0;
    double angle_T = 0;

    // The codes found, in increasing order (appended to what was there).
    std::vector<AnalyzeResult::Diagnosis> diagnoses;
    AnalyzeResult::EAH_state eah_state = AnalyzeResult::EAH_state::NONE;

private:
    std::vector<int> m_scratchMarks;
    std::vector<double> m_scratchValues;
};

} // namespace mirvan
