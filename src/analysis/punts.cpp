/*
 * Scans a signal sample by sample for extremes, threshold crossings, peaks, turning points and
 * zero crossings, and derives a search window from a beat interval. The directional walks take and
 * give plain sample indices, so one walk's result can start the next, and no state is kept between
 * calls. A walk that finds nothing still yields a position, so callers must check it against the
 * bounds.
 */
#include "analysis/punts.h"

#include "analysis/delineatoraccess.h"

#include <cstdlib>

namespace mirvan {

namespace {

// The cast comes before the subtraction, so an empty array gives -1 instead of wrapping round as
// an unsigned size.
inline long long last_index(const DelineatorSignal& x)
{
    return static_cast<long long>(x.size()) - 1;
}

} // namespace

// At fs 500 the bound is 75 samples: a distance of 74 is a double, 75 is not.
bool Dubl(int a, int b, double fs)
{
    // 150 ms: the same beat met twice across a block join, never the next
    // beat of a fast rhythm (400 per minute would be needed for that).
    return std::llabs(static_cast<long long>(a) - b) < nint(0.15 * fs);
}

void buscamaxmin(int start, int end, const DelineatorSignal& x, int* imin, double* vmin, int* imax, double* vmax,
                 int count)
{
    *imin = start;
    *imax = start;
    if (start >= count || start < 0) {
        *vmin = 0;
        *vmax = 0;
        return;
    }
    *vmin = at(x, start);
    *vmax = *vmin;
    const int last = end > count ? count - 1 : end;
    // With end before start the loop never runs, and both extremes stay at start.
    for (int k = start; k <= last; ++k) {
        const double v = at(x, k);
        if (v >= *vmax) {
            *vmax = v;
            *imax = k;
        }
        if (v <= *vmin) {
            *vmin = v;
            *imin = k;
        }
    }
}

double creuar_umbral(const DelineatorSignal& x, double threshold, int start, int& pos, char dir)
{
    // When the first sample and the threshold are both negative the comparisons flip, so a forward
    // walk looks for growing magnitude and a backward walk for decay. With threshold -5, samples
    // -2, -4, -6 stop a forward walk at -6.
    const bool negative = at(x, start) < 0 && threshold < 0;
    if (dir == 'd') {
        const long long size = static_cast<long long>(x.size());
        for (long long k = start < 0 ? 0 : start; k < size; ++k) {
            const double v = at(x, k);
            if (negative ? v <= threshold : v >= threshold) {
                pos = static_cast<int>(k);
                return v;
            }
        }
        // One past the last sample, so it must not be used as an index unchecked.
        pos = static_cast<int>(size);
        return 0;
    }
    for (long long k = start; k >= 1; --k) {
        if (k > last_index(x))
            continue;
        const double v = at(x, k);
        if (negative ? v >= threshold : v <= threshold) {
            pos = static_cast<int>(k);
            return v;
        }
    }
    pos = 1;
    return at(x, 1);
}

namespace {

// Compares two neighbours on each side. In 1, 2, 3, 4, 5 the middle is rejected as a slope; in 5,
// 3, 2, 3, 4 it passes as a trough. The first sample of a flat stretch after a rise also passes.
bool is_peak(const DelineatorSignal& x, long long k)
{
    const double v = at(x, k);
    if (at(x, k + 1) > v || at(x, k + 2) > v) {
        if (v > at(x, k - 1) || v > at(x, k - 2))
            return false;
    }
    if (v <= at(x, k + 1) && v <= at(x, k + 2))
        return true;
    return at(x, k - 1) <= v && at(x, k - 2) <= v;
}

} // namespace

double busca_pic2(int start, const DelineatorSignal& x, int& pos, char dir)
{
    if (dir == 'd') {
        const long long last = last_index(x);
        long long k = static_cast<long long>(start) + 1;
        if (k < 2)
            k = 2;
        for (; k + 2 <= last; ++k) {
            if (is_peak(x, k)) {
                pos = static_cast<int>(k);
                return at(x, k);
            }
        }
        pos = static_cast<int>(last < 0 ? 0 : last);
        return at(x, pos);
    }
    pos = start - 1;
    if (pos <= 2)
        return 0;
    // Pulls a late start back so that k + 2 stays inside the array.
    long long k = pos;
    if (k + 2 > last_index(x))
        k = last_index(x) - 2;
    for (; k >= 2; --k) {
        if (is_peak(x, k)) {
            pos = static_cast<int>(k);
            return at(x, k);
        }
    }
    pos = 1;
    return at(x, 1);
}

namespace {

bool is_turning_point(const DelineatorSignal& x, long long k)
{
    const double before = at(x, k - 1);
    const double v = at(x, k);
    const double after = at(x, k + 1);
    return !((before < v && v < after) || (before > v && v > after));
}

} // namespace

int busca_pic1(int start, const DelineatorSignal& x, int, char dir)
{
    if (dir == 'd') {
        const long long last = last_index(x);
        long long k = static_cast<long long>(start) + 1;
        if (k < 1)
            k = 1;
        for (; k + 1 <= last; ++k) {
            if (is_turning_point(x, k))
                return static_cast<int>(k);
        }
        return static_cast<int>(last < 0 ? 0 : last);
    }
    // Returned without a test or a clamp: start 0 gives -1.
    if (start - 1 <= 0)
        return start - 1;
    long long k = start - 1;
    if (k + 1 > last_index(x))
        k = last_index(x) - 1;
    for (; k >= 1; --k) {
        if (is_turning_point(x, k))
            return static_cast<int>(k);
    }
    return 0;
}

double detectar_cero(const DelineatorSignal& x, int& pos, char dir)
{
    const long long p = pos;
    if (dir == 'd') {
        if (p + 1 <= 1) {
            pos = static_cast<int>(p + 1);
            return 0;
        }
        const long long last = last_index(x);
        for (long long k = p + 1; k <= last; ++k) {
            // The later sample of the pair is reported in both directions: for x[6] = 2 and x[7] =
            // -1, the result is 7 from either side.
            if (at(x, k) * at(x, k - 1) <= 0) {
                pos = static_cast<int>(k);
                return at(x, k);
            }
        }
        pos = static_cast<int>(last < 1 ? 1 : last);
        return 0;
    }
    for (long long k = p - 1;; --k) {
        if (k < 3) {
            pos = static_cast<int>(k);
            return 0;
        }
        if (k <= last_index(x) && at(x, k) * at(x, k - 1) <= 0) {
            pos = static_cast<int>(k);
            return at(x, k);
        }
    }
}

void inifinestres(double rr, int limit, int base, int d, int e, int* from, int* to, double T, bool* fail)
{
    *fail = false;
    // T is the sample period in ms, while rr and the positions are in samples. With T = 4 and rr =
    // 150 (below 187.5), the window runs from base + 31 to base + 90. On failure from and to keep
    // their old values.
    const int h = nint(e / T);
    if (base + h < limit) {
        if (rr < 750 / T) {
            *from = base + nint(125 / T);
            *to = base + nint(0.6 * rr);
        } else {
            *from = base + nint(d / T);
            *to = base + nint(e / T);
        }
    } else if (base + nint(d / T) < limit) {
        *from = base + nint(d / T);
        *to = limit;
    } else {
        *fail = true;
    }
}

} // namespace mirvan
