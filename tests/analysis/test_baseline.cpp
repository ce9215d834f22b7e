#include "measurerrig.h"

#include "analysis/chordwalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct BaseLineRun : MeasurerRig {
    // Lead 0 holds the samples (no padding of its own here), base_line -1.
    void fill(const std::vector<int>& samples)
    {
        data.leads_number = 1;
        data.samples_number = static_cast<int>(samples.size());
        data.input_frequency = 500;
        data.koef = 1;
        data.filtered_signal[0] = mirvan::utils::create_array<int>(samples.size() + 500);
        data.base_line[0] = mirvan::utils::create_array<int>(samples.size() + 500);
        for (std::size_t t = 0; t < samples.size(); ++t) {
            data.filtered_signal[0][t] = samples[t];
            data.base_line[0][t] = -1;
        }
    }
    std::vector<int> marked() const
    {
        std::vector<int> indexes;
        for (int t = 0; t < data.samples_number; ++t)
            if (data.base_line[0][static_cast<std::size_t>(t)] != -1)
                indexes.push_back(t);
        return indexes;
    }
    std::vector<int> range(int from, int to) const
    {
        std::vector<int> indexes;
        for (int t = from; t <= to; ++t)
            indexes.push_back(t);
        return indexes;
    }
};

TEST(BaseLine, FlatLeadIsMarkedByBothMethods)
{
    BaseLineRun fixed;
    fixed.fill(std::vector<int>(300, 40));
    fixed.measurer.find_base_line_by_fixed_min_interval(0, fixed.data, fixed.measurements);
    EXPECT_EQ(fixed.marked(), fixed.range(1, 297));
    EXPECT_EQ(fixed.data.base_line[0][150], 40);

    BaseLineRun parameters;
    parameters.fill(std::vector<int>(300, 40));
    parameters.measurer.find_base_line_by_parameters(0, 3.14, 10, 5, parameters.data);
    EXPECT_EQ(parameters.marked(), parameters.range(1, 298));
}

TEST(BaseLine, RampsAndAngleLimits)
{
    std::vector<int> ramp(200);
    for (int t = 0; t < 200; ++t)
        ramp[static_cast<std::size_t>(t)] = t;
    BaseLineRun fixed;
    fixed.fill(ramp);
    fixed.measurer.find_base_line_by_fixed_min_interval(0, fixed.data, fixed.measurements);
    EXPECT_TRUE(fixed.marked().empty()) << "slope 1 is 45 degrees";

    // A ramp of 0.1 units per sample (5.7 degrees) is straightened by the
    // parameter method; one of 0.2 (11.3 degrees) is not.
    std::vector<int> gentle(200);
    std::vector<int> steep(200);
    for (int t = 0; t < 200; ++t) {
        gentle[static_cast<std::size_t>(t)] = t / 10;
        steep[static_cast<std::size_t>(t)] = t / 5;
    }
    BaseLineRun g;
    g.fill(gentle);
    g.measurer.find_base_line_by_parameters(0, 3.14, 10, 5, g.data);
    EXPECT_FALSE(g.marked().empty());
    EXPECT_NEAR(g.data.filtered_signal[0][100], 10, 1);
    BaseLineRun s;
    s.fill(steep);
    s.measurer.find_base_line_by_parameters(0, 3.14, 10, 5, s.data);
    EXPECT_TRUE(s.marked().empty());
}

// A triangular excursion of the given height over eleven samples.
void appendExcursion(std::vector<int>& samples, int height)
{
    for (int k = 0; k < 11; ++k)
        samples.push_back(height * (5 - std::abs(k - 5)) / 5);
}

TEST(BaseLine, ShortFlatStretchBetweenExcursionsIsNotMarked)
{
    std::vector<int> samples(20, 0);
    appendExcursion(samples, 60);
    const std::size_t shortStart = samples.size();
    samples.insert(samples.end(), 4, 0);
    appendExcursion(samples, 60);
    const std::size_t longStart = samples.size();
    samples.insert(samples.end(), 30, 0);
    appendExcursion(samples, 60);
    samples.insert(samples.end(), 10, 0);

    BaseLineRun run;
    run.fill(samples);
    run.measurer.find_base_line_by_fixed_min_interval(0, run.data, run.measurements);
    for (std::size_t t = shortStart; t < shortStart + 4; ++t)
        EXPECT_EQ(run.data.base_line[0][t], -1) << t;
    int markedInLong = 0;
    for (std::size_t t = longStart; t < longStart + 30; ++t)
        markedInLong += run.data.base_line[0][t] != -1 ? 1 : 0;
    EXPECT_GE(markedInLong, 20);
    EXPECT_EQ(run.data.base_line[0][25], -1) << "the peak of an excursion stays unmarked";
    EXPECT_EQ(run.data.filtered_signal[0][25], 60);
    EXPECT_EQ(run.data.base_line[0][0], -1) << "sample 0 is never straightened";
}

TEST(BaseLine, DriverChoosesMethodsByRate)
{
    std::vector<int> samples(400, 0);
    for (std::size_t t = 0; t < samples.size(); t += 20)
        samples[t] = 500;
    for (const double koef : { 1.0, 0.5 }) {
        for (const double rate : { 500.0, 250.0 }) {
            BaseLineRun run;
            run.fill(samples);
            run.data.leads_number = 2;
            run.data.input_frequency = rate;
            run.data.koef = koef;
            run.data.filtered_signal[1] = mirvan::utils::create_array<int>(900);
            run.data.base_line[1] = mirvan::utils::create_array<int>(900);
            run.measurer.find_base_line(run.data, run.measurements);
            EXPECT_FALSE(run.marked().empty()) << rate << " " << koef;
            EXPECT_EQ(run.state.get_code(), mirvan::StateCode::NO_ERROR);
        }
    }
}

// The parameter method as its rule reads, measuring every sample of every
// walk: the reference for the walker's shortcuts.
void plainParameterMethod(std::vector<int>& x, std::vector<int>& base, double distanceLimit, double angleLimit,
                          long long step)
{
    const long long n = static_cast<long long>(x.size());
    auto at = [&](long long k) { return k < n ? static_cast<double>(x[static_cast<std::size_t>(k)]) : 0.0; };
    auto distance = [&](long long a, long long b, long long k) {
        const double xa = at(a), xb = at(b), da = static_cast<double>(b - a);
        return std::fabs(da * at(k) + static_cast<double>(k) * (xa - xb) + static_cast<double>(a) * xb
                         - static_cast<double>(b) * xa)
            / std::sqrt(da * da + (xb - xa) * (xb - xa));
    };
    long long p = 0, q = step;
    for (;;) {
        long long last = p;
        while (distance(p, q, last) < distanceLimit && last + 1 < n)
            ++last;
        bool slide = last < q;
        double slope = 0;
        if (!slide) {
            slope = (at(last) - at(p)) / static_cast<double>(last - p);
            slide = std::fabs(std::atan(slope) * 180.0 / 3.14159265359) >= angleLimit;
        }
        if (slide) {
            ++p;
            q = p + step;
        } else {
            const double offset = at(p) - static_cast<double>(p) * slope;
            for (long long k = p + 1; k <= last - 1; ++k) {
                const double v = static_cast<double>(k) * slope + offset;
                x[static_cast<std::size_t>(k)] = static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
                base[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)];
            }
            p = last;
            q = std::min(last + step, n - 1);
        }
        if (last + 1 >= n)
            return;
    }
}

// Long steep slopes (where every slide walks the whole slope again) take the
// walker's block shortcuts, and chords sliding along a straight stretch take
// the previous walk's stop; the straightened samples and the base line are
// those of the plain walk, sample for sample.
TEST(BaseLine, ParameterMethodOnLongSlopesAsThePlainWalk)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::vector<std::vector<int>> signals;
    // A decay after a calibration step, rising and falling.
    std::vector<int> decay(2500);
    for (std::size_t t = 0; t < decay.size(); ++t)
        decay[t] = static_cast<int>(std::lround(5000 * std::exp(-static_cast<double>(t) / 900.0)));
    signals.push_back(decay);
    for (int& v : decay)
        v = -v;
    signals.push_back(decay);
    // A square wave after a high pass, with noise: steps, decays, flat parts.
    std::vector<int> square(2500);
    double level = 0, previous = 0;
    for (std::size_t t = 0; t < square.size(); ++t) {
        const double in = (t / 700) % 2 == 0 ? 4000 : -4000;
        level = 0.998 * (level + in - previous);
        previous = in;
        square[t] = static_cast<int>(std::lround(level)) + noise(random);
    }
    signals.push_back(square);
    // Steep straight ramps with flat tops.
    std::vector<int> ramps(2500);
    for (std::size_t t = 0; t < ramps.size(); ++t)
        ramps[t] = static_cast<int>(t % 1000 < 600 ? 7 * (t % 1000) : 4200);
    signals.push_back(ramps);
    // A calibration step's shape after the filter: long flat stretches whose
    // walks all run to the next step, too steep to straighten towards, so
    // the chord slides over the whole stretch; the flat at -4000 comes back
    // after a spike, on the same line.
    std::vector<int> steps(3000, -4000);
    for (std::size_t t = 0; t < 300; ++t)
        steps[t] = 4000;
    steps[1500] = 900;
    for (std::size_t t = 2900; t < steps.size(); ++t)
        steps[t] = 4000;
    signals.push_back(steps);
    // The same with a straight slope and with a staircase (a slope of 1/4,
    // whose chords lie on one line only now and then) before each step.
    std::vector<int> slope(3000);
    std::vector<int> staircase(3000);
    for (std::size_t t = 0; t < slope.size(); ++t) {
        const int i = static_cast<int>(t % 1000);
        slope[t] = i < 950 ? 2 * i - 1000 : 3000;
        staircase[t] = i < 950 ? i / 4 - 300 : 3000;
    }
    signals.push_back(slope);
    signals.push_back(staircase);

    for (std::size_t i = 0; i < signals.size(); ++i) {
        for (const double limit : { 3.14, 0.5, 7.0 }) {
            SCOPED_TRACE(testing::Message() << "signal " << i << " limit " << limit);
            std::vector<int> x = signals[i];
            std::vector<int> base(x.size(), -1);
            plainParameterMethod(x, base, limit, limit == 7.0 ? 16.0 : 10.0, 5);
            BaseLineRun run;
            run.fill(signals[i]);
            run.measurer.find_base_line_by_parameters(0, limit, limit == 7.0 ? 16.0 : 10.0, 5, run.data);
            for (std::size_t t = 0; t < x.size(); ++t) {
                ASSERT_EQ(run.data.filtered_signal[0][t], x[t]) << t;
                ASSERT_EQ(run.data.base_line[0][t], base[t]) << t;
            }
        }
    }
}

// The walk stops where the plain one does, for chords anywhere on a noisy
// signal with long slopes, once the blocks are built.
TEST(BaseLine, ChordWalkStopsWhereThePlainWalkStops)
{
    std::mt19937 random(11);
    const long long n = 3000;
    mirvan::utils::dynamic_array<int> x = mirvan::utils::create_array<int>(static_cast<std::size_t>(n) + 100);
    for (long long t = 0; t < n; ++t)
        x[static_cast<std::size_t>(t)] = static_cast<int>(
            (t % 1500 < 900 ? 9 * (t % 1500) : 8100 - 20 * (t % 1500 - 900)) + std::uniform_int_distribution<int>(-2, 2)(random));
    mirvan::ChordWalk walk(x, n);
    // Two whole walks build the blocks.
    EXPECT_EQ(walk.stop(0, 5, 1e9), n - 1);
    EXPECT_EQ(walk.stop(0, 5, 1e9), n - 1);
    std::uniform_int_distribution<long long> start(0, n - 1);
    std::uniform_int_distribution<long long> width(1, 12);
    const double limits[] = { 0.5, 3.14, 7.0, 40.0 };
    for (int i = 0; i < 4000; ++i) {
        const long long p = start(random);
        const long long q = p + width(random);
        const double limit = limits[i % 4];
        long long last = p;
        while (mirvan::ChordWalk::distance(x, p, q, last) < limit && last + 1 < n)
            ++last;
        ASSERT_EQ(walk.stop(p, q, limit), last) << p << " " << q << " " << limit;
    }
}

// A chord sliding one sample at a time along a straight stretch stops where
// the walk before it stopped; a chord off that line, of another width or
// limit, or starting past that stop walks again. Every stop is the plain
// walk's.
TEST(BaseLine, SlidingChordStopsWhereThePlainWalkStops)
{
    const long long n = 1200;
    mirvan::utils::dynamic_array<int> x = mirvan::utils::create_array<int>(static_cast<std::size_t>(n) + 10);
    for (long long t = 0; t < n; ++t) {
        int v = -3000; // flat, a spike, flat again on the same line
        if (t >= 300 && t < 600)
            v = static_cast<int>(3 * t) - 2000; // a straight slope
        else if (t >= 600 && t < 900)
            v = static_cast<int>(t / 4); // a staircase
        else if (t == 450 || t == 1000)
            v = 2000;
        x[static_cast<std::size_t>(t)] = v;
    }
    mirvan::ChordWalk walk(x, n);
    auto plain = [&](long long p, long long q, double limit) {
        long long last = p;
        while (mirvan::ChordWalk::distance(x, p, q, last) < limit && last + 1 < n)
            ++last;
        return last;
    };
    for (long long p = 0; p < n; ++p) {
        const long long width = p % 7 == 0 ? 4 : 5;
        const double limit = p % 11 == 0 ? 0.5 : 3.14;
        for (int again = 0; again < 2; ++again)
            ASSERT_EQ(walk.stop(p, p + width, limit), plain(p, p + width, limit)) << p << " " << again;
    }
    // On the flat line before the spike, then on the same line after it, and
    // with another limit.
    EXPECT_EQ(walk.stop(950, 955, 3.14), 1000);
    EXPECT_EQ(walk.stop(1050, 1055, 3.14), n - 1);
    EXPECT_EQ(walk.stop(950, 955, 3.14), 1000);
    EXPECT_EQ(walk.stop(950, 955, -1.0), 950);
}

} // namespace
