#pragma once

#include "analysis/dynamic_array.h"
#include "analysis/nint.h"

// The search primitives of the wave delineator. The searched signals are block
// signals used from index 1; positions are block sample indices. Directions:
// 'd' walks to later samples, any other character to earlier ones ('i').
namespace mirvan {

using DelineatorSignal = utils::dynamic_array<double>;

// True when the two positions lie closer than 150 ms (nint(0.15 * fs)): one
// beat met twice.
bool Dubl(int a, int b, double fs);

// Minimum and maximum of x over start..end (end limited to count - 1 when it
// is beyond count), the later position winning a tie. A start outside
// 0..count - 1 gives both values 0 at position start.
void buscamaxmin(int start, int end, const DelineatorSignal& x, int* imin, double* vmin, int* imax, double* vmax,
                 int count);

// First sample from start (tested first) that reaches the threshold, walking
// in dir. Forward: the array size when none does; backward: 1 when none does.
double creuar_umbral(const DelineatorSignal& x, double threshold, int start, int& pos, char dir);

// Next local peak or trough beyond start. A forward walk that reaches the end
// of the array stops at its last index.
double busca_pic2(int start, const DelineatorSignal& x, int& pos, char dir);

// Next turning point beyond start (plateaus count). Backward: 0 when none;
// forward: the array's last index when none.
int busca_pic1(int start, const DelineatorSignal& x, int unused, char dir);

// Next zero crossing (x[k] * x[k - 1] <= 0) beyond pos; pos is the start and
// the result. A backward walk stops below 3; a forward one at the last index.
double detectar_cero(const DelineatorSignal& x, int& pos, char dir);

// Search window behind a beat (nothing in the pipeline calls it).
void inifinestres(double rr, int limit, int base, int d, int e, int* from, int* to, double T, bool* fail);

// Convenience forms returning the position.
inline int cross(const DelineatorSignal& x, double threshold, int start, char dir)
{
    int pos = start;
    creuar_umbral(x, threshold, start, pos, dir);
    return pos;
}
inline int peak2(int start, const DelineatorSignal& x, char dir)
{
    int pos = start;
    busca_pic2(start, x, pos, dir);
    return pos;
}
inline int zero(const DelineatorSignal& x, int start, char dir)
{
    int pos = start;
    detectar_cero(x, pos, dir);
    return pos;
}

// Extremes of a window as one value.
struct Extremes
{
    int imin = 0;
    double vmin = 0;
    int imax = 0;
    double vmax = 0;
};
inline Extremes maxmin(int start, int end, const DelineatorSignal& x, int count)
{
    Extremes e;
    buscamaxmin(start, end, x, &e.imin, &e.vmin, &e.imax, &e.vmax, count);
    return e;
}

} // namespace mirvan
