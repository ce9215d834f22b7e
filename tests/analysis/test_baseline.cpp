#include "measurerrig.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace
