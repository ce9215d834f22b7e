/*
 * Checks how caller-supplied leads become the padded signals used for analysis, and how bad input
 * is refused. The reader validates counts and rate, converts some rates to 500 Hz, puts one second
 * of the first sample in front, makes working copies, and judges which leads are present.
 * ReaderRun wraps one reader with its state and data; a test calls read once and inspects both.
 * The rate conversion is also tested alone with exact numbers, and measure_and_analyze is called
 * to show that a refused record leaves the caller's result as it was.
 */
#include "analysis/allocation.h"
#include "analysis/ecgdatapreparer.h"
#include "analysis/ecgdatareader.h"
#include "analysis/mirvanmain.h"
#include "analysis/rateconverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using mirvan::StateCode;

// One reader with its run state, as the pipeline object holds them.
struct ReaderRun {
    ReaderRun() { configuration.log_level = 0; }

    // The pointer list borrows the caller's vectors, which must outlive the call. A negative
    // samples takes the count from the first lead; an explicit count may differ from the real
    // length, which the refusal tests rely on.
    void read(int rate, int gain, std::vector<std::vector<int>>& leads, int samples = -1)
    {
        std::vector<const int*> pointers;
        for (const auto& lead : leads)
            pointers.push_back(lead.data());
        const int count = samples >= 0 ? samples : (leads.empty() ? 0 : static_cast<int>(leads[0].size()));
        reader.read(rate, gain, static_cast<unsigned char>(leads.size()), count,
                    pointers.empty() ? nullptr : pointers.data(), data);
    }

    // Declared in order of dependence: log needs configuration, and reader needs all three members
    // above it.
    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::ECGDataReader reader { configuration, state, log };
    mirvan::ECGData data;
};

// Values run from value to value + 6 and are shifted by one sample from lead to lead, so swapped
// leads or an offset of a few samples shows up. With the default the range is 10 to 16.
std::vector<std::vector<int>> twelveLeads(std::size_t samples, int value = 10)
{
    std::vector<std::vector<int>> leads(12, std::vector<int>(samples, value));
    for (std::size_t lead = 0; lead < leads.size(); ++lead)
        for (std::size_t t = 0; t < samples; ++t)
            leads[lead][t] = value + static_cast<int>((t + lead) % 7);
    return leads;
}

TEST(ECGDataReader, RatesPaddingAndCopies)
{
    // koef is the input rate divided by the working frequency: 2000 / 500 = 4 and 360 / 500 =
    // 0.72. In these four cases the 300 samples are taken over one for one, so the length is
    // simply 300 plus the padding.
    const struct {
        int rate;
        double frequency;
        double koef;
        int offset;
    } cases[] = {
        { 500, 500, 1, 500 },
        { 1000, 1000, 1, 1000 },
        { 2000, 500, 4, 500 },
        { 360, 500, 0.72, 500 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ReaderRun run;
        auto leads = twelveLeads(300);
        run.read(c.rate, 1, leads);
        ASSERT_EQ(run.state.get_code(), StateCode::NO_ERROR) << run.state.get_text();
        EXPECT_EQ(run.data.frequency, c.frequency);
        EXPECT_DOUBLE_EQ(run.data.koef, c.koef);
        EXPECT_EQ(run.data.front_ecg_offset, c.offset);
        EXPECT_EQ(run.data.samples_number, 300 + c.offset);
        EXPECT_EQ(run.data.leads_number, 12);
        for (unsigned lead = 0; lead < 12; ++lead) {
            // The layout is padding, recording, then one spare element: at 500 Hz indices 0 to
            // 499, 500 to 799, and 800. The filtered copy has a second stretch as long as the
            // padding at its end.
            const auto& signal = run.data.signal[lead];
            ASSERT_EQ(signal.size(), static_cast<std::size_t>(300 + c.offset + 1));
            EXPECT_EQ(signal[0], leads[lead][0]) << "the padding holds the first sample";
            EXPECT_EQ(signal[static_cast<std::size_t>(c.offset) - 1], leads[lead][0]);
            EXPECT_EQ(signal[static_cast<std::size_t>(c.offset) + 17], leads[lead][17]);
            EXPECT_EQ(signal[static_cast<std::size_t>(300 + c.offset)], 0) << "spare slot";
            EXPECT_EQ(run.data.signal_copy[lead][123], signal[123]);
            EXPECT_EQ(run.data.filtered_signal[lead].size(), static_cast<std::size_t>(300 + 2 * c.offset));
            EXPECT_EQ(run.data.filtered_signal[lead][c.offset + 5], signal[c.offset + 5]);
            // The baseline array is marked with -1 at the start but holds 0 in its spare slot, so
            // the marking stops before the last element.
            EXPECT_EQ(run.data.base_line[lead][0], -1);
            EXPECT_EQ(run.data.base_line[lead][static_cast<std::size_t>(300 + c.offset)], 0);
            EXPECT_EQ(run.data.amplification[lead], 1.0);
        }
        // The time list is ten times shorter than the type and channel lists, so their indices
        // cannot be exchanged freely.
        EXPECT_EQ(run.data.fiducial_points_time.size(), 10000u);
        EXPECT_EQ(run.data.fiducial_points_anntyp.size(), 100000u);
        EXPECT_EQ(run.data.fiducial_points_channel.size(), 100000u);
        EXPECT_TRUE(run.data.samples_vector.empty());
        EXPECT_TRUE(run.data.signals_infos.empty());
    }
}

TEST(ECGDataReader, AmplitudeLimitIs5500)
{
    for (int extreme : { 5500, -5500, 5501, -5501 }) {
        SCOPED_TRACE(extreme);
        ReaderRun run;
        auto leads = twelveLeads(100);
        leads[7][60] = extreme;
        run.read(500, 1, leads);
        if (extreme == 5500 || extreme == -5500) {
            EXPECT_EQ(run.state.get_code(), StateCode::NO_ERROR);
        } else {
            EXPECT_EQ(run.state.get_code(), StateCode::DATA_ERROR);
            // The text gives the minimum without its sign, so -5501 appears as 5501 next to the
            // highest ordinary sample, 16. In the other case the minimum reads 0 although no input
            // sample is below 10.
            const std::string expected = extreme > 0
                ? "ECGDataReader::check_frequency: bad max: 5501, or min: 0 signal value"
                : "ECGDataReader::check_frequency: bad max: 16, or min: 5501 signal value";
            EXPECT_EQ(run.state.get_text(), expected);
        }
    }
}

TEST(ECGDataReader, PresenceOfLeads)
{
    // At a gain of 1 any non-zero sample makes a lead present. A flat lead of -3 therefore counts,
    // and since its padding repeats -3 the average is exactly -3 as well.
    ReaderRun run;
    auto leads = twelveLeads(200);
    leads[2].assign(200, 0);
    leads[4].assign(200, 0);
    leads[4][150] = 1;
    leads[9].assign(200, -3);
    run.read(500, 1, leads);
    ASSERT_EQ(run.state.get_code(), StateCode::NO_ERROR);
    EXPECT_FALSE(run.data.channel_present.test(2)) << "a lead of zeros is absent";
    EXPECT_TRUE(run.data.channel_present.test(4)) << "a single 1 makes it present";
    EXPECT_TRUE(run.data.channel_present.test(9));
    EXPECT_EQ(run.data.channel_present.count(), 11u);
    EXPECT_EQ(run.data.max_values[4], 1);
    EXPECT_EQ(run.data.min_values[9], -3);
    EXPECT_DOUBLE_EQ(run.data.average_values[9], -3.0);

    // The gain 645 and millivolt-scaled gains judge the amplitude.
    ReaderRun scaled;
    // The samples here reach 6, well above the single 1 that was enough at gain 1, yet at gain 645
    // all twelve leads are absent. Presence thus depends on the gain as well as on the samples.
    auto small = twelveLeads(200, 0);
    scaled.read(500, 645, small);
    EXPECT_TRUE(scaled.data.channel_present.none()) << "2 * 6 / 250 is below 0.6";
    ReaderRun microvolts;
    auto quiet = twelveLeads(200, 300);
    microvolts.read(500, 1000, quiet);
    EXPECT_TRUE(microvolts.data.channel_present.test(0)) << "(306 + 300) / 1000 is above 0.6";
}

// At the gain the recalculation passes (1000 units per mV) a weak lead stays
// a lead: only an all-zero lead III makes a record a calibration record.
TEST(ECGDataReader, WeakLeadIIIIsPresentAndOnlyAZeroOneSelectsCalibration)
{
    struct Case {
        int leadIII; // amplitude of lead III's square wave, units
        bool present;
        int calibration;
    };
    // A square wave of amplitude 225 spans 450 units, which is 0.45 mV at 1000 units per mV. Even
    // that keeps lead III present and the mode at 0.
    const Case cases[] = {
        { 0, false, 1 },   // all zero
        { 225, true, 0 },  // 0.45 mV peak to peak
        { 290, true, 0 },  // 0.58 mV
        { 400, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leadIII);
        std::vector<std::vector<int>> leads(12, std::vector<int>(1000));
        for (std::size_t lead = 0; lead < leads.size(); ++lead)
            for (std::size_t t = 0; t < leads[lead].size(); ++t) {
                const int amplitude = lead == 2 ? c.leadIII : 400;
                // The sign changes every 50 samples, so both extremes occur many times in the 1000
                // samples.
                leads[lead][t] = (t / 50) % 2 == 0 ? amplitude : -amplitude;
            }
        ReaderRun run;
        run.read(500, 1000, leads);
        ASSERT_EQ(run.state.get_code(), StateCode::NO_ERROR);
        EXPECT_EQ(run.data.channel_present.test(2), c.present);
        EXPECT_EQ(run.data.channel_present.count(), c.present ? 12u : 11u);
        // The preparer shares the reader's configuration and state, as it must to judge the
        // presence flags the reader has just set. At 500 Hz lead III alone decides, because the
        // other eleven leads are strong.
        mirvan::ECGDataPreparer preparer { run.configuration, run.state, run.log };
        preparer.check_for_calibration_info(run.data);
        EXPECT_EQ(run.configuration.calibration_mode, c.calibration);
    }
}

TEST(ECGDataReader, InputTheRecordsCannotHoldIsRefusedBeforeReading)
{
    // The last case passes the plain count check but not the conversion: one sample at 800 Hz
    // becomes 1 * 500 / 800 = 0 samples at 500 Hz, so it is refused as empty.
    const struct {
        unsigned leads;
        int samples;
        int rate;
        StateCode code;
        const char* text;
    } cases[] = {
        { 0, 100, 500, StateCode::NO_CHANNELS, "ECGDataReader::read_data: No channels in ECG-file" },
        { 13, 100, 500, StateCode::DATA_ERROR, "ECGDataReader::read_data: Too many channels: 13" },
        { 12, 0, 500, StateCode::DATA_ERROR, "ECGDataReader::read_data: No samples in ECG-file" },
        { 12, -5, 800, StateCode::DATA_ERROR, "ECGDataReader::read_data: No samples in ECG-file" },
        { 12, 8000001, 500, StateCode::DATA_ERROR, "ECGDataReader::read_data: Too many samples: 8000001" },
        { 12, 100, 0, StateCode::DATA_ERROR, "ECGDataReader::read_data: Bad sampling rate: 0" },
        { 12, 1, 800, StateCode::DATA_ERROR, "ECGDataReader::read_data: No samples in ECG-file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReaderRun run;
        // Pointers that must never be read: the lead arrays hold one sample.
        std::vector<std::vector<int>> leads(c.leads, std::vector<int>(1, 0));
        // The count passed can be far larger than the one sample each lead holds, so touching the
        // samples before the checks would read out of bounds.
        run.read(c.rate, 1, leads, c.samples);
        EXPECT_EQ(run.state.get_code(), c.code);
        EXPECT_EQ(run.state.get_text(), c.text);
        for (const auto& signal : run.data.signal)
            EXPECT_TRUE(signal.empty());
    }

    // Through the entry, the caller's result stays untouched.
    mirvan::MirvanResult result;
    // A recognisable value, so that clearing or overwriting the result on failure would be
    // noticed.
    result.nR = { 4 };
    testing::internal::CaptureStdout();
    const auto outcome = mirvan::measure_and_analyze(result, 500, 1, 0, 100, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome.first, 7);
    EXPECT_EQ(outcome.second, "ECGDataReader::read_data: No channels in ECG-file");
    EXPECT_EQ(result.nR, std::vector<int> { 4 });

    // A missing lead array is refused too.
    ReaderRun run;
    // The count of twelve is valid and the list itself exists, but its entries are null, so the
    // reader has to check each pointer and not just the list.
    std::vector<const int*> pointers(12, nullptr);
    run.reader.read(500, 1, 12, 10, pointers.data(), run.data);
    EXPECT_EQ(run.state.get_code(), StateCode::DATA_ERROR);
}

// Fails the first allocation, then the second, and so on, until a run finishes without reaching
// the chosen number. The loop thus adapts to however many allocations the reader makes.
TEST(ECGDataReader, EachFailedAllocationIsReportedAndNoListIsUsed)
{
    std::size_t nth = 1;
    for (;; ++nth) {
        ReaderRun run;
        auto leads = twelveLeads(50);
        bool triggered = false;
        testing::internal::CaptureStdout();
        {
            mirvan::utils::ScopedAllocationFailure failure(nth);
            // At 800 Hz the samples have to be converted, so the allocations for that path are
            // among those made to fail.
            run.read(800, 1, leads);
            triggered = failure.triggered();
        }
        testing::internal::GetCapturedStdout();
        // The failure was not reached, so each allocation has had its turn. This run was a normal
        // one and must not be checked for an error.
        if (!triggered)
            break;
        SCOPED_TRACE(nth);
        EXPECT_EQ(run.state.get_code(), StateCode::MEMORY_ERROR);
        EXPECT_NE(run.state.get_text().find("failed to allocate memory for 'ecg_data."), std::string::npos)
            << run.state.get_text();
    }
    // Guards against a loop that ends too early: at least 60 allocations must have failed, five
    // for each of the twelve leads.
    EXPECT_GT(nth, 12u * 5);
}

TEST(RateConverter, InterpolatesInExactIntegerSteps)
{
    std::vector<int> ramp(8);
    for (int t = 0; t < 8; ++t)
        ramp[static_cast<std::size_t>(t)] = 8 * t;
    // The length is 8 * 500 / 800 = 5. Output k lies at input position 1.6 * k, so the ramp gives
    // 0, 12.8, 25.6, 38.4 and 51.2, rounded to 0, 13, 26, 38 and 51.
    ASSERT_EQ(mirvan::converted_length(8, 800, 500), 5u);
    std::vector<int> out(5);
    mirvan::convert_rate(ramp.data(), 8, 800, 500, out.data());
    EXPECT_EQ(out, (std::vector<int> { 0, 13, 26, 38, 51 }));
    // A longer ramp reaches the sixth output, which falls exactly on input sample 8 and must be
    // its value, 64, without interpolation error.
    std::vector<int> longer(16);
    for (int t = 0; t < 16; ++t)
        longer[static_cast<std::size_t>(t)] = 8 * t;
    std::vector<int> out6(10);
    mirvan::convert_rate(longer.data(), 16, 800, 500, out6.data());
    EXPECT_EQ(std::vector<int>(out6.begin(), out6.begin() + 6), (std::vector<int> { 0, 13, 26, 38, 51, 64 }));

    // Doubling the rate puts outputs at positions 0, 0.5, 1 and 1.5. The midpoint -1.5 becomes -2,
    // so this half rounds away from zero, and the last position has no right neighbour and repeats
    // the final sample.
    const std::vector<int> low = { -1, -2 };
    std::vector<int> up(4);
    ASSERT_EQ(mirvan::converted_length(2, 250, 500), 4u);
    mirvan::convert_rate(low.data(), 2, 250, 500, up.data());
    EXPECT_EQ(up, (std::vector<int> { -1, -2, -2, -2 }));

    EXPECT_EQ(mirvan::converted_length(8000, 800, 500), 5000u);
    // A rate of zero or below gives length 0, which spares the caller a division by zero or a huge
    // size.
    EXPECT_EQ(mirvan::converted_length(10, 0, 500), 0u);
    EXPECT_EQ(mirvan::converted_length(10, 500, -1), 0u);

    // Same rate copies; random input stays between its neighbours.
    std::mt19937 random(14);
    std::uniform_int_distribution<int> values(-5500, 5500);
    std::vector<int> noise(997);
    for (int& v : noise)
        v = values(random);
    std::vector<int> same(997);
    mirvan::convert_rate(noise.data(), noise.size(), 360, 360, same.data());
    EXPECT_EQ(same, noise);
    const std::size_t length = mirvan::converted_length(noise.size(), 360, 500);
    std::vector<int> converted(length);
    mirvan::convert_rate(noise.data(), noise.size(), 360, 500, converted.data());
    for (std::size_t k = 0; k < length; ++k) {
        // Integer division finds the input sample to the left of output k: k = 7 gives 2520 / 500
        // = 5. The right neighbour is held at the last sample so the check itself stays in range.
        const std::size_t i = k * 360 / 500;
        const int a = noise[i];
        const int b = noise[std::min(i + 1, noise.size() - 1)];
        ASSERT_GE(converted[k], std::min(a, b));
        ASSERT_LE(converted[k], std::max(a, b));
    }
}

TEST(ECGDataReader, LowRatesAreBroughtTo500Hz)
{
    ReaderRun run;
    std::vector<std::vector<int>> leads(12, std::vector<int>(8000));
    for (auto& lead : leads)
        for (std::size_t t = 0; t < lead.size(); ++t)
            lead[t] = static_cast<int>(t % 64) * 8;
    run.read(800, 1, leads);
    ASSERT_EQ(run.state.get_code(), StateCode::NO_ERROR) << run.state.get_text();
    // The 8000 samples become 8000 * 500 / 800 = 5000, and 500 of padding are added. The original
    // samples stay available at their own rate in input_signal.
    EXPECT_EQ(run.data.samples_number, 5500);
    EXPECT_EQ(run.data.input_samples_number, 8000);
    EXPECT_EQ(run.data.frequency, 500.0);
    EXPECT_DOUBLE_EQ(run.data.koef, 1.6);
    EXPECT_EQ(run.data.input_signal[3][7999], leads[3][7999]);
    // Position 1.6 on the ramp is 12.8, rounded to 13. Two samples later, position 4.8 is 38.4,
    // rounded to 38.
    EXPECT_EQ(run.data.signal[3][500 + 1], 13);
    EXPECT_EQ(run.data.signal[3][500 + 3], 38);
    EXPECT_EQ(run.data.signal[3][499], run.data.signal[3][500]);

    ReaderRun slow;
    std::vector<std::vector<int>> two(12, std::vector<int> { -1, -2 });
    slow.read(250, 1, two);
    ASSERT_EQ(slow.state.get_code(), StateCode::NO_ERROR);
    // Two samples at 250 Hz become four at 500 Hz, plus 500 of padding. Index 502 is the third of
    // the four and falls exactly on the second input sample.
    EXPECT_EQ(slow.data.samples_number, 504);
    EXPECT_EQ(slow.data.signal[0][502], -2);
    EXPECT_EQ(slow.data.signal[0][0], -1);
}

} // namespace

namespace {

// Mixes usable input with zero or thirteen leads, negative counts and impossible rates. The seed
// is fixed, so round n gets the same input each time as long as the order of the random draws is
// unchanged.
TEST(MeasureAndAnalyze, RandomInputGivesACodeAndNeverACrash)
{
    std::mt19937 random(1417);
    const int rates[] = { 250, 360, 500, 800, 1000, 2000, 1, 7, -500, 1000001 };
    std::uniform_int_distribution<int> rateIndex(0, 9);
    std::uniform_int_distribution<int> leadCount(0, 13);
    std::uniform_int_distribution<int> sampleCount(-2, 2500);
    std::uniform_int_distribution<int> amplitude(-6000, 6000);
    std::uniform_int_distribution<int> gains(-2, 2000);
    for (int round = 0; round < 60; ++round) {
        const int rate = rates[rateIndex(random)];
        const int leads = leadCount(random);
        const int samples = sampleCount(random);
        const int gain = gains(random);
        // Even rounds halve the amplitude to at most 3000, below the limit of 5500, so that some
        // records get past the amplitude check and reach the analysis. Full-range rounds can
        // exceed it.
        const bool quiet = round % 2 == 0;
        // At least one element per lead keeps data() usable when the sample count is zero or
        // negative.
        std::vector<std::vector<int>> values(static_cast<std::size_t>(leads),
                                             std::vector<int>(static_cast<std::size_t>(samples > 0 ? samples : 1)));
        for (auto& lead : values)
            for (int& v : lead)
                v = quiet ? amplitude(random) / 2 : amplitude(random);
        std::vector<const int*> pointers;
        for (const auto& lead : values)
            pointers.push_back(lead.data());
        mirvan::MirvanResult result;
        // Marks the result, so the check below can tell whether a failed run has written to it.
        result.KolG_P = 3;
        testing::internal::CaptureStdout();
        const auto outcome = mirvan::measure_and_analyze(result, rate, gain, static_cast<unsigned char>(leads), samples,
                                                         pointers.data());
        testing::internal::GetCapturedStdout();
        SCOPED_TRACE(testing::Message() << "rate " << rate << " leads " << leads << " samples " << samples);
        // Success or one of two error codes is accepted, as the random input decides which
        // applies. What matters is that the call returns with one of them.
        EXPECT_TRUE(outcome.first == 0 || outcome.first == 7 || outcome.first == 8) << outcome.second;
        if (outcome.first != 0) {
            EXPECT_EQ(result.KolG_P, 3);
        }
    }
}

} // namespace
