/*
 * Decides which diagnosis codes, axis class and heart rate belong to a measured record. analyze()
 * first fills in the axis class and the heart rate, then runs a fixed table of rules, each of
 * which clears its own bit in result.diagnoses and may set it again from thresholds on the
 * measurements. Later rules read bits left by earlier ones, so the table order is part of the
 * logic. A memory failure reported to the shared program state ends the run early.
 * measurements_postprocessing() is a separate step that drops the QTc lists at fast heart rates
 * and belongs after the rules that read them.
 */
#include "analysis/ecganalyzer.h"

#include "analysis/diagnosistranslator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace mirvan {

namespace {

// Lead indices into the measurements; 0 to 2 also index the three-element counters of
// find_sinus_rhythm. Slot 0 has a double role: besides lead I's own lists, the rules read the
// common KolG counts and the GdPQ, GRR and GdQTc lists from it.
constexpr std::size_t LEAD_I = 0;
constexpr std::size_t LEAD_II = 1;
constexpr std::size_t LEAD_III = 2;
constexpr std::size_t LEAD_AVF = 5;

using Diagnosis = MirvanResult::AnalyzeResult::Diagnosis;

// Bit n of diagnoses stands for the code with value n, so several codes can be set at once. A code
// must stay below the width of unsigned int, or the shifts here and in set() and clear() are
// undefined.
bool has(const ECGAnalyzeResult& result, Diagnosis code)
{
    return (result.diagnoses >> static_cast<unsigned>(code)) & 1u;
}

void set(ECGAnalyzeResult& result, Diagnosis code)
{
    result.diagnoses |= 1u << static_cast<unsigned>(code);
}

void clear(ECGAnalyzeResult& result, Diagnosis code)
{
    result.diagnoses &= ~(1u << static_cast<unsigned>(code));
}

// An entry of a list, 0 beyond its end (read quietly).
template <typename T>
T entry(const utils::dynamic_array<T>& list, long long index)
{
    // Goes through data() because operator[] would print a bounds message for each miss. Callers
    // use it where a missing entry is a normal case, such as a lead the record does not carry.
    return index >= 0 && static_cast<unsigned long long>(index) < list.size()
        ? list.data()[static_cast<std::size_t>(index)]
        : T {};
}

int complexes(const Measurements& lead)
{
    // A negative count is treated as no complexes, so loops and allocation sizes based on it never
    // go below 0.
    return std::max(lead.PQRST_number, 0);
}

// Beat interval i (samples) from the beat positions.
long long beat_interval(const ECGData& data, int i)
{
    // Both positions are widened before the subtraction, so a large gap cannot overflow int.
    // Callers start at i = 1; for i = 0 the earlier position would be read as 0.
    return static_cast<long long>(entry(data.fiducial_points_time, i))
        - static_cast<long long>(entry(data.fiducial_points_time, i - 1));
}

// The non-zero entries of list[first .. last] (last inclusive): count, sum,
// mean (not a number without entries), maximum from 0 and minimum from 10000.
struct NonZeroStatistics {
    int count = 0;
    double sum = 0;
    // Left as not a number, it makes every inside() test on the mean, or on a ratio with it, fail.
    // A rule that tests the mean therefore rejects a list without values.
    double mean = std::numeric_limits<double>::quiet_NaN();
    double max = 0;
    // The starting values also act as limits: entries that are all above 10000 still give a
    // minimum of 10000, and entries that are all negative give a maximum of 0.
    double min = 10000;
};

// The range may be empty: with a count of 0 the callers pass last = -1, the loop is skipped and
// the starting values come back. Entries 0, 200 and 240 give count 2, sum 440, mean 220, maximum
// 240 and minimum 200.
NonZeroStatistics non_zero_statistics(const utils::dynamic_array<double>& list, int first, int last)
{
    NonZeroStatistics s;
    for (int i = first; i <= last; ++i) {
        const double value = list[static_cast<std::size_t>(i)];
        if (value == 0.0)
            continue;
        ++s.count;
        s.sum += value;
        s.max = std::max(s.max, value);
        s.min = std::min(s.min, value);
    }
    if (s.count > 0)
        s.mean = s.sum / s.count;
    return s;
}

// Both bounds are excluded, so inside(110, 110, 350) is false. A value that is not a number is
// never inside.
bool inside(double value, double low, double high)
{
    return value > low && value < high;
}

} // namespace

ECGAnalyzer::ECGAnalyzer(const Configuration& configuration, Log& log, ProgramState& state,
                         Measurer& measurer) noexcept
    : m_configuration(configuration)
    , m_log(log)
    , m_state(state)
    , m_measurer(measurer)
{ }

void ECGAnalyzer::analyze(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result)
{
    using Step = void (ECGAnalyzer::*)(const ECGData&, const MeasurementsByChannels&, ECGAnalyzeResult&);
    // find_sinus_rhythm has to precede the fibrillation, supraventricular tachycardia, AB rhythm,
    // first-degree blockade and SA pause rules, which read its bit. find_tachycardia has to
    // precede the supraventricular one, and find_AB_rhythm must follow all four rules whose codes
    // it excludes.
    static constexpr Step steps[] = {
        &ECGAnalyzer::find_sinus_rhythm,
        &ECGAnalyzer::find_tachycardia,
        &ECGAnalyzer::find_bradycardia,
        &ECGAnalyzer::find_atrial_fibrillation,
        &ECGAnalyzer::find_atrial_rhythm,
        &ECGAnalyzer::find_supraventricular_tachycardia,
        &ECGAnalyzer::find_AB_rhythm,
        &ECGAnalyzer::find_ventricular_tachycardia,
        &ECGAnalyzer::find_supraventricular_extrasystole,
        &ECGAnalyzer::find_ventricular_extrasystole_parasystole,
        &ECGAnalyzer::find_AB_blockade_first_degree,
        &ECGAnalyzer::find_PQ_shortening_syndrome,
        &ECGAnalyzer::find_AB_blockade_second_degree,
        &ECGAnalyzer::find_pause_by_SA_blockade_or_sinus_node_stopping,
        &ECGAnalyzer::find_blocked_supraventricular_extrasystole,
        &ECGAnalyzer::find_pause_by_AF,
        &ECGAnalyzer::find_AB_blockade_third_degree,
        &ECGAnalyzer::find_WPW_syndrome,
        &ECGAnalyzer::find_complete_blockade_right_leg,
        &ECGAnalyzer::find_complete_blockade_left_leg,
        &ECGAnalyzer::find_complete_blockade_front_branch_of_left_leg,
        &ECGAnalyzer::find_QT_prolongation,
        &ECGAnalyzer::find_QT_shortening,
        &ECGAnalyzer::find_acute_coronary_syndrome,
        &ECGAnalyzer::find_heart_attack,
        &ECGAnalyzer::find_left_ventricle_hypertrophy,
    };

    // These two run before the table because find_tachycardia only compares the finished heart
    // rate with a limit.
    analyze_EAH(data, measurements, result);
    calculate_heartrate(data, measurements, result);
    for (const Step step : steps) {
        (this->*step)(data, measurements, result);
        // Rules return nothing, so a failure travels through m_state. Stopping here keeps the bits
        // set so far and skips the listing below.
        if (m_state.is_not_default_state())
            return;
    }

    m_log.debug("%s\n", "Diagnosises: ");
    // The listing is printed directly under the error level while its heading is a debug line, so
    // it can appear without the heading.
    if (!m_log.error_enabled())
        return;
    for (unsigned code = 1; code < 32; ++code) {
        const auto diagnosis = static_cast<Diagnosis>(code);
        if (has(result, diagnosis))
            std::printf("%u: %s\n", code, diagnosis_translator::diagnosis_to_str(diagnosis));
    }
}

// --- Axis class and heart rate ---

void ECGAnalyzer::analyze_EAH(const ECGData& /*data*/, const MeasurementsByChannels& measurements,
                              ECGAnalyzeResult& result)
{
    const double a = measurements.qrs_sum_I;
    const double b = measurements.qrs_sum_aVF;
    const double c = measurements.qrs_sum_II;
    if (std::isnan(a) || std::isnan(b))
        return;
    if (a >= 0 && b >= 0)
        result.eah_state = 1;
    else if (a >= 0)
        result.eah_state = c >= 0 ? 2 : 5;
    else
        result.eah_state = b < 0 ? 3 : 4;
}

void ECGAnalyzer::calculate_heartrate(const ECGData& data, const MeasurementsByChannels& /*measurements*/,
                                      ECGAnalyzeResult& result)
{
    const int n = data.fiducial_points_number;
    result.heart_rate = 0;
    // Fewer than two beats form no interval; the rate then stays 0, which is below the tachycardia
    // limit.
    if (n >= 2) {
        long long sum = 0;
        for (int i = 1; i < n; ++i)
            sum += beat_interval(data, i);
        // The mean interval in samples divided by the frequency is the time per beat: 400 samples
        // at a frequency of 500 are 0.8 s, or 75 beats per minute.
        result.heart_rate = 60.0 / ((static_cast<double>(sum) / (n - 1)) / data.frequency);
    }
    std::printf("ECGAnalyzer::calculate_heartrate: Heartrate %f\n", result.heart_rate);
}

// --- Rhythm ---

void ECGAnalyzer::find_sinus_rhythm(const ECGData& /*data*/, const MeasurementsByChannels& measurements,
                                    ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_sinus_rhythm");
    clear(result, Diagnosis::SINUS_RHYTHM);
    const Measurements& all = measurements.measurements[0];
    if (all.KolG_PQ == 0)
        return;

    int withP = 0;
    int withoutP = 0;
    for (int i = 0; i < all.KolG_QRS; ++i) {
        if (all.GdPQ[static_cast<std::size_t>(i)] >= 1)
            ++withP;
        else
            ++withoutP;
    }

    int pos[3] = {};
    int neg[3] = {};
    for (std::size_t lead = LEAD_I; lead <= LEAD_III; ++lead) {
        const Measurements& m = measurements.measurements[lead];
        for (int j = 0; j < complexes(m); ++j) {
            const double aP = m.aP[static_cast<std::size_t>(j)];
            // Amplitudes from -30 to 30 count on neither side, so a small wave does not vote for a
            // direction.
            if (aP > 30)
                ++pos[lead];
            if (aP < -30)
                ++neg[lead];
        }
    }

    // From here on each test can only reject; the bit is set when none of them does.
    const int q = all.KolG_QRS;
    const int posI = pos[LEAD_I], posII = pos[LEAD_II], posIII = pos[LEAD_III];
    const int negI = neg[LEAD_I], negII = neg[LEAD_II];
    // Also keeps the divisor posI + posII further down from being 0.
    if (posI == 0 && posII == 0)
        return;
    // Integer division: a quotient above 2 means at least three beats for each positive wave. With
    // 10 beats, 3 positive waves in both leads give 10 / 3 = 3 and reject, while 4 in one of them
    // give 2 and pass.
    if (posI != 0 && posII != 0 && q / posI > 2 && q / posII > 2)
        return;
    // The same test on both leads together, which also covers a lead without positive waves. With
    // 10 beats, a total of 6 gives 20 / 6 = 3 and rejects; a total of 7 gives 2 and passes.
    if (2 * q / (posI + posII) > 2)
        return;
    // At least four beats need a PQ value of 1 or more, and at most three may lack one.
    if (withP <= 3 || withoutP > 3)
        return;
    if (negI > 2 && posI < 2 * negI)
        return;
    if (posII <= 6 && negII > 2)
        return;
    if (posI <= 2 && posII <= 2 && posIII <= 2)
        return;
    if (negII != 0 && negII == posII)
        return;
    if (posI + posII <= 2)
        return;
    set(result, Diagnosis::SINUS_RHYTHM);
}

void ECGAnalyzer::find_tachycardia(const ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/,
                                   ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_tachycardia");
    clear(result, Diagnosis::TACHYCARDIA);
    // Exactly 97.5 does not count. This is the plain mean rate, whereas find_bradycardia works out
    // its own from filtered intervals.
    if (result.heart_rate > 97.5)
        set(result, Diagnosis::TACHYCARDIA);
}

// Converts each interval to a rate, drops the implausible ones and tests mean, maximum and minimum
// of the rest against four windows. Slot 0 of the lists carries no interval, since interval i
// joins beats i - 1 and i.
void ECGAnalyzer::find_bradycardia(const ECGData& data, const MeasurementsByChannels& /*measurements*/,
                                   ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_bradycardia");
    clear(result, Diagnosis::BRADYCARDIA);
    const int n = std::max(data.fiducial_points_number, 0);
    const std::size_t count = static_cast<std::size_t>(n);

    auto rr = utils::create_array<int>(count);
    // An array of 0 elements still has status 1, so a record without beats is not mistaken for a
    // memory failure.
    if (rr.status() != utils::dynamic_array<int>::STATUS_OK) {
        m_state.report(StateCode::MEMORY_ERROR, "ECGAnalyzer::find_bradycardia: failed to allocate memory for 'rr'");
        return;
    }
    auto rrf = utils::create_array<double>(count);
    if (rrf.status() != utils::dynamic_array<double>::STATUS_OK) {
        m_state.report(StateCode::MEMORY_ERROR, "ECGAnalyzer::find_bradycardia: failed to allocate memory for 'rrf'");
        return;
    }
    auto dispersion = utils::create_array<double>(count + 2);
    if (dispersion.status() != utils::dynamic_array<double>::STATUS_OK) {
        m_state.report(StateCode::MEMORY_ERROR,
                       "ECGAnalyzer::find_bradycardia: failed to allocate memory for 'interval_size_dispertion'");
        return;
    }

    double avg = 0;
    for (int i = 1; i < n; ++i) {
        const long long interval = beat_interval(data, i);
        rr[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp<long long>(interval, INT32_MIN, INT32_MAX));
        rrf[static_cast<std::size_t>(i)] = 60.0 / (static_cast<double>(interval) / data.frequency);
        avg += rrf[static_cast<std::size_t>(i)];
    }
    double mad = 0;
    if (n >= 2) {
        avg /= (n - 1);
        for (int i = 1; i < n; ++i) {
            // Negative for rates above the mean: a mean of 60 and a rate of 85 give -25.
            dispersion[static_cast<std::size_t>(i)] = avg - rrf[static_cast<std::size_t>(i)];
            mad += std::fabs(dispersion[static_cast<std::size_t>(i)]);
        }
        mad /= (n - 1);
    }

    // Counts slot 0 as well, so kept - 1 rates remain and the later loop runs from 1 to kept - 1.
    int kept = n;
    for (int i = 1; i < n; ++i) {
        double& rate = rrf[static_cast<std::size_t>(i)];
        const double deviation = dispersion[static_cast<std::size_t>(i)];
        // Drops a rate below 22.9. Also drops one more than 20 above the mean when the average
        // deviation exceeds 5, unless the rate lies from 103 to 200. With a mean of 60 and mad of
        // 8, a rate of 85 goes but 110 stays.
        if (rate < 22.9 || (deviation < -20 && mad > 5 && (rate < 103 || rate > 200))) {
            rate = 0;
            --kept;
        }
    }
    // The kept rates move to the front, in their order.
    int next = 1;
    // 0 can mark a dropped rate because a rate that was already 0 is below 22.9 and was dropped
    // too. next never gets ahead of i, so no unread rate is overwritten.
    for (int i = 1; i < n; ++i) {
        const double rate = rrf[static_cast<std::size_t>(i)];
        if (rate != 0)
            rrf[static_cast<std::size_t>(next++)] = rate;
    }

    double sum = 0;
    double max2 = 0;
    double min2 = 1000;
    for (int i = 1; i < kept; ++i) {
        const double rate = rrf[static_cast<std::size_t>(i)];
        sum += rate;
        max2 = std::max(max2, rate);
        min2 = std::min(min2, rate);
    }
    // With no rate left the mean is 0, but min2 is still 1000 and fails all four windows, so
    // bradycardia is not set.
    const double avg2 = kept > 1 ? sum / (kept - 1) : 0.0;

    if (m_configuration.verbose != 0) {
        m_log.debug("ECGAnalyzer::find_bradycardia: Average heart rate = %f\n", avg2);
        m_log.debug("ECGAnalyzer::find_bradycardia: Max heart rate = %f\n", max2);
        m_log.debug("ECGAnalyzer::find_bradycardia: Min heart rate = %f\n", min2);
        m_log.debug("ECGAnalyzer::find_bradycardia: Annotators number = %d\n", n);
        m_log.debug("ECGAnalyzer::find_bradycardia: kol_rr = %d\n", kept);
    }

    // One matching window is enough. A mean of 58 with maximum 70 and minimum 40 fits only the
    // first; a mean of 54 with minimum 45 fits the second whatever the maximum is.
    const bool window1 = avg2 < 64.6 && max2 < 108.7 && min2 < 41.5;
    const bool window2 = avg2 < 55 && min2 < 46;
    const bool window3 = avg2 < 59 && max2 < 60.3 && min2 < 58.1;
    const bool window4 = avg2 < 60.08 && max2 < 66.7 && min2 < 57.6;
    if (window1 || window2 || window3 || window4)
        set(result, Diagnosis::BRADYCARDIA);
}

// Judges how unevenly the intervals deviate from their mean, by setting the largest and smallest
// deviation against the average one. A sinus rhythm found earlier rules the code out.
void ECGAnalyzer::find_atrial_fibrillation(const ECGData& data, const MeasurementsByChannels& /*measurements*/,
                                           ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_atrial_fibrillation");
    clear(result, Diagnosis::ATRIAL_FIBRILLATION);
    if (has(result, Diagnosis::SINUS_RHYTHM))
        return;
    const int n = std::max(data.fiducial_points_number, 0);
    const std::size_t count = static_cast<std::size_t>(n);

    auto rr = utils::create_array<int>(count);
    if (rr.status() != utils::dynamic_array<int>::STATUS_OK) {
        m_state.report(StateCode::MEMORY_ERROR, "ECGAnalyzer::find_atrial_fibrillation failed to allocate memory for 'rr'");
        return;
    }
    auto rr_d = utils::create_array<double>(count);
    if (rr_d.status() != utils::dynamic_array<double>::STATUS_OK) {
        m_state.report(StateCode::MEMORY_ERROR,
                       "ECGAnalyzer::find_atrial_fibrillation failed to allocate memory for 'rr_d'");
        return;
    }
    // One interval has no spread: nothing to decide (and nothing to divide by).
    if (n < 2)
        return;

    double mean = 0;
    for (int i = 1; i < n; ++i) {
        const long long interval = beat_interval(data, i);
        // The clamp keeps the conversion to int in range; the mean is built from the unclamped
        // interval.
        rr[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp<long long>(interval, INT32_MIN, INT32_MAX));
        mean += static_cast<double>(interval);
    }
    mean /= (n - 1);
    double d = 0;
    double dmax = 0;
    double dmin = 10000;
    for (int i = 1; i < n; ++i) {
        const double deviation = std::fabs(mean - rr[static_cast<std::size_t>(i)]);
        rr_d[static_cast<std::size_t>(i)] = deviation;
        d += deviation;
        dmax = std::max(dmax, deviation);
        dmin = std::min(dmin, deviation);
    }
    d /= (n - 1);
    // Perfectly even intervals have no deviation at all, and x would divide by 0.
    if (d == 0)
        return;
    // The smallest deviation lies at most d away from d, so in effect the largest must exceed
    // twice the average. Intervals 400, 400, 400, 400, 600 give d = 64 and dmax = 160, hence x =
    // 150 and the code is set; 400, 600, 400, 600 deviate equally and give x = 0.
    const double x = std::max(std::fabs(d - dmax), std::fabs(d - dmin)) * 100 / d;
    if (x > 100)
        set(result, Diagnosis::ATRIAL_FIBRILLATION);
}

void ECGAnalyzer::find_atrial_rhythm(const ECGData& data, const MeasurementsByChannels& measurements,
                                     ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_atrial_rhythm");
    clear(result, Diagnosis::ATRIAL_RHYTHM);
    if (measurements.measurements[0].KolG_QRS == 0)
        return;
    const unsigned leads = data.lead_count();

    auto positive = utils::create_array<unsigned>(leads);
    if (positive.status() != utils::dynamic_array<unsigned>::STATUS_OK) {
        // Unlike in the bradycardia and fibrillation rules, a failed allocation here is only
        // logged. The state stays untouched, the code stays cleared and analyze() goes on with the
        // next rule.
        m_log.error("%s", "ECGAnalyzer::find_atrial_rhythm failed to allocate memory for 'col_poz_p'");
        return;
    }
    auto negative = utils::create_array<unsigned>(leads);
    if (negative.status() != utils::dynamic_array<unsigned>::STATUS_OK) {
        m_log.error("%s", "ECGAnalyzer::find_atrial_rhythm failed to allocate memory for 'col_otr_p'");
        return;
    }
    auto flat = utils::create_array<unsigned>(leads);
    if (flat.status() != utils::dynamic_array<unsigned>::STATUS_OK) {
        m_log.error("%s", "ECGAnalyzer::find_atrial_rhythm failed to allocate memory for 'col_nul_p'");
        return;
    }

    for (unsigned lead = 0; lead < leads; ++lead) {
        const Measurements& m = measurements.measurements[lead];
        for (int j = 0; j < complexes(m); ++j) {
            const double aP = m.aP[static_cast<std::size_t>(j)];
            // The limits are strict, so an amplitude of exactly 20 or -20 enters none of the three
            // counters.
            if (aP > 20)
                ++positive[lead];
            if (aP < -20)
                ++negative[lead];
            if (std::fabs(aP) < 20)
                ++flat[lead];
        }
    }
    // A lead the record does not carry counts nothing.
    const bool leadI = entry(positive, LEAD_I) > 3 || entry(flat, LEAD_I) > 3;
    const bool leadII = entry(negative, LEAD_II) > 3 || entry(flat, LEAD_II) > 3;
    const bool leadIII = entry(negative, LEAD_III) > 3 || entry(flat, LEAD_III) > 3;
    const bool leadAVF = entry(negative, LEAD_AVF) > 3 || entry(flat, LEAD_AVF) > 3;
    if (leadI && leadII && leadIII && leadAVF)
        set(result, Diagnosis::ATRIAL_RHYTHM);
}

void ECGAnalyzer::find_supraventricular_tachycardia(const ECGData& /*data*/,
                                                    const MeasurementsByChannels& measurements,
                                                    ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_supraventricular_tachycardia");
    clear(result, Diagnosis::SUPRAVENTRICULAR_TACHYCARDIA);
    if (has(result, Diagnosis::SINUS_RHYTHM))
        return;
    const Measurements& all = measurements.measurements[0];
    // Without any PQ values there is nothing to weigh, and tachycardia alone decides.
    if (all.KolG_PQ <= 0) {
        if (has(result, Diagnosis::TACHYCARDIA))
            set(result, Diagnosis::SUPRAVENTRICULAR_TACHYCARDIA);
        return;
    }
    int withP = 0;
    int withoutP = 0;
    for (int i = 0; i < all.KolG_PQ; ++i) {
        if (all.GdPQ[static_cast<std::size_t>(i)] >= 1)
            ++withP;
        else
            ++withoutP;
    }
    // Five or more beats with a PQ value and at most three without rule the code out, even during
    // tachycardia.
    if (withoutP <= 3 && withP > 4)
        return;
    if (has(result, Diagnosis::TACHYCARDIA))
        set(result, Diagnosis::SUPRAVENTRICULAR_TACHYCARDIA);
}

void ECGAnalyzer::find_AB_rhythm(const ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/,
                                 ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_AB_rhythm");
    clear(result, Diagnosis::AB_RHYTHM);
    // Set purely by exclusion of these four codes. ATRIAL_RHYTHM is not among them, so both rhythm
    // codes can stand together.
    if (!has(result, Diagnosis::SINUS_RHYTHM) && !has(result, Diagnosis::TACHYCARDIA) && !has(result, Diagnosis::ATRIAL_FIBRILLATION)
        && !has(result, Diagnosis::SUPRAVENTRICULAR_TACHYCARDIA))
        set(result, Diagnosis::AB_RHYTHM);
}

// --- Rules that decide nothing yet: they only clear their codes ---

void ECGAnalyzer::find_ventricular_tachycardia(const ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/,
                                               ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_ventricular_tachycardia");
    // Clearing still matters when a result object is used again, because a bit from the earlier
    // analysis would otherwise show up in the listing.
    clear(result, Diagnosis::VENTRICULAR_TACHYCARDIA);
}

void ECGAnalyzer::find_supraventricular_extrasystole(const ECGData& /*data*/,
                                                     const MeasurementsByChannels& /*measurements*/,
                                                     ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_supraventricular_extrasystole");
    clear(result, Diagnosis::SUPRAVENTRICULAR_EXTRASYSTOLE);
}

void ECGAnalyzer::find_ventricular_extrasystole_parasystole(const ECGData& /*data*/,
                                                            const MeasurementsByChannels& /*measurements*/,
                                                            ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_ventricular_extrasystole_parasystole");
    clear(result, Diagnosis::VENTRICULAR_EXTRASYSTOLE_PARASYSTOLE);
}

void ECGAnalyzer::find_AB_blockade_second_degree(const ECGData& /*data*/,
                                                 const MeasurementsByChannels& /*measurements*/,
                                                 ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_AB_blockade_second_degree");
    clear(result, Diagnosis::AB_BLOCKADE_SECOND_DEGREE);
}

void ECGAnalyzer::find_AB_blockade_third_degree(const ECGData& /*data*/,
                                                const MeasurementsByChannels& /*measurements*/,
                                                ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_AB_blockade_third_degree");
    clear(result, Diagnosis::AB_BLOCKADE_THIRD_DEGREE);
}

void ECGAnalyzer::find_WPW_syndrome(const ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/,
                                    ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_WPW_syndrome");
    // The code this rule owns is called APW, unlike the method.
    clear(result, Diagnosis::APW);
}

void ECGAnalyzer::find_complete_blockade_right_leg(const ECGData& /*data*/,
                                                   const MeasurementsByChannels& /*measurements*/,
                                                   ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_complete_blockade_right_leg");
    clear(result, Diagnosis::COMPLETE_BLOCKADE_RIGHT_LEG);
}

void ECGAnalyzer::find_complete_blockade_left_leg(const ECGData& /*data*/,
                                                  const MeasurementsByChannels& /*measurements*/,
                                                  ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_complete_blockade_left_leg");
    clear(result, Diagnosis::COMPLETE_BLOCKADE_LEFT_LEG);
}

void ECGAnalyzer::find_complete_blockade_front_branch_of_left_leg(const ECGData& /*data*/,
                                                                  const MeasurementsByChannels& /*measurements*/,
                                                                  ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_complete_blockade_front_branch_of_left_leg");
    clear(result, Diagnosis::COMPLETE_BLOCKADE_FROMT_BRANCH_OF_LEFT_LEG);
}

void ECGAnalyzer::find_acute_coronary_syndrome(const ECGData& /*data*/,
                                               const MeasurementsByChannels& /*measurements*/,
                                               ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_acute_coronary_syndrome");
    clear(result, Diagnosis::ACUTE_CORONARY_SYNDROME);
}

void ECGAnalyzer::find_heart_attack(const ECGData& /*data*/, const MeasurementsByChannels& /*measurements*/,
                                    ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_heart_attack");
    clear(result, Diagnosis::HEART_ATTACK);
}

void ECGAnalyzer::find_left_ventricle_hypertrophy(const ECGData& /*data*/,
                                                  const MeasurementsByChannels& /*measurements*/,
                                                  ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_left_ventricle_hypertrophy");
    clear(result, Diagnosis::LEFT_VETRICULAR_HYPERTROPHY);
}

// --- Conduction ---

void ECGAnalyzer::find_AB_blockade_first_degree(const ECGData& /*data*/, const MeasurementsByChannels& measurements,
                                                ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_AB_blockade_first_degree");
    clear(result, Diagnosis::AB_BLOCKADE_FIRST_DEGREE);
    const Measurements& all = measurements.measurements[0];
    if (all.KolG_PQ <= 0)
        return;
    // The zero entries are left out of these statistics, so beats without a PQ value do not pull
    // the minimum out of its range.
    const NonZeroStatistics s = non_zero_statistics(all.GdPQ, 0, all.KolG_PQ - 1);
    int longPQ = 0;
    for (int i = 0; i < all.KolG_PQ; ++i) {
        const double value = all.GdPQ[static_cast<std::size_t>(i)];
        if (value != 0 && value >= 215)
            ++longPQ;
    }
    // Several long values are not enough; the whole set has to be plausible. With sinus rhythm,
    // 220, 220, 230 and 240 give mean 227.5, maximum 240 and minimum 220 and set the code, while a
    // single value of 360 would break the maximum's range and prevent it.
    if (longPQ > 3 && has(result, Diagnosis::SINUS_RHYTHM) && inside(s.mean, 150, 330) && inside(s.max, 210, 355)
        && inside(s.min, 130, 330))
        set(result, Diagnosis::AB_BLOCKADE_FIRST_DEGREE);
}

void ECGAnalyzer::find_PQ_shortening_syndrome(const ECGData& /*data*/, const MeasurementsByChannels& measurements,
                                              ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_PQ_shortening_syndrome");
    clear(result, Diagnosis::PQ_SHORTENING_SYNDROME);
    const Measurements& all = measurements.measurements[0];
    if (all.KolG_PQ <= 0)
        return;
    const NonZeroStatistics s = non_zero_statistics(all.GdPQ, 0, all.KolG_PQ - 1);
    int shortPQ = 0;
    for (int i = 0; i < all.KolG_PQ; ++i) {
        const double value = all.GdPQ[static_cast<std::size_t>(i)];
        // The test for 0 is needed here, since a beat without a value would otherwise count as a
        // short one.
        if (value != 0 && value < 120)
            ++shortPQ;
    }
    // Sinus rhythm is not required. Values 110, 110, 110 and 115 set the code, but four times 110
    // do not, because the maximum must be strictly above 110.
    if (shortPQ > 3 && inside(s.mean, 100, 180) && inside(s.max, 110, 350) && inside(s.min, 80, 140))
        set(result, Diagnosis::PQ_SHORTENING_SYNDROME);
}

// --- Pauses ---

void ECGAnalyzer::find_pause_by_SA_blockade_or_sinus_node_stopping(const ECGData& /*data*/,
                                                                   const MeasurementsByChannels& measurements,
                                                                   ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_pause_by_SA_blockade_or_sinus_node_stopping");
    clear(result, Diagnosis::PAUSE_BY_SA_BLOCKADE_OR_SINUS_NODE_STOPPING);
    const Measurements& all = measurements.measurements[0];
    if (all.KolG_QRS <= 1)
        return;
    // Entry 0 is left out, as in the other interval loops, which start at the second beat.
    const NonZeroStatistics s = non_zero_statistics(all.GRR, 1, all.KolG_QRS - 1);
    // Looks for one interval about twice as long as the others within a sinus rhythm. Intervals
    // 800, 800, 800 and 1600 have a mean of 1000 and ratios of 2, 1.6 and 1.25, which all fit.
    // Without intervals the first ratio is 0 / 10000 and the test fails.
    if (inside(s.max / s.min, 1.9, 2.32) && inside(s.max / s.mean, 1.56, 1.88) && inside(s.mean / s.min, 1.1, 1.42)
        && inside(s.mean, 750, 1070) && inside(s.max, 1190, 1895) && s.min >= 500 && s.min < 930
        && has(result, Diagnosis::SINUS_RHYTHM))
        set(result, Diagnosis::PAUSE_BY_SA_BLOCKADE_OR_SINUS_NODE_STOPPING);
}

void ECGAnalyzer::find_blocked_supraventricular_extrasystole(const ECGData& /*data*/,
                                                             const MeasurementsByChannels& measurements,
                                                             ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_blocked_supraventricular_extrasystole");
    clear(result, Diagnosis::BLOCKED_SUPRAVENTICULAR_EXTRASYSTOLE);
    const Measurements& all = measurements.measurements[0];
    const NonZeroStatistics s = non_zero_statistics(all.GRR, 1, all.KolG_QRS - 1);
    // Accepts a milder lengthening: five intervals of 800 and one of 1200 have a mean near 867 and
    // a ratio near 1.38. The ranges overlap with the SA pause rule, so 750, 750, 750 and 1500 can
    // set both codes. No interval at all makes the ratio not a number, which fails.
    if (inside(s.max / s.mean, 1.35, 1.86) && inside(s.max, 1150, 1550) && inside(s.min, 510, 860))
        set(result, Diagnosis::BLOCKED_SUPRAVENTICULAR_EXTRASYSTOLE);
}

// Slope of the straight line between two samples of a lead, in degrees from -90 to 90. Positions
// beyond the signal are read as 0 without a message.
double measure_angle_between_points(const ECGData& data, const MeasurementsByChannels& /*measurements*/,
                                    std::uint8_t lead, int first, int second)
{
    // Equal positions would make the run 0, so they count as level.
    if (lead >= ECGData::MAX_LEADS || first == second)
        return 0;
    const utils::dynamic_array<int>& x = data.filtered_signal[lead];
    const double rise = static_cast<double>(entry(x, second)) - static_cast<double>(entry(x, first));
    // One sample step counts as 10 units of run. Five steps make 50, so a rise of 50 over them
    // gives 45 degrees.
    const double run = (static_cast<double>(second) - static_cast<double>(first)) * 10;
    return std::atan(rise / run) * 180 / 3.14159265359;
}

// Searches the stretch between complex - 1 and complex for a steep slope, measured over five
// samples at each position. It needs a preceding complex, so complex starts at 1.
bool find_artifacts_between_QRS_complexes(std::uint8_t lead, int complex, const ECGData& data,
                                          const MeasurementsByChannels& measurements)
{
    if (lead >= ECGData::MAX_LEADS || complex < 1)
        return false;
    const Measurements& m = measurements.measurements[lead];
    // An entry of 0 means the mark is absent. The start falls back from T1 to J and the end from
    // P0 to N; if either side still has none, the answer is no artifact.
    int start = entry(m.T1, complex - 1);
    if (start == 0)
        start = entry(m.J, complex - 1);
    int end = entry(m.P0, complex);
    if (end == 0)
        end = entry(m.N, complex);
    if (start == 0 || end == 0)
        return false;

    // This first slope is taken outside the loop, so even a stretch too short for the loop yields
    // one measurement.
    double steepest = std::fabs(measure_angle_between_points(data, measurements, lead, start, start + 5));
    // The window never reaches past the signal's end.
    const long long size = static_cast<long long>(data.filtered_signal[lead].size());
    // The later point k + 5 stays below both end and the signal size. With start 100 and end 120
    // in a longer signal, k runs to 114 and the last pair is 114 and 119.
    const long long last = std::min<long long>(static_cast<long long>(end) - 6, size - 6);
    for (long long k = start; k <= last; ++k)
        steepest = std::max(steepest, std::fabs(measure_angle_between_points(
                                          data, measurements, lead, static_cast<int>(k), static_cast<int>(k + 5))));
    // Over five samples, 12 degrees correspond to a change of about 10.6 signal units; the
    // direction does not matter because the absolute value is compared.
    return steepest > 12;
}

// Counts intervals above 2000 in the leads that are present, leaving out those flagged as
// disturbed. A single one in a single lead sets the code.
void ECGAnalyzer::find_pause_by_AF(const ECGData& data, const MeasurementsByChannels& measurements,
                                   ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_pause_by_AF");
    clear(result, Diagnosis::PAUSE_BY_AF);
    const int complexesII = complexes(measurements.measurements[LEAD_II]);
    // The list is sized by lead II and starts at zero, so entries that are never filled mean no
    // artifact.
    const std::size_t flagCount = static_cast<std::size_t>(complexesII) + 3;
    auto artifacts = utils::create_array<std::uint8_t>(flagCount);
    if (artifacts.status() != utils::dynamic_array<std::uint8_t>::STATUS_OK) {
        m_state.report(StateCode::MEMORY_ERROR, "ECGAnalyzer::find_pause_by_AF: failed to allocate memory for 'vibros'");
        return;
    }
    // Each lead's answer replaces the previous one, so the last lead's stays.
    const unsigned leads = data.lead_count();
    // Without leads, leads - 1 would wrap around to a meaningless lead number.
    if (leads > 0) {
        const auto last = static_cast<std::uint8_t>(leads - 1);
        for (int j = 1; j < complexesII; ++j)
            artifacts[static_cast<std::size_t>(j)] = find_artifacts_between_QRS_complexes(last, j, data, measurements);
    }

    int pauses = 0;
    for (unsigned lead = 0; lead < leads; ++lead) {
        const Measurements& m = measurements.measurements[lead];
        // A lead with fewer than two complexes has no interval to test.
        if (!data.channel_present.test(lead) || complexes(m) <= 1)
            continue;
        for (int j = 1; j < complexes(m); ++j) {
            // A complex beyond the flag list counts as without artifact.
            if (m.RR[static_cast<std::size_t>(j)] > 2000 && entry(artifacts, j) == 0)
                ++pauses;
        }
    }
    if (pauses > 0)
        set(result, Diagnosis::PAUSE_BY_AF);
}

// --- QT ---

void ECGAnalyzer::find_QT_prolongation(const ECGData& /*data*/, const MeasurementsByChannels& measurements,
                                       ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_QT_prolongation");
    clear(result, Diagnosis::QT_PROLONGATION);
    const Measurements& all = measurements.measurements[0];
    if (all.KolG_QT <= 1)
        return;
    int longQT = 0;
    int valid = 0;
    for (int i = 1; i < all.KolG_QT; ++i) {
        const double value = all.GdQTc[static_cast<std::size_t>(i)];
        if (value > 440)
            ++longQT;
        if (value > 0)
            ++valid;
    }
    // Entry 0 is not looked at, so at least six entries are needed to reach five valid ones.
    // Values 450, 450, 450, 450 and 430 after it give four long and five valid and set the code;
    // 440 itself is not long.
    if (longQT >= 4 && valid >= 5)
        set(result, Diagnosis::QT_PROLONGATION);
}

void ECGAnalyzer::find_QT_shortening(const ECGData& /*data*/, const MeasurementsByChannels& measurements,
                                     ECGAnalyzeResult& result)
{
    m_log.debug("%s\n", "ECGAnalyzer::find_QT_shortening");
    clear(result, Diagnosis::QT_SHORTENING);
    const Measurements& all = measurements.measurements[0];
    if (all.KolG_QT <= 1)
        return;
    int shortQT = 0;
    int valid = 0;
    for (int i = 1; i < all.KolG_QT; ++i) {
        const double value = all.GdQTc[static_cast<std::size_t>(i)];
        if (value < 335)
            ++shortQT;
        if (value > 0)
            ++valid;
    }
    // Decided independently of find_QT_prolongation, so neither rule clears the other's code.
    if (shortQT >= 4 && valid >= 5)
        set(result, Diagnosis::QT_SHORTENING);
}

// Must run after analyze(), which computes the heart rate tested here and whose QT rules read
// GdQTc; analyze() does not call it itself.
void ECGAnalyzer::measurements_postprocessing(const ECGData& data, MeasurementsByChannels& measurements,
                                              ECGAnalyzeResult& result)
{
    // Written as a negation so that a rate that is not a number also leaves the lists alone, as
    // does exactly 100.
    if (!(result.heart_rate > 100))
        return;
    for (unsigned lead = 0; lead < data.lead_count(); ++lead)
        measurements.measurements[lead].QTc.recreate(0);
    // recreate(0) frees the storage but leaves a usable empty array. Indexing it afterwards prints
    // a bounds message and reads 0, so later readers should check size() first.
    measurements.measurements[0].GdQTc.recreate(0);
}

} // namespace mirvan
