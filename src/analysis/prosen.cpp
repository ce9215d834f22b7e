/*
 * Places the onset, peaks and end of the QRS complex, the P wave and the T wave of one beat by
 * walking along raw and filtered signals and their derivatives. The R peak has to be settled
 * first, because the Q and S searches measure from it; the P search then starts from the QRS onset
 * and the T search from the R peak and QRS end. Results go into BeatMarks, where 0 stands for an
 * absent mark. Neighbouring beats set limits too: the T end of beat i - 1 and the QRS mark of beat
 * i + 1. In the walks, 'i' goes back in time and 'd' goes forward.
 */
#include "analysis/prosen.h"

#include "analysis/delineatoraccess.h"

#include <algorithm>
#include <cmath>

namespace mirvan {

// --- QRS ---

void onar(const DelineationBlock& b, BeatMarks& beats, int i, QrsSlopes& q)
{
    // K and J are the band-passed slopes at the derivative peaks after and before the mark. Of q,
    // only der_amp and qs_flag are written here; up, down, der_peak and the search flags must hold
    // this beat's values before onaq and onas read them.
    const DelineatorSignal& d = b.ecg_bp_der;
    const DelineatorSignal& bp = b.ecg_bp;
    const int m = beats.qrs_mark[static_cast<std::size_t>(i)];
    int& r_peak = beat(beats.r_peak, i);
    int& r2_peak = beat(beats.r2_peak, i);

    q.qs_flag = false;
    int pd = peak2(m, d, 'd');
    int pi = peak2(m, d, 'i');
    const double K = at(d, pd);
    const double J = at(d, pi);
    q.der_amp = std::fmax(std::fabs(J), std::fabs(K));

    // With a positive J, one slope must be more than twice the other. J = 1 and K = -3 pass, since
    // 3 > 2; J = 2 and K = -1.5 do not, since neither 1.5 > 4 nor 2 > 3 holds, and the mark itself
    // becomes R.
    const bool unbalanced = (at(bp, m) < 0 || J > 0) && K < 0 && (-K > 2 * J || J > -2 * K);
    if (!unbalanced) {
        r_peak = m;
        r2_peak = 0;
        return;
    }
    if (at(bp, m) > 0 && J > 0) {
        bool two_r = false;
        // The steeper side is searched for a second R. With K = -3, the next slope peak beyond the
        // zero crossing must measure between 1.95 and 4.05; that crossing becomes S and the one
        // after it the second R. The mirrored branch walks back, so there the mark is the second R
        // and the crossing found is the first.
        if (std::fabs(K) > std::fabs(J)) {
            const int z = zero(d, pd, 'd');
            const int p = peak2(z, d, 'd');
            const double v = std::fabs(at(d, p));
            if (0.65 * std::fabs(K) < v && v < 1.35 * std::fabs(K)) {
                beat(beats.s_peak, i) = z;
                r2_peak = zero(d, z, 'd');
                r_peak = m;
                two_r = true;
            }
        } else if (std::fabs(J) > std::fabs(K)) {
            const int z = zero(d, pi, 'i');
            const int p = peak2(z, d, 'i');
            const double v = std::fabs(at(d, p));
            if (0.65 * std::fabs(J) < v && v < 1.35 * std::fabs(J)) {
                beat(beats.s_peak, i) = z;
                r_peak = zero(d, z, 'i');
                r2_peak = m;
                two_r = true;
            }
        }
        // Equal slopes make an ordinary complex.
        if (!two_r || std::abs(r2_peak - r_peak) > b.ms(150)) {
            r_peak = m;
            r2_peak = 0;
            return;
        }
        // Both slope peaks are looked up from the two R positions before test_pic is given those
        // marks. They set the outer edges: the end lies where the slope after the second R has
        // fallen to a fifth of its peak, and the onset likewise before the first R. This is the
        // one path of onar that writes qrs_on and qrs_end.
        pd = peak2(r2_peak, d, 'd');
        pi = peak2(r_peak, d, 'i');
        test_pic(b.ecg_raw, r2_peak, b.T, 'p');
        if (beats.s_peak[static_cast<std::size_t>(i)] != 0)
            test_pic(b.ecg_raw, beat(beats.s_peak, i), b.T, 'v');
        test_pic(b.ecg_raw, r_peak, b.T, 'p');
        int& end = beat(beats.qrs_end, i);
        end = cross(d, at(d, pd) / 5, pd, 'd');
        beat(beats.s_cross, i) = cross(b.ecg_raw, at(b.ecg_raw, end), r2_peak, 'i');
        int& on = beat(beats.qrs_on, i);
        on = cross(d, at(d, pi) / 5, pi, 'i');
        beat(beats.q_cross, i) = cross(b.ecg_raw, at(b.ecg_raw, on), r_peak, 'd');
        beat(beats.q_peak, i) = 0;
        return;
    }
    r2_peak = 0;
    const int z1 = zero(d, pd, 'd');
    const int z2 = zero(d, pi, 'i');
    // A dominant downstroke, or a mark closer to the next zero crossing than to the previous one,
    // makes the later crossing the R candidate. K is negative, so -K / 10 is positive: with K =
    // -2, the slope peak after z1 may be at most 0.2. If this or the distance test fails, the
    // earlier crossing is tried.
    if (std::fabs(K) > 1.4 * std::fabs(J) || m - z2 > z1 - m) {
        const int p = peak2(z1, d, 'd');
        if (z1 - m <= b.ms(150) && at(d, p) <= -K / 10) {
            r_peak = z1;
            return;
        }
    }
    const int z = z2;
    const Extremes before = maxmin(z - b.ms(60), z, d, b.size);
    // The earlier crossing is refused when it is too far back, when the slope stays below -J / 10
    // in the 60 ms before it, or when it lies clearly below zero. With -1.2 at the mark, a value
    // under -0.2 at z is enough. The mark then serves as R and qs_flag tells the caller so.
    if (m - z > b.ms(140) || before.vmax < -J / 10 || at(bp, z) < -std::fabs(at(bp, m)) / 6) {
        r_peak = m;
        q.qs_flag = true;
    } else {
        r_peak = z;
    }
}

void onaq(const DelineationBlock& b, BeatMarks& beats, int i, QrsSlopes& q)
{
    // Looks back from q.up for a Q wave, in the band-passed derivative when its slopes are strong
    // enough, otherwise in the raw one. Once q.q_search is cleared, the beat ends in the rule for
    // an onset without Q, which computes on afresh, so a value from a refused search is not kept.
    const DelineatorSignal& d = b.ecg_bp_der;
    const DelineatorSignal& raw = b.ecg_raw;
    const int R = beats.r_peak[static_cast<std::size_t>(i)];
    const int mark = beats.qrs_mark[static_cast<std::size_t>(i)];
    int& q_peak = beat(beats.q_peak, i);

    const int zE = zero(b.ecg_raw_der, q.up + 1, 'i');
    const int zD = zero(d, q.up, 'i');
    if (R - zE > b.ms(80) && R <= mark)
        q.q_search = false;

    int on = 0;
    bool with_q = false;
    if (q.q_search) {
        const int q1 = peak2(zD, d, 'i');
        const int q2 = peak2(q.up, d, 'i');
        const bool weak = std::fabs(at(d, q1)) <= q.der_peak / 12
            || (q2 > q1 && std::fabs(at(d, q2)) < q.der_peak / 50);
        if (!weak) {
            // Q from the band-passed derivative.
            if (R - q1 > b.ms(90))
                q.q_search = false;
            else if (zD - q1 > b.ms(30) && R <= mark)
                q.q_search = false;
            // The onset is where the slope of the Q wave has dropped to 1 / 1.8 of its peak, or
            // the turning point when that comes later, so the walk cannot run past it into an
            // earlier wave.
            on = cross(d, at(d, q1) / 1.8, q1, 'i');
            const int turn = busca_pic1(q1, d, 0, 'i');
            if (turn > on)
                on = turn;
            if (R - on > b.ms(120))
                q.q_search = false;
            // A deflection in the 30 ms before the onset may still belong to the complex. A
            // candidate is refused when it lies 40 ms or more before the current onset, which
            // keeps a distant slope from dragging it away. The second test starts from the onset
            // that the first may have moved.
            const Extremes pre = maxmin(on - b.ms(30), on, d, b.size);
            if (std::fabs(pre.vmin) >= q.der_peak / 20) {
                const int c = cross(d, pre.vmin / 1.8, pre.imin, 'i');
                if (c > on - b.ms(40))
                    on = c;
            }
            if ((pre.imax < pre.imin || std::fabs(pre.vmin) < q.der_peak / 20) && std::fabs(pre.vmax) > q.der_peak / 20) {
                const int c = cross(d, pre.vmax / 15, pre.imax, 'i');
                if (c > on - b.ms(40))
                    on = c;
            }
            with_q = q.q_search;
        } else {
            // Q from the raw derivative.
            int qr = peak2(zE, b.ecg_raw_der, 'i');
            test_pic(b.ecg_raw_der, qr, b.T, 'v');
            const double a = std::fabs(at(b.ecg_raw_der, qr));
            if (a < q.der_peak / 10 - 0.03 || zE - qr > b.ms(30)) {
                q.q_search = false;
            } else {
                on = cross(raw, at(b.ecg_raw_der, qr) / 2.8, qr, 'i');
                if (R - on > b.ms(80))
                    q.q_search = false;
                else
                    with_q = true;
            }
        }
    }
    if (with_q) {
        q_peak = zE;
    } else {
        // Onset without a Q wave.
        const double du = at(d, q.up);
        // The divisor grows with the slope so that the level stays low for steep complexes: a
        // slope of 4.2 gives 4.2 / 28 = 0.15, a slope of 2 gives 2 / 8 = 0.25 and a slope of 1
        // gives 0.2.
        const double divisor = du >= 4 ? 28 : du >= 3 ? 18 : du >= 1.5 ? 8 : 5;
        on = cross(d, du / divisor, q.up, 'i');
        const Extremes pre = maxmin(on - b.ms(30), on, d, b.size);
        if (pre.vmax >= q.der_peak / 50) {
            // This changes the caller's structure, so code that reads q.up after onaq sees the
            // earlier rise, even when the onset itself is not moved.
            q.up = pre.imax;
            const int c = cross(raw, at(raw, pre.imax) / 1.5, pre.imax, 'i');
            if (c > on - b.ms(36))
                on = c;
        }
        q_peak = 0;
    }
    int& qrs_on = beat(beats.qrs_on, i);
    qrs_on = on;
    // The onset must come after the T end of the beat before: 480 with a T end at 500 becomes 501.
    // The T marks of beat i - 1 therefore have to be final before this runs for beat i.
    if (i > 1) {
        const int previous_t_end = beats.t_end[static_cast<std::size_t>(i - 1)];
        if (on <= previous_t_end)
            qrs_on = previous_t_end + 1;
    }
    if (q_peak != 0)
        test_pic(raw, q_peak, b.T, 'v');
}

void onas(const DelineationBlock& b, BeatMarks& beats, int i, QrsSlopes& q)
{
    // Walks forward from q.down to find an S wave and the QRS end. Several limits apply only when
    // R is not before the mark; a complex whose R precedes its mark may keep a later or weaker S.
    const DelineatorSignal& d = b.ecg_bp_der;
    const DelineatorSignal& raw = b.ecg_raw;
    const int R = beats.r_peak[static_cast<std::size_t>(i)];
    const int m = beats.qrs_mark[static_cast<std::size_t>(i)];
    int& s_peak = beat(beats.s_peak, i);

    int zE = zero(b.ecg_raw_der, q.down, 'd');
    int zD = zero(d, q.down, 'd');
    if (zE - R > b.ms(130) && R >= m)
        q.s_search = false;
    // If the downstroke ends before a mark that is negative in the raw signal, the mark is taken
    // as S. Setting zE to m also lets the band-passed branch below be chosen without the test on
    // p3.
    if (zD < m && at(raw, m) < 0) {
        zE = m;
        zD = m;
    }

    int end = 0;
    bool with_s = false;
    if (q.s_search) {
        int s1;
        const Extremes after = maxmin(zD, zD + b.ms(80), d, b.size);
        s1 = after.imax;
        if (after.vmax < q.der_peak / 10)
            s1 = peak2(zD, d, 'd');
        const int p3 = peak2(q.down, d, 'd');
        bool decided = false;
        if (at(d, s1) > q.der_peak / 30
            && ((p3 >= s1 && std::fabs(at(d, p3)) < q.der_peak / 50) || zE == m)) {
            // End from the band-passed derivative.
            const double v = at(d, s1);
            // The end level is a smaller share of a steeper return: v = 6.4 gives 0.64 and v = 4
            // gives 0.5, while v = 3 uses a third and gives 1.
            const double divisor = v >= 6.2 ? 10 : v >= 4.75 ? 9 : v >= 4 ? 8 : 3;
            end = cross(d, v / divisor, s1, 'd');
            // Dividing by b.T turns 10 ms into samples, 5 when T is 2, which moves the start off
            // s1. A turn before the end is accepted only if the slope there is already below a
            // fifteenth of der_peak.
            const int turn = busca_pic1(nint(s1 + 10 / b.T), d, 0, 'd');
            if (end > turn && at(d, turn) < q.der_peak / 15)
                end = turn;
            decided = true;
        } else {
            // End from the raw derivative.
            s1 = peak2(zE, b.ecg_raw_der, 'd');
            test_pic(b.ecg_raw_der, s1, b.T, 'p');
            if (std::fabs(at(b.ecg_raw_der, s1)) < q.der_peak / 10 && R >= m) {
                q.s_search = false;
            } else {
                end = cross(b.ecg_raw_der, at(b.ecg_raw_der, s1) / 3, s1, 'd');
                const int turn = busca_pic1(nint(s1 + 10 / b.T), d, 0, 'd');
                if (turn < end)
                    end = turn;
                decided = true;
            }
        }
        if (decided) {
            // Width check.
            if (end - R > b.ms(200)) {
                // A complex this wide gets a second walk at a fifth of the band-passed slope, and
                // a turn now counts up to a third of der_peak. If the end is still more than 200
                // ms after R, and R is not before the mark, the S is dropped and the end is
                // computed without it.
                end = cross(d, at(d, s1) / 5, s1, 'd');
                const int turn = busca_pic1(nint(s1 + 10 / b.T), d, 0, 'd');
                if (end > turn && at(d, turn) < q.der_peak / 3)
                    end = turn;
                if (end - R > b.ms(200) && R >= m)
                    q.s_search = false;
                else
                    with_s = true;
            } else {
                with_s = true;
            }
        }
    }
    if (with_s) {
        s_peak = zE;
    } else {
        end = cross(d, at(d, q.down) / 5, q.down, 'd');
        const int c = peak2(nint(q.down + 10 / b.T), d, 'd');
        if (c < end)
            end = c;
        s_peak = 0;
    }
    // The end may not precede the mark: with the mark at 300, an end of 295 is stored as 301.
    beat(beats.qrs_end, i) = end < m ? m + 1 : end;
    if (s_peak != 0)
        test_pic(raw, s_peak, b.T, 'v');
}

// --- P wave ---

namespace {

// The signals of a P search. onap1 takes the extremes and walks on the raw
// signal and the window searches and crossings on the low-passed derivative;
// the earlier form takes all of these from one signal.
struct PSignals
{
    const DelineatorSignal& extremes; // window extremes (step 3)
    const DelineatorSignal& slopes;   // fall-back extremes, slides, zero crossings
    const DelineatorSignal& walks;    // onset and end walks
    const DelineatorSignal& level;    // base level and amplitude tests
    const DelineatorSignal& noise;    // noise
    // The earlier form: fixed thresholds, end walk from the later extreme, no
    // 9-sample rule, the peak kept from the zero crossings.
    bool early;
};

// Each pass takes the two extremes of a window before the QRS, walks out to the P onset and end,
// and then tests noise, order and width; a refused pass clears all three marks. i must be at least
// 1, because t_end of beat i - 1 is read even for the first beat.
void p_search(const DelineationBlock& b, const PSignals& x, BeatMarks& beats, int i, double der_peak)
{
    const int qrs_on = beats.qrs_on[static_cast<std::size_t>(i)];
    const int mark = beats.qrs_mark[static_cast<std::size_t>(i)];
    const int previous_t_end = i > 1 ? beats.t_end[static_cast<std::size_t>(i - 1)] : 0;
    int& p_on = beat(beats.p_on, i);
    int& p_peak = beat(beats.p_peak, i);
    int& p_end = beat(beats.p_end, i);
    const bool zero_thresholds = !x.early && b.input_frequency == 1000.0;

    p_peak = 0;
    // A QRS onset within 30 ms of the block's start leaves no room for a P
    // wave (its level would be read before the block).
    if (qrs_on <= b.ms(30)) {
        p_on = 0;
        p_end = 0;
        return;
    }
    int start = qrs_on - b.ms(200) > 0 ? qrs_on - b.ms(200) : 0;
    int end = qrs_on - b.ms(30) > 0 ? qrs_on - b.ms(30) : 0;
    bool second_try = false;

    while (p_peak == 0) {
        // Unless other steps move it, the start goes from 200 to 250 ms before the QRS onset, and
        // the next shift reaches 300 and stops, so two windows are tried. The second needs a T end
        // in the beat before that does not pass the start; otherwise one window decides.
        if (qrs_on - start >= b.ms(300))
            break;
        bool retry_earlier = false;
        if (i > 1 && previous_t_end != 0) {
            retry_earlier = true;
            if (previous_t_end > start) {
                start = previous_t_end;
                retry_earlier = false;
            }
        }
        bool found = false;
        for (;;) { // step 3; a P end in the QRS repeats from here once
            // The window never starts before the block (an earlier window
            // of a beat near the block's start would).
            if (end < 0)
                end = 0;
            if (start < 0)
                start = 0;
            Extremes e = maxmin(start, end, x.extremes, b.size);
            if (e.imin <= e.imax && qrs_on - e.imax < b.ms(30)) {
                end = qrs_on - b.ms(30);
                start = start - b.ms(30) > 0 ? start - b.ms(30) : 0;
                e = maxmin(start, end, x.slopes, b.size);
            }
            // Presence tests.
            double base = 0;
            {
                double sum = 0;
                int count = 0;
                for (int k = qrs_on - b.ms(15); k <= qrs_on - 1; ++k, ++count)
                    sum += at(x.level, k);
                base = count > 0 ? sum / count : 0;
            }
            double dev = 0;
            for (int k = start; k <= end; ++k)
                dev = std::fmax(dev, std::fabs(at(x.level, k) - base));
            // The window must leave the mean level of the 15 ms before the QRS by more than a
            // thirtieth of the height at the mark. If the mark stands 1.5 above that level, a
            // largest deviation of 0.05 or less means no P wave.
            if (std::fabs(at(x.level, mark) - base) / 30 >= dev)
                break;
            const double small = der_peak / 100;
            // Weak slopes are refused only when they are also uneven. With der_peak = 4 the limit
            // is 0.04: extremes of 0.03 and -0.01 are refused, since 0.03 > 0.015, but 0.03 and
            // -0.025 go on as a small, symmetric wave.
            if (e.vmax < small && std::fabs(e.vmin) < small
                && (std::fabs(e.vmin) / 1.5 > e.vmax || e.vmax > 1.5 * std::fabs(e.vmin)))
                break;
            // The extremes in time order.
            const bool min_first = e.imin <= e.imax;
            const int e1 = min_first ? e.imin : e.imax;
            const int e2 = min_first ? e.imax : e.imin;
            const double val1 = min_first ? e.vmin : e.vmax;
            const double val2 = min_first ? e.vmax : e.vmin;
            const int z1 = zero(x.slopes, e1, 'd');
            const int z2 = zero(x.slopes, e2, 'i');
            // The peak is the middle between the zero crossing after the first extreme and the one
            // before the second. It is not recomputed when the loop below moves pos.
            p_peak = nint((z1 + z2) * 0.5);
            const double threshold = zero_thresholds ? 0 : at(x.walks, e1) / 1.35;
            int pos = e1;
            int on = 0;
            bool accepted = false;
            for (;;) { // step 7
                on = cross(x.walks, threshold, pos, 'i');
                // The 239 here and the 20 added to start below are counts of samples, so their
                // length in time changes with the sampling rate, unlike the limits that go through
                // b.ms.
                const bool slide = qrs_on - on > 239 || (i > 1 && previous_t_end != 0 && on <= previous_t_end);
                if (!slide) {
                    double noise = 0;
                    busca_soroll(on - 40, on - 5, x.noise, noise, b.size);
                    // When noise ahead of the onset rivals the height of a short rise, the walk
                    // restarts from an earlier maximum of at least half val1. That maximum lies at
                    // least 15 ms before pos, so pos only moves back and the repeats come to an
                    // end.
                    if (1.5 * noise > std::fabs(at(x.level, on) - at(x.level, p_peak)) && p_peak - on < b.ms(40)
                        && previous_t_end < pos - b.ms(15) && start <= pos - b.ms(15)) {
                        const Extremes earlier = maxmin(start, pos - b.ms(15), x.slopes, b.size);
                        if (earlier.vmax >= 0.5 * val1) {
                            pos = earlier.imax;
                            continue;
                        }
                    }
                    accepted = true;
                    break;
                }
                // Slide the window.
                start += 20;
                // The moved start is kept after this loop, so the noise test and a possible next
                // window use it. With less than 20 ms left the window is given up.
                if (start > end - b.ms(20))
                    break;
                pos = maxmin(start, end, x.slopes, b.size).imax;
            }
            if (!accepted)
                break;
            p_on = on;
            const double end_threshold = zero_thresholds ? 0 : 0.5 * val2;
            int pend = cross(x.walks, end_threshold, x.early ? e2 : e1, 'd');
            // An end that runs into the QRS is replaced by the place of the lowest slope value
            // between e2 and the onset. If that is the onset too, the step repeats once with a
            // window end 10 ms earlier; after that the end is set to the sample before the QRS.
            if (pend >= qrs_on)
                pend = maxmin(e2, qrs_on, x.slopes, b.size).imin;
            p_end = pend;
            // This matters for the order and noise tests below, not for the result: an accepted P
            // wave of this form gets its midpoint as peak at the end of the function.
            if (!x.early && (std::abs(p_peak - p_end) <= 9 || std::abs(p_peak - p_on) <= 9))
                p_peak = e1;
            if (p_end >= qrs_on) {
                if (!second_try) {
                    end -= b.ms(10);
                    second_try = true;
                    continue;
                }
                p_end = qrs_on - 1;
            }
            found = true;
            break;
        }
        if (found) {
            double noise = 0;
            busca_soroll(start, end, x.noise, noise, b.size);
            const int previous = beats.t_end[static_cast<std::size_t>(i - 1)];
            // An accepted wave has onset, peak and end in strictly rising order, starts no earlier
            // than the T end before it, lasts at most 180 ms, and differs between peak and end by
            // more than 1.5 times the noise.
            if (1.5 * noise >= std::fabs(at(x.level, p_peak) - at(x.level, p_end)) || p_on >= p_end || p_end <= p_peak
                || p_on >= p_peak || p_on < previous || p_end - p_on > b.ms(180))
                found = false;
        }
        if (!found) {
            p_on = 0;
            p_peak = 0;
            p_end = 0;
        }
        end -= b.ms(50);
        start -= b.ms(50);
        if (!retry_earlier)
            break;
    }
    // An onset at 400 and an end at 495 give a peak at 400 + 47 = 447.
    if (!x.early && p_on != 0 && p_end != 0)
        p_peak = p_on + (p_end - p_on) / 2;
}

} // namespace

void onap1(const DelineationBlock& b, BeatMarks& beats, int i, double der_peak)
{
    // The five signals share one type and are matched by position, so swapping two of them would
    // compile without a warning. The structure holds references and must not outlive the call.
    const PSignals x { b.ecg_raw, b.ecg_lp_der, b.ecg_raw, b.ecg_bp, b.ecg_raw, false };
    p_search(b, x, beats, i, der_peak);
}

void onap(const DelineationBlock& b, const DelineatorSignal& search, const DelineatorSignal& level,
          const DelineatorSignal& noise, BeatMarks& beats, int i, double der_peak)
{
    const PSignals x { search, search, search, level, noise, true };
    p_search(b, x, beats, i, der_peak);
}

// --- T wave ---

TWindow onat3_window(const DelineationBlock& b, const BeatMarks& beats, int i, double rr_mean, bool early)
{
    // rr_mean is in samples. With T = 2 and rr_mean = 420, the limits are 450, 400 and 300, so S
    // is 600 and G is 250; onat3 then searches from 50 to 325 samples after R.
    const double T = b.T;
    const int r = beats.r_peak[static_cast<std::size_t>(i)];
    const int qrs_end = beats.qrs_end[static_cast<std::size_t>(i)];
    const int next = beats.qrs_mark[static_cast<std::size_t>(i + 1)];
    TWindow w;
    // Beat-interval class.
    if (rr_mean > 900 / T) {
        w.S = 800;
        w.G = 280;
    } else if (rr_mean > 800 / T) {
        w.S = 600;
        w.G = 250;
    } else if (rr_mean > 600 / T) {
        w.S = 450;
        w.G = 200;
    } else {
        w.S = 450;
        w.G = 170;
    }
    w.ws = r + b.ms(100);
    w.we = early ? r + nint(w.S / T) : r + nint((w.S + 50) / T);
    if (early && i > 1) {
        bool fail = false;
        inifinestres(rr_mean, b.block_end, r, 100, static_cast<int>(w.S), &w.ws, &w.we, T, &fail);
        if (fail) {
            w.searched = false;
            return w;
        }
    }
    // Both borders move by the same amount, so a wide QRS shifts the window without shortening it.
    // With T = 1 and a QRS end 80 after R, the start goes from 100 to 130 and the end also gains
    // 30.
    if (qrs_end + b.ms(50) >= w.ws) {
        w.we = w.we + (qrs_end + b.ms(50) - w.ws);
        w.ws = qrs_end + b.ms(50);
    }
    if (next > 0 && next - b.ms(210) < w.we)
        w.we = next - b.ms(210);
    // A zero mark at i + 1 means that no beat follows, and this fixed end then replaces the one
    // worked out above. The mark array therefore needs an entry after the last beat.
    if (next == 0)
        w.we = r + b.ms(400);
    return w;
}

void onat3_tidy_up(const DelineationBlock& b, TPositions& t)
{
    // Codes 2 and 3 arrive with one peak and no onset, and that peak becomes the onset. With peak
    // 700, peak2 0 and end 800, the onset becomes 700, the peak is cleared and then set to the
    // midpoint 750.
    if (t.on == 0) {
        if (t.peak2 > 0 && t.peak2 < t.peak) {
            t.on = t.peak2;
            t.peak2 = 0;
        } else if (t.peak > 0 && t.peak < t.peak2) {
            t.on = t.peak;
            t.peak = t.peak2;
            t.peak2 = 0;
        } else if (t.peak == 0) {
            t.on = t.peak2;
            t.peak2 = 0;
        } else if (t.peak > 0 && t.peak2 == 0) {
            t.on = t.peak;
            t.peak = 0;
        } else if (t.peak == t.peak2) {
            t.peak2 = 0;
        }
    }
    if (t.peak == t.peak2)
        t.peak2 = 0;
    if (t.peak == 0 && t.peak2 == 0 && t.on != 0 && t.end != 0)
        t.peak = t.on + (t.end - t.on) / 2;
    // For a wave with a single peak, or a peak within 9 samples of the onset, the raw signal
    // decides. If its minimum is at a border, the maximum is the peak, and the other way round; if
    // neither is at a border, the peak stays.
    if (t.on != 0 && t.end != 0
        && (t.peak2 == 0 || t.peak == 0 || std::abs(t.on - t.peak) <= 9 || std::abs(t.on - t.peak2) <= 9)) {
        const Extremes raw = maxmin(t.on, t.end, b.ecg_raw, b.size);
        if (raw.imin == t.on || raw.imin == t.end)
            t.peak = raw.imax;
        else if (raw.imax == t.on || raw.imax == t.end)
            t.peak = raw.imin;
    }
}


namespace {

// The raw signal and base level of a T search: the block's arrays (onat3) or
// plain arrays (the earlier form).
struct TSignals
{
    const DelineatorSignal* raw = nullptr;
    const double* plain_raw = nullptr;
    std::size_t plain_size = 0;
    const double* plain_base = nullptr;

    double sample(long long k) const
    {
        if (raw != nullptr)
            return at(*raw, k);
        return k >= 0 && static_cast<std::size_t>(k) < plain_size ? plain_raw[k] : 0.0;
    }
};

// Divisor K of the end threshold by the code's row.
double end_divisor(int code, double a)
{
    // A larger divisor lets the end walk go further down the slope. The rows differ in their
    // limits: a slope of 0.32 gives 5 here but 6 for the other codes.
    if (code == 0 || code == 1)
        return a >= 0.41 ? 7 : a >= 0.35 ? 6 : a >= 0.25 ? 5 : a >= 0.1 ? 4 : 3.5;
    if (code == 2)
        return a >= 0.41 ? 7 : a >= 0.3 ? 6 : a >= 0.2 ? 5 : a > 0.1 ? 4 : 3.5;
    return a >= 0.41 ? 7 : a >= 0.3 ? 6 : a >= 0.2 ? 5 : a >= 0.1 ? 4 : 3.5;
}

// Classifies the wave by its slope extremes, places the marks by the rule of that code, and may
// repeat with a shorter window when the end comes too late. When the window was not searched it
// returns before writing, so the beat keeps the T marks and type it had.
void t_search(const DelineationBlock& b, const TSignals& x, BeatMarks& beats, int i, double rr_mean, bool early)
{
    const DelineatorSignal& d = b.ecg_lp_der;
    const double T = b.T;
    const int qrs_on = beats.qrs_on[static_cast<std::size_t>(i)];
    const int qrs_end = beats.qrs_end[static_cast<std::size_t>(i)];
    const int next = beats.qrs_mark[static_cast<std::size_t>(i + 1)];

    const TWindow window = onat3_window(b, beats, i, rr_mean, early);
    if (!window.searched)
        return;
    const int g = nint(window.G / T);
    double weight[6] = { 1, 1, 1, 1, 1, 1 };
    TPositions remembered;
    int ws = window.ws;
    int we = window.we;

    Extremes e = maxmin(ws, we, d, b.size);
    bool no_wave = false;
    if (e.vmin > 0 || e.vmax < 0) {
        if (we == next - b.ms(210)) {
            // The window already ends at its limit before the next QRS and cannot grow, so the
            // absent slope sign is treated as 0 and classification can go on.
            e.vmin = std::fmin(e.vmin, 0);
            e.vmax = std::fmax(e.vmax, 0);
        } else {
            // Widening stops at the block's last sample; a derivative of one
            // sign up to there leaves the beat without a T wave.
            const int last = b.size - 1;
            while (e.vmin > 0 || (e.vmax < 0 && next > 0 && we < next - b.ms(250))) {
                if (we >= last) {
                    no_wave = true;
                    break;
                }
                we += b.ms(25);
                e = maxmin(ws, we, d, b.size);
            }
        }
    }

    int& type = beat(beats.t_type, i);
    // Codes name the order of slopes: 0 rise then fall, 1 fall then rise, 2 rise, 3 fall, 4 fall,
    // rise, fall, and 5 rise, fall, rise. If the dominance step finds no raw change above 0.075,
    // the code stays as it was; on the first pass that is 6, which sets no marks.
    type = 6;
    TPositions t;
    if (!no_wave && ws < we) {
        // Results of the latest dominance step (codes 4 and 5 use them).
        int imin5 = 0, imin6 = 0, imax7 = 0, imax8 = 0;
        double vmin5 = 0, vmin6 = 0, vmax7 = 0, vmax8 = 0;
        for (;;) {
            int kmin = e.imin;
            double Dmin = e.vmin;
            int kmax = e.imax;
            double Dmax = e.vmax;
            // Classification.
            const bool strong = Dmax > -0.3 * Dmin && -Dmin > 0.3 * Dmax;
            bool dominance = !strong;
            if (strong && kmin < kmax) {
                const double vmax1 = maxmin(ws, kmin, d, b.size).vmax;
                const double vmin2 = maxmin(kmax, we, d, b.size).vmin;
                if ((vmax1 < Dmax / 3 && -vmin2 < -Dmin / 3) || (vmax1 >= Dmax / 3 && -vmin2 >= -Dmin / 3))
                    type = 1;
                else
                    dominance = true;
            } else if (strong) {
                const double vmax3 = maxmin(kmin, we, d, b.size).vmax;
                const double vmin4 = maxmin(ws, kmax, d, b.size).vmin;
                if ((vmax3 < Dmax / 3 && vmin4 > Dmin / 3) || (vmax3 >= Dmax / 3 && vmin4 <= Dmin / 3))
                    type = 0;
                else
                    dominance = true;
            }
            if (dominance) {
                if (Dmax > -Dmin) {
                    const Extremes e5 = maxmin(ws, kmax, d, b.size);
                    const Extremes e6 = maxmin(kmax, we, d, b.size);
                    imin5 = e5.imin;
                    vmin5 = e5.vmin;
                    imin6 = e6.imin;
                    vmin6 = e6.vmin;
                    const int z1 = vmin5 < 0 ? zero(d, imin5, 'd') : imin5;
                    const int z2 = vmin6 < 0 ? zero(d, imin6, 'i') : imin6;
                    if (x.sample(z2) - x.sample(z1) > 0.075) {
                        const double h = 0.125 * Dmax;
                        const double a = -vmin5;
                        // The falls on both sides count only from an eighth of the dominant rise.
                        // With Dmax = 0.4 the limit is 0.05: a fall of 0.02 before and 0.1 after
                        // gives code 0, and the later fall replaces kmin and Dmin because the end
                        // is measured on it.
                        const double c = -vmin6;
                        if (a < h && c < h) {
                            type = 2;
                        } else if (a < h) {
                            type = 0;
                            kmin = imin6;
                            Dmin = vmin6;
                        } else if (c >= h) {
                            type = 4;
                        } else {
                            type = 1;
                            kmin = imin5;
                            Dmin = vmin5;
                        }
                    }
                } else if (-Dmin > Dmax) {
                    const Extremes e7 = maxmin(ws, kmin, d, b.size);
                    const Extremes e8 = maxmin(kmin, we, d, b.size);
                    imax7 = e7.imax;
                    vmax7 = e7.vmax;
                    imax8 = e8.imax;
                    vmax8 = e8.vmax;
                    const int z1 = vmax7 > 0 ? zero(d, imax7, 'd') : imax7;
                    const int z2 = vmax8 > 0 ? zero(d, imax8, 'i') : imax8;
                    if (x.sample(z1) - x.sample(z2) > 0.075) {
                        const double h = -0.125 * Dmin;
                        const double c = vmax7;
                        const double dd = vmax8;
                        if (c < h && dd < h) {
                            type = 3;
                        } else if (c < h) {
                            type = 1;
                            kmax = imax8;
                            Dmax = vmax8;
                        } else if (dd < h) {
                            type = 0;
                            kmax = imax7;
                            Dmax = vmax7;
                        } else {
                            type = 5;
                        }
                    }
                }
            }
            // End threshold of a slope value for the current code.
            auto thr = [&](double D, double a) {
                // Each late pass multiplies the weight of its code by 1.8, which raises the level
                // and pulls the end closer to the slope peak. With K = 5 the level goes from D / 5
                // to 0.36 D and 0.648 D, and then stays at D / 1.1.
                const double K = end_divisor(type, a);
                const double w = type >= 0 && type < 6 ? weight[type] : 1.0;
                const bool scaled = type == 1 ? K / w > 1.1 : K / w >= 1.1;
                return scaled ? D * w / K : D / 1.1;
            };
            auto onset = [&](bool on_raw, int k, double level) {
                int on = on_raw ? (x.raw != nullptr ? cross(*x.raw, level, k, 'i') : 0) : cross(d, level, k, 'i');
                if (on_raw && x.raw == nullptr) {
                    // Plain raw array: the same backward walk.
                    const bool negative = x.sample(k) < 0 && level < 0;
                    on = 1;
                    for (long long j = k; j >= 1; --j) {
                        const double v = x.sample(j);
                        if (negative ? v >= level : v <= level) {
                            on = static_cast<int>(j);
                            break;
                        }
                    }
                }
                // The T onset may not fall inside the QRS. If the derivative peak before k does
                // not help either, the onset is set two samples after the QRS end.
                if (on < qrs_end)
                    on = peak2(k, d, 'i');
                if (on <= qrs_end)
                    on = qrs_end + 2;
                return on;
            };
            auto middle_peak = [&](int za, int zb) {
                // This reads t.on and t.end, so both must be set before the call. It stores the
                // same place twice; onat3_tidy_up later clears the second copy, while onat2 keeps
                // both.
                int p = za == zb ? za : nint((za + zb) * 0.5);
                if (p >= t.end || p <= t.on)
                    p = t.on + nint((t.end - t.on) * 0.5);
                t.peak = p;
                t.peak2 = p;
            };
            switch (type) {
            case 0:
                t.on = onset(true, kmax, x.sample(kmax) / 6);
                t.end = cross(d, thr(Dmin, std::fabs(Dmin)), kmin, 'd');
                middle_peak(zero(d, kmin, 'i'), zero(d, kmax, 'd'));
                break;
            case 1:
                t.on = onset(true, kmin, x.sample(kmin) / 6);
                t.end = cross(d, thr(Dmax, std::fabs(Dmax)), kmax, 'd');
                middle_peak(zero(d, kmax, 'i'), zero(d, kmin, 'd'));
                break;
            case 2: {
                t.end = cross(d, thr(Dmax, Dmax), kmax, 'd');
                int p = std::max(zero(d, kmax, 'i'), peak2(kmax - b.ms(50), d, 'i'));
                if (p <= qrs_end)
                    p = qrs_end + 1;
                t.peak = p;
                t.peak2 = 0;
                // With one slope there is nothing to walk back from, so the onset stays open; in
                // onat3 the tidy-up turns this peak into the onset.
                t.on = 0;
                break;
            }
            case 3: {
                t.end = cross(d, thr(Dmin, std::fabs(Dmin)), kmin, 'd');
                int p = std::max(zero(d, kmin, 'i'), peak2(kmin - b.ms(50), d, 'i'));
                if (p <= qrs_end)
                    p = qrs_end + 1;
                t.peak2 = p;
                t.peak = 0;
                t.on = 0;
                break;
            }
            case 4:
                t.on = onset(false, imin5, vmin5 / 6);
                t.end = cross(d, thr(vmin6, std::fabs(vmin6)), imin6, 'd');
                t.peak2 = zero(d, imin5, 'd');
                t.peak = zero(d, imin6, 'i');
                if (t.peak < t.peak2)
                    t.peak = t.peak2;
                break;
            case 5:
                t.on = onset(false, imax7, vmax7 / 6);
                t.end = cross(d, thr(vmax8, std::fabs(vmax8)), imax8, 'd');
                t.peak2 = zero(d, imax7, 'd');
                t.peak = zero(d, imax8, 'i');
                if (t.peak < t.peak2)
                    t.peak = t.peak2;
                break;
            default:
                t = TPositions {};
                break;
            }

            // Checks of the pass.
            if (t.end >= b.block_end)
                t = TPositions {};
            // With T = 1, G = 250, a QRS onset at 1000 and the next mark at 1800, an end at 1560
            // is late: 240 samples remain and it lies 560 after the onset.
            const bool late = t.end - qrs_on >= b.ms(950)
                || (next != 0 && next - t.end <= g && t.end - qrs_on >= b.ms(400));
            if (!late) {
                if (t.on < t.end)
                    remembered = t;
                break;
            }
            we = ws + b.ms(100) < we ? we - b.ms(50) : we - b.ms(25);
            e = maxmin(ws, we, d, b.size);
            if (type >= 0 && type < 6)
                weight[type] *= 1.8;
            if (t.on < t.end)
                remembered = t;
            // In onat3 the repeat happens only at T = 1; at other rates the first result stands,
            // even if late.
            if (!(ws < we && (early || T == 1)))
                break;
        }
        // Marks in the wrong order give way to those of the last pass that had its onset before
        // its end, or to zeros if there was none.
        if (!early && t.end < t.on) {
            t = remembered;
            if (t.on == t.peak || t.on == t.peak2) {
                t.peak2 = 0;
                t.peak = t.on + (t.end - t.on) / 2;
            }
        }
    }

    if (!early)
        onat3_tidy_up(b, t);
    // An end within 100 ms of the next QRS clears all the marks, but t_type keeps its code, so a
    // code other than 6 does not prove that a T wave was stored.
    if (next != 0 && next - b.ms(100) < t.end)
        t = TPositions {};

    beat(beats.t_on, i) = t.on;
    beat(beats.t_peak, i) = t.peak;
    beat(beats.t_peak2, i) = t.peak2;
    beat(beats.t_end, i) = t.end;
}

} // namespace

void onat3(const DelineationBlock& b, BeatMarks& beats, int i, double rr_mean)
{
    TSignals x;
    x.raw = &b.ecg_raw;
    t_search(b, x, beats, i, rr_mean, false);
}

void onat2(const DelineationBlock& b, const double* raw, std::size_t raw_size, const double* base_level,
           BeatMarks& beats, int i, double rr_mean)
{
    // Leaving x.raw null selects the plain array, where reads outside raw_size give 0. The slopes
    // still come from the block, so index k must mean the same sample in both.
    TSignals x;
    x.plain_raw = raw;
    x.plain_size = raw_size;
    x.plain_base = base_level;
    t_search(b, x, beats, i, rr_mean, true);
}

} // namespace mirvan
