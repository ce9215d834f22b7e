#pragma once

#include <cstddef>

namespace mirvan {

// Sampling-rate conversion by linear interpolation in exact integer
// arithmetic. Output k lies at input position k * from_rate / to_rate and is
// interpolated between its two neighbours, rounded half away from zero; past
// the last input sample the last value is held. Rates must lie in
// 1 .. MAX_RATE.
constexpr int MAX_RATE = 1000000;

// count * to_rate / from_rate (integer division); 0 for rates out of range.
std::size_t converted_length(std::size_t count, int from_rate, int to_rate) noexcept;

// Writes converted_length(count, from_rate, to_rate) samples to output.
void convert_rate(const int* input, std::size_t count, int from_rate, int to_rate, int* output) noexcept;

} // namespace mirvan
