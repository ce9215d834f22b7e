// J-point correction: members of Measurer.
#include "analysis/measurer.h"
#include "analysis/qrsbounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mirvan {

namespace {

// The kinds that can end a QRS before J (Q does not count).
bool is_last_wave(int kind) noexcept
{
    return kind != mark_kind::Q && is_wave_peak(kind);
}

} // namespace

// A complex of -1 runs through the lead's complexes in order, any other accepted value handles
// that one alone. J is corrected in place, so when correct_J_bound returns false the loop stops
// and the complexes already done keep their new J.
void Measurer::correct_J_bounds(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements)
{
    m_log.debug("Measurer::correct_J_bounds: channel_id: %hhu, samples: %d\n", lead, data.samples_number);
    if (lead >= MeasurementsByChannels::LEAD_COUNT || complex < -1)
        return;
    const Measurements& record = measurements.measurements[lead];
    const int first = complex == -1 ? 0 : complex;
    const int last = complex == -1 ? record.PQRST_number - 1 : complex;
    for (int c = first; c <= last; ++c)
        if (!correct_J_bound(lead, c, data, measurements))
            return;
}

// Moves J in up to four stages, each starting where the one before left it: a straight-line step
// after the last wave, a steep run of the level, the slope at J, and a fixed shift for certain
// slopes. An early true only ends the work on this complex; false means the level array could not
// be allocated and ends the caller's loop.
bool Measurer::correct_J_bound(unsigned char lead, int c, ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements& record = measurements.measurements[lead];
    int* nMark = mark_entry(record.N, c);
    int* jMark = mark_entry(record.J, c);
    if (nMark == nullptr || jMark == nullptr || c >= record.PQRST_rows
        || static_cast<std::size_t>(c) >= record.PQRST_table.size())
        return true;
    // N and J refer to the record's own entries, so each move of J is already in measurements when
    // the next helper is handed it.
    const int& N = *nMark;
    int& J = *jMark;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    const long long n = s.count();
    // The shift is relative to the current J, not to the J the function started with.
    auto guarded = [&](long long shift) {
        return check_can_move_N_or_J(lead, data, measurements, c, static_cast<int>(shift), jpoint::kGuard, J, 1);
    };
    // Taken before any stage moves J, so it describes the original width; the backward slope
    // search uses it to waive the minimum width.
    const bool near = static_cast<long long>(J) - N <= jpoint::kNearWidth;

    const PQRSTRow& row = record.PQRST_table.data()[c];
    int jSlot = -1;
    for (int i = 0; i <= 26; ++i) {
        if (row[i] == mark_kind::J) {
            jSlot = i;
            break;
        }
    }
    // With no J in slots 0 to 26, or J in slot 26 itself, the mark stays as it is.
    if (jSlot < 0 || jSlot == 26)
        return true;

    // aVR is looked back as an inverted lead would name its waves.
    int kinds[PQRSTRow::SLOTS] = {};
    if (lead == 3) {
        flip_channel_map(lead, c, data, measurements, kinds);
    } else {
        for (int i = 0; i < PQRSTRow::SLOTS; ++i)
            kinds[i] = row[i];
    }
    // Kind k has its positions in mark array k - 1. The result 0 stands for no wave: a slot before
    // the row's start, a kind that is not a last wave, or a complex beyond the array.
    auto wave_at = [&](int slot) -> long long {
        if (slot < 0 || !is_last_wave(kinds[slot]))
            return 0;
        const utils::dynamic_array<int>& marks = record.mark(static_cast<std::size_t>(kinds[slot] - 1));
        return static_cast<std::size_t>(c) < marks.size() ? marks.data()[c] : 0;
    };
    // The slot just before J is tried first and the one before that only as a fallback: for J in
    // slot 4, slot 3 and then slot 2.
    long long wave = wave_at(jSlot - 1);
    if (wave == 0)
        wave = wave_at(jSlot - 2);

    // Straight-line step from half a second after the last wave.
    if (wave != 0 && std::llabs(wave - N) >= jpoint::kMinWaveDistance) {
        // At a frequency of 500 a wave at sample 1000 gives 1250; near the end of the lead the
        // last sample is used instead.
        const long long from
            = std::min(n - 1, static_cast<long long>(static_cast<double>(wave) + 0.5 * data.frequency));
        const int end = linearization_ECG(lead, static_cast<int>(wave), static_cast<int>(from), c,
                                          jpoint::kLinearTolerance, 1, data, measurements);
        if (guarded(static_cast<long long>(end) - J))
            J = end;
        // Runs whether or not the guard let J move, and starts from the J that resulted.
        linearization_ECG_ot2(lead, static_cast<int>(wave), J, c, jpoint::kGrowTolerance, 1, data, measurements);
    }

    utils::dynamic_array<double> level;
    if (!build_level(s, level_scale(data, lead), level)) {
        m_state.report(StateCode::MEMORY_ERROR, "Measurer::correct_J_bounds: failed to allocate memory for 'ecg_k'");
        return false;
    }
    // The steps read the level at J and J - 1, so both must lie in the lead; J may have moved
    // since it was read.
    if (J < 1 || J > n - 1)
        return true;
    auto step = [&](long long i) { return std::fabs(level.data()[i] - level.data()[i - 1]); };
    auto slope = [&](long long x) { return five_point_slope(level, x); };

    // Steep run: J goes to the last sample of a run of level steps above 10.
    {
        // k first runs forward past the steep steps, then back to the last steep one. With steep
        // steps at J to J + 2 and a flat one at J + 3, k reaches 3, returns to 2, and J moves by
        // 2. If the step at J is flat, k goes negative to the nearest steep step before J. Running
        // into either end of the lead clears ended and J stays.
        long long k = 0;
        bool ended = true;
        while (step(J + k) > jpoint::kLevelStep) {
            if (J + k + 1 > n - 1) {
                ended = false;
                break;
            }
            ++k;
        }
        while (ended && step(J + k) <= jpoint::kLevelStep) {
            if (J + k - 2 < 0) {
                ended = false;
                break;
            }
            --k;
        }
        if (ended && guarded(k))
            J += static_cast<int>(k);
    }

    // Slope at J.
    if (J < 2 || J > n - 3)
        return true;
    // d is reused by both searches below and ends as the last slope measured, which is the value
    // the windows at the end compare.
    double d = slope(J);
    if (d >= jpoint::kForwardSlope) {
        long long r = 1;
        bool stopped = false;
        // Goes on while the slope is still high or the angle check holds, and stops at the first r
        // where both fail. The bound keeps two samples beyond J + r; reaching it leaves stopped
        // false.
        for (; J + r + 2 <= n - 1; ++r) {
            d = slope(J + r);
            if (d >= jpoint::kForwardSlope
                || check_angle_between_points(lead, static_cast<int>(r), 1, c, 3, jpoint::kAngleRising,
                                              jpoint::kAngleFalling, data, measurements))
                continue;
            stopped = true;
            break;
        }
        // Only stops at 1 to 7 or 20 to 25 samples count, and J lands one sample past the stop: r
        // = 4 moves J by 5, while r = 10 leaves it.
        if (stopped && (r <= 7 || (r >= 20 && r <= 25)))
            J += static_cast<int>(r + 1);
    } else {
        long long k = 0;
        bool found = false;
        // Looks at J - 1 first and goes no lower than sample 2, which keeps two samples in front
        // for the slope.
        while (J + k - 2 > 0) {
            --k;
            d = slope(J + k);
            if (d >= jpoint::kBackwardSlope) {
                found = true;
                break;
            }
        }
        // A move of 11 samples back can be accepted and one of 15 cannot. The width left after the
        // move must exceed kMinWidth, unless the QRS was narrow from the start.
        if (found && ((k >= -11 && k <= -1) || (k >= -24 && k <= -21))
            && (static_cast<long long>(J) + k - N > jpoint::kMinWidth || near) && guarded(k))
            J += static_cast<int>(k);
    }
    // At most one window applies, because the break keeps a later match from adding a second
    // shift.
    for (const SlopeWindow& window : jpoint::kWindows) {
        if (window.lead == lead && d >= window.from && d <= window.to) {
            J += window.shift;
            break;
        }
    }
    return true;
}

void Measurer::correct_J_point_linear(int complex, unsigned char lead, double angle_limit, double distance_limit,
                                      ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    int* nMark = mark_entry(record.N, complex);
    int* jMark = mark_entry(record.J, complex);
    if (nMark == nullptr || jMark == nullptr)
        return;
    const long long N = *nMark;
    const long long J = *jMark;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    if (!s.inside(J))
        return;
    // Lengthens a chord back from J until some sample between its ends lies further from it than
    // distance_limit. Reaching N or the start of the lead first means everything fitted, and J
    // stays.
    for (long long w = 2; J - w > N && J - w >= 0; ++w) {
        const long long far = J - w;
        bool off = false;
        for (long long i = far + 1; i <= J && !off; ++i)
            off = chord_distance(static_cast<double>(J), s(J), static_cast<double>(far), s(far), static_cast<double>(i),
                                 s(i))
                > distance_limit;
        if (!off)
            continue;
        // The slope of the last chord that fitted, as an integer quotient.
        const long long slope = (static_cast<long long>(s(J - w + 1)) - s(J)) / (1 - w);
        // With J = 100 and the first misfit at w = 5, the last good chord starts at 96 and J
        // becomes 97. A misfit at w = 2 gives J itself. The quotient drops its fraction, so slopes
        // below 1 in size count as 0 degrees.
        if (std::fabs(atan_degrees(static_cast<double>(slope))) <= angle_limit)
            *jMark = static_cast<int>(J - w + 2);
        return;
    }
}

void Measurer::J_correction(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    int* nMark = mark_entry(record.N, complex);
    int* jMark = mark_entry(record.J, complex);
    if (nMark == nullptr || jMark == nullptr)
        return;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    const long long N = *nMark;
    const long long J = *jMark;
    if (!s.inside(N) || !s.inside(J - 1) || !s.inside(J + 1))
        return;
    const long long sN = s(N);
    const long long sJ = s(J);
    // Equal neighbours count as not falling. The walk chosen then stops at its first test, and J
    // stays.
    const bool falling = s(J - 1) > s(J + 1);
    // Walks towards the level of N while the slope keeps its direction; a
    // walk that reaches an end of the lead leaves J.
    long long candidate = J;
    long long j = 0;
    // Walks back to higher samples. With N at level 50 and samples 98 to 100 at 55, 40 and 20,
    // still falling after J = 100, the walk passes 100 and 99 and stops at 98, the first to reach
    // 50. The other three cases mirror this in direction or sign.
    if (sN > sJ && falling) {
        for (; s.inside(J - j - 1) && s.inside(J - j + 1); ++j)
            if (!(s(J - j - 1) > s(J - j + 1) && s(J - j) < sN))
                break;
        if (!s.inside(J - j - 1) || !s.inside(J - j + 1))
            return;
        candidate = J - j;
    } else if (sN > sJ) {
        for (; s.inside(J + j + 1) && s.inside(J + j - 1); ++j)
            if (!(s(J + j + 1) > s(J + j - 1) && s(J + j) < sN))
                break;
        if (!s.inside(J + j + 1) || !s.inside(J + j - 1))
            return;
        candidate = J + j;
    } else if (falling) {
        for (; s.inside(J + j + 1) && s.inside(J + j - 1); ++j)
            if (!(s(J + j + 1) < s(J + j - 1) && s(J + j) > sN))
                break;
        if (!s.inside(J + j + 1) || !s.inside(J + j - 1))
            return;
        candidate = J + j;
    } else {
        for (; s.inside(J - j + 1) && s.inside(J - j - 1); ++j)
            if (!(s(J - j + 1) > s(J - j - 1) && s(J - j) > sN))
                break;
        if (!s.inside(J - j + 1) || !s.inside(J - j - 1))
            return;
        candidate = J - j;
    }
    const double amplification = data.amplification[lead];
    if (amplification <= 0.0)
        return;
    // Two tests must pass: the level change, scaled by the amplification, is large enough, and the
    // candidate is strictly closer to N's level than J was. A candidate equal to J fails the
    // second.
    if (std::fabs(static_cast<double>(s(candidate) - sJ)) / amplification > jpoint::kMinJumpMv
        && std::llabs(sN - sJ) > std::llabs(sN - s(candidate)))
        *jMark = static_cast<int>(candidate);
}

} // namespace mirvan
