/*
 * Resamples a sequence from one sampling rate to another in integers only, so positions gather no
 * rounding drift over long inputs. The converter first asks the length function how many samples
 * come out, then computes each one from its input neighbours; callers size the output buffer with
 * that same function.
 */
#include "analysis/rateconverter.h"

#include <cstdint>
#include <numeric>

namespace mirvan {

namespace {

bool ratesValid(int from_rate, int to_rate)
{
    return from_rate >= 1 && from_rate <= MAX_RATE && to_rate >= 1 && to_rate <= MAX_RATE;
}

// numerator / denominator rounded half away from zero; denominator > 0.
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator)
{
    if (numerator >= 0)
        return (2 * numerator + denominator) / (2 * denominator);
    return -((-2 * numerator + denominator) / (2 * denominator));
}

} // namespace

std::size_t converted_length(std::size_t count, int from_rate, int to_rate) noexcept
{
    if (!ratesValid(from_rate, to_rate))
        return 0;
    // count = q * from + r, so count * to / from = q * to + r * to / from.
    const std::size_t from = static_cast<std::size_t>(from_rate);
    const std::size_t to = static_cast<std::size_t>(to_rate);
    const std::size_t q = count / from;
    const std::size_t r = count % from;
    // Saturates instead of wrapping. The remainder term stays below to, so the bound leaves room
    // for it: 750 samples from 500 to 1000 give q = 1, r = 250 and 1000 + 500 = 1500.
    if (q > (SIZE_MAX - to) / to)
        return SIZE_MAX;
    return q * to + r * to / from;
}

void convert_rate(const int* input, std::size_t count, int from_rate, int to_rate, int* output) noexcept
{
    const std::size_t length = converted_length(count, from_rate, to_rate);
    if (length == 0 || input == nullptr || output == nullptr)
        return;
    // Steps of the greatest common divisor of the two rates.
    const int divisor = std::gcd(from_rate, to_rate);
    const std::uint64_t step = static_cast<std::uint64_t>(from_rate / divisor);
    const std::uint64_t outputs = static_cast<std::uint64_t>(to_rate / divisor);
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint64_t position = static_cast<std::uint64_t>(k) * step;
        const std::uint64_t index = position / outputs;
        const std::int64_t fraction = static_cast<std::int64_t>(position % outputs);
        // A zero length has already returned, so count is at least 1 and count - 1 cannot wrap.
        if (index + 1 >= count || fraction == 0) {
            output[k] = input[index < count ? index : count - 1];
            continue;
        }
        const std::int64_t left = input[index];
        const std::int64_t right = input[index + 1];
        const std::int64_t total = static_cast<std::int64_t>(outputs);
        // From 500 to 1000, outputs is 2 and k = 3 lies halfway between input[1] and input[2];
        // values 1 and 2 give 3 / 2, rounded to 2.
        output[k] = static_cast<int>(roundedQuotient(left * total + (right - left) * fraction, total));
    }
}

} // namespace mirvan
