/*
 * Checks the preparation steps that run on an ECG already in memory: amplitude limits, choice of
 * calibration mode, baseline and extreme values, trimming of point lists, and allocation of
 * measurement arrays. A PreparerRun supplies the preparer with the configuration, state and log it
 * works through, and with data and measurements to change in place. Failures appear as a code and
 * text in the state, while the calibration choice is written back to the shared configuration.
 * Signals start with a stretch of padding, so most tests place values on either side of its end to
 * show which samples a step reads.
 */
#include "analysis/allocation.h"
#include "analysis/ecgdatapreparer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mirvan::StateCode;

// The order of the members matters: C++ initialises them as declared, and log and preparer are
// built from the ones above them.
struct PreparerRun {
    PreparerRun() { configuration.log_level = 0; }

    // Twelve leads of a value each, with 500 samples of padding in front.
    void fill(int samples, int value = 0, double frequency = 500)
    {
        data.leads_number = 12;
        // The padding is one second long: 500 samples at 500 Hz, 1000 at 1000 Hz. samples_number
        // includes it, so fill(300) yields 800 samples, with the recording in 500 to 799.
        data.front_ecg_offset = static_cast<int>(frequency);
        data.frequency = frequency;
        data.input_frequency = frequency;
        data.samples_number = samples + data.front_ecg_offset;
        for (unsigned lead = 0; lead < 12; ++lead) {
            // The two arrays differ in length: signal has one spare element, filtered_signal a
            // further stretch as long as the padding. Only the first samples_number elements of
            // either are written here.
            data.signal[lead] = mirvan::utils::create_array<int>(static_cast<std::size_t>(data.samples_number) + 1);
            data.filtered_signal[lead]
                = mirvan::utils::create_array<int>(static_cast<std::size_t>(data.samples_number + data.front_ecg_offset));
            for (int t = 0; t < data.samples_number; ++t) {
                data.signal[lead][static_cast<std::size_t>(t)] = value;
                data.filtered_signal[lead][static_cast<std::size_t>(t)] = value;
            }
        }
    }

    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::ECGDataPreparer preparer { configuration, state, log };
    mirvan::ECGData data;
    mirvan::MeasurementsByChannels measurements;
};

TEST(ECGDataPreparer, AmplitudeCheckLooksAtTheRecordingPartAndElementZero)
{
    // With 300 samples the recording covers indices 500 to 799. A value of 9000 at 300 lies in the
    // padding and is ignored, but element 0 is examined although it is padding too. Exactly 5500
    // of either sign passes.
    const struct {
        std::size_t index;
        int value;
        bool fails;
    } cases[] = {
        { 600, 5500, false }, { 600, -5500, false }, { 600, 5501, true },
        { 799, -5501, true }, { 0, 5501, true },     { 300, 9000, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.value);
        PreparerRun run;
        run.fill(300, 5);
        run.data.filtered_signal[6][c.index] = c.value;
        run.preparer.check_max_min_values(run.data);
        EXPECT_EQ(run.state.get_code(), c.fails ? StateCode::DATA_ERROR : StateCode::NO_ERROR);
        if (c.fails) {
            EXPECT_EQ(run.state.get_text(), "ECGDataPreparer::check_max_min_values: max or min signal value > 5500");
        }
    }
}

TEST(ECGDataPreparer, CalibrationTruthTable)
{
    // A rate of 1000 Hz selects calibration whatever is missing. At 500 Hz it takes lead index 2
    // as the single absent lead; a second missing lead, or a different one, prevents it.
    const struct {
        double frequency;
        std::vector<unsigned> missing;
        bool calibration;
    } cases[] = {
        { 1000, {}, true },  { 1000, { 2, 5 }, true }, { 500, {}, false },
        { 500, { 2 }, true }, { 500, { 2, 7 }, false }, { 500, { 4 }, false },
    };
    for (const auto& c : cases) {
        PreparerRun run;
        run.data.frequency = c.frequency;
        for (unsigned lead = 0; lead < 12; ++lead)
            run.data.channel_present.set(lead);
        for (unsigned lead : c.missing)
            run.data.channel_present.reset(lead);
        // Starting at 7, which is neither result, proves that the check writes the mode in both
        // outcomes.
        run.configuration.calibration_mode = 7;
        run.preparer.check_for_calibration_info(run.data);
        EXPECT_EQ(run.configuration.calibration_mode, c.calibration ? 1 : 0);
    }

    // A failed amplitude check still lets the calibration check run.
    PreparerRun run;
    // The value 6000 breaks the amplitude limit, and 1000 Hz asks for calibration, so both
    // outcomes can be seen in one run. The error code has to remain after the second call.
    run.fill(100, 6000, 1000);
    run.preparer.check_max_min_values(run.data);
    run.preparer.check_for_calibration_info(run.data);
    EXPECT_EQ(run.state.get_code(), StateCode::DATA_ERROR);
    EXPECT_EQ(run.configuration.calibration_mode, 1);
}

TEST(ECGDataPreparer, LevelsAndExtremes)
{
    PreparerRun run;
    // Four samples after 500 of padding put the recording at indices 500 to 503.
    run.fill(4, 0);
    // Lead 1: recording 1, 2, 2, 2 -> mean 1.75, level 2; padding ignored.
    for (std::size_t t = 500; t < 504; ++t)
        run.data.filtered_signal[1][t] = t == 500 ? 1 : 2;
    // If the padding were included, this spike would change both the mean of 7 / 4 = 1.75 and the
    // level of 2.
    run.data.filtered_signal[1][10] = 100;
    // Lead 2: -1, -2, -2, -2 -> -1.75, level -2; element 0 starts max and min.
    for (std::size_t t = 500; t < 504; ++t)
        run.data.filtered_signal[2][t] = t == 500 ? -1 : -2;
    // This 3 belongs to the padding, so it has no part in the level of -2, yet it becomes the
    // maximum because the search starts from element 0.
    run.data.filtered_signal[2][0] = 3;
    run.preparer.calculate_signal_padding_from_virtual_baseline(run.data);
    run.preparer.calculate_max_min_average_values(run.data);
    EXPECT_EQ(run.data.virtual_baseline[1], 2);
    EXPECT_EQ(run.data.virtual_baseline[2], -2);
    EXPECT_EQ(run.data.max_values[0], 1) << "a zero lead's maximum is stored as 1";
    EXPECT_EQ(run.data.min_values[0], 0);
    EXPECT_EQ(run.data.average_values[0], 0.0);
    EXPECT_EQ(run.data.max_values[2], 3);
    EXPECT_EQ(run.data.min_values[2], -2);
    EXPECT_DOUBLE_EQ(run.data.average_values[1], 1.75);
    EXPECT_EQ(run.data.filtered_signal[1][499], 0) << "nothing is written into the signal";

    // Calibration mode resets the level: lead 1 goes from 2 to 0 with the same samples.
    run.configuration.calibration_mode = 1;
    run.preparer.calculate_signal_padding_from_virtual_baseline(run.data);
    EXPECT_EQ(run.data.virtual_baseline[1], 0);
}

TEST(ECGDataPreparer, ListsFitTheirCountsAndUnfilteredSamplesReturn)
{
    PreparerRun run;
    run.fill(10, 4);
    run.data.filtered_signal[3][505] = 99;
    run.preparer.replace_filtered_data_with_unfiltered(run.data);
    EXPECT_EQ(run.data.filtered_signal[3][505], 4);

    // The lists start at a large capacity and are cut to the number of points found. The value at
    // index 2, the last one kept, must survive the cut.
    run.data.fiducial_points_time = mirvan::utils::create_array<int>(10000);
    run.data.fiducial_points_time[2] = 77;
    run.data.fiducial_points_num = mirvan::utils::create_array<int>(100000);
    run.data.fiducial_points_number = 3;
    // A count of zero must give an empty list and not an error.
    run.data.removed_points_number = 0;
    run.preparer.reallocate_annotation_structs(run.data);
    EXPECT_EQ(run.data.fiducial_points_time.size(), 3u);
    EXPECT_EQ(run.data.fiducial_points_time[2], 77);
    EXPECT_EQ(run.data.fiducial_points_channel.size(), 3u);
    EXPECT_EQ(run.data.fiducial_points_num.size(), 3u);
    EXPECT_TRUE(run.data.removed_points_time.empty());
}

TEST(ECGDataPreparer, AllLeadArraysAndMarkTable)
{
    PreparerRun run;
    mirvan::Measurements& allLeads = run.measurements.measurements[0];
    // This count sets the length of the arrays allocated next, so it has to be in place before the
    // call.
    allLeads.KolQRS = 4;
    run.preparer.allocate_structs_for_global_measurements(run.measurements);
    EXPECT_EQ(allLeads.GdQTc.size(), 4u);
    EXPECT_EQ(allLeads.eT.size(), 4u);
    EXPECT_EQ(allLeads.ieT.size(), 4u);
    // Non-zero marks reveal whether the next allocation hands out cleared memory or the old
    // contents.
    allLeads.GRR[3] = 800;
    allLeads.inP[1] = 5;
    run.preparer.free_structs_for_global_measurements(run.measurements);
    EXPECT_TRUE(allLeads.GRR.empty());
    EXPECT_EQ(allLeads.GRR.status(), 1);
    run.preparer.allocate_structs_for_global_measurements(run.measurements);
    EXPECT_EQ(allLeads.GRR[3], 0.0) << "free then allocate reads 0";
    EXPECT_EQ(allLeads.inP[1], 0);
    // Allocating again with a count of zero must replace the four-element arrays by empty ones, in
    // all nine value lists and in all eleven mark lists with their lead lists.
    allLeads.KolQRS = 0;
    run.preparer.allocate_structs_for_global_measurements(run.measurements);
    for (std::size_t g = 0; g < 9; ++g)
        EXPECT_TRUE(allLeads.global_value(g).empty());
    for (std::size_t g = 0; g < 11; ++g) {
        EXPECT_TRUE(allLeads.global_mark(g).empty());
        EXPECT_TRUE(allLeads.global_mark_lead(g).empty());
    }

    mirvan::Measurements& lead = run.measurements.measurements[4];
    run.preparer.reallocate_memory_for_found_points(4, run.data, run.measurements);
    EXPECT_FALSE(lead.PQRST_allocated) << "no complexes, no table";
    EXPECT_EQ(run.state.get_code(), StateCode::NO_ERROR);

    lead.PQRST_number = 3;
    run.preparer.reallocate_memory_for_found_points(4, run.data, run.measurements);
    ASSERT_TRUE(lead.PQRST_allocated);
    EXPECT_EQ(lead.PQRST_rows, 3);
    // Row 2 is the last of three. Writing to it makes the clearing by the second call visible.
    lead.PQRST_table[2][30] = 25;
    run.preparer.reallocate_memory_for_found_points(4, run.data, run.measurements);
    EXPECT_EQ(lead.PQRST_table[2][30], 0) << "a rebuilt table starts cleared";

    {
        // The lead still has a table from the call before. When the new one cannot be allocated
        // the flag must go false, so nobody uses a table that is no longer there.
        mirvan::utils::ScopedAllocationFailure failure(1);
        run.preparer.reallocate_memory_for_found_points(4, run.data, run.measurements);
    }
    EXPECT_EQ(run.state.get_code(), StateCode::MEMORY_ERROR);
    EXPECT_EQ(run.state.get_text(), "ECGDataPreparer::allocate_memory_for_found_points: failed to allocate memory");
    EXPECT_FALSE(lead.PQRST_allocated);
}

} // namespace
