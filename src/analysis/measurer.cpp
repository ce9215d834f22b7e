/*
 * Carries a record from filtered samples to beat positions, a straightened base line, ordered
 * marks and electrical axes, working in place on ECGData and on the twelve lead records. Beat
 * detection keeps the list of a single lead for the whole record. The base-line passes rewrite
 * near-straight stretches of the filtered signal itself, so each pass sees the result of the one
 * before. PQRST_number ties the mark steps together: the extended allocators size arrays from it,
 * and the cleaning and row-building steps loop up to it and may lower it. The axis step needs the
 * per-complex amplitudes filled in beforehand.
 */
#include "analysis/measurer.h"

#include "analysis/axisangle.h"
#include "analysis/chordwalk.h"
#include "analysis/gqrs.h"
#include "analysis/nint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace mirvan {

Measurer::Measurer(Configuration& configuration, ProgramState& state, Log& log,
                   ECGDataPreparer& preparer) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
    , m_preparer(preparer)
{ }

// --- QRS detection ---

namespace {

// Copies the first samples_number samples of a lead (as many as both hold).
void copy_lead(const utils::dynamic_array<int>& from, utils::dynamic_array<int>& to, int samples_number)
{
    const std::size_t count = std::min({ from.size(), to.size(),
                                         static_cast<std::size_t>(samples_number > 0 ? samples_number : 0) });
    std::copy(from.data(), from.data() + count, to.data());
}

// The largest distance between neighbouring beats of a list.
long long largest_gap(const utils::dynamic_array<int>& times, int count)
{
    long long gap = 0;
    for (int k = 1; k < count; ++k)
        gap = std::max(gap, static_cast<long long>(times[static_cast<std::size_t>(k)]) - times[static_cast<std::size_t>(k - 1)]);
    return gap;
}

} // namespace

void Measurer::set_lead_detector(LeadDetector detector)
{
    m_leadDetector = std::move(detector);
}

// Runs the detector on one lead after another and keeps the best list in local buffers, because
// each run reuses the data.fiducial_points arrays. Lists are never merged: the result holds the
// beats of one lead. If a buffer cannot be allocated, the method returns before it touches data;
// if the detector fails, it returns with a count of 0.
void Measurer::find_qrs(ECGData& data, MeasurementsByChannels& /*measurements*/)
{
    // The best beat list so far: lead, number, subtype, time, type.
    constexpr std::size_t kBestCapacity = 100000;
    utils::dynamic_array<std::uint8_t> channel1 = utils::create_array<std::uint8_t>(kBestCapacity);
    utils::dynamic_array<int> num1 = utils::create_array<int>(kBestCapacity);
    utils::dynamic_array<int> subtyp1 = utils::create_array<int>(kBestCapacity);
    utils::dynamic_array<int> time1 = utils::create_array<int>(kBestCapacity);
    utils::dynamic_array<int> anntyp1 = utils::create_array<int>(kBestCapacity);
    const struct {
        bool usable;
        const char* name;
    } locals[] = {
        { channel1.usable(), "fiducial_points_channel" },
        { num1.usable(), "num1" },
        { subtyp1.usable(), "subtyp1" },
        { time1.usable(), "time1" },
        { anntyp1.usable(), "anntyp1" },
    };
    for (const auto& local : locals) {
        if (!local.usable) {
            m_state.report(StateCode::MEMORY_ERROR, "Measurer::find_qrs: failed to allocate memory for '%s'",
                           local.name);
            return;
        }
    }

    // A compared list has to end before this sample: a record of 5000 samples gives 4971, so a
    // last beat at 4970 still qualifies.
    const long long lastAllowed = static_cast<long long>(data.samples_number) - 29;
    int best = 0;
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        // The detector reads signal: it sees the filtered samples.
        copy_lead(data.signal[lead], data.signal_copy[lead], data.samples_number);
        copy_lead(data.filtered_signal[lead], data.signal[lead], data.samples_number);
        const auto index = static_cast<unsigned char>(lead);
        const bool detected = m_leadDetector ? m_leadDetector(index, data)
                                             : gqrs::mgqrs(data.record_name.c_str(), false, index, data, false, 3.0, 0);
        // Put back before the result is tested, so the early return below also leaves signal with
        // the samples it had before the run.
        copy_lead(data.signal_copy[lead], data.signal[lead], data.samples_number);
        if (!detected) {
            data.fiducial_points_number = 0;
            m_state.report(StateCode::MEMORY_ERROR, "Measurer::find_qrs: failed to allocate memory for the detector");
            return;
        }

        const int count = data.fiducial_points_number;
        bool adopt = false;
        // Two beats or fewer are too little to compare, so any non-empty list replaces them, even
        // a shorter one. From three beats on, a new list has to win the test below.
        if (best <= 2) {
            adopt = count > 0;
        } else if (count > 0) {
            const std::size_t last = static_cast<std::size_t>(count - 1);
            const std::size_t bestLast = static_cast<std::size_t>(best - 1);
            const int first = data.fiducial_points_time[0];
            const int lastTime = data.fiducial_points_time[last];
            if (first > 499 && time1[0] > 499 && lastTime < lastAllowed && time1[bestLast] < lastAllowed
                && first != lastTime && time1[0] != time1[bestLast]) {
                const long long gap = largest_gap(data.fiducial_points_time, count);
                const long long bestGap = largest_gap(time1, best);
                const long long span = static_cast<long long>(lastTime) - first;
                const long long bestSpan = static_cast<long long>(time1[bestLast]) - time1[0];
                // A smaller largest gap wins outright. Failing that, the new list may span up to
                // 30 samples less if it has at least as many beats: spans of 8000 against 8020
                // with 10 beats each pass, since 8000 is not below 7990.
                adopt = gap < bestGap || (span >= bestSpan - 30 && count >= best);
            }
        }
        // Entries are cleared whether or not the list is adopted, so the next lead starts with
        // blank entries; the copy has to come first within each step.
        for (std::size_t k = 0; k < static_cast<std::size_t>(count > 0 ? count : 0); ++k) {
            if (adopt) {
                channel1[k] = data.fiducial_points_channel[k];
                num1[k] = data.fiducial_points_num[k];
                subtyp1[k] = data.fiducial_points_subtyp[k];
                time1[k] = data.fiducial_points_time[k];
                anntyp1[k] = data.fiducial_points_anntyp[k];
            }
            data.fiducial_points_channel[k] = 0;
            data.fiducial_points_num[k] = 0;
            data.fiducial_points_subtyp[k] = 0;
            data.fiducial_points_time[k] = 0;
            data.fiducial_points_anntyp[k] = 0;
        }
        if (adopt)
            best = count;
        data.fiducial_points_number = 0;
    }

    data.fiducial_points_number = best;
    for (std::size_t k = 0; k < static_cast<std::size_t>(best); ++k) {
        data.fiducial_points_channel[k] = channel1[k];
        data.fiducial_points_num[k] = num1[k];
        data.fiducial_points_subtyp[k] = subtyp1[k];
        data.fiducial_points_time[k] = time1[k];
        data.fiducial_points_anntyp[k] = anntyp1[k];
    }
}

// --- Base-line search ---

namespace {

constexpr double kPi = 3.14159265359;

double slope_angle(double slope)
{
    return std::atan(slope) * 180.0 / kPi;
}

// A sample of a lead; 0 past the end of its array.
double sample_at(const utils::dynamic_array<int>& lead, long long index)
{
    return index >= 0 && static_cast<unsigned long long>(index) < lead.size()
        ? lead.data()[static_cast<std::size_t>(index)]
        : 0.0;
}

void straighten(utils::dynamic_array<int>& x, utils::dynamic_array<int>& base_line, long long k, int value)
{
    const std::size_t index = static_cast<std::size_t>(k);
    if (index < x.size())
        x.data()[index] = value;
    if (index < base_line.size())
        base_line.data()[index] = value;
}

} // namespace

// Chooses the passes by input frequency and koef. With koef 1 a coarse pass with distance limit
// 3.14 runs before a fine one with 0.5, and the fine pass reads the signal the coarse one has
// already straightened. At 250 with another koef a single pass runs, with a tighter angle limit of
// 5 degrees. At other frequencies the fixed-interval pass comes first and is the only one unless
// koef is 1.
void Measurer::find_base_line(ECGData& data, MeasurementsByChannels& measurements)
{
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const auto index = static_cast<unsigned char>(lead);
        if (data.input_frequency == 250.0) {
            if (data.koef == 1.0) {
                find_base_line_by_parameters(index, 3.14, 10, 5, data);
                find_base_line_by_parameters(index, 0.5, 10, 5, data);
            } else {
                find_base_line_by_parameters(index, 0.5, 5, 5, data);
            }
        } else {
            find_base_line_by_fixed_min_interval(index, data, measurements);
            if (data.koef == 1.0) {
                find_base_line_by_parameters(index, 3.14, 10, 5, data);
                find_base_line_by_parameters(index, 0.5, 10, 5, data);
            }
        }
    }
}

// Grows a run of samples for as long as each lies within 5 of a chord laid at the start of the
// run, then levels the run if it is long and flat enough. The run's outer samples are j - 1 and i
// - 1; they keep their values, and the next run starts from the last of them.
void Measurer::find_base_line_by_fixed_min_interval(unsigned char lead, ECGData& data,
                                                    MeasurementsByChannels& /*measurements*/)
{
    if (lead >= ECGData::MAX_LEADS || data.samples_number < 3)
        return;
    utils::dynamic_array<int>& x = data.filtered_signal[lead];
    utils::dynamic_array<int>& base_line = data.base_line[lead];
    const long long n = data.samples_number;
    long long a = 0;
    long long b = 2;
    long long j = 1;
    long long i = 2;
    for (;;) {
        // The chord stays fixed while the run grows, so each sample is tested
        // once, when it joins the run.
        long long next = j;
        for (;;) {
            bool near = true;
            while (next <= i - 1) {
                if (ChordWalk::distance(x, a, b, next) > 5.0) {
                    near = false;
                    break;
                }
                ++next;
            }
            if (!near || i + 1 >= n)
                break;
            ++i;
        }
        if (i - j + 1 > 6) {
            // Both operands are integers, so w is a whole number, and since 1 already means 45
            // degrees only w = 0 passes the test below. A run with j = 1 and i = 8 that goes from
            // 100 to 106 gives 6 / 7 = 0, and samples 1 to 6 all become 100.
            const long long w = (static_cast<long long>(sample_at(x, i - 1)) - static_cast<long long>(sample_at(x, j - 1)))
                / (i - j);
            if (std::fabs(slope_angle(static_cast<double>(w))) < 10.0) {
                const double start = sample_at(x, j - 1);
                for (long long k = j; k <= i - 2; ++k)
                    straighten(x, base_line, k,
                               nint(static_cast<double>(k) * w + start - static_cast<double>(j - 1) * w));
            }
        }
        if (i + 2 >= n)
            return;
        a = i - 1;
        b = i + 2;
        j = i;
        i = i + 2;
    }
}

// Lays a chord of at least step samples along the lead and, when the walk reaches q and the slope
// is small, replaces what lies between its ends by a straight line. Otherwise the window slides on
// by one sample. A new stretch starts on the last sample of the accepted one, and both ends keep
// their values.
void Measurer::find_base_line_by_parameters(unsigned char lead, double distance_limit, double angle_limit, int step,
                                            ECGData& data)
{
    if (lead >= ECGData::MAX_LEADS || step < 1 || data.samples_number < 2)
        return;
    utils::dynamic_array<int>& x = data.filtered_signal[lead];
    utils::dynamic_array<int>& base_line = data.base_line[lead];
    const long long n = data.samples_number;
    ChordWalk walk(x, n);
    long long p = 0;
    long long q = step;
    for (;;) {
        const long long last = walk.stop(p, q, distance_limit);
        bool slide = last < q;
        double slope = 0.0;
        if (!slide) {
            // Reached only with last >= q and q > p, so the divisor is at least 1.
            slope = (sample_at(x, last) - sample_at(x, p)) / static_cast<double>(last - p);
            slide = std::fabs(slope_angle(slope)) >= angle_limit;
        }
        if (slide) {
            p = p + 1;
            q = p + step;
        } else {
            // The line through both ends in the form k * slope + offset. With 100 at sample 10 and
            // 104 at sample 50 the slope is 0.1 and the offset 99, so sample 30 becomes 102.
            const double offset = sample_at(x, p) - static_cast<double>(p) * slope;
            for (long long k = p + 1; k <= last - 1; ++k)
                straighten(x, base_line, k, nint(static_cast<double>(k) * slope + offset));
            p = last;
            // Capped at the last sample so that a final stretch shorter than step is still tried;
            // p stays below q because reaching the last sample ends the loop.
            q = std::min(last + step, n - 1);
        }
        if (last + 1 >= n)
            return;
    }
}

// The fiducial-point search lives in fiducialpoints.cpp, the P-bound
// corrections in pbounds.cpp.

// Alignment and all-lead measurements live in complexalignment.cpp and
// globalmeasurements.cpp.

// --- Mark table ---

namespace {

// Mark kind numbers (1-30) of the arrays init_qrs sizes, in its order.
constexpr int kDelineationMarks[] = { 1, 2, 3, 5, 4, 6, 25, 26, 27, 28, 29 };
// The morphology marks and T2, which init_extended_qrs sizes and clears.
constexpr int kMorphologyMarks[] = { 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 30 };

inline int& entry(utils::dynamic_array<int>& x, int i)
{
    return x[static_cast<std::size_t>(i)];
}

} // namespace

// Sizes the eleven delineation arrays to count entries. The first failure is reported and ends the
// call early, so marks_unallocated is cleared only once every one of them is in place.
void Measurer::init_qrs(unsigned char lead, unsigned long count, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    for (int kind : kDelineationMarks) {
        if (!record.mark(static_cast<std::size_t>(kind - 1)).recreate(count)) {
            m_state.report(StateCode::MEMORY_ERROR,
                           "Measurer::find_fiducial_points: failed to allocate memory for "
                           "'measurements.measurements[channel_id].%s'",
                           Measurements::MARK_NAMES[kind - 1]);
            return;
        }
    }
    record.marks_unallocated = false;
}

// PQRST_number has to be set before this call, because it decides the size: 12 complexes give 62
// entries per array, the 50 spare ones leaving room past the last complex. A negative count is
// taken as 0.
void Measurer::init_extended_qrs(unsigned char lead, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    const int complexes = record.PQRST_number > 0 ? record.PQRST_number : 0;
    const std::size_t n = static_cast<std::size_t>(complexes) + 50;
    // A failed array is reported (the first failure only) and stays empty,
    // so later writes reach only its bounds check.
    auto resize = [&](int kind) {
        if (!record.mark(static_cast<std::size_t>(kind - 1)).recreate(n) && !m_state.is_not_default_state())
            m_state.report(StateCode::MEMORY_ERROR,
                           "Measurer::init_extended_qrs: failed to allocate memory for "
                           "'measurements.measurements[channel_id].%s'",
                           Measurements::MARK_NAMES[kind - 1]);
    };
    resize(4); // Ph
    resize(5); // P2
    init_qrs(lead, n, measurements);
    for (int kind : kMorphologyMarks)
        resize(kind);
    record.extended_marks_unallocated = false;
    // A mark of 0 means absent, and create_full_PQRST_annotation takes every non-zero entry as a
    // mark, so these arrays must start out cleared.
    for (int i = 0; i < record.PQRST_number; ++i) {
        entry(record.Ph, i) = 0;
        entry(record.P2, i) = 0;
        for (int kind : kMorphologyMarks)
            entry(record.mark(static_cast<std::size_t>(kind - 1)), i) = 0;
    }
}

// Gives the lead a new set of value arrays with PQRST_number + 50 entries each. A failed
// allocation is reported unless a state is already set, but the array is still moved in, so values
// of an earlier call do not survive next to new ones.
void InitIzmer(unsigned char lead, MeasurementsByChannels& measurements, ProgramState& state)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    const std::size_t n = static_cast<std::size_t>(record.PQRST_number > 0 ? record.PQRST_number : 0) + 50;
    for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p) {
        utils::dynamic_array<double> fresh = utils::create_array<double>(n);
        if (!fresh.usable() && !state.is_not_default_state())
            state.report(StateCode::MEMORY_ERROR,
                         "InitIzmer: failed to allocate memory for 'measurements.measurements[channel_id].%s'",
                         Measurements::VALUE_NAMES[p]);
        record.value(p) = std::move(fresh);
    }
}

// Turns the mark arrays into one row of kinds per complex in three passes: drop late J points,
// sort and store, trim the end. All 30 mark arrays and PQRST_table must already cover PQRST_number
// complexes. Only the slots of present marks are written, so the rows have to be 0 beforehand.
void Measurer::create_full_PQRST_annotation(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];

    // J points more than 300 ms after N.
    for (int i = 0; i < record.PQRST_number; ++i) {
        const int n = record.N[static_cast<std::size_t>(i)];
        int& j = entry(record.J, i);
        // At a frequency of 500, a J point 150 samples after N is exactly 300 ms away and stays;
        // at 151 samples, 302 ms, it is cleared.
        if (n != 0 && j != 0 && static_cast<double>(j - n) * 1000 / data.frequency > 300)
            j = 0;
    }

    // Rows: the kinds of the present marks in order of position.
    for (int i = 0; i < record.PQRST_number; ++i) {
        int kinds[Measurements::MARK_KINDS];
        int positions[Measurements::MARK_KINDS];
        bool any = false;
        for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k) {
            kinds[k] = static_cast<int>(k) + 1;
            positions[k] = record.mark(k)[static_cast<std::size_t>(i)];
            any = any || positions[k] != 0;
        }
        if (!any)
            continue;
        // Selection sort that swaps kinds and positions together. Absent marks have position 0 and
        // gather at the front: N at 400, Q at 410 and J at 450 end up last, and the row becomes 6,
        // 7, 25.
        for (std::size_t j = 0; j + 1 < Measurements::MARK_KINDS; ++j) {
            std::size_t smallest = j;
            for (std::size_t k = j + 1; k < Measurements::MARK_KINDS; ++k) {
                if (positions[k] < positions[j] && (smallest == j || positions[k] < positions[smallest]))
                    smallest = k;
            }
            if (smallest != j) {
                std::swap(kinds[j], kinds[smallest]);
                std::swap(positions[j], positions[smallest]);
            }
        }
        PQRSTRow& row = record.PQRST_table[static_cast<std::size_t>(i)];
        int slot = 0;
        for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k)
            if (positions[k] != 0)
                row[slot++] = kinds[k];
    }

    // Trailing complexes without marks.
    for (int i = record.PQRST_number - 1; i >= 0; --i) {
        // The scan stops at the first row with a mark, so an empty row in the middle keeps its
        // place and the indexes of the mark arrays still match the rows.
        const PQRSTRow& row = record.PQRST_table[static_cast<std::size_t>(i)];
        bool empty = true;
        for (int slot = 0; slot < PQRSTRow::SLOTS; ++slot)
            empty = empty && row[slot] == 0;
        if (!empty)
            break;
        --record.PQRST_number;
    }

    if (m_configuration.verbose) {
        m_log.debug("Measurer::create_full_PQRST_annotation: channel_id = %d\n", lead);
        if (m_log.error_enabled()) {
            for (int i = 0; i < record.PQRST_number; ++i) {
                const PQRSTRow& row = record.PQRST_table[static_cast<std::size_t>(i)];
                std::printf("[%d] ", i);
                for (int slot = 0; slot < PQRSTRow::SLOTS; ++slot)
                    std::printf("%d ", row[slot]);
                std::printf("\n");
            }
            std::printf("\n");
        }
    }
}

// Lines up the eight main mark arrays by complex: closes gaps, recounts the complexes, clears
// partial P and T waves, then compares the P and T marks with N. It has to run before the rows are
// built, because they hold kinds taken from the arrays at that time and are not updated here.
void Measurer::clean_and_order_pqrst_annotations(unsigned char lead, ECGData& /*data*/,
                                                 MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    const int n = record.PQRST_number;
    if (n <= 0) {
        record.PQRST_number = 0;
        return;
    }
    // Each array closes its gaps on its own.
    utils::dynamic_array<int>* const gap_order[] = { &record.P0, &record.P1, &record.P, &record.N,
                                                     &record.J,  &record.T0, &record.T1, &record.T };
    for (int i = 0; i < n; ++i) {
        for (utils::dynamic_array<int>* x : gap_order) {
            // The last index has nothing after it to pull in. Elsewhere a 0 moves the later
            // entries one place down and frees the end: 0, 300, 500 becomes 300, 500, 0.
            if (entry(*x, i) != 0 || i >= n - 1)
                continue;
            for (int k = i; k < n - 1; ++k)
                entry(*x, k) = entry(*x, k + 1);
            entry(*x, n - 1) = 0;
        }
    }
    int count = 0;
    for (int i = 0; i < n; ++i) {
        bool any = false;
        for (utils::dynamic_array<int>* x : gap_order)
            any = any || entry(*x, i) != 0;
        count += any ? 1 : 0;
    }
    record.PQRST_number = count;

    // Incomplete P and T waves.
    for (int i = 0; i < count; ++i) {
        if (entry(record.P0, i) == 0 || entry(record.P, i) == 0 || entry(record.P1, i) == 0) {
            entry(record.P0, i) = 0;
            entry(record.P, i) = 0;
            entry(record.P1, i) = 0;
        }
        if (entry(record.T0, i) == 0 || entry(record.T, i) == 0 || entry(record.T1, i) == 0) {
            entry(record.T0, i) = 0;
            entry(record.T, i) = 0;
            entry(record.T1, i) = 0;
        }
    }

    // P after its N belongs to the next complex; T before its N is dropped.
    utils::dynamic_array<int>* const p_marks[] = { &record.P0, &record.P, &record.P1 };
    utils::dynamic_array<int>* const t_marks[] = { &record.T0, &record.T, &record.T1 };
    for (bool changed = true; changed;) {
        changed = false;
        const int m = record.PQRST_number;
        for (int i = 0; i < m; ++i) {
            const int n_i = entry(record.N, i);
            if (n_i == 0)
                continue;
            for (utils::dynamic_array<int>* x : p_marks) {
                if (entry(*x, i) == 0 || entry(*x, i) <= n_i)
                    continue;
                // Shifts this mark and the later ones up by one complex; the last entry drops off
                // the end. With N at 400, 1200, 2000 and P at 900, 1700, 0, P becomes 0, 900,
                // 1700.
                if (i < m - 1)
                    for (int k = m - 1; k > i; --k)
                        entry(*x, k) = entry(*x, k - 1);
                entry(*x, i) = 0;
                changed = true;
            }
            for (utils::dynamic_array<int>* x : t_marks) {
                if (entry(*x, i) == 0 || entry(*x, i) >= n_i)
                    continue;
                if (i < m - 1)
                    for (int k = i; k < m - 1; ++k)
                        entry(*x, k) = entry(*x, k + 1);
                entry(*x, i) = 0;
                changed = true;
            }
        }
    }
}

// The P waves over all leads live in pwavepresence.cpp, the per-complex
// measurements in complexmeasurements.cpp.

// The QRS onset and J-point corrections live in qrsbounds.cpp and
// jpoint.cpp, the lead polarity flip in leadflip.cpp, the P- and T-wave
// searches in pwavesearch.cpp and twavesearch.cpp and the stage that runs
// them in ptrepositioning.cpp.

// --- Axes ---

namespace {

constexpr std::size_t AXIS_LEAD_I = 0;
constexpr std::size_t AXIS_LEAD_II = 1;
constexpr std::size_t AXIS_LEAD_AVF = 5;

// Mean of the non-zero entries of a per-complex value array (the whole array,
// spare entries included); 0 when there is none.
double non_zero_mean(const utils::dynamic_array<double>& values)
{
    // A 0 means not measured, so it must not pull the mean down: 0, 120, 0, 80 gives 100, not 50.
    // A non-zero value left in a spare entry would shift the result.
    double sum = 0;
    std::size_t count = 0;
    for (const double value : values) {
        if (value != 0.0) {
            sum += value;
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

// The net QRS of a lead: R less the depths of S and Q. aS and aQ are stored
// signed (negative below the onset level), so they are added.
double qrs_sum(const Measurements& lead)
{
    return non_zero_mean(lead.aR) + non_zero_mean(lead.aS) + non_zero_mean(lead.aQ);
}

} // namespace

// The QRS sums come first because calculate_QRS_axe_angle reads qrs_sum_aVF and qrs_sum_I from the
// record; the P and T angles take their means straight from the value arrays.
void Measurer::calculate_axes_angles(const ECGData& data, MeasurementsByChannels& measurements)
{
    measurements.qrs_sum_I = qrs_sum(measurements.measurements[AXIS_LEAD_I]);
    measurements.qrs_sum_II = qrs_sum(measurements.measurements[AXIS_LEAD_II]);
    measurements.qrs_sum_aVF = qrs_sum(measurements.measurements[AXIS_LEAD_AVF]);
    calculate_P_axe_angle(data, measurements);
    calculate_QRS_axe_angle(data, measurements);
    calculate_T_axe_angle(data, measurements);
}

void Measurer::calculate_P_axe_angle(const ECGData& /*data*/, MeasurementsByChannels& measurements)
{
    measurements.angle_P = calculate_angle_based_on_aVF(non_zero_mean(measurements.measurements[AXIS_LEAD_AVF].aP),
                                                        non_zero_mean(measurements.measurements[AXIS_LEAD_I].aP));
}

void Measurer::calculate_QRS_axe_angle(const ECGData& /*data*/, MeasurementsByChannels& measurements)
{
    measurements.angle_QRS = calculate_angle_based_on_aVF(measurements.qrs_sum_aVF, measurements.qrs_sum_I);
}

void Measurer::calculate_T_axe_angle(const ECGData& /*data*/, MeasurementsByChannels& measurements)
{
    measurements.angle_T = calculate_angle_based_on_aVF(non_zero_mean(measurements.measurements[AXIS_LEAD_AVF].aT),
                                                        non_zero_mean(measurements.measurements[AXIS_LEAD_I].aT));
}

double Measurer::calculate_angle_based_on_aVF(double aVF, double lead_I) noexcept
{
    return axis_angle(lead_I, aVF);
}

} // namespace mirvan
