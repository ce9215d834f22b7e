// All-lead measurements: members of Measurer.
#include "analysis/measurer.h"
#include "analysis/qrsbounds.h"

#include <cmath>

namespace mirvan {

namespace {

// Places of the all-lead marks (and of the leads that gave them).
enum GlobalMark : std::size_t { nP, eP, nQ, eQ, nR, eR, nS, eS, nQRS, eQRS, eT, GLOBAL_MARKS };
// Places of the all-lead values and counts.
enum GlobalValue : std::size_t { GdP, GdQ, GdR, GdS, GdPQ, GdQRS, GdQT, GRR, GdQTc };
// Counters in the same order as the first seven values above; each tells how many complexes
// received that value.
enum GlobalCount : std::size_t { KolG_P, KolG_Q, KolG_R, KolG_S, KolG_PQ, KolG_QRS, KolG_QT };

// How a lead's complex feeds an all-lead mark: present when the lead has the
// condition mark, with the position of the value mark, keeping the smallest
// or the largest position.
struct FoldRule
{
    GlobalMark place;
    int condition; // mark kind 1-30
    int value; // mark kind 1-30
    bool smallest;
};

// The order in which a complex's marks are folded in.
constexpr FoldRule kFoldRules[] = {
    { nP, mark_kind::P0, mark_kind::P0, true },
    { nQ, mark_kind::Q, mark_kind::N, false },
    { nR, mark_kind::R, mark_kind::R0, false },
    { nS, mark_kind::S, mark_kind::S0, false },
    { eP, mark_kind::P1, mark_kind::P1, false },
    { nQRS, mark_kind::N, mark_kind::N, true },
    { eQRS, mark_kind::J, mark_kind::J, false },
    { eQ, mark_kind::Q, mark_kind::R0, false },
    { eR, mark_kind::R, mark_kind::S0, false },
    { eS, mark_kind::S, mark_kind::J, false },
    { eT, mark_kind::T1, mark_kind::T1, false },
};

// Kinds start at 1 and the record's mark arrays at 0, hence the shift by one. Neither index is
// checked here, so the complex must come from the lead's own alignment.
int mark_of(const Measurements& record, int kind, int complex) noexcept
{
    return record.mark(static_cast<std::size_t>(kind - 1))[static_cast<std::size_t>(complex)];
}

// The lead's complex that stands for all-lead complex k, -1 for none (also
// when the lead's alignment could not be allocated).
int aligned_complex(const Measurements& record, int k) noexcept
{
    // A negative k turns into a huge unsigned number and fails the size test too, so it also gives
    // -1.
    const utils::dynamic_array<int>& order = record.global_order;
    if (!order.usable() || static_cast<std::size_t>(k) >= order.size())
        return -1;
    return order.data()[k];
}

// Amplitude of a lead at a position in hundredths of a millivolt.
double amplitude(const ECGData& data, unsigned char lead, long long position) noexcept
{
    // Dividing by the lead's amplification gives millivolts: a sample of 400 at amplification 200
    // is 2 mV, returned as 200.
    const LeadSamples samples(data.filtered_signal[lead], data.samples_number);
    return samples(position) / data.amplification[lead] * 100;
}

} // namespace

// Folds the marks of the aligned complexes of all chosen leads into one set per complex, then
// derives durations, RR and corrected QT from it. The results go into the record of lead 0, next
// to that lead's own marks, so the per-lead marks and global_order must be ready before the call.
void Measurer::calculate_global_measurements(ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements& all = measurements.measurements[0];
    // The counts are cleared before the early return, so a recording without complexes ends with
    // zeros and not with counts from a former run.
    for (std::size_t g = 0; g < Measurements::GLOBAL_COUNT_COUNT; ++g)
        all.global_count(g) = 0;
    // A copy is needed: the loop below overwrites all.KolQRS with the running count of valid QRS
    // durations.
    const int n = all.KolQRS;
    if (n <= 0)
        return;

    // Zero means "no mark yet" to the folding below, so marks left from an earlier calculation
    // would otherwise compete with the new ones.
    for (int k = 0; k < n; ++k) {
        const auto at = static_cast<std::size_t>(k);
        for (std::size_t g = GdP; g <= GdQT; ++g)
            all.global_value(g)[at] = 0;
        for (std::size_t g = 0; g < GLOBAL_MARKS; ++g) {
            all.global_mark(g)[at] = 0;
            all.global_mark_lead(g)[at] = 0;
        }
    }

    const double frequency = data.frequency;
    // Sample distance to milliseconds: 50 samples at 500 Hz give 100 ms.
    auto duration = [frequency](int later, int earlier) {
        return static_cast<double>(later - earlier) * 1000 / frequency;
    };
    const unsigned leads = data.lead_count();

    for (int k = 0; k < n; ++k) {
        const auto at = static_cast<std::size_t>(k);
        // The lead that gave each all-lead mark of this complex.
        int giver[GLOBAL_MARKS] = {};
        bool contributed = false;
        for (unsigned lead = 0; lead < leads; ++lead) {
            const Measurements& record = measurements.measurements[lead];
            const int c = aligned_complex(record, k);
            // A lead is passed over when its marks were not allocated, when it is not chosen for
            // the all-lead values, or when it has no complex aligned with k.
            if (record.marks_unallocated || !data.global_channels.test(lead) || c == -1)
                continue;
            contributed = true;
            for (const FoldRule& rule : kFoldRules) {
                if (mark_of(record, rule.condition, c) == 0)
                    continue;
                // The value mark may be 0 although the condition mark exists. That does no harm:
                // both rules that keep the smallest position test the very mark they read, and in
                // the other rules any later positive position replaces the 0.
                const int value = mark_of(record, rule.value, c);
                int& kept = all.global_mark(rule.place)[at];
                // Strict comparisons let the lowest-numbered lead win a tie: onsets 510, 505 and
                // 505 in leads 0, 1 and 3 keep 505 with lead 1 as giver.
                if (kept == 0 || (rule.smallest ? value < kept : value > kept)) {
                    kept = value;
                    giver[rule.place] = static_cast<int>(lead);
                }
            }
        }
        if (!contributed)
            continue;

        auto mark = [&](GlobalMark place) { return all.global_mark(place)[at]; };
        auto name = [&](GlobalMark place) { all.global_mark_lead(place)[at] = giver[place]; };
        // Stores a duration and counts it only when both marks were found; otherwise the zero from
        // the clearing stays. The giving leads are also recorded here, so a mark that enters no
        // interval keeps lead 0 in its lead array.
        auto interval = [&](GlobalMark from, GlobalMark to, GlobalValue value, GlobalCount count) {
            if (mark(from) == 0 || mark(to) == 0)
                return false;
            all.global_value(value)[at] = duration(mark(to), mark(from));
            name(from);
            name(to);
            ++all.global_count(count);
            return true;
        };
        interval(nP, eP, GdP, KolG_P);
        interval(nP, nQRS, GdPQ, KolG_PQ);
        interval(nQ, eQ, GdQ, KolG_Q);
        interval(nR, eR, GdR, KolG_R);
        interval(nS, eS, GdS, KolG_S);

        // QRS does not go through interval() because a duration that is not positive is reset to 0
        // and not counted, while the giving leads are still recorded.
        if (mark(nQRS) != 0 && mark(eQRS) != 0) {
            double& qrs = all.global_value(GdQRS)[at];
            qrs = duration(mark(eQRS), mark(nQRS));
            name(nQRS);
            name(eQRS);
            if (qrs > 0)
                ++all.KolG_QRS;
            else
                qrs = 0;
            // From here on KolQRS is the number of complexes with a positive QRS duration;
            // copy_N_J_points_to_all_PQRST takes it as the complex count of each present lead.
            all.KolQRS = all.KolG_QRS;
            // RR runs from the previous complex's onset to this one, so the first complex has
            // none. Onsets at 1000 and 1400 at 500 Hz give 800 ms.
            if (k >= 1) {
                // Without an onset of the previous complex there is no RR.
                const int previous = all.nQRS[at - 1];
                all.GRR[at] = previous == 0 ? 0.0 : duration(mark(nQRS), previous);
            }
        }

        if (mark(nQRS) != 0 && mark(eT) != 0) {
            double& qt = all.GdQT[at];
            qt = duration(mark(eT), mark(nQRS));
            name(nQRS);
            name(eT);
            // A missing QRS end is 0 and fails the first comparison, so QT is kept only for a
            // complex with a usable QRS.
            if (mark(eQRS) > mark(nQRS) && qt > 0)
                ++all.KolG_QT;
            else
                qt = 0;
            if (k >= 1) {
                const double rr = all.GRR[at];
                // Bazett divides by the square root of RR in seconds: QT 400 with RR 640 gives 400
                // / 0.8 = 500 ms. Without RR the result is 0, which also avoids a division by
                // zero.
                const double bazett = rr > 0 ? qt / std::sqrt(rr / 1000) : 0.0;
                // The factor 10 is the cube root of 1000 and lets RR stay in milliseconds: QT 400
                // with RR 512 gives about 10 * 400 / 8 = 500 ms.
                const double fridericia = rr > 0 ? 10 * qt / std::pow(rr, 0.333333) : 0.0;
                double& qtc = all.GdQTc[at];
                // Mode 2 takes Bazett for RR below 1000 ms, a rate above 60 per minute, and
                // Fridericia otherwise. Any other flag leaves GdQTc as it was.
                switch (all.flag_QTc) {
                case 0:
                    qtc = bazett;
                    break;
                case 1:
                    qtc = fridericia;
                    break;
                case 2:
                    qtc = rr < 1000 ? bazett : fridericia;
                    break;
                default:
                    break;
                }
            }
        }
    }
}

// Gives every present lead the same QRS onsets and ends, taken from the leads named as givers, and
// then rebuilds each lead's morphology and annotation around them. Needs the results of
// calculate_global_measurements.
void Measurer::copy_N_J_points_to_all_PQRST(ECGData& data, MeasurementsByChannels& measurements)
{
    const Measurements& all = measurements.measurements[0];
    // The mark of complex k in the lead named by the all-lead lead array; a
    // complex without an all-lead mark names lead I, which may hold no such
    // entry: 0 then.
    auto given = [&](const utils::dynamic_array<int>& givers, int kind, int k) {
        const int lead = givers[static_cast<std::size_t>(k)];
        const Measurements& giver
            = measurements
                  .measurements[lead >= 0 && lead < 12 ? static_cast<std::size_t>(lead) : 0];
        const utils::dynamic_array<int>& marks = giver.mark(static_cast<std::size_t>(kind - 1));
        return static_cast<std::size_t>(k) < marks.size() ? marks.data()[k] : 0;
    };
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        if (!data.channel_present.test(lead))
            continue;
        const auto index = static_cast<unsigned char>(lead);
        Measurements& record = measurements.measurements[lead];
        // The lead's own complex count is replaced before its arrays are prepared, so the loop
        // below writes exactly one N and J per all-lead complex.
        record.PQRST_number = all.KolQRS;
        init_extended_qrs(index, measurements);
        // A program state other than the default ends the copying; leads handled before this one
        // keep their new marks.
        if (m_state.is_not_default_state())
            return;
        for (int k = 0; k < record.PQRST_number; ++k) {
            const auto at = static_cast<std::size_t>(k);
            record.N[at] = given(all.inQRS, mark_kind::N, k);
            record.J[at] = given(all.ieQRS, mark_kind::J, k);
        }
        m_preparer.reallocate_memory_for_found_points(index, data, measurements);
        if (m_state.is_not_default_state())
            return;
        bool marks_ready = false;
        refine_qrs_and_extract_morphology_on_filtered(
            index, false, marks_ready, data, measurements);
        create_full_PQRST_annotation(index, data, measurements);
    }
}

// Rebuilds everything from the leads upward: collect each lead again, align the leads, allocate
// the all-lead arrays, calculate, and copy the bounds back. The alignment must precede the
// calculation, which looks up complexes through global_order.
void Measurer::repair_data(ECGData& data, MeasurementsByChannels& measurements)
{
    m_preparer.free_structs_for_global_measurements(measurements);
    bool invert = false;
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        data_recollection(static_cast<unsigned char>(lead), invert, data, measurements);
        if (m_state.is_not_default_state())
            return;
    }
    order_measurements_for_global_measurements(data, measurements);
    m_preparer.allocate_structs_for_global_measurements(measurements);
    calculate_global_measurements(data, measurements);
    copy_N_J_points_to_all_PQRST(data, measurements);
}

// Looks for complexes whose onset and end lie on very different levels and moves the onset back
// toward the level of the end. If any onset moved, the all-lead values are calculated again and
// spread over the leads.
void Measurer::check_big_difference_between_N_and_J(
    ECGData& data, MeasurementsByChannels& measurements)
{
    // Levels are in hundredths of a millivolt, so these are 0.8 mV and 0.1 mV. The search length
    // and the end margin are in samples.
    constexpr double kBigDifference = 80;
    constexpr double kNear = 10;
    constexpr int kLongestSearch = 100;
    constexpr int kEndMargin = 30;

    bool changed = false;
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const auto index = static_cast<unsigned char>(lead);
        Measurements& record = measurements.measurements[lead];
        for (int c = 0; c < record.PQRST_number; ++c) {
            const auto at = static_cast<std::size_t>(c);
            const long long N = record.N[at];
            const long long J = record.J[at];
            if (N == 0 || J == 0)
                continue;
            const double aN = amplitude(data, index, N);
            const double aJ = amplitude(data, index, J);
            // In this negated form a difference that is not a number is skipped as well.
            if (!(std::fabs(aN - aJ) > kBigDifference))
                continue;

            // Back from N to a sample near the level of J, never into the padding.
            int back = -kLongestSearch;
            // With the signal starting at 1000 and N at 1003, the search stops at m = -4 with back
            // = -3, which puts N exactly on 1000. If no sample comes near the level of J, N moves
            // the full 100 samples.
            for (int m = -1; m >= -kLongestSearch; --m) {
                if (N + m + 1 <= data.front_ecg_offset) {
                    back = m + 1;
                    break;
                }
                if (std::fabs(amplitude(data, index, N + m) - aJ) <= kNear) {
                    back = m;
                    break;
                }
            }
            // On from J to a sample near the level of N, short of the last samples.
            bool at_end = false;
            int forward = kLongestSearch;
            for (int m = 1; m <= kLongestSearch; ++m) {
                if (J + m - 1 >= static_cast<long long>(data.samples_number) - kEndMargin) {
                    at_end = true;
                    forward = m - 1;
                    break;
                }
                if (std::fabs(aN - amplitude(data, index, J + m)) <= kNear)
                    break;
            }
            // Here back is at most 0 and forward at least 0, so this holds only when both are 0: N
            // already stands at the start of the signal and J within the end margin.
            if (at_end && forward <= back)
                continue;
            // J stays where it is; forward serves only the test above. The bounds are corrected
            // after the shift, since the onset may now lie too near other marks.
            record.N[at] += back;
            correct_N_bounds(index, c, data, measurements);
            changed = true;
        }
        if (changed && is_distance_to_N_too_big(index, measurements, 30, 10)) {
            bool unused = false;
            // A failed refinement ends the whole check before the all-lead values are
            // recalculated.
            if (!second_refinement(index, unused, data, measurements))
                return;
        }
    }
    // No onset was moved, so the existing all-lead values still match the leads.
    if (!changed)
        return;
    m_preparer.free_structs_for_global_measurements(measurements);
    if (m_state.is_not_default_state())
        return;
    m_preparer.allocate_structs_for_global_measurements(measurements);
    if (m_state.is_not_default_state())
        return;
    calculate_global_measurements(data, measurements);
    copy_N_J_points_to_all_PQRST(data, measurements);
}

// Returns true when the program state is no longer the default, so true means stop, not success.
// The J correction applies to 250 Hz input alone, but the all-lead values are rebuilt for every
// input.
bool Measurer::correct_J_position(ECGData& data, MeasurementsByChannels& measurements)
{
    if (data.input_frequency == 250.0) {
        for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
            const auto index = static_cast<unsigned char>(lead);
            const Measurements& record = measurements.measurements[lead];
            const LeadSamples samples(data.filtered_signal[lead], data.samples_number);
            for (int c = 0; c < record.PQRST_number; ++c) {
                const int N = record.N[static_cast<std::size_t>(c)];
                const int J = record.J[static_cast<std::size_t>(c)];
                if (N == 0 || J == 0)
                    continue;
                // The limit is 0.2 mV: with amplification 200, a difference of 50 units is 0.25 mV
                // and calls for a correction.
                if (std::fabs(static_cast<double>(samples(N)) - samples(J))
                        / data.amplification[lead]
                    > 0.2)
                    J_correction(index, c, data, measurements);
            }
        }
    }
    // The old all-lead arrays are released before the leads are aligned again, and new ones are
    // allocated once the alignment is done.
    m_preparer.free_structs_for_global_measurements(measurements);
    order_measurements_for_global_measurements(data, measurements);
    if (m_state.is_not_default_state())
        return true;
    m_preparer.allocate_structs_for_global_measurements(measurements);
    if (m_state.is_not_default_state())
        return true;
    calculate_global_measurements(data, measurements);
    copy_N_J_points_to_all_PQRST(data, measurements);
    return m_state.is_not_default_state();
}

} // namespace mirvan
