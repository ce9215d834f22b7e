// The per-lead fiducial-point search: its small steps on hand-made values and
// the search of all leads on real recordings.

#include "analysisinputstages.h"
#include "measurerrig.h"

#include "analysis/allocation.h"
#include "analysis/ecgpuwave.h"
#include "analysis/fiducialpoints.h"
#include "analysis/measurer.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using mirvan::Measurements;
using mirvan::StateCode;

#define SKIP_WITHOUT_RECORDINGS()                                                                                     \
    if (testdata::recordingsDir().isEmpty())                                                                          \
    GTEST_SKIP() << "ECG recordings folder not found"

mirvan::utils::dynamic_array<int> lead_of(const std::vector<int>& values)
{
    auto lead = mirvan::utils::create_array<int>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        lead[i] = values[i];
    return lead;
}

std::vector<int> values_of(const mirvan::utils::dynamic_array<int>& lead)
{
    return std::vector<int>(lead.begin(), lead.end());
}

// --- Small steps ---

TEST(FiducialPoints, BeatOutsideTheDelineatedQrsPullsItsBounds)
{
    const struct {
        int n, j, t;
        int expectedN, expectedJ;
    } cases[] = {
        { 100, 160, 90, 60, 110 },   // before N, below J - 50: N = t - 30, J = t + 20
        { 120, 200, 119, 89, 139 },  // just before N, below J - 50
        { 100, 160, 170, 110, 185 }, // after J: N = J - 50, J = t + 15
        { 100, 160, 161, 110, 176 },
        { 100, 140, 95, 90, 140 },   // before N, not below J - 50: N = J - 50, J kept
        { 100, 140, 90, 90, 140 },   // exactly J - 50
        { 100, 160, 100, 100, 160 }, // inside [N, J]: nothing changes
        { 100, 160, 130, 100, 160 },
        { 100, 160, 160, 100, 160 },
    };
    for (const auto& c : cases) {
        int n = c.n;
        int j = c.j;
        mirvan::reconcile_qrs_bounds(n, j, c.t);
        EXPECT_EQ(n, c.expectedN) << c.n << " " << c.j << " " << c.t;
        EXPECT_EQ(j, c.expectedJ) << c.n << " " << c.j << " " << c.t;
    }
}

// A bump between two troughs at 100 and 100 + gap on a level of 100: the
// samples between the troughs go onto the line joining them when the bump
// is at most 29 units above both and the troughs at most 6 ms apart.
TEST(FiducialPoints, SpikesBetweenCloseTroughsAreFlattened)
{
    const struct {
        double rate;
        int gap;      // samples from trough to trough
        int height;   // of the bump above the first trough
        int second;   // level of the second trough
        std::vector<int> expected; // samples between the troughs afterwards
    } cases[] = {
        { 500, 2, 20, 0, { 0 } },           // 4 ms: flattened
        { 500, 2, 29, 0, { 0 } },
        { 500, 2, 30, 0, { 30 } },          // 30 units: kept
        { 500, 3, 20, 0, { 0, 0 } },        // 6 ms
        { 500, 4, 20, 0, { 20, 20, 20 } },  // 8 ms: kept
        { 1000, 6, 20, 0, { 0, 0, 0, 0, 0 } },
        { 1000, 7, 20, 0, { 20, 20, 20, 20, 20, 20 } },
        { 500, 2, 20, 6, { 3 } },           // onto a sloped line
        { 500, 3, 20, 5, { 1, 2 } },        // slope 5 / 3 truncated to 1
    };
    for (const auto& c : cases) {
        std::vector<int> x(300, 100);
        const int a = 100;
        const int b = a + c.gap;
        x[a - 1] = 5;
        x[a] = 0;
        for (int k = a + 1; k < b; ++k)
            x[k] = c.height;
        x[b] = c.second;
        x[b + 1] = c.second + 5;
        auto lead = lead_of(x);
        mirvan::remove_spikes(lead, static_cast<int>(x.size()), c.rate);
        const std::vector<int> got(lead.begin() + a + 1, lead.begin() + b);
        EXPECT_EQ(got, c.expected) << c.rate << " Hz gap " << c.gap << " height " << c.height;
        // Nothing outside the bump moves.
        std::vector<int> rest = values_of(lead);
        std::copy(x.begin() + a + 1, x.begin() + b, rest.begin() + a + 1);
        EXPECT_EQ(rest, x);
    }
}

TEST(FiducialPoints, SpikeRemovalStaysInsideTheCount)
{
    // A bump right at the end of the counted samples, then samples that do
    // not count: they are neither read as troughs nor written.
    std::vector<int> x(20, 100);
    x[14] = 5;
    x[15] = 0;
    x[16] = 20;
    x[17] = 0;
    x[18] = 5;
    x[19] = -50;
    auto lead = lead_of(x);
    mirvan::remove_spikes(lead, 18, 500);
    EXPECT_EQ(values_of(lead), x);
    mirvan::remove_spikes(lead, 19, 500);
    EXPECT_EQ(lead[16], 0);
    EXPECT_EQ(lead[19], -50);
}

TEST(FiducialPoints, OnsetGoesBackToTheNearestZeroSample)
{
    const std::vector<int> x = { 7, 0, 3, 4, 0, 0, 5, 6, 8, 9 };
    const auto lead = lead_of(x);
    const std::vector<int> ones(6, 1);
    const auto noZero = lead_of(ones);
    const struct {
        const mirvan::utils::dynamic_array<int>* lead;
        int count, n, expected;
    } cases[] = {
        { &lead, 10, 8, 5 }, // back over 8, 6, 5 to the zero at 5
        { &lead, 10, 5, 5 }, // already on a zero
        { &lead, 10, 3, 1 },
        { &lead, 10, 0, 0 },
        { &noZero, 6, 4, 4 }, // no zero before N: N stays
        { &lead, 10, 12, 12 }, // beyond the signal: N stays
        { &lead, 6, 8, 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mirvan::previous_zero(*c.lead, c.count, c.n), c.expected) << c.n;
}

// The P-bound correction belongs to converted rates (koef not 1) of records
// in which lead III alone is absent.
TEST(FiducialPoints, PBoundsAreCorrectedOnlyAtAConvertedRateWithLeadIIIAloneAbsent)
{
    const std::uint16_t all = 0x0FFF;
    const std::uint16_t withoutIII = all & ~(1 << 2);
    const struct {
        double koef;
        std::uint16_t present;
        bool expected;
    } cases[] = {
        { 1.6, withoutIII, true },  // 800 Hz input
        { 0.5, withoutIII, true },  // 250 Hz input
        { 1.0, withoutIII, false }, // 500 Hz input
        { 1.6, all, false },
        { 1.6, withoutIII & ~(1 << 11), false },
        { 1.6, 1 << 2, false },
    };
    for (const auto& c : cases) {
        mirvan::ECGData data;
        data.koef = c.koef;
        for (unsigned lead = 0; lead < 12; ++lead)
            data.channel_present.set(lead, ((c.present >> lead) & 1) != 0);
        EXPECT_EQ(mirvan::corrects_P_bounds(data), c.expected) << c.koef << " " << c.present;
    }
}

// --- The loop over the leads on hand-made levels ---

struct LevelsOnly : MeasurerRig {
    explicit LevelsOnly(double rate)
    {
        data.frequency = 500;
        data.input_frequency = rate;
        data.koef = rate / 500;
        data.front_ecg_offset = 500;
        data.samples_number = 2000;
        for (unsigned lead = 0; lead < 12; ++lead) {
            data.channel_present.set(lead);
            data.amplification[lead] = 1000;
            data.max_values[lead] = 225;
            data.min_values[lead] = -225;
            data.signal[lead] = mirvan::utils::create_array<int>(2000);
            data.filtered_signal[lead] = mirvan::utils::create_array<int>(2000);
            data.base_line[lead] = mirvan::utils::create_array<int>(2000);
        }
    }
};

TEST(FiducialPoints, FlatLeadsAreNotSearchedYetTakePartInTheAllLeadSteps)
{
    LevelsOnly run(500);
    run.data.amplification[7] = -1000; // a negative gain takes a lead out
    run.measurer.find_all_fiducial_points(run.data, run.measurements);
    EXPECT_FALSE(run.state.is_not_default_state()) << run.state.get_text();
    EXPECT_EQ(run.data.global_channels.bits(), 0x0FFF & ~(1 << 7));
    for (const Measurements& lead : run.measurements.measurements) {
        EXPECT_TRUE(lead.marks_unallocated);
        EXPECT_EQ(lead.PQRST_number, 0);
    }
}

TEST(FiducialPoints, At250HzEveryLeadIsSearchedAndWithoutAnyComplexTheRunFails)
{
    LevelsOnly run(250);
    run.measurer.find_all_fiducial_points(run.data, run.measurements);
    EXPECT_EQ(run.state.get_code(), StateCode::DATA_ERROR);
    // Every lead was searched and left out; the text names the first.
    EXPECT_EQ(run.state.get_text(), "Measurer::find_fiducial_points: In channel [0] no P-QRS-T complexes!");
    EXPECT_TRUE(run.data.global_channels.none());

    // One lead searched on its own still fails with its index.
    LevelsOnly single(250);
    bool invert = false;
    single.measurer.find_fiducial_points(4, invert, single.data, single.measurements);
    EXPECT_EQ(single.state.get_code(), StateCode::DATA_ERROR);
    EXPECT_EQ(single.state.get_text(), "Measurer::find_fiducial_points: In channel [4] no P-QRS-T complexes!");
}

// --- All leads of real recordings ---

// The driver's steps up to the fiducial points on the first seconds of a
// recording; `tweak` runs right after reading.
struct RecordingSearch {
    bool prepare(const char* record, int seconds, int rate, int gain, bool lessMean,
                 const std::function<void(mirvan::ECGData&)>& tweak = {},
                 const std::function<void(wfdbtest::LibraryLeads&)>& alter = {})
    {
        wfdbtest::LibraryLeads source;
        QString error;
        if (!wfdbtest::loadLibraryLeads(testdata::recordingPath(QString::fromLatin1(record) + ".hea"), source, error,
                                        -1)) {
            ADD_FAILURE() << record << ": " << error.toStdString();
            return false;
        }
        const int length = seconds * source.rate;
        for (auto& lead : source.leads) {
            lead.resize(static_cast<std::size_t>(length));
            if (lessMean)
                subtractMean(lead);
        }
        source.samples = length;
        if (alter)
            alter(source);
        return prepare(rate == source.rate ? source : convertedLeads(source, rate), gain, tweak);
    }

    // The same steps on leads at their own rate.
    bool prepare(const wfdbtest::LibraryLeads& leads, int gain,
        const std::function<void(mirvan::ECGData&)>& tweak = {})
    {
        const int rate = leads.rate;
        const std::vector<const int*> pointers = leads.pointers();
        auto& s = stages;
        s.reader.read(rate, gain, 12, leads.samples, pointers.data(), data);
        if (tweak)
            tweak(data);
        s.preparer.check_max_min_values(data);
        s.preparer.check_for_calibration_info(data);
        if (s.configuration.calibration_mode) {
            for (int t = 0; t < data.samples_number; ++t)
                data.signal[3][static_cast<std::size_t>(t)] = -data.signal[3][static_cast<std::size_t>(t)];
        }
        s.filter.finite_impulse_response_500hz(data);
        s.preparer.calculate_signal_padding_from_virtual_baseline(data);
        s.preparer.calculate_max_min_average_values(data);
        measurer.find_qrs(data, measurements);
        s.filter.filter_N(data, measurements);
        s.preparer.reallocate_annotation_structs(data);
        if (s.configuration.calibration_mode)
            s.preparer.replace_filtered_data_with_unfiltered(data);
        else
            measurer.find_base_line(data, measurements);
        EXPECT_FALSE(s.state.is_not_default_state()) << s.state.get_text();
        return !s.state.is_not_default_state();
    }

    void search() { measurer.find_all_fiducial_points(data, measurements); }
    Measurements& lead(unsigned k) { return measurements.measurements[k]; }

    InputStages stages;
    mirvan::ECGData& data = stages.data;
    mirvan::Measurer measurer { stages.configuration, stages.state, stages.log, stages.preparer };
    mirvan::MeasurementsByChannels measurements;
};

// The bounds of a lead that a repair rebuilds.
struct LeadBounds {
    int count;
    std::vector<int> n, j;
    bool operator==(const LeadBounds& o) const { return count == o.count && n == o.n && j == o.j; }
};

LeadBounds bounds_of(Measurements& lead)
{
    LeadBounds b { lead.PQRST_number, {}, {} };
    for (int i = 0; i < lead.PQRST_number; ++i) {
        b.n.push_back(lead.N[static_cast<std::size_t>(i)]);
        b.j.push_back(lead.J[static_cast<std::size_t>(i)]);
    }
    return b;
}

TEST(FiducialPointsRecordings, CalibrationRecordGetsMarksInEveryLeadWithOnsetsOnZeroSamples)
{
    SKIP_WITHOUT_RECORDINGS();
    RecordingSearch run;
    // At the application's gain 1 (at 1000 V6, 0.58 mV peak to peak, would be
    // searched yet taken for flat by the delineator).
    ASSERT_TRUE(run.prepare("s0010_re", 4, 1000, 1, false));
    ASSERT_TRUE(run.stages.configuration.calibration_mode);
    run.search();
    ASSERT_FALSE(run.stages.state.is_not_default_state()) << run.stages.state.get_text();
    EXPECT_EQ(run.data.global_channels.bits(), 0x0FFF);
    for (unsigned k = 0; k < 12; ++k) {
        Measurements& lead = run.lead(k);
        ASSERT_GT(lead.PQRST_number, 2) << "lead " << k;
        EXPECT_EQ(lead.rez_number, static_cast<int>(lead.N_rez.size()));
        const auto& x = run.data.signal[k];
        for (int i = 0; i < lead.PQRST_number; ++i) {
            const int n = lead.N[static_cast<std::size_t>(i)];
            if (n == 0)
                continue;
            bool zeroBefore = false;
            for (int p = 0; p <= n && !zeroBefore; ++p)
                zeroBefore = x[static_cast<std::size_t>(p)] == 0;
            EXPECT_TRUE(x[static_cast<std::size_t>(n)] == 0 || !zeroBefore) << "lead " << k << " complex " << i;
        }
    }
}

TEST(FiducialPointsRecordings, AbsentLeadsAreNeverSearched)
{
    SKIP_WITHOUT_RECORDINGS();
    // sel100 holds MLII (lead II) and V5 (lead 10); every other slot is zero
    // and absent. At 250 Hz every present lead is searched whatever its
    // range, an absent one never; a signal whose bit is cleared is not
    // searched either, at 500 Hz.
    for (const int rate : { 250, 500 }) {
        SCOPED_TRACE(rate);
        RecordingSearch run;
        ASSERT_TRUE(run.prepare("sel100", 4, rate, 1000, true, [](mirvan::ECGData& data) {
            data.channel_present.reset(10);
        }));
        run.search();
        EXPECT_FALSE(run.stages.state.is_not_default_state()) << run.stages.state.get_text();
        EXPECT_GT(run.lead(1).PQRST_number, 2);
        EXPECT_FALSE(run.lead(1).marks_unallocated);
        for (const unsigned k : { 0u, 2u, 10u, 11u }) {
            EXPECT_TRUE(run.lead(k).marks_unallocated) << k;
            EXPECT_EQ(run.lead(k).PQRST_number, 0) << k;
        }
        EXPECT_EQ(run.data.global_channels.bits(), 0x0FFF);
    }
}

// At 250 Hz and 645 units per millivolt, V5 of sel100 brought to 80 units
// peak to peak is absent (weak), at 130 present yet flat for the delineator,
// which finds no complex in it: it is left out of the all-lead steps and the
// search goes on with lead II. At its own size it is searched and taken.
TEST(FiducialPointsRecordings, ALeadWithoutComplexesIsLeftOutAndTheSearchGoesOn)
{
    SKIP_WITHOUT_RECORDINGS();
    const struct {
        double range; // 0: as recorded
        bool present;
        bool complexes;
        bool taken;
    } cases[] = {
        { 80, false, false, true },
        { 130, true, false, false },
        { 0, true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        RecordingSearch run;
        ASSERT_TRUE(run.prepare("sel100", 4, 250, 645, true, {}, [&](wfdbtest::LibraryLeads& leads) {
            std::vector<int>& v5 = leads.leads[10];
            const auto extremes = std::minmax_element(v5.begin(), v5.end());
            const double factor = c.range > 0 ? c.range / (*extremes.second - *extremes.first) : 1.0;
            for (int& value : v5)
                value = static_cast<int>(std::lround(value * factor));
        }));
        ASSERT_EQ(run.data.channel_present.test(10), c.present);
        run.search();
        EXPECT_FALSE(run.stages.state.is_not_default_state()) << run.stages.state.get_text();
        EXPECT_GT(run.lead(1).PQRST_number, 2);
        EXPECT_TRUE(run.data.global_channels.test(1));
        EXPECT_EQ(run.lead(10).PQRST_number > 0, c.complexes);
        EXPECT_EQ(run.data.global_channels.test(10), c.taken);
    }
}

TEST(FiducialPointsRecordings, VerboseSearchListsTheBoundsItWorksOn)
{
    SKIP_WITHOUT_RECORDINGS();
    RecordingSearch run;
    ASSERT_TRUE(run.prepare("sel100", 3, 500, 1000, true));
    run.stages.configuration.verbose = 1;
    run.stages.configuration.log_level = 4;
    bool invert = false;
    testing::internal::CaptureStdout();
    run.measurer.find_fiducial_points(1, invert, run.data, run.measurements);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(run.stages.state.is_not_default_state());
    const Measurements& lead = run.lead(1);
    const std::string count = "DEBUG::Measurer::find_fiducial_points: measurements[1].PQRST_number = ";
    EXPECT_NE(printed.find(count), std::string::npos);
    // The lists: every value followed by two spaces, one line each.
    for (const char* label : { "\necgpures: N: ", "\necgpures: J: ", "\necg_data.fiducial_points_time[i]: ", "\nN: ",
                               "\nJ: " })
        EXPECT_NE(printed.find(label), std::string::npos) << label;
    const std::string firstBeat = "\necg_data.fiducial_points_time[i]: " + std::to_string(run.data.fiducial_points_time[0]) + "  ";
    EXPECT_NE(printed.find(firstBeat), std::string::npos);
    EXPECT_GT(lead.PQRST_number, 0);
}

TEST(FiducialPointsRecordings, RecollectionRebuildsALeadFromItsOwnSavedBounds)
{
    SKIP_WITHOUT_RECORDINGS();
    RecordingSearch run;
    ASSERT_TRUE(run.prepare("sel100", 4, 500, 1000, true));
    run.search();
    ASSERT_FALSE(run.stages.state.is_not_default_state()) << run.stages.state.get_text();
    Measurements& lead = run.lead(1);
    const int saved = lead.rez_number;
    ASSERT_GT(saved, 2);

    bool invert = false;
    run.measurer.data_recollection(1, invert, run.data, run.measurements);
    const LeadBounds clean = bounds_of(lead);
    EXPECT_GT(clean.count, 2);
    EXPECT_LE(clean.count, saved);

    // As the all-lead steps leave a lead: fewer complexes, other bounds.
    lead.PQRST_number = 1;
    for (int i = 0; i < saved; ++i) {
        lead.N[static_cast<std::size_t>(i)] += 37;
        lead.J[static_cast<std::size_t>(i)] = 0;
    }
    run.measurer.data_recollection(1, invert, run.data, run.measurements);
    EXPECT_FALSE(run.stages.state.is_not_default_state());
    EXPECT_TRUE(bounds_of(lead) == clean);
}

TEST(FiducialPointsRecordings, SavedBoundsThatCannotBeAllocatedStopTheRun)
{
    SKIP_WITHOUT_RECORDINGS();
    RecordingSearch run;
    ASSERT_TRUE(run.prepare("sel100", 3, 500, 1000, true));
    bool invert = false;
    std::size_t total = 0;
    {
        mirvan::utils::ScopedAllocationFailure counter(0);
        run.measurer.find_fiducial_points(1, invert, run.data, run.measurements);
        total = counter.allocations();
    }
    ASSERT_FALSE(run.stages.state.is_not_default_state());
    // The saved bounds are allocated late in the search: walk back from its
    // last allocation to the one of N_rez.
    std::size_t nRez = 0;
    testing::internal::CaptureStdout();
    for (std::size_t n = total; n > 0 && nRez == 0; --n) {
        run.stages.state.set_state(StateCode::NO_ERROR);
        mirvan::utils::ScopedAllocationFailure failure(n);
        run.measurer.find_fiducial_points(1, invert, run.data, run.measurements);
        if (run.stages.state.get_text().find("N_rez") != std::string::npos)
            nRez = n;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nRez, 0u);
    EXPECT_EQ(run.stages.state.get_code(), StateCode::MEMORY_ERROR);
    EXPECT_EQ(run.stages.state.get_text(), "Measurer::find_fiducial_points: failed to allocate memory for "
                                           "'measurements.measurements[channel_id].N_rez'");
    run.stages.state.set_state(StateCode::NO_ERROR);
    testing::internal::CaptureStdout();
    {
        mirvan::utils::ScopedAllocationFailure failure(nRez + 1);
        run.measurer.find_fiducial_points(1, invert, run.data, run.measurements);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.stages.state.get_code(), StateCode::MEMORY_ERROR);
    EXPECT_EQ(run.stages.state.get_text(), "Measurer::find_fiducial_points: failed to allocate memory for "
                                           "'measurements.measurements[channel_id].J_rez'");
}

// Every allocation of the delineator for the first lead, refused in turn,
// stops the search with a memory error: a lead whose delineation could not
// run is not one without complexes, to be left out while the run goes on.
TEST(FiducialPoints, AnAllocationTheDelineatorCannotMakeStopsTheSearch)
{
    const wfdbtest::LibraryLeads leads = syntheticTwelveLeads(500, 4, 75);
    std::size_t delineator = 0;
    {
        RecordingSearch run;
        ASSERT_TRUE(run.prepare(leads, 1000));
        mirvan::utils::ScopedAllocationFailure counter(0);
        EXPECT_GT(mirvan::ecgpuwave("", true, 0, false, run.data).number, 2);
        delineator = counter.allocations();
    }
    ASSERT_GT(delineator, 0u);
    for (std::size_t n = 1; n <= delineator + 1; ++n) {
        SCOPED_TRACE(n);
        RecordingSearch run;
        ASSERT_TRUE(run.prepare(leads, 1000));
        bool triggered = false;
        testing::internal::CaptureStdout();
        {
            mirvan::utils::ScopedAllocationFailure failure(n);
            run.search();
            triggered = failure.triggered();
        }
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(triggered);
        if (n > delineator) {
            // The lead's next allocation is the search's own.
            EXPECT_EQ(run.stages.state.get_code(), StateCode::MEMORY_ERROR);
            EXPECT_EQ(run.stages.state.get_text().find("wave delineation"), std::string::npos);
            continue;
        }
        EXPECT_EQ(run.stages.state.get_code(), StateCode::MEMORY_ERROR);
        EXPECT_EQ(run.stages.state.get_text(),
            "Measurer::find_fiducial_points: failed to allocate memory for the "
            "wave delineation of channel [0]");
        EXPECT_EQ(run.lead(0).PQRST_number, 0);
        EXPECT_TRUE(run.data.global_channels.none());
    }
}

} // namespace
