// Per-lead fiducial points: delineation, spike removal, reconciliation with
// the detector's beats and the order of the QRS refinements and corrections.
// Members of Measurer.
#include "analysis/measurer.h"

#include "analysis/ecgpuwave.h"
#include "analysis/fiducialpoints.h"
#include "analysis/qrsbounds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mirvan {

namespace {

// Leads that make a record of the three-lead device's kind: every lead but III.
constexpr std::uint16_t kAllButIII = 0x0FFF & ~(1u << 2);

// Spike removal: a bump of at most this many units between troughs at most
// kSpikeMs apart is replaced by the straight line between them.
constexpr int kSpikeHeight = 29;
constexpr double kSpikeMs = 6.0;

// Peak-to-peak (units) above which a lead is delineated.
constexpr long long kSearchRange = 450;

// Reconciliation of the delineated QRS bounds with a beat outside them (samples).
constexpr int kBeatWidth = 50;
constexpr int kBeforeBeat = 30;
constexpr int kAfterBeat = 15;

int clamp_to_int(long long value) noexcept
{
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

void print_list(const char* label, const utils::dynamic_array<int>& values, int count)
{
    std::printf("%s", label);
    for (int i = 0; i < count; ++i)
        std::printf("%d  ", values[static_cast<std::size_t>(i)]);
    std::printf("\n");
}

} // namespace

void remove_spikes(utils::dynamic_array<int>& lead, int samples_number, double frequency)
{
    const long long n = std::min<long long>(samples_number, static_cast<long long>(lead.size()));
    if (n <= 2 || !(frequency > 0.0))
        return;
    int* x = lead.data();
    long long a = 0; // last trough taken as a reference
    long long b = 0; // trough close after a
    long long c = 0; // last peak
    auto ms = [frequency](long long samples) { return static_cast<double>(samples) / frequency * 1000.0; };
    for (long long k = 1; k < n - 1; ++k) {
        const bool falling = x[k] < x[k - 1];
        const bool rising = x[k] < x[k + 1];
        if (falling || rising) {
            if ((falling || x[k] == x[k - 1]) && rising) {
                if (ms(k - a) > kSpikeMs)
                    a = k;
                else
                    b = k;
            }
        } else {
            c = k;
        }
        if (a < c && c < b && static_cast<long long>(x[c]) - x[a] <= kSpikeHeight
            && static_cast<long long>(x[c]) - x[b] <= kSpikeHeight && ms(b - a) <= kSpikeMs) {
            const long long slope = (static_cast<long long>(x[a]) - x[b]) / (a - b);
            for (long long j = a + 1; j < b; ++j)
                x[j] = clamp_to_int(j * slope + x[a] - a * slope);
            a = k;
        }
    }
}

void reconcile_qrs_bounds(int& n, int& j, int t) noexcept
{
    if (t >= n && t <= j)
        return;
    const long long onset = static_cast<long long>(t) >= static_cast<long long>(j) - kBeatWidth
                                ? static_cast<long long>(j) - kBeatWidth
                                : static_cast<long long>(t) - kBeforeBeat;
    n = clamp_to_int(onset);
    j = clamp_to_int(onset + kBeatWidth >= t ? onset + kBeatWidth : static_cast<long long>(t) + kAfterBeat);
}

int previous_zero(const utils::dynamic_array<int>& lead, int count, int n) noexcept
{
    const LeadSamples s(lead, count);
    if (!s.inside(n))
        return n;
    for (long long p = n; p >= 0; --p)
        if (s(p) == 0)
            return static_cast<int>(p);
    return n;
}

bool corrects_P_bounds(const ECGData& data) noexcept
{
    return data.koef != 1.0 && data.channel_present.bits() == kAllButIII;
}

void Measurer::find_all_fiducial_points(ECGData& data, MeasurementsByChannels& measurements)
{
    bool invert = false;
    // A lead in which the delineator finds no complex is left out of the
    // all-lead steps, as a weak lead is; the run fails only when no searched
    // lead gives a complex.
    int first_without_complexes = -1;
    bool delineated = false;
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const long long range = std::llabs(static_cast<long long>(data.max_values[lead]) - data.min_values[lead]);
        // An absent lead has nothing to delineate, at any rate.
        const bool present = data.channel_present.test(lead);
        bool left_out = false;
        if (present && (data.input_frequency == 250.0 || range > kSearchRange)) {
            const bool found = search_lead(static_cast<unsigned char>(lead), invert, data, measurements);
            if (m_state.is_not_default_state())
                return;
            delineated = delineated
                         || (lead < MeasurementsByChannels::LEAD_COUNT
                             && measurements.measurements[lead].PQRST_number > 0);
            if (!found) {
                left_out = true;
                if (first_without_complexes < 0)
                    first_without_complexes = static_cast<int>(lead);
                if (m_configuration.verbose)
                    m_log.debug("Measurer::find_all_fiducial_points: lead [%u] has no P-QRS-T complexes and is "
                                "left out\n",
                                lead);
            }
        }
        // The level sum is never negative, so with a positive amplification
        // every lead reached here takes part in the all-lead steps, unless it
        // was left out above.
        const double sum = std::fabs(static_cast<double>(data.min_values[lead]))
                           + std::fabs(static_cast<double>(data.max_values[lead]));
        const double amplification = data.amplification[lead];
        const bool taken = amplification != 0.0 ? sum / amplification >= 0.0 : sum > 0.0;
        data.global_channels.set(lead, taken && !left_out);
    }
    // Leads with signal were searched and none gave a complex: no result can
    // come of this record.
    if (first_without_complexes >= 0 && !delineated)
        report_no_complexes(static_cast<unsigned char>(first_without_complexes));
}

void Measurer::report_no_complexes(unsigned char lead)
{
    m_state.report(StateCode::DATA_ERROR, "Measurer::find_fiducial_points: In channel [%d] no P-QRS-T complexes!",
                   lead);
}

void Measurer::find_fiducial_points(unsigned char lead, bool& invert, ECGData& data,
                                    MeasurementsByChannels& measurements)
{
    if (!search_lead(lead, invert, data, measurements) && !m_state.is_not_default_state())
        report_no_complexes(lead);
}

bool Measurer::search_lead(unsigned char lead, bool& invert, ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || lead >= ECGData::MAX_LEADS)
        return true;
    Measurements& record = measurements.measurements[lead];

    // 1. Delineation.
    const ecgpures waves = ecgpuwave(data.record_name.c_str(), true, lead, false, data);

    // 2.
    if (invert) {
        utils::dynamic_array<int>& x = data.signal[lead];
        const std::size_t n = std::min<std::size_t>(x.size(), data.samples_number > 0 ? data.samples_number : 0);
        for (std::size_t t = 0; t < n; ++t)
            x[t] = x[t] == INT_MIN ? INT_MAX : -x[t];
        invert = false;
    }

    // Storage the delineator could not allocate ends the run: the lead is
    // not left out as one without complexes.
    if (waves.allocation_failed) {
        record.PQRST_number = 0;
        m_state.report(StateCode::MEMORY_ERROR,
            "Measurer::find_fiducial_points: failed to allocate memory for the wave delineation of "
            "channel [%d]",
            lead);
        return true;
    }

    // 3.
    record.PQRST_number = waves.number;
    if (waves.number <= 0) {
        record.PQRST_number = 0;
        return false;
    }

    // 4.
    m_preparer.reallocate_memory_for_found_points(lead, data, measurements);
    if (m_state.is_not_default_state())
        return true;
    init_qrs(lead, static_cast<unsigned long>(waves.number) + 2, measurements);
    if (m_state.is_not_default_state())
        return true;

    // 5. List m of the delineator goes to mark array m.
    utils::dynamic_array<int>* const targets[ecgpures::LIST_COUNT] = {
        &record.P0, &record.P, &record.P1, &record.N, &record.J, &record.T0, &record.T, &record.T1, &record.Th,
    };
    for (int i = 0; i < waves.number; ++i) {
        const auto k = static_cast<std::size_t>(i);
        for (std::size_t m = 0; m < ecgpures::LIST_COUNT; ++m)
            (*targets[m])[k] = waves.lists[m][k];
    }

    // 6.
    if (m_configuration.verbose) {
        m_log.debug("Measurer::find_fiducial_points: measurements[%d].PQRST_number = %d\n", lead,
                    record.PQRST_number);
        if (m_log.error_enabled()) {
            print_list("ecgpures: N: ", waves.lists[ecgpures::QRS_ON], waves.number);
            print_list("ecgpures: J: ", waves.lists[ecgpures::QRS_END], waves.number);
        }
    }

    // 7.
    if (data.koef == 1.0)
        clean_and_order_pqrst_annotations(lead, data, measurements);
    if (m_configuration.verbose && m_log.error_enabled())
        print_list("ecg_data.fiducial_points_time[i]: ", data.fiducial_points_time,
                   std::min(record.PQRST_number, static_cast<int>(data.fiducial_points_time.size())));

    // 8.
    if (!invert && data.samples_number > 2)
        remove_spikes(data.signal[lead], data.samples_number, data.frequency);

    // 9. Complex i goes with beat i; a beat outside [N, J] pulls the bounds to it.
    const int beats = std::min(data.fiducial_points_number, static_cast<int>(data.fiducial_points_time.size()));
    for (int i = 0; i < record.PQRST_number && i < beats; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (record.N[k] != 0 && record.J[k] != 0)
            reconcile_qrs_bounds(record.N[k], record.J[k], data.fiducial_points_time[k]);
    }

    // 10.
    refine_qrs_and_extract_morphology(lead, true, invert, data, measurements);
    if (m_configuration.verbose && m_log.error_enabled()) {
        print_list("N: ", record.N, record.PQRST_number);
        print_list("J: ", record.J, record.PQRST_number);
    }

    // 11. Only for the three-lead device's records at a converted rate.
    if (corrects_P_bounds(data))
        correct_P_bounds(lead, data, measurements);

    // 12.
    invert = false;
    create_full_PQRST_annotation(lead, data, measurements);

    // 13. The bounds a later repair starts again from.
    const std::size_t count = static_cast<std::size_t>(std::max(record.PQRST_number, 0));
    record.N_rez = utils::create_array<int>(count);
    if (count > 0 && !record.N_rez.usable()) {
        m_state.report(StateCode::MEMORY_ERROR, "Measurer::find_fiducial_points: failed to allocate memory for "
                                                "'measurements.measurements[channel_id].N_rez'");
        return true;
    }
    record.J_rez = utils::create_array<int>(count);
    if (count > 0 && !record.J_rez.usable()) {
        m_state.report(StateCode::MEMORY_ERROR, "Measurer::find_fiducial_points: failed to allocate memory for "
                                                "'measurements.measurements[channel_id].J_rez'");
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        record.N_rez[i] = record.N[i];
        record.J_rez[i] = record.J[i];
    }
    record.rez_number = record.PQRST_number;

    // 14.
    correct_J_bounds(lead, -1, data, measurements);
    correct_N_bounds(lead, -1, data, measurements);

    // 15-17.
    if (!refine_again(lead, invert, data, measurements))
        return true;

    // 18. A calibration record's onset goes back to the nearest zero sample;
    // without one before it, N stays.
    if (m_configuration.calibration_mode) {
        for (int i = 0; i < record.PQRST_number; ++i) {
            int& n = record.N[static_cast<std::size_t>(i)];
            if (n != 0)
                n = previous_zero(data.signal[lead], data.samples_number, n);
        }
    }
    return true;
}

bool Measurer::second_refinement(unsigned char lead, bool& invert, ECGData& data,
                                 MeasurementsByChannels& measurements)
{
    m_preparer.reallocate_memory_for_found_points(lead, data, measurements);
    if (m_state.is_not_default_state())
        return false;
    refine_qrs_and_extract_morphology(lead, false, invert, data, measurements);
    create_full_PQRST_annotation(lead, data, measurements);
    return true;
}

bool Measurer::refine_again(unsigned char lead, bool& invert, ECGData& data, MeasurementsByChannels& measurements)
{
    if (!second_refinement(lead, invert, data, measurements))
        return false;
    if (is_distance_to_N_too_big(lead, measurements, 30, 10)) {
        correct_N_bounds(lead, -1, data, measurements);
        if (!second_refinement(lead, invert, data, measurements))
            return false;
    }
    if (move_N_to_Q(lead, data, measurements, 15, 0.05)) {
        correct_N_bounds(lead, -1, data, measurements);
        if (!second_refinement(lead, invert, data, measurements))
            return false;
    }
    return true;
}

void Measurer::data_recollection(unsigned char lead, bool& invert, ECGData& data,
                                 MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || lead >= ECGData::MAX_LEADS)
        return;
    Measurements& record = measurements.measurements[lead];
    record.PQRST_number = record.rez_number;
    // The lead's own bounds come back in place of the all-lead ones that the
    // alignment copied over them; the arrays are sized for them first.
    if (record.rez_number > 0) {
        init_extended_qrs(lead, measurements);
        if (m_state.is_not_default_state())
            return;
        const std::size_t count = std::min({ static_cast<std::size_t>(record.rez_number), record.N_rez.size(),
                                             record.J_rez.size() });
        for (std::size_t i = 0; i < count; ++i) {
            record.N[i] = record.N_rez[i];
            record.J[i] = record.J_rez[i];
        }
    }
    refine_again(lead, invert, data, measurements);
}

} // namespace mirvan
