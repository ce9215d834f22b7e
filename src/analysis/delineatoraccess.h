#pragma once

#include "analysis/punts.h"

#include <cstddef>

// Element access shared by the wave delineator's sources. Positions are
// signed block indices; outside an array its bounds report applies.
namespace mirvan {

inline double& at(DelineatorSignal& x, long long k)
{
    return x[static_cast<std::size_t>(k)];
}

inline double at(const DelineatorSignal& x, long long k)
{
    return x[static_cast<std::size_t>(k)];
}

// Entry i of a beat-mark array.
inline int& beat(utils::dynamic_array<int>& a, int i)
{
    return a[static_cast<std::size_t>(i)];
}

} // namespace mirvan
