#include "analysis/prosen.h"

#include <cmath>

namespace mirvan {

namespace {

inline double at(const DelineatorSignal& x, long long k)
{
    return x[static_cast<std::size_t>(k)];
}

inline int& beat(utils::dynamic_array<int>& a, int i)
{
    return a[static_cast<std::size_t>(i)];
}

} // namespace

// --- QRS ---

void onar(const DelineationBlock& b, BeatMarks& beats, int i, QrsSlopes& q)
{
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

    const bool unbalanced = (at(bp, m) < 0 || J > 0) && K < 0 && (-K > 2 * J || J > -2 * K);
    if (!unbalanced) {
        r_peak = m;
        r2_peak = 0;
        return;
    }
    if (at(bp, m) > 0 && J > 0) {
        bool two_r = false;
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
    if (std::fabs(K) > 1.4 * std::fabs(J) || m - z2 > z1 - m) {
        const int p = peak2(z1, d, 'd');
        if (z1 - m <= b.ms(150) && at(d, p) <= -K / 10) {
            r_peak = z1;
            return;
        }
    }
    const int z = z2;
    const Extremes before = maxmin(z - b.ms(60), z, d, b.size);
    if (m - z > b.ms(140) || before.vmax < -J / 10 || at(bp, z) < -std::fabs(at(bp, m)) / 6) {
        r_peak = m;
        q.qs_flag = true;
    } else {
        r_peak = z;
    }
}

void onaq(const DelineationBlock& b, BeatMarks& beats, int i, QrsSlopes& q)
{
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
            on = cross(d, at(d, q1) / 1.8, q1, 'i');
            const int turn = busca_pic1(q1, d, 0, 'i');
            if (turn > on)
                on = turn;
            if (R - on > b.ms(120))
                q.q_search = false;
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
        const double divisor = du >= 4 ? 28 : du >= 3 ? 18 : du >= 1.5 ? 8 : 5;
        on = cross(d, du / divisor, q.up, 'i');
        const Extremes pre = maxmin(on - b.ms(30), on, d, b.size);
        if (pre.vmax >= q.der_peak / 50) {
            q.up = pre.imax;
            const int c = cross(raw, at(raw, pre.imax) / 1.5, pre.imax, 'i');
            if (c > on - b.ms(36))
                on = c;
        }
        q_peak = 0;
    }
    int& qrs_on = beat(beats.qrs_on, i);
    qrs_on = on;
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
    const DelineatorSignal& d = b.ecg_bp_der;
    const DelineatorSignal& raw = b.ecg_raw;
    const int R = beats.r_peak[static_cast<std::size_t>(i)];
    const int m = beats.qrs_mark[static_cast<std::size_t>(i)];
    int& s_peak = beat(beats.s_peak, i);

    int zE = zero(b.ecg_raw_der, q.down, 'd');
    int zD = zero(d, q.down, 'd');
    if (zE - R > b.ms(130) && R >= m)
        q.s_search = false;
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
            const double divisor = v >= 6.2 ? 10 : v >= 4.75 ? 9 : v >= 4 ? 8 : 3;
            end = cross(d, v / divisor, s1, 'd');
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
    beat(beats.qrs_end, i) = end < m ? m + 1 : end;
    if (s_peak != 0)
        test_pic(raw, s_peak, b.T, 'v');
}

// --- P wave ---

void onap1(const DelineationBlock&, BeatMarks& beats, int i, double)
{
    beat(beats.p_on, i) = 0;
    beat(beats.p_peak, i) = 0;
    beat(beats.p_end, i) = 0;
}

void onap(const DelineationBlock&, const DelineatorSignal&, const DelineatorSignal&, const DelineatorSignal&,
          BeatMarks& beats, int i, double)
{
    beat(beats.p_on, i) = 0;
    beat(beats.p_peak, i) = 0;
    beat(beats.p_end, i) = 0;
}

// --- T wave ---

void onat3(const DelineationBlock&, BeatMarks& beats, int i, double)
{
    beat(beats.t_type, i) = 6;
}

void onat2(const DelineationBlock&, const double*, std::size_t, const double*, BeatMarks&, int, double) { }

} // namespace mirvan
