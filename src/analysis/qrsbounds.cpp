/*
 * Corrects the start mark N of a complex and supplies tests and line fits that also serve the J,
 * P0 and P1 marks. The free functions look up wave rows and measure slopes, distances and angles;
 * the Measurer methods use them to decide on a move and write it straight into the record. In the
 * main chain N passes through a local minimum, line fits, a flat run, a level step, a slope search
 * and a base-line step. Each stage starts from the N that the one before it left, so their order
 * affects the result. A mark of 0 stands for none.
 */
#include "analysis/qrsbounds.h"

#include "analysis/measurer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mirvan {

namespace {

constexpr double kPi = 3.14159265359;

// The record of a lead, or null for an index beyond the twelve leads.
Measurements* record_of(MeasurementsByChannels& measurements, unsigned char lead) noexcept
{
    return lead < MeasurementsByChannels::LEAD_COUNT ? &measurements.measurements[lead] : nullptr;
}

const PQRSTRow* row_of(const Measurements& record, int complex) noexcept
{
    if (complex < 0 || complex >= record.PQRST_rows
        || static_cast<std::size_t>(complex) >= record.PQRST_table.size())
        return nullptr;
    return &record.PQRST_table.data()[complex];
}

} // namespace

// Keeps a pointer into the array without owning it, so the array must outlive this object and must
// not be reallocated meanwhile. A samples_number that is negative or larger than the array is
// clipped.
LeadSamples::LeadSamples(const utils::dynamic_array<int>& samples, int samples_number) noexcept
    : m_samples(samples.data())
    , m_count(std::min<long long>(samples_number > 0 ? samples_number : 0, static_cast<long long>(samples.size())))
{ }

// Span between the lowest and highest sample, both ends included. The ends may come in either
// order, and a single position gives 0.
long long LeadSamples::range(long long from, long long to) const noexcept
{
    if (from > to)
        std::swap(from, to);
    long long low = (*this)(from);
    long long high = low;
    for (long long i = from + 1; i <= to; ++i) {
        low = std::min<long long>(low, (*this)(i));
        high = std::max<long long>(high, (*this)(i));
    }
    return high - low;
}

double level_scale(const ECGData& data, unsigned char lead) noexcept
{
    if (lead >= ECGData::MAX_LEADS)
        return 0.0;
    const long long largest = std::max(std::llabs(data.max_values[lead]), std::llabs(data.min_values[lead]));
    return static_cast<double>(largest);
}

// Rescales the samples so that magnitude becomes 1000: with a magnitude of 500, a sample of 250
// turns into 500.0. Fixed slope and step thresholds then suit strong and weak leads alike. A
// magnitude of 0 skips the division and still counts as success; false means that the memory was
// not obtained.
bool build_level(const LeadSamples& samples, double magnitude, utils::dynamic_array<double>& level) noexcept
{
    level = utils::create_array<double>(static_cast<std::size_t>(std::max<long long>(samples.count(), 1)));
    if (!level.usable())
        return false;
    if (magnitude == 0.0)
        return true;
    for (long long i = 0; i < samples.count(); ++i)
        level.data()[i] = static_cast<double>(samples(i)) / magnitude * 1000.0;
    return true;
}

// Weights the neighbours by -2, -1, 1 and 2 without dividing by 10, so a line rising by 3 per
// sample gives 30. The sign is lost. A position without two neighbours on each side gives 0, just
// as a flat stretch does.
double five_point_slope(const utils::dynamic_array<double>& level, long long x) noexcept
{
    if (x < 2 || static_cast<unsigned long long>(x + 2) >= level.size())
        return 0.0;
    const double* l = level.data();
    return std::fabs(2.0 * l[x + 2] + l[x + 1] - l[x - 1] - 2.0 * l[x - 2]);
}

// Distance at right angles to the endless line through the two points, not to the segment between
// them. The line from (0, 0) to (3, 4) and the point (3, 0) give 12 / 5 = 2.4. Coinciding ends
// would divide by zero, so the distance to that point is returned.
double chord_distance(double x1, double y1, double x2, double y2, double x0, double y0) noexcept
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return std::sqrt((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1));
    return std::fabs(dy * x0 - dx * y0 + x2 * y1 - y2 * x1) / length;
}

double atan_degrees(double value) noexcept
{
    return std::atan(value) * 180.0 / kPi;
}

bool is_wave_peak(int kind) noexcept
{
    switch (kind) {
    case mark_kind::Q:
    case mark_kind::r:
    case mark_kind::rh:
    case mark_kind::R:
    case mark_kind::Rh:
    case mark_kind::Rhh:
    case mark_kind::Rhhh:
    case mark_kind::s:
    case mark_kind::sh:
    case mark_kind::S:
    case mark_kind::Sh:
    case mark_kind::Shh:
        return true;
    default:
        return false;
    }
}

// Returns -1 without a row or an N in slots 0 to 15, 0 when the slot right after N holds no wave
// peak or the peak has no position, and otherwise the position. kind can be set although the
// result is 0, so a caller that means to change the mark tests both.
long long first_wave_after_N(const Measurements& record, int complex, int* kind) noexcept
{
    if (kind != nullptr)
        *kind = 0;
    const PQRSTRow* row = row_of(record, complex);
    if (row == nullptr)
        return -1;
    int slot = -1;
    for (int i = 0; i <= 24; ++i) {
        if ((*row)[i] == mark_kind::N) {
            slot = i;
            break;
        }
    }
    if (slot < 0 || slot > 15)
        return -1;
    const int next = (*row)[slot + 1];
    if (!is_wave_peak(next))
        return 0;
    if (kind != nullptr)
        *kind = next;
    // Mark arrays are indexed by kind minus one.
    const utils::dynamic_array<int>& marks = record.mark(static_cast<std::size_t>(next - 1));
    return static_cast<std::size_t>(complex) < marks.size() ? marks.data()[complex] : 0;
}

// Changes N as well as testing it: with N = 100, a wave at 190, a limit of 80 and a shift of 10,
// the distance 90 is too big and N becomes 110. Each N moves at most once per call, even if it is
// still too far away afterwards.
bool is_distance_to_N_too_big(unsigned char lead, MeasurementsByChannels& measurements, int limit, int shift)
{
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr)
        return false;
    bool moved = false;
    for (int c = 0; c < record->PQRST_number; ++c) {
        int* n = mark_entry(record->N, c);
        const long long wave = first_wave_after_N(*record, c);
        if (n == nullptr || wave < 0)
            continue;
        if (wave - *n > limit) {
            *n += shift;
            moved = true;
        }
    }
    return moved;
}

// Measures the chord from h samples before the point to h samples after it, each sample counting
// as 8 across. For h = 3 and a rise of 48 this is 48 / (8 * 6) = 1, or 45 degrees, which must
// exceed rising. Equal ends give 0 and are compared with falling.
bool check_angle_between_points(unsigned char lead, int offset, int mark, int complex, int h, double rising,
                                double falling, ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr || h <= 0 || (mark != 0 && mark != 1))
        return false;
    const int* at = mark_entry(mark == 0 ? record->N : record->J, complex);
    if (at == nullptr)
        return false;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    const long long x = static_cast<long long>(*at) + offset;
    const long long left = x - h;
    const long long right = x + h;
    if (!s.inside(left) || !s.inside(right))
        return false;
    const int g = s(left);
    const int r = s(right);
    if (r < g) {
        // A falling chord with a sample above its left end, or a rising one with a sample below
        // it, spans a turn of the curve, so its angle would mislead.
        for (long long i = left; i < right; ++i)
            if (s(i) > g)
                return false;
    } else if (r > g) {
        for (long long i = left; i < right; ++i)
            if (s(i) < g)
                return false;
    }
    const double a = atan_degrees(static_cast<double>(r - g) / (8.0 * static_cast<double>(right - left)));
    return a > 0 ? std::fabs(a) > rising : std::fabs(a) > falling;
}

// An entry of bounds is written only when the neighbouring slot holds a fitting kind. Otherwise it
// keeps the caller's value, so both must be filled beforehand.
void find_bounds(int complex, unsigned char slot, int (&bounds)[2], unsigned char lead,
                 MeasurementsByChannels& measurements)
{
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr)
        return;
    const PQRSTRow* row = row_of(*record, complex);
    if (row == nullptr)
        return;
    auto position = [&](int kind) {
        const utils::dynamic_array<int>& marks = record->mark(static_cast<std::size_t>(kind - 1));
        return static_cast<std::size_t>(complex) < marks.size() ? marks.data()[complex] : 0;
    };
    if (slot >= 1) {
        const int before = (*row)[slot - 1];
        switch (before) {
        case mark_kind::N:
        case mark_kind::R0:
        case mark_kind::R1:
        case mark_kind::R2:
        case mark_kind::S0:
        case mark_kind::S1:
        case mark_kind::S2:
            bounds[0] = position(before);
            break;
        default:
            break;
        }
    }
    if (slot + 1 < PQRSTRow::SLOTS) {
        const int after = (*row)[slot + 1];
        switch (after) {
        case mark_kind::R0:
        case mark_kind::R1:
        case mark_kind::R2:
        case mark_kind::S0:
        case mark_kind::S1:
        case mark_kind::S2:
        case mark_kind::J:
            bounds[1] = position(after);
            break;
        default:
            break;
        }
    }
}

// --- Measurer: guards and chord fits shared by the N and J corrections ---

bool Measurer::check_can_move_N_or_J(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements,
                                     int complex, int shift, int limit, int bound, int mode)
{
    // Any other mode counts as permission, not as refusal.
    if (mode != 0 && mode != 1)
        return true;
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr)
        return false;
    const int* mark = mark_entry(mode == 0 ? record->N : record->J, complex);
    if (mark == nullptr)
        return false;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    const long long target = static_cast<long long>(*mark) + shift;
    // A J that lands beyond bound needs no amplitude test; other moves must keep the span between
    // bound and target below limit.
    if (mode == 1 && target > bound)
        return true;
    // A move whose samples leave the lead is refused.
    if (!s.inside(target) || !s.inside(bound))
        return false;
    return s.range(bound, target) < limit;
}

// Walks from start toward the anchor and lets end jump to each sample that strays from the chord
// between the anchor and the current end by more than tolerance. It is a single pass, so samples
// already passed are not measured against later chords. Mode 0 stores the result in N, 2 in P0 and
// 3 in P1, while mode 1 only returns it.
int Measurer::linearization_ECG(unsigned char lead, int anchor, int start, int complex, double tolerance, int mode,
                                ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr)
        return start;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    if (!s.inside(anchor) || !s.inside(start))
        return start;
    const double a = anchor;
    const double sa = s(anchor);
    long long end = start;
    auto deviates = [&](long long p) {
        return chord_distance(a, sa, static_cast<double>(end), s(end), static_cast<double>(p), s(p)) > tolerance;
    };
    if (mode == 0 || mode == 2) {
        for (long long p = static_cast<long long>(start) + 1; s.inside(p); ++p) {
            if (p != start + 1LL && p > anchor - 2LL)
                break;
            if (deviates(p))
                end = p;
        }
    } else if (mode == 1 || mode == 3) {
        for (long long p = static_cast<long long>(start) - 1; s.inside(p); --p) {
            if (p != start - 1LL && p < anchor + 2LL)
                break;
            if (deviates(p))
                end = p;
        }
    }
    const int result = static_cast<int>(end);
    // Divides by the distance between end and the anchor, so the conditions below call it last,
    // once that distance is known to be at least 2.
    auto flat_enough = [&]() {
        return std::fabs(atan_degrees((s(end) - sa) / (static_cast<double>(end) - a))) <= 20.0;
    };
    int* target = nullptr;
    if (mode == 0 && end != start && end < anchor - 1LL)
        target = mark_entry(record->N, complex);
    else if (mode == 2 && end != start && end < anchor - 1LL && flat_enough())
        target = mark_entry(record->P0, complex);
    else if (mode == 3 && end != start && end > anchor + 1LL && flat_enough())
        target = mark_entry(record->P1, complex);
    if (target != nullptr)
        *target = result;
    return result;
}

// Starts from the line between start and the anchor and lengthens it away from the anchor while
// the samples under it stay within tolerance. The mark goes to the first end whose line fails,
// which may be start itself, or to the edge of the lead.
void Measurer::linearization_ECG_ot2(unsigned char lead, int anchor, int start, int complex, double tolerance,
                                     int mode, ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr || mode < 0 || mode > 3)
        return;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    if (!s.inside(anchor) || !s.inside(start))
        return;
    const double a = anchor;
    const double sa = s(anchor);
    // Samples from..to-1 within tolerance of the line through end and the anchor.
    auto fits = [&](long long end, long long from, long long to) {
        for (long long i = from; i < to; ++i)
            if (chord_distance(static_cast<double>(end), s(end), a, sa, static_cast<double>(i), s(i)) > tolerance)
                return false;
        return true;
    };
    long long end = start;
    if (mode == 0 || mode == 3) {
        // A new end tilts the line for every sample under it, so the whole line is measured again
        // at each step.
        while (fits(end, end, anchor) && end > 0)
            --end;
    } else {
        while (fits(end, anchor, end) && end < s.count() - 1)
            ++end;
    }
    utils::dynamic_array<int>& marks = mode == 0 ? record->N : mode == 1 ? record->J : mode == 2 ? record->P0
                                                                                                : record->P1;
    if (int* target = mark_entry(marks, complex))
        *target = static_cast<int>(end);
}

// --- QRS onset (N) correction ---

bool Measurer::move_N_to_Q(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements, int distance,
                           double level)
{
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr)
        return false;
    const LeadSamples u(data.signal[lead], data.samples_number);
    const double amplification = data.amplification[lead];
    bool moved = false;
    for (int c = 0; c < record->PQRST_number; ++c) {
        int* n = mark_entry(record->N, c);
        if (n == nullptr)
            continue;
        int* q = mark_entry(record->Q, c);
        // A marked Q settles the complex. If it is far enough from N it becomes N and is cleared,
        // so that one position does not carry two marks; if not, N stays and the wave below is not
        // tried.
        if (q != nullptr && *q != 0) {
            if (static_cast<long long>(*q) - *n > distance) {
                *n = *q;
                *q = 0;
                moved = true;
            }
            continue;
        }
        int kind = 0;
        const long long wave = first_wave_after_N(*record, c, &kind);
        if (wave <= 0 || kind == 0 || wave - *n <= distance || amplification <= 0.0)
            continue;
        if (!u.inside(wave) || !u.inside(*n))
            continue;
        // Heights are compared in units of amplification: a difference of 20 at 400 gives 0.05.
        // Clearing the mark leaves the row as it is, so first_wave_after_N still finds the kind
        // but then returns 0.
        if (std::fabs(static_cast<double>(u(wave)) - u(*n)) / amplification <= level) {
            *n = static_cast<int>(wave);
            if (int* mark = mark_entry(record->mark(static_cast<std::size_t>(kind - 1)), c))
                *mark = 0;
            moved = true;
        }
    }
    return moved;
}

void Measurer::correct_N_bounds(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements* record = record_of(measurements, lead);
    if (record == nullptr || complex < -1)
        return;
    // A complex of -1 selects the whole lead. The lead has to be checked before this point,
    // because correct_N_bound indexes the records without a test.
    const int first = complex == -1 ? 0 : complex;
    const int last = complex == -1 ? record->PQRST_number - 1 : complex;
    for (int c = first; c <= last; ++c)
        if (!correct_N_bound(lead, c, data, measurements))
            return;
}

// Returns false only when the level buffer cannot be allocated, which ends the whole run. A
// skipped or dropped complex returns true so that the next one is handled. The early returns leave
// N as far as it got and bypass the final amplitude test.
bool Measurer::correct_N_bound(unsigned char lead, int c, ECGData& data, MeasurementsByChannels& measurements)
{
    Measurements& record = measurements.measurements[lead];
    int* nMark = mark_entry(record.N, c);
    int* jMark = mark_entry(record.J, c);
    if (nMark == nullptr || jMark == nullptr)
        return true;
    // These refer to the record itself, so a changed N is seen at once by the guard and the line
    // fits, which look up the mark on their own.
    int& N = *nMark;
    int& J = *jMark;
    const LeadSamples s(data.filtered_signal[lead], data.samples_number);
    const LeadSamples b(data.base_line[lead], data.samples_number);
    const long long n = s.count();
    auto guarded = [&](long long shift, int limit) {
        return check_can_move_N_or_J(lead, data, measurements, c, static_cast<int>(shift), limit, N, 0);
    };
    // Follows N on each call, whereas near below keeps the answer from entry and later relaxes the
    // width and distance limits.
    auto width = [&]() { return static_cast<long long>(J) - N; };

    // Entry and local minimum.
    const bool near = width() <= onset::kNearWidth;
    if (N <= 2 || N >= n - 2)
        return true;
    // On a falling stretch N goes right to the bottom: with samples 9, 7, 5, 3, 4 and N on the 7,
    // v ends at 2 and N lands on the 3 if the tests allow it. On a rising stretch it goes left to
    // the foot, without the amplitude guard.
    if (s(N - 1) > s(N) && s(N) > s(N + 1)) {
        for (long long v = 0; N + v + 1 < n; ++v) {
            if (s(N + v + 1) >= s(N + v)) {
                if (width() + v > onset::kMinWidth && guarded(v, onset::kWideGuard))
                    N += static_cast<int>(v);
                break;
            }
        }
    } else if (s(N - 1) < s(N) && s(N) < s(N + 1)) {
        for (long long u = 0; N - u - 1 >= 0; ++u) {
            if (s(N - u) <= s(N - u - 1)) {
                if (width() - u > onset::kMinWidth || near)
                    N -= static_cast<int>(u);
                break;
            }
        }
    }
    if (N <= 2 || N >= n - 2)
        return true;

    // Straight-line fits from the first wave after N.
    const long long wave = first_wave_after_N(record, c);
    if (wave < 0)
        return true;
    if (wave != 0) {
        // The first fit begins half of frequency before the wave: at 500 and a wave at 1000 that
        // is 750. The second fit reads N after the first may have moved it, so the two calls
        // cannot be swapped.
        const long long from = std::max(1LL, static_cast<long long>(static_cast<double>(wave) - 0.5 * data.frequency));
        linearization_ECG(lead, static_cast<int>(wave), static_cast<int>(from), c, onset::kLinearTolerance, 0, data,
                          measurements);
        linearization_ECG_ot2(lead, static_cast<int>(wave), N, c, onset::kGrowTolerance, 0, data, measurements);
    }

    // Flat run.
    {
        long long k = 0;
        while (N + k < n - 2 && std::abs(s(N + k) - s(N + k + 1)) <= onset::kFlatStep)
            ++k;
        if (width() + k > onset::kMinWidth && guarded(k, onset::kWideGuard))
            N += static_cast<int>(k);
    }

    utils::dynamic_array<double> level;
    if (!build_level(s, level_scale(data, lead), level)) {
        m_state.report(StateCode::MEMORY_ERROR, "Measurer::correct_N_bounds: failed to allocate memory for 'ecg_k'");
        return false;
    }
    auto lev = [&](long long i) { return i >= 0 && i < n ? level.data()[i] : 0.0; };
    auto slope = [&](long long x) { return five_point_slope(level, x); };

    // Level step.
    {
        long long k = 0;
        // Goes ahead over small changes, then back while the change into the position is large, so
        // k can end up negative.
        while (N + k < n - 2 && N + k >= 0 && std::fabs(lev(N + k + 1) - lev(N + k)) < onset::kLevelStep)
            ++k;
        while (N + k > 2 && std::fabs(lev(N + k) - lev(N + k - 1)) > onset::kLevelStep)
            --k;
        if (guarded(k, onset::kWideGuard))
            N += static_cast<int>(k);
    }
    if (N <= 3 || N >= n - 3) {
        N = 0;
        return true;
    }

    bool restarted = false;
    bool windowed = false;
    long long k = 0;
    double d = 0.0;

    // Looks ahead from N + k for a slope that reaches threshold and is confirmed by the chord
    // angle; kMaxSlope or the end of the lead also stops it. k and d are shared with the caller:
    // the search goes on from the values they hold, and windows() then uses the d it stopped at.
    // Without advance the current d is tested before the first step.
    auto forward_search = [&](double threshold, bool advance) {
        for (;;) {
            if (advance) {
                ++k;
                if (N + k - 2 >= 0 && N + k + 2 <= n - 1)
                    d = slope(N + k);
            }
            advance = true;
            if (d >= threshold
                && check_angle_between_points(lead, static_cast<int>(k), 0, c, 3, onset::kAngleRising,
                                              onset::kAngleFalling, data, measurements))
                break;
            if (d >= onset::kMaxSlope || N + k + 2 >= n)
                break;
        }
        if (k != 0 && std::llabs(k) <= onset::kMaxMove && (width() + k > onset::kMinWidth || near)
            && guarded(k, onset::kWideGuard))
            N += static_cast<int>(k);
    };
    // The first fitting row shifts N without any guard, and windowed then ends the slope stage
    // before the base-line step.
    auto windows = [&]() {
        for (const SlopeWindow& window : onset::kWindows) {
            if (window.lead == lead && d >= window.from && d <= window.to) {
                N += window.shift;
                windowed = true;
                break;
            }
        }
    };
    // Moves N back by kLineSpan from just before the foot of a rise, or from N - 1 if N is not on
    // one. The stretch must keep each inner sample within the distance band of its chord and have
    // an angle in the given range; one sample outside the band cancels the move.
    auto line_step = [&]() {
        if (N < 1 || N > n - 2)
            return;
        long long m = 0;
        if (s(N - 1) < s(N) && s(N) < s(N + 1)) {
            bool found = false;
            for (; N - m - 1 >= 0; ++m) {
                if (s(N - m) <= s(N - m - 1)) {
                    found = true;
                    break;
                }
            }
            if (!found)
                return;
        }
        const long long x1 = N - m - 1;
        const long long x2 = x1 - onset::kLineSpan;
        if (x2 < 0)
            return;
        for (long long j = x1 - 1; j > x2; --j) {
            const double distance = chord_distance(static_cast<double>(x1), s(x1), static_cast<double>(x2), s(x2),
                                                   static_cast<double>(j), s(j));
            if (distance > onset::kLineFarthest || distance < onset::kLineNearest)
                return;
        }
        const double a
            = std::fabs(atan_degrees(static_cast<double>(s(x2) - s(x1)) / static_cast<double>(x2 - x1)));
        if (a >= onset::kLineAngleFrom && a < onset::kLineAngleTo)
            N = static_cast<int>(x2);
    };

    // Slope stage, restarted from J - 35 or J - 60 after a far base-line move.
    for (;;) {
        if (N <= 1 || N + 2 > n - 1)
            return true;
        k = 0;
        d = slope(N);
        bool to_windows = false;
        // On a steep slope k runs negative until the slope eases. If the move is accepted and the
        // curve at the new N is still steep by its angle, the forward search is skipped; otherwise
        // that search begins again from k = 0.
        if (d >= onset::kSteepSlope) {
            while (N + k + 2 < n && N + k - 2 > 2) {
                --k;
                d = slope(N + k);
                if (d < onset::kSteepSlope)
                    break;
            }
            if (k != 0) {
                const bool rejected
                    = (k < -onset::kMaxMove && !near) || (width() + k <= onset::kMinWidth && !near);
                if (!rejected) {
                    N += static_cast<int>(k);
                    to_windows = check_angle_between_points(lead, 0, 0, c, 1, onset::kAngleRising,
                                                            onset::kAngleFalling, data, measurements);
                }
                if (!to_windows)
                    k = 0;
            }
        }
        if (!to_windows)
            forward_search(onset::kForwardSlope, false);
        windows();
        line_step();
        // Each restart below happens with restarted set, so a second pass ends here at the latest
        // and the loop cannot run a third time.
        if (data.input_frequency == 250.0 || windowed || restarted)
            break;

        // Base-line step.
        const long long start = N;
        // The guard measures from the current N, not from start, so N can follow a slow drift
        // whose total span exceeds kBaseLineGuard.
        for (long long p = start; p < J && p < n; ++p) {
            if (b(p) != -1 && guarded(p - N, onset::kBaseLineGuard)) {
                N = static_cast<int>(p);
                if (p - start >= onset::kRestartMove)
                    restarted = true;
            }
        }
        if (!restarted) {
            // An N beyond J, or too close to it, is set back from J, and the slope stage runs
            // again from there.
            if (N > J) {
                N = J - onset::kRestartBeyondJ;
                restarted = true;
                continue;
            }
            if (width() <= onset::kRestartWidth) {
                N = J - onset::kRestartFromJ;
                restarted = true;
                continue;
            }
            break;
        }
        if (width() <= onset::kRestartWidth) {
            N = J - onset::kRestartFromJ;
            continue;
        }
        forward_search(onset::kRestartSlope, true);
        windows();
        line_step();
        break;
    }

    // Final step: a QRS without amplitude in the unfiltered samples is dropped.
    const LeadSamples u(data.signal[lead], data.samples_number);
    const long long from = std::max<long long>(N, 0);
    const long long to = std::min<long long>(static_cast<long long>(J) - 1, u.count() - 1);
    // An empty stretch counts as range 0.
    const long long range = from <= to ? u.range(from, to) : 0;
    if (range <= onset::kFlatQrsRange) {
        N = 0;
        J = 0;
    }
    if (data.input_frequency == 250.0 && N > 0) {
        // Goes back to the nearest sample whose base-line value is -1; if there is none, N stays.
        long long p = N;
        while (p >= 0 && b(p) != -1)
            --p;
        if (p >= 0)
            N = static_cast<int>(p);
    }
    return true;
}

} // namespace mirvan
