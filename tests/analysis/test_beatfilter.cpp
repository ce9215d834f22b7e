#include "analysis/allocation.h"
#include "analysis/filter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using mirvan::ECGData;

// A 500 Hz record whose lead 0 holds the recording (signal and
// filtered_signal alike, behind padding that repeats the first sample) and a
// beat list on lead 0 at positions given from the start of the recording.
struct BeatFilterRun {
    explicit BeatFilterRun(const std::vector<int>& recording, double amplification = 1)
    {
        configuration.log_level = 1;
        configuration.verbose = 1;
        data.leads_number = 12;
        data.frequency = 500;
        data.input_frequency = 500;
        data.front_ecg_offset = 500;
        data.samples_number = static_cast<int>(recording.size()) + 500;
        const std::size_t total = static_cast<std::size_t>(data.samples_number);
        data.amplification.fill(amplification);
        data.signal[0] = mirvan::utils::create_array<int>(total + 1);
        data.filtered_signal[0] = mirvan::utils::create_array<int>(total + 500);
        for (std::size_t t = 0; t < total; ++t) {
            const int value = recording[t < 500 ? 0 : t - 500];
            data.signal[0][t] = value;
            data.filtered_signal[0][t] = value;
        }
        data.fiducial_points_time = mirvan::utils::create_array<int>(10000);
        data.removed_points_time = mirvan::utils::create_array<int>(10000);
        data.fiducial_points_channel = mirvan::utils::create_array<std::uint8_t>(100000);
    }

    void setBeats(const std::vector<int>& recordingPositions)
    {
        data.fiducial_points_number = static_cast<int>(recordingPositions.size());
        for (std::size_t k = 0; k < recordingPositions.size(); ++k)
            data.fiducial_points_time[k] = recordingPositions[k] + 500;
    }

    // Positions of the list, from the start of the recording.
    std::vector<int> beats() const
    {
        std::vector<int> times;
        for (int k = 0; k < data.fiducial_points_number; ++k)
            times.push_back(data.fiducial_points_time[static_cast<std::size_t>(k)] - 500);
        return times;
    }
    std::vector<int> removed() const
    {
        std::vector<int> times;
        for (int k = 0; k < data.removed_points_number; ++k)
            times.push_back(data.removed_points_time[static_cast<std::size_t>(k)] - 500);
        return times;
    }

    // Runs filter_N and returns what it printed.
    std::string run()
    {
        testing::internal::CaptureStdout();
        filter.filter_N(data, measurements);
        return testing::internal::GetCapturedStdout();
    }

    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::Filter filter { configuration, state, log };
    mirvan::MeasurementsByChannels measurements;
    ECGData data;
};

// The widths the filtered variant prints before its decisions.
std::vector<int> printedWidths(const std::string& output)
{
    std::vector<int> widths;
    const std::regex line(R"(^d\[\d+\] = (-?\d+)$)", std::regex::multiline);
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        widths.push_back(std::stoi((*it)[1]));
    return widths;
}

void fill(std::vector<int>& samples, int from, int count, int value)
{
    for (int k = from; k < from + count; ++k)
        samples[static_cast<std::size_t>(k)] = value;
}

// A flat top of `width` - 1 samples of `value` around each position: its
// peak region is `width` samples wide when the surroundings lie 0.5 or more
// below it.
std::vector<int> plateaus(std::size_t length, const std::vector<std::pair<int, int>>& positionsAndWidths,
                          int value = 1000)
{
    std::vector<int> samples(length, 0);
    for (const auto& [position, width] : positionsAndWidths)
        fill(samples, position - (width - 2) / 2, width - 1, value);
    return samples;
}

void expectAscendingWithoutZeros(const BeatFilterRun& run)
{
    for (int k = 0; k < run.data.fiducial_points_number; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        EXPECT_NE(run.data.fiducial_points_time[i], 0) << k;
        if (k > 0) {
            EXPECT_GT(run.data.fiducial_points_time[i], run.data.fiducial_points_time[i - 1]) << k;
        }
    }
}

TEST(BeatFilter, PeakRegionWidths)
{
    // Around a point at k: a flat peak of 3 samples 2000 above the
    // background before it (width 4) and a flat trough of 6 samples 1000
    // below it after it (width 7), so the width tells which polarity the
    // window mean chose.
    const auto shapes = [](std::vector<int>& samples, int k, int background, int atPoint) {
        fill(samples, k - 10, 3, background + 2000);
        fill(samples, k + 5, 6, background - 1000);
        samples[static_cast<std::size_t>(k)] = atPoint;
    };
    struct Case {
        const char* what;
        int length;
        int point;
        int blockFrom; // 300 samples of 100 from here (-1: none)
        int background;
        int atPoint;
        double amplification;
        int width;
    };
    const Case cases[] = {
        { "start: the window is the first 1000 recorded samples", 3000, 200, 700, 0, 0, 1, 7 },
        { "start: without the block the point is positive", 3000, 200, -1, 0, 0, 1, 4 },
        { "middle: the window is centred on the point", 3000, 1500, 1000, 0, 0, 1, 7 },
        { "middle: a block outside the centred window", 3000, 1500, 680, 0, 0, 1, 4 },
        { "end: the window is the last 1000 samples", 3000, 2900, 2000, 0, 0, 1, 7 },
        { "the mean minus 10 is positive", 3000, 1500, -1, 50, 40, 1, 4 },
        { "the mean minus 11 is negative", 3000, 1500, -1, 50, 39, 1, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> samples(static_cast<std::size_t>(c.length), c.background);
        if (c.blockFrom >= 0)
            fill(samples, c.blockFrom, 300, 100);
        shapes(samples, c.point, c.background, c.atPoint);
        BeatFilterRun run(samples, c.amplification);
        run.setBeats({ c.point });
        EXPECT_EQ(printedWidths(run.run()), std::vector<int> { c.width });
    }

    // Two equal maxima: the later one is the peak. Behind the later one the
    // level falls by 0.2 and then by 1.0 (amplification 100), so its region
    // is one sample wider.
    std::vector<int> samples(3000, 0);
    samples[1490] = 1000;
    samples[1510] = 1000;
    samples[1511] = 980;
    samples[1512] = 900;
    BeatFilterRun twin(samples, 100);
    twin.setBeats({ 1500 });
    EXPECT_EQ(printedWidths(twin.run()), std::vector<int> { 3 });

    // A constant signal never leaves the peak level: 100 samples each way.
    BeatFilterRun flat(std::vector<int>(3000, 25));
    flat.setBeats({ 300, 1500, 2800 });
    EXPECT_EQ(printedWidths(flat.run()), (std::vector<int> { 202, 202, 202 }));

    // A recording shorter than the mean window, a point 5 samples before
    // its end: the peak is the last sample (the last of equal maxima), the
    // forward scan stops there and the backward one runs 101 samples;
    // nothing outside the lead is read.
    BeatFilterRun shortRun(std::vector<int>(300, 25));
    shortRun.setBeats({ 295 });
    const std::string output = shortRun.run();
    EXPECT_EQ(printedWidths(output), std::vector<int> { 101 });
    EXPECT_EQ(output.find("out of bounds"), std::string::npos) << output;
}

TEST(BeatFilter, FilteredVariantDecisions)
{
    // No beats: nothing but the removed count changes.
    BeatFilterRun empty(std::vector<int>(3000, 0));
    empty.data.removed_points_number = 7;
    empty.run();
    EXPECT_EQ(empty.data.fiducial_points_number, 0);
    EXPECT_EQ(empty.data.removed_points_number, 0);
    EXPECT_EQ(empty.state.get_code(), mirvan::StateCode::NO_ERROR);

    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> beats; // position, width
        std::vector<int> kept;
        std::vector<int> removed; // in removal order
    };
    const Case cases[] = {
        { "40 before the end, mean width 20: removed",
          { { 200, 20 }, { 600, 20 }, { 1000, 20 }, { 1400, 20 }, { 2960, 20 } },
          { 200, 600, 1000, 1400 },
          { 2960 } },
        { "49 before the end, mean width 20: removed",
          { { 200, 20 }, { 600, 20 }, { 1000, 20 }, { 1400, 20 }, { 2951, 20 } },
          { 200, 600, 1000, 1400 },
          { 2951 } },
        { "50 before the end, mean width 20: kept",
          { { 200, 20 }, { 600, 20 }, { 1000, 20 }, { 1400, 20 }, { 2950, 20 } },
          { 200, 600, 1000, 1400, 2950 },
          {} },
        { "40 before the end, mean width 30 and width 30: kept",
          { { 200, 30 }, { 600, 30 }, { 1000, 30 }, { 1400, 30 }, { 2960, 30 } },
          { 200, 600, 1000, 1400, 2960 },
          {} },
        { "60 before the end, 70 after its predecessor, mean width 20: removed",
          { { 200, 20 }, { 600, 20 }, { 1000, 20 }, { 2870, 20 }, { 2940, 20 } },
          { 200, 600, 1000, 2870 },
          { 2940 } },
        { "60 before the end, 70 after its predecessor, mean width 30: kept",
          { { 200, 30 }, { 600, 30 }, { 1000, 30 }, { 2870, 30 }, { 2940, 30 } },
          { 200, 600, 1000, 2870, 2940 },
          {} },
        // Widths 28 29 29 29 40: the mean 31 keeps the point 70 after its
        // predecessor; removing the wide last point makes the mean 115 / 4
        // in whole samples, 28, which no longer keeps it (28.75 would).
        { "the mean width is whole after a removal",
          { { 200, 28 }, { 700, 29 }, { 770, 29 }, { 1300, 29 }, { 2960, 40 } },
          { 200, 700, 1300 },
          { 2960, 770 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeatFilterRun run(plateaus(3000, c.beats));
        std::vector<int> positions;
        for (const auto& beat : c.beats)
            positions.push_back(beat.first);
        run.setBeats(positions);
        const std::vector<int> widths = printedWidths(run.run());
        for (std::size_t k = 0; k < c.beats.size(); ++k)
            ASSERT_EQ(widths.at(k), c.beats[k].second) << "fixture width " << k;
        EXPECT_EQ(run.beats(), c.kept);
        EXPECT_EQ(run.removed(), c.removed);
        expectAscendingWithoutZeros(run);
    }
}

TEST(BeatFilter, UnfilteredVariantPassesAndEnds)
{
    // Calibration mode selects the variant that reads signal; filtered_signal
    // is made constant, which would give every point the width 202.
    const auto passes = [](const std::string& output) {
        const std::regex line(R"(fiducial_points_time\[0\] = )");
        const auto count = std::distance(std::sregex_iterator(output.begin(), output.end(), line), std::sregex_iterator());
        return count / 2; // printed after the decisions and after the compaction
    };
    struct Case {
        const char* what;
        bool wide;
        long passes;
    };
    for (const Case& c : { Case { "a width 101 above the smallest: second pass", true, 2 },
                           Case { "no such width: one pass", false, 1 } }) {
        SCOPED_TRACE(c.what);
        std::vector<int> samples = plateaus(3000, { { 200, 20 }, { 700, 20 }, { 1200, 20 }, { 1700, 20 }, { 2250, 20 } });
        if (c.wide)
            fill(samples, 2100, 300, 500); // width 202 at 2250
        BeatFilterRun run(samples);
        run.configuration.calibration_mode = 1;
        run.configuration.log_level = 4;
        for (std::size_t t = 0; t < run.data.filtered_signal[0].size(); ++t)
            run.data.filtered_signal[0][t] = 7;
        run.data.removed_points_number = 5;
        run.setBeats({ 200, 700, 1200, 1700, 2250 });
        EXPECT_EQ(passes(run.run()), c.passes);
        EXPECT_EQ(run.beats(), (std::vector<int> { 200, 700, 1200, 1700, 2250 }));
        EXPECT_EQ(run.data.removed_points_number, 5) << "the unfiltered variant keeps no removed list";
    }

    // A point 40 before the end goes whatever the widths; the rest stay in
    // order without gaps.
    BeatFilterRun run(plateaus(3000, { { 200, 20 }, { 700, 20 }, { 2960, 20 }, { 1200, 20 } }));
    run.configuration.calibration_mode = 1;
    run.setBeats({ 200, 700, 2960, 1200 });
    run.run();
    EXPECT_EQ(run.beats(), (std::vector<int> { 200, 700, 1200 }));
    expectAscendingWithoutZeros(run);
}

TEST(BeatFilter, AllocationFailuresOfBothVariants)
{
    const std::vector<int> samples = plateaus(3000, { { 200, 20 }, { 600, 20 }, { 2960, 20 } });
    const std::vector<int> positions { 200, 600, 2960 };
    const char* const filtered[] = {
        "Filter::filter_N_on_filtered_ECG: failed to allocate memory for 'n'",
        "Filter::filter_N_on_filtered_ECG: failed to allocate memory for 'e'",
        "Filter::filter_N_on_filtered_ECG: failed to allocate memory for 'd'",
        "Filter::filter_N_on_filtered_ECG: failed to allocate memory for 'disp",
        "Filter::filter_N_on_filtered_ECG: failed to allocate memory for 'disp_h'",
        "Filter::filter_N_on_filtered_ECG: failed to allocate memory for 'fiducial_points_time'",
    };
    const char* const unfiltered[] = {
        "Filter::filter_N_on_unfiltered_ECG failed to allocate memory for 'n'",
        "Filter::filter_N_on_unfiltered_ECG failed to allocate memory for 'e'",
        "Filter::filter_N_on_unfiltered_ECG failed to allocate memory for 'd'",
        "Filter::filter_N_on_unfiltered_ECG: failed to allocate memory for 'disp'",
        "Filter::filter_N_on_unfiltered_ECG failed to allocate memory for 'disp_h'",
        "Filter::filter_N_on_unfiltered_ECG: failed to allocate memory for 'fiducial_points_time'",
    };
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        BeatFilterRun first(samples);
        first.configuration.verbose = 0;
        first.setBeats(positions);
        {
            mirvan::utils::ScopedAllocationFailure failure(k + 1);
            first.run();
        }
        EXPECT_EQ(first.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
        EXPECT_EQ(first.state.get_text(), filtered[k]);
        EXPECT_EQ(first.beats(), positions);

        BeatFilterRun second(samples);
        second.configuration.verbose = 0;
        second.configuration.calibration_mode = 1;
        second.setBeats(positions);
        std::string output;
        {
            mirvan::utils::ScopedAllocationFailure failure(k + 1);
            output = second.run();
        }
        EXPECT_EQ(second.state.get_code(), mirvan::StateCode::NO_ERROR);
        const std::string line = std::string("ERROR::") + unfiltered[k];
        ASSERT_GE(output.size(), line.size());
        EXPECT_EQ(output.substr(output.size() - line.size()), line) << "printed last, without a line end";
        EXPECT_EQ(second.beats(), positions);
    }
}

} // namespace
