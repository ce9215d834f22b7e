/*
 * Turns the beat marks of one signal block into per-beat wave positions: the QRS complex with its
 * bounds, then P and T. p_significatius drives the work: it makes the low-passed signals, clears
 * old results and takes the beats in order, handing a QrsSlopes record from search to search while
 * the positions collect in BeatMarks. A zero entry there means not found, so the clearing has to
 * come before the searches. Q and S are checked against the level from cal_base and searched again
 * when they turn out implausible.
 */
#include "analysis/principal.h"

#include "analysis/delineatoraccess.h"
#include "analysis/ecgpuwave.h"
#include "analysis/prosen.h"

#include <cmath>

namespace mirvan {

namespace {

// Zeroes entries from..to, both ends included. qrs_mark is left out because it is the input of the
// delineation, and base_level because it holds doubles and is cleared on its own.
void clear_beats(BeatMarks& b, int from, int to)
{
    utils::dynamic_array<int>* arrays[] = { &b.p_on,   &b.p_peak, &b.p_end,   &b.qrs_on, &b.q_peak,  &b.qrs_end,
                                            &b.t_on,   &b.t_peak, &b.t_end,   &b.t_peak2, &b.t_type, &b.r_peak,
                                            &b.r2_peak, &b.s_peak, &b.q_cross, &b.s_cross };
    for (auto* a : arrays)
        for (int k = from; k <= to; ++k)
            (*a)[static_cast<std::size_t>(k)] = 0;
}

} // namespace

// Stops at the first array that cannot be had and leaves the later ones as they were, so the marks
// must not be used after false.
bool BeatMarks::allocate()
{
    utils::dynamic_array<int>* arrays[] = { &qrs_mark, &p_on,    &p_peak,  &p_end,  &qrs_on,  &q_peak,
                                            &qrs_end,  &t_on,    &t_peak,  &t_end,  &t_peak2, &t_type,
                                            &r_peak,   &r2_peak, &s_peak,  &q_cross, &s_cross };
    for (auto* a : arrays) {
        *a = utils::create_array<int>(CAPACITY);
        if (!a->usable())
            return false;
    }
    base_level = utils::create_array<double>(CAPACITY);
    return base_level.usable();
}

// Averages about 10 ms of signal ending 5 ms ahead of the onset. With T = 1 and an onset at 100
// the samples are 85 to 95, eleven values. A beat with no onset keeps the level it had.
void cal_base(int i, const DelineatorSignal& ecg_raw, BeatMarks& beats, double T)
{
    const int on = beats.qrs_on[static_cast<std::size_t>(i)];
    if (on == 0)
        return;
    const int w5 = nint(5 / T);
    const int w10 = nint(10 / T);
    long long from;
    long long to;
    if (on - w5 <= 1) {
        from = 1;
        to = on;
    } else {
        from = static_cast<long long>(on) - w5 - w10;
        to = on - w5;
        // With T = 1 and an onset at 10 the window would begin at -5, so it is cut to 1..5.
        if (from < 1)
            from = 1;
    }
    double sum = 0;
    long long count = 0;
    for (long long k = from; k <= to; ++k, ++count)
        sum += at(ecg_raw, k);
    beats.base_level[static_cast<std::size_t>(i)] = count > 0 ? sum / static_cast<double>(count) : 0;
}

void busca_soroll(int from, int to, const DelineatorSignal& signal, double& noise, int /*size*/)
{
    if (from < 0)
        from = 0;
    if (to < 0)
        to = 0;
    // An empty range would leave no window to divide by.
    if (to <= from) {
        noise = 0;
        return;
    }
    double sum = 0;
    long long windows = 0;
    // Each window takes in both its ends, so neighbours share a sample: 0 to 12 gives 0-5, 5-10
    // and 10-12, and the sum is divided by 3.
    for (long long c = from; c < to; c += 5) {
        const long long end = c + 5 < to ? c + 5 : to;
        double lo = at(signal, c);
        double hi = lo;
        for (long long k = c + 1; k <= end; ++k) {
            const double v = at(signal, k);
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
        sum += hi - lo;
        ++windows;
    }
    noise = std::fabs(sum / static_cast<double>(windows));
}

void test_pic(const DelineatorSignal& signal, int& position, double T, char kind)
{
    const long long w = nint(10 / T);
    const long long last = static_cast<long long>(signal.size()) - 1;
    long long from = position - w;
    long long to = position + w;
    // The window stays inside the signal.
    if (from < 0)
        from = 0;
    if (to > last)
        to = last;
    // A position outside the signal is left alone; an empty signal has last = -1 and so ends here.
    if (position < 0 || position > last)
        return;
    long long best = position;
    for (long long k = from; k <= to; ++k) {
        const double v = at(signal, k);
        // The comparison is strict, so on a flat stretch position does not move.
        if (kind == 'p' ? v > at(signal, best) : v < at(signal, best))
            best = k;
    }
    position = static_cast<int>(best);
}

void calcula_rmedio(double& rr_mean, int i, double T, const utils::dynamic_array<int>& qrs_mark)
{
    if (i >= 2) {
        const double d = qrs_mark[static_cast<std::size_t>(i)] - qrs_mark[static_cast<std::size_t>(i - 1)];
        // Only intervals between half and one and a half times the mean count. Up to beat 6 the
        // weight follows the beat number: at i = 3 a mean of 400 and d = 500 give (400 + 500) / 2
        // = 450. From beat 7 the new interval weighs one fifth, and the same pair gives 420.
        if (nint(0.5 * rr_mean) < d && d < nint(1.5 * rr_mean)) {
            if (i > 6)
                rr_mean = d / 5 + 4 * rr_mean / 5;
            else
                rr_mean = ((i - 2) * rr_mean + d) / (i - 1);
        }
        return;
    }
    if (rr_mean != 0)
        return;
    // The first interval becomes the mean only if it lies within 500 to 1000 ms. With T = 2 that
    // is 250 to 500 samples, and anything else is replaced by 325.
    const double d = qrs_mark[2] - qrs_mark[1];
    if (500 / T <= d && d <= 1000 / T)
        rr_mean = d;
    else
        rr_mean = 650 / T;
}

namespace {

// Steps 3 to 5 of a beat: the steepest slopes of the R wave, and for a QS
// complex its bounds.
void slopes_of_r_wave(const DelineationBlock& b, BeatMarks& beats, int i, QrsSlopes& q)
{
    const DelineatorSignal& d = b.ecg_bp_der;
    const int r = beats.r_peak[static_cast<std::size_t>(i)];
    q.up = peak2(r, d, 'i');
    double m_up = at(d, q.up);
    q.down = peak2(r, d, 'd');
    double m_down = at(d, q.down);
    if (!q.qs_flag) {
        if (m_up > 0.25 * q.der_amp) {
            // A strong upstroke widens the search to 70 ms on each side of R, and a steeper slope
            // found there replaces the first one.
            const Extremes before = maxmin(r - b.ms(70) > 0 ? r - b.ms(70) : 0, r, d, b.size);
            if (before.vmax > m_up) {
                m_up = before.vmax;
                q.up = before.imax;
            }
            const Extremes after = maxmin(r, r + b.ms(70), d, b.size);
            if (after.vmin < m_down) {
                m_down = after.vmin;
                q.down = after.imin;
            }
        }
        q.der_peak = std::fmax(std::fabs(m_up), std::fabs(m_down));
        if (m_up > 0.25 * q.der_amp) {
            // A further look, 70 to 30 ms before the upstroke and 40 to 100 ms after the
            // downstroke, accepts a slope above a fifth of der_peak and so moves up and down to an
            // outer deflection.
            const Extremes earlier = maxmin(q.up - b.ms(70), q.up - b.ms(30), d, b.size);
            if (earlier.vmax > q.der_peak / 5) {
                m_up = earlier.vmax;
                q.up = earlier.imax;
            }
            const Extremes later = maxmin(q.down + b.ms(40), q.down + b.ms(100), d, b.size);
            if (later.vmin < -q.der_peak / 5)
                q.down = later.imin;
        }
        return;
    }
    // In a QS complex r marks a trough, so the sides swap: the steepest fall is sought before r
    // and the steepest rise after it.
    const Extremes fall = maxmin(r - b.ms(150) > 0 ? r - b.ms(150) : 0, r, d, b.size);
    q.down = fall.imin;
    m_down = fall.vmin;
    const Extremes rise = maxmin(r, r + b.ms(180), d, b.size);
    q.up = rise.imax;
    m_up = rise.vmax;
    q.der_peak = std::fmax(std::fabs(m_up), std::fabs(m_down));

    int& on = beat(beats.qrs_on, i);
    on = cross(d, m_down / 5, q.down, 'i');
    const Extremes pre = maxmin(on - b.ms(35), on, d, b.size);
    // A rising slope just before the onset, at least a thirtieth of der_peak, shifts the onset to
    // its half-height crossing unless that lies 30 ms or more earlier.
    if (pre.vmax >= q.der_peak / 30) {
        const int c = cross(d, pre.vmax / 2, pre.imax, 'i');
        if (c > on - b.ms(30))
            on = c;
    }
    // Taken only when the falling slope precedes the rising one. The 50 ms limit counts from the
    // onset as the step above left it.
    if (-pre.vmin >= q.der_peak / 30 && pre.imin < pre.imax) {
        const int c = cross(d, pre.vmin / 2, pre.imin, 'i');
        if (c > on - b.ms(50))
            on = c;
    }
    int& end = beat(beats.qrs_end, i);
    end = cross(d, m_up / 5, q.up, 'd');
    if (end - on < b.ms(80)) {
        const Extremes late = maxmin(r, r + b.ms(180), d, b.size);
        if (late.vmax > m_up)
            end = cross(d, late.vmax / 5, late.imax, 'd');
    }
    const Extremes post = maxmin(end, end + b.ms(20), d, b.size);
    // The end is corrected likewise from the 20 ms after it, and is not moved later by 30 ms or
    // more.
    if (-post.vmin >= q.der_peak / 20) {
        const int c = cross(d, post.vmin / 2, post.imin, 'd');
        if (c < end + b.ms(30))
            end = c;
    }
}

} // namespace

bool p_significatius(DelineationBlock& b, int n, BeatMarks& beats, double& rr_mean)
{
    const double T = b.T;
    // Low-passed signal and its derivative for the P and T searches.
    const std::size_t entries = b.ecg_bp.size();
    b.ecg_lp = utils::create_array<double>(entries);
    b.ecg_lp_der = utils::create_array<double>(entries);
    // Checked before the marks are cleared, so a false return leaves beats and rr_mean untouched.
    if (!b.ecg_lp.usable() || !b.ecg_lp_der.usable())
        return false;
    const int lp_end = b.block_end < static_cast<int>(entries) ? b.block_end : static_cast<int>(entries);
    double factor = 0;
    fpb(b.ecg_bp, b.ecg_lp, lp_end, b.frequency, 40);
    normaliz_i(b.ecg_lp, lp_end, b.frequency, 10, factor);
    der(b.ecg_lp, b.ecg_lp_der, lp_end, b.frequency);
    normaliz_i(b.ecg_lp_der, lp_end, b.frequency, 2, factor);

    if (n > BeatMarks::BLOCK_BEATS)
        n = BeatMarks::BLOCK_BEATS;
    // The division is between ints, so the fraction is lost: marks 100 and 1101 with n = 4 give
    // 1001 / 3 = 333.
    rr_mean = n > 1 ? static_cast<double>((beats.qrs_mark[static_cast<std::size_t>(n)] - beats.qrs_mark[1]) / (n - 1))
                    : 0.0;
    clear_beats(beats, 0, BeatMarks::BLOCK_BEATS);
    beats.base_level.clear_values();

    for (int i = 1; i <= n; ++i) {
        const int mark = beats.qrs_mark[static_cast<std::size_t>(i)];
        // A beat needs more than 500 ms of block after its mark, 250 samples at T = 2. From the
        // first beat that lacks it, the entries stay zero.
        if (b.block_end - mark <= nint(500 / T))
            break;
        // A beat without a mark is passed over.
        if (mark == 0)
            continue;
        QrsSlopes q;
        // slopes_of_r_wave starts from r_peak, which was zeroed above, so onar has to come first.
        onar(b, beats, i, q);
        slopes_of_r_wave(b, beats, i, q);

        q.q_search = true;
        q.s_search = true;
        const bool ordinary = beats.r2_peak[static_cast<std::size_t>(i)] == 0 && !q.qs_flag;
        bool run_q = true;
        bool run_s = true;
        // A rejected Q or S switches off its search flag and starts another pass; otherwise the
        // loop ends after one.
        for (;;) {
            if (ordinary) {
                if (run_q)
                    onaq(b, beats, i, q);
                if (run_s)
                    onas(b, beats, i, q);
            }
            onap1(b, beats, i, q.der_peak);
            // The level depends on qrs_on and is used by the crossings below, so it is worked out
            // on each pass, after the Q search.
            cal_base(i, b.ecg_raw, beats, T);

            const int r = beats.r_peak[static_cast<std::size_t>(i)];
            const bool positive = at(b.ecg_raw, r) > 0;
            if (ordinary && beats.q_peak[static_cast<std::size_t>(i)] != 0) {
                int& q_cross = beat(beats.q_cross, i);
                if (positive) {
                    q_cross = cross(b.ecg_raw, beats.base_level[static_cast<std::size_t>(i)],
                                    beats.q_peak[static_cast<std::size_t>(i)], 'd');
                    // A Q whose crossing falls beyond R, with the mark more than 10 ms past the Q,
                    // is dropped. Its onset goes too, so both searches run again.
                    if (q_cross > r && mark > beats.q_peak[static_cast<std::size_t>(i)] + b.ms(10)) {
                        q.q_search = false;
                        beat(beats.qrs_on, i) = 0;
                        beat(beats.q_peak, i) = 0;
                        q_cross = 0;
                        run_q = true;
                        run_s = true;
                        continue;
                    }
                } else {
                    q_cross = r;
                }
            }
            if (ordinary && beats.s_peak[static_cast<std::size_t>(i)] != 0) {
                int& s_cross = beat(beats.s_cross, i);
                if (positive) {
                    s_cross = cross(b.ecg_raw, beats.base_level[static_cast<std::size_t>(i)],
                                    beats.s_peak[static_cast<std::size_t>(i)], 'i');
                    // The mirror case for S. Q and the onset stand, so only onas is repeated.
                    if (s_cross < r && mark < beats.s_peak[static_cast<std::size_t>(i)] - b.ms(10)) {
                        q.s_search = false;
                        s_cross = 0;
                        beat(beats.s_peak, i) = 0;
                        beat(beats.qrs_end, i) = 0;
                        run_q = false;
                        run_s = true;
                        continue;
                    }
                } else {
                    s_cross = r;
                }
            }
            break;
        }

        onat3(b, beats, i, rr_mean);
        // r refers to the stored entry, so test_pic moves r_peak itself. This comes last, so the
        // steps above worked from the unmoved position.
        int& r = beat(beats.r_peak, i);
        if (r != 0)
            test_pic(b.ecg_raw, r, T, q.qs_flag ? 'v' : 'p');
    }
    if (n < BeatMarks::BLOCK_BEATS)
        clear_beats(beats, n + 1, BeatMarks::BLOCK_BEATS);
    return true;
}

} // namespace mirvan
