/*
 * Checks the gqrs beat detector and Measurer::find_qrs, which runs a detector over the leads and
 * keeps the beats of one of them. Synthetic triangular pulses are laid into a record behind one
 * second of padding, so the beat times to expect can be calculated from the apex positions. The
 * Gqrs tests call the detector directly, on a single lead, and read either its internal state or
 * the beat list in the record. The FindQrs tests go through the measurer, with scripted beats
 * where the choice of lead is the subject and with real detection or forced allocation failures
 * elsewhere.
 */
#include "analysis/allocation.h"
#include "analysis/gqrs.h"
#include "analysis/measurer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using mirvan::ECGData;
namespace gqrs = mirvan::gqrs;

// A record as the reader and the FIR leave it: twelve leads of the given
// recording parts (missing leads are zero) behind one second of padding that
// repeats each lead's first sample, in signal and filtered_signal alike, and
// beat lists of the reader's capacities.
struct DetectorRecord {
    // The length counts recorded samples only; the padding comes on top, so a length of 5000 at
    // 500 Hz gives a samples_number of 5500. The amplification is the same for all twelve leads
    // until a test overwrites it.
    DetectorRecord(const std::vector<std::vector<int>>& leads, std::size_t length, double amplification = 1000,
                   int rate = 500)
    {
        data.leads_number = 12;
        data.frequency = rate;
        data.input_frequency = rate;
        // The padding is one second long, so the offset in samples equals the rate. Beat times in
        // the record include it, which is why expected positions have to add front_ecg_offset.
        data.front_ecg_offset = rate;
        data.samples_number = static_cast<int>(length) + rate;
        const std::size_t total = static_cast<std::size_t>(data.samples_number);
        for (unsigned lead = 0; lead < 12; ++lead) {
            data.amplification[lead] = amplification;
            data.signal[lead] = mirvan::utils::create_array<int>(total + 1);
            data.signal_copy[lead] = mirvan::utils::create_array<int>(total + 1);
            data.filtered_signal[lead] = mirvan::utils::create_array<int>(total + static_cast<std::size_t>(rate));
            // A lead left out or given as an empty list keeps its freshly created arrays. Tests
            // use this to put a signal on lead 1 or lead 7 alone.
            if (lead >= leads.size() || leads[lead].empty())
                continue;
            for (std::size_t t = 0; t < total; ++t) {
                // Maps a record position to a recording sample. At 500 Hz positions 0 to 500 all
                // read sample 0, and position 900 reads sample 400. The comparison comes before
                // the subtraction because both operands are unsigned and would wrap below the
                // rate.
                const std::size_t k = t < static_cast<std::size_t>(rate) ? 0 : t - static_cast<std::size_t>(rate);
                // A lead shorter than the given length is continued with zeros, not with its last
                // sample.
                const int value = k < leads[lead].size() ? leads[lead][k] : 0;
                data.signal[lead][t] = value;
                data.signal_copy[lead][t] = value;
                data.filtered_signal[lead][t] = value;
            }
        }
        // The times get 10000 entries while the parallel lists get 100000, so the time list is the
        // one that limits how many beats fit.
        data.fiducial_points_time = mirvan::utils::create_array<int>(10000);
        data.removed_points_time = mirvan::utils::create_array<int>(10000);
        data.fiducial_points_num = mirvan::utils::create_array<int>(100000);
        data.fiducial_points_subtyp = mirvan::utils::create_array<int>(100000);
        data.fiducial_points_anntyp = mirvan::utils::create_array<int>(100000);
        data.fiducial_points_channel = mirvan::utils::create_array<std::uint8_t>(100000);
    }

    // Reads only the first fiducial_points_number entries; whatever lies behind them in the list
    // is not seen here and needs its own check.
    std::vector<int> beats() const
    {
        std::vector<int> times;
        for (int k = 0; k < data.fiducial_points_number; ++k)
            times.push_back(data.fiducial_points_time[static_cast<std::size_t>(k)]);
        return times;
    }

    ECGData data;
};

// A symmetric triangle of the given height and half-width at each position.
std::vector<int> pulses(std::size_t length, const std::vector<int>& apexes, int height = 1000, int halfWidth = 10)
{
    std::vector<int> samples(length, 0);
    for (int apex : apexes) {
        // Both ends of the range contribute 0, so a half-width of 10 gives 19 non-zero samples.
        for (int k = -halfWidth; k <= halfWidth; ++k) {
            // Signed arithmetic lets a pulse start before sample 0; the part outside the list is
            // then cut off instead of turning into a huge unsigned index.
            const long long t = static_cast<long long>(apex) + k;
            if (t >= 0 && t < static_cast<long long>(length))
                samples[static_cast<std::size_t>(t)] += height * (halfWidth - std::abs(k)) / halfWidth;
        }
    }
    return samples;
}

// The last value is included when the steps land on it: 400, 400, 4800 gives twelve times. The
// step has to be positive, or the loop would not end.
std::vector<int> regular(int first, int step, int last)
{
    std::vector<int> times;
    for (int t = first; t <= last; t += step)
        times.push_back(t);
    return times;
}

// The detector's beat at a triangle's apex: the running sum of the matched
// filter is centred half a sample early and the first of two equal filter
// values is the peak, so a symmetric pulse is marked one sample before its
// apex.
int beatAt(int apex, const ECGData& data)
{
    return apex - 1 + data.front_ecg_offset;
}

// Pins the starting state for two rates and three gains. Intervals follow the rate: the mean of
// 400 samples at 500 Hz and 800 at 1000 Hz is 0.8 s in both. Thresholds follow the gain alone, and
// at a gain of 1 they all come out as 0. In the table filter_norm equals 64 times the square of
// filter_step: 64 * 8 * 8 = 4096 and 64 * 17 * 17 = 18496.
TEST(Gqrs, InitialValuesFollowTheRateAndTheGain)
{
    const struct {
        int rate;
        double amplification;
        int rr_average, rr_deviation, rr_minimum, rr_maximum, rr_step, filter_step, decision_delay, filter_norm;
        int peak_threshold, beat_threshold, peak_threshold_floor, beat_threshold_floor;
    } cases[] = {
        { 500, 200, 400, 100, 140, 1199, 10, 8, 165, 4096, 338, 676, 84, 112 },
        { 1000, 200, 800, 200, 280, 2399, 20, 17, 330, 18496, 338, 676, 84, 112 },
        { 500, 1, 400, 100, 140, 1199, 10, 8, 165, 4096, 0, 0, 0, 0 },
        { 1000, 1, 800, 200, 280, 2399, 20, 17, 330, 18496, 0, 0, 0, 0 },
        // A gain of 0 counts as 200 units per mV.
        { 500, 0, 400, 100, 140, 1199, 10, 8, 165, 4096, 338, 676, 84, 112 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, gain " << c.amplification);
        // No lead has a signal, so the expected values rest on the rate and the gain and not on
        // any samples.
        DetectorRecord record({}, 100, c.amplification, c.rate);
        gqrs::Detector d;
        ASSERT_TRUE(gqrs::gqrs_init(d, record.data, 1, 3.0, 0));
        EXPECT_EQ(d.rr_average, c.rr_average);
        EXPECT_EQ(d.rr_deviation, c.rr_deviation);
        EXPECT_EQ(d.rr_minimum, c.rr_minimum);
        EXPECT_EQ(d.rr_maximum, c.rr_maximum);
        EXPECT_EQ(d.rr_step, c.rr_step);
        EXPECT_EQ(d.filter_step, c.filter_step);
        EXPECT_EQ(d.decision_delay, c.decision_delay);
        EXPECT_EQ(d.filter_norm, c.filter_norm);
        EXPECT_EQ(d.peak_threshold, c.peak_threshold);
        EXPECT_EQ(d.beat_threshold, c.beat_threshold);
        EXPECT_EQ(d.peak_threshold_floor, c.peak_threshold_floor);
        EXPECT_EQ(d.beat_threshold_floor, c.beat_threshold_floor);
        // The ring sizes are the same for each rate and gain. The peak ring's 64 entries are what
        // the index helpers wrap around, and a size mismatch stops the test.
        ASSERT_EQ(d.smoothed.size(), 32768u);
        ASSERT_EQ(d.filtered.size(), 32768u);
        ASSERT_EQ(d.peaks.size(), 64u);
    }
}

// Covers the conversion from microvolts to sample units, the wrapping of peak slots and the small
// numeric helpers.
TEST(Gqrs, UnitsSlotsAndSmallHelpers)
{
    DetectorRecord record({}, 10, 200);
    ECGData& data = record.data;
    // Lowering the count to 3 makes leads 3 and 200 fall outside it, which exercises the fallback
    // gain.
    data.leads_number = 3;
    data.amplification[0] = 1;
    data.amplification[1] = 5;
    data.amplification[2] = -199.9; // truncates to -199
    const struct {
        int microvolts;
        unsigned char lead;
        int units;
    } units[] = {
        { 130, 0, 0 },  // 0.13 rounds to 0
        { 100, 1, 1 },  // 0.5 rounds away from zero
        { -100, 1, -1 },
        { 130, 2, -26 }, // -25.87
        { 130, 3, 26 },  // not below leads_number: 200 units per mV
        { 130, 200, 26 },
    };
    for (const auto& u : units)
        EXPECT_EQ(gqrs::muvadu_my(u.microvolts, u.lead, data), u.units) << u.microvolts << " uV, lead " << int(u.lead);

    // Slots run from 0 to 63, so stepping past either end has to land on the opposite one.
    EXPECT_EQ(gqrs::next(63), 0);
    EXPECT_EQ(gqrs::next(5), 6);
    EXPECT_EQ(gqrs::previous(0), 63);
    EXPECT_EQ(gqrs::position_check(64), 0);
    EXPECT_EQ(gqrs::position_check(-1), 63);

    // Halves round away from zero in both directions: 2.5 becomes 3 and -2.5 becomes -3.
    EXPECT_EQ(gqrs::gnint(2.5), 3);
    EXPECT_EQ(gqrs::nintg(-2.5), -3);
    EXPECT_EQ(gqrs::time(-7), -7);
    EXPECT_STREQ(gqrs::prog_name("/usr/bin/gqrs"), "gqrs");
    EXPECT_STREQ(gqrs::prog_name("gqrs"), "gqrs");
    data.max_values[4] = 1234;
    EXPECT_EQ(gqrs::normall(4, data), 1234.0);
    data.signal[0][100] = 4000;
    // The third argument is the lead's maximum. At 2000 the sample comes back unchanged, while the
    // larger maxima scale it down as if to a maximum of 3000: 4000 * 3000 / 6000 = 2000, and 4000
    // * 3000 / 9000 = 1333 with the fraction dropped.
    EXPECT_EQ(gqrs::normalize_signal(0, 100, 2000, data), 4000);
    EXPECT_EQ(gqrs::normalize_signal(0, 100, 6000, data), 2000);
    EXPECT_EQ(gqrs::normalize_signal(0, 100, 9000, data), 1333);
    // This index lies outside the signal array, which has samples_number + 1 entries, so the
    // result must be 0 without a sample being read.
    EXPECT_EQ(gqrs::normalize_signal(0, data.samples_number + 1, 2000, data), 0);
}

TEST(Gqrs, RegularPulsesAreBeatsExceptTheNewestPeak)
{
    // Twelve pulses, of which eleven are expected as beats; the first is marked at 400 - 1 + 500 =
    // 899.
    const std::vector<int> apexes = regular(400, 400, 4800);
    DetectorRecord record({ {}, pulses(5000, apexes) }, 5000);
    ASSERT_TRUE(gqrs::mgqrs("r", false, 1, record.data, false, 3.0, 0));
    // The last pulse stays the newest peak: the final marking stops before it.
    std::vector<int> expected;
    for (std::size_t k = 0; k + 1 < apexes.size(); ++k)
        expected.push_back(beatAt(apexes[k], record.data));
    EXPECT_EQ(record.beats(), expected);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // The parallel lists have to be filled along with the times: annotation type 1, the lead
        // that was searched, and 0 in the two remaining lists.
        EXPECT_EQ(record.data.fiducial_points_anntyp[k], 1);
        EXPECT_EQ(record.data.fiducial_points_channel[k], 1);
        EXPECT_EQ(record.data.fiducial_points_subtyp[k], 0);
        EXPECT_EQ(record.data.fiducial_points_num[k], 0);
    }
}

TEST(Gqrs, LongRecordingWrapsTheRingsAndShiftsRoundDown)
{
    // 80 s: detector times pass the 32768 entries of the sample rings.
    const std::vector<int> apexes = regular(400, 400, 39600);
    DetectorRecord record({ {}, pulses(40000, apexes) }, 40000);
    // The detector is created here and run step by step, not through mgqrs, because its running
    // mean and deviation are inspected after the run.
    gqrs::Detector d;
    ASSERT_TRUE(gqrs::gqrs_init(d, record.data, 1, 3.0, 0));
    // Starts four filter steps before the first sample, at -32 for 500 Hz, and runs to the end of
    // the padded record at 40500.
    gqrs::gqrs(d, record.data, -4 * d.filter_step, 40000 + 500);
    // There are 99 pulses, so 98 beats; the last of them belongs to the pulse at 39200 and is
    // marked at 39699.
    ASSERT_EQ(record.data.fiducial_points_number, static_cast<int>(apexes.size()) - 1);
    EXPECT_EQ(record.beats().back(), beatAt(apexes[apexes.size() - 2], record.data));
    EXPECT_EQ(d.rr_average, 400);
    // Every interval equals the mean, so the deviation falls by (0 - dev) >> 3
    // each beat: rounding toward minus infinity takes it to 0, truncation
    // would leave it at 7.
    EXPECT_EQ(d.rr_deviation, 0);
}

TEST(Gqrs, MissedBeatIsFoundInALongInterval)
{
    // The pulse at 1200 is a primary peak above the peak threshold but below
    // the beat threshold; the interval 800 .. 1600 is long enough for the
    // missed-beat search to take it.
    std::vector<int> samples = pulses(5000, { 400, 800, 1600, 2000, 2400, 2800 });
    // Slightly under half the height of the other pulses, which puts it between the two thresholds
    // at this record's gain.
    const std::vector<int> small = pulses(5000, { 1200 }, 480);
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] += small[k];
    DetectorRecord record({ {}, samples }, 5000);
    ASSERT_TRUE(gqrs::mgqrs("r", false, 1, record.data, false, 3.0, 0));
    const ECGData& data = record.data;
    EXPECT_EQ(record.beats(), (std::vector<int> { beatAt(400, data), beatAt(800, data), beatAt(1200, data),
                                                  beatAt(1600, data), beatAt(2000, data), beatAt(2400, data) }));

    // In a regular rhythm the same small pulse is no beat.
    samples = pulses(5000, regular(400, 400, 2800));
    // The small pulse sits midway between the beats at 800 and 1200. That interval is the usual
    // 400 samples, so there is no long gap that would start the search for a missed beat.
    const std::vector<int> extra = pulses(5000, { 1000 }, 480);
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] += extra[k];
    DetectorRecord steady({ {}, samples }, 5000);
    ASSERT_TRUE(gqrs::mgqrs("r", false, 1, steady.data, false, 3.0, 0));
    std::vector<int> expected;
    for (int apex : regular(400, 400, 2400))
        expected.push_back(beatAt(apex, steady.data));
    EXPECT_EQ(steady.beats(), expected);
}

TEST(Gqrs, GainOneMakesEveryPrimaryPeakABeat)
{
    // A QRS-like pulse and a lower, wider wave 200 samples later.
    std::vector<int> samples = pulses(5000, regular(400, 800, 4400));
    const std::vector<int> waves = pulses(5000, regular(600, 800, 4600), 300, 40);
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] += waves[k];
    // The same samples are run at two gains, so a difference in the number of beats can come only
    // from the thresholds. At 1000 units per mV the waves stay below them.
    DetectorRecord thresholds({ {}, samples }, 5000, 1000);
    ASSERT_TRUE(gqrs::mgqrs("r", false, 1, thresholds.data, false, 3.0, 0));
    EXPECT_EQ(thresholds.data.fiducial_points_number, 5) << "pulses only, the last left to the newest peak";

    // A gain of 1 brings the thresholds to 0, as the table of initial values shows. Six pulses and
    // six waves make twelve peaks, and leaving out the newest one gives the lower limit of 11.
    DetectorRecord zero({ {}, samples }, 5000, 1);
    ASSERT_TRUE(gqrs::mgqrs("r", false, 1, zero.data, false, 3.0, 0));
    EXPECT_GE(zero.data.fiducial_points_number, 11) << "the waves are beats too";
}

TEST(Gqrs, StopsAppendingAtTheListCapacity)
{
    const std::vector<int> apexes = regular(400, 400, 4800);
    DetectorRecord record({ {}, pulses(5000, apexes) }, 5000);
    // Replaces the time list by one of five entries although eleven beats will be found; the other
    // lists keep their size. The detector has to take its limit from this list.
    record.data.fiducial_points_time = mirvan::utils::create_array<int>(5);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(gqrs::mgqrs("r", false, 1, record.data, false, 3.0, 0));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(record.data.fiducial_points_number, 5);
    // The captured output is searched as well, because a correct count alone would not show an
    // attempt to write a sixth entry.
    EXPECT_EQ(output.find("out of bounds"), std::string::npos) << output;
}

// --- find_qrs ---

struct FindQrsRun {
    FindQrsRun() { configuration.log_level = 0; }

    // The order of these members matters: they are initialised in the order of declaration, and
    // the log, the preparer and the measurer each receive members declared above them.
    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::ECGDataPreparer preparer { configuration, state, log };
    mirvan::Measurer measurer { configuration, state, log, preparer };
    mirvan::MeasurementsByChannels measurements;
};

// Each case scripts the beats of the leads and names the lead whose list must survive. The leads
// are compared in turn against the best list so far, by largest gap, beat count and span, with
// extra conditions on how close the first and last beats lie to the ends of the record.
TEST(FindQrs, KeepsTheLeadWhoseRhythmLooksMostComplete)
{
    using Beats = std::vector<int>;
    const Beats steady = regular(600, 400, 4200); // 10 beats, gap 400, span 3600
    // Eleven beats with a largest gap of 450 but the same span as the steady list, 4200 - 600 =
    // 3600.
    Beats longerGap = regular(600, 350, 3750);     // 10 beats, then one 450 later
    longerGap.push_back(4200);
    // Also eleven beats with a largest gap of 450, but the span is only 3750 - 600 = 3150, which
    // is 450 less than that of the steady list.
    Beats shortSpan = regular(600, 300, 3300);
    shortSpan.push_back(3750);
    // The edge cases rest on a record of 5500 samples: a beat at 5470 is 30 before the end and one
    // at 5471 is 29 before it. Their challenging lists have gaps of 200 to 300, small enough to
    // win if the edge condition did not block them.
    const struct {
        const char* what;
        std::vector<Beats> leads; // beats per lead from lead 0
        int chosen;               // -1: no beats
    } cases[] = {
        { "no lead has a beat", {}, -1 },
        { "a later lead after empty ones", { {}, {}, {}, {}, {}, { 1000, 1400, 1800 } }, 5 },
        { "two beats are replaced by any lead with a beat, even fewer", { { 1000, 1400 }, { 2000 } }, 1 },
        { "one beat never replaces more than two", { { 1000, 1400, 1800 }, { 2000 } }, 0 },
        { "equal first and last never replace more than two", { { 1000, 1400, 1800 }, { 2000, 2000 } }, 0 },
        { "a smaller largest gap wins whatever span and count",
          { { 600, 1000, 1400, 1800, 2600, 3000, 3400, 3800, 4200 }, { 2000, 2300, 2600 } }, 1 },
        { "an equal gap with as many beats and the span wins", { steady, regular(630, 400, 4230) }, 1 },
        { "an equal gap with fewer beats loses", { steady, regular(600, 400, 3800) }, 0 },
        { "a larger gap with more beats and the span wins", { steady, longerGap }, 1 },
        { "a larger gap with a span shorter by more than 30 loses", { steady, shortSpan }, 0 },
        { "a first beat at 499 blocks", { steady, { 499, 700, 900 } }, 0 },
        { "a first beat at 500 does not", { steady, { 500, 700, 900 } }, 1 },
        { "a last beat 29 before the end blocks", { steady, { 5000, 5200, 5471 } }, 0 },
        { "a last beat 30 before the end does not", { steady, { 5000, 5200, 5470 } }, 1 },
        { "a best list ending 29 before the end is never replaced", { { 600, 1000, 5471 }, { 2000, 2300, 2600 } }, 0 },
        { "a best list starting at 499 is never replaced", { { 499, 1000, 1400 }, { 2000, 2300, 2600 } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DetectorRecord record({}, 5000); // samples_number 5500
        for (unsigned lead = 0; lead < 12; ++lead) {
            for (int t = 0; t < record.data.samples_number; ++t) {
                // The two signals are given values that cannot be confused: small non-negative
                // numbers that differ by lead here, and the negated position in the filtered one.
                // This shows which of them the detector was given and whether the original came
                // back.
                record.data.signal[lead][static_cast<std::size_t>(t)] = static_cast<int>(lead) * 10 + t % 3;
                record.data.filtered_signal[lead][static_cast<std::size_t>(t)] = -t;
            }
        }
        FindQrsRun run;
        bool sawFiltered = true;
        // Stands in for the real detector and appends the scripted beats as that would, by raising
        // the count and filling the time, type and channel lists. The flag is combined over all
        // calls, so a single lead with unfiltered samples turns it false for good.
        run.measurer.set_lead_detector([&](unsigned char lead, ECGData& data) {
            sawFiltered = sawFiltered && data.signal[lead][700] == -700 && data.signal[lead][5499] == -5499;
            if (lead < c.leads.size()) {
                for (int t : c.leads[lead]) {
                    const std::size_t k = static_cast<std::size_t>(data.fiducial_points_number++);
                    data.fiducial_points_time[k] = t;
                    data.fiducial_points_anntyp[k] = 1;
                    data.fiducial_points_channel[k] = lead;
                }
            }
            return true;
        });
        run.measurer.find_qrs(record.data, run.measurements);
        EXPECT_EQ(run.state.get_code(), mirvan::StateCode::NO_ERROR);
        EXPECT_TRUE(sawFiltered) << "the detector reads the filtered samples through signal";
        for (unsigned lead = 0; lead < 12; ++lead)
            EXPECT_EQ(record.data.signal[lead][701], static_cast<int>(lead) * 10 + 701 % 3) << "signal restored";

        // The case without beats has no list to look up, so -1 must be caught before it is turned
        // into an index.
        const Beats expected = c.chosen < 0 ? Beats {} : c.leads[static_cast<std::size_t>(c.chosen)];
        EXPECT_EQ(record.beats(), expected);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(record.data.fiducial_points_channel[k], c.chosen);
            EXPECT_EQ(record.data.fiducial_points_anntyp[k], 1);
        }
        // No scripted list has more than eleven beats, so checking up to entry 20 reaches past
        // anything a rejected lead could have left behind.
        for (std::size_t k = expected.size(); k < 20; ++k)
            EXPECT_EQ(record.data.fiducial_points_time[k], 0) << "other leads' beats are cleared";
    }
}

// Uses no scripted detector, so this covers the whole path from samples to beats. Only lead 7
// carries pulses, and its number has to appear as the channel of the beats.
TEST(FindQrs, DetectsPulsesOfOneLeadAmongZeroLeads)
{
    const std::vector<int> apexes = regular(400, 400, 4800);
    DetectorRecord record({ {}, {}, {}, {}, {}, {}, {}, pulses(5000, apexes) }, 5000);
    FindQrsRun run;
    run.measurer.find_qrs(record.data, run.measurements);
    ASSERT_EQ(record.data.fiducial_points_number, static_cast<int>(apexes.size()) - 1);
    EXPECT_EQ(record.data.fiducial_points_time[0], beatAt(400, record.data));
    EXPECT_EQ(record.data.fiducial_points_channel[0], 7);
}

TEST(FindQrs, AllocationFailuresLeaveTheBeatListAlone)
{
    // The order of the texts is the order of the allocations in find_qrs: the entry at index k
    // belongs to failure number k + 1. Adding or moving an allocation there means changing this
    // list and the number used for the detector's rings below.
    const char* const texts[] = {
        "Measurer::find_qrs: failed to allocate memory for 'fiducial_points_channel'",
        "Measurer::find_qrs: failed to allocate memory for 'num1'",
        "Measurer::find_qrs: failed to allocate memory for 'subtyp1'",
        "Measurer::find_qrs: failed to allocate memory for 'time1'",
        "Measurer::find_qrs: failed to allocate memory for 'anntyp1'",
    };
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(texts[k]);
        DetectorRecord record({ {}, pulses(5000, regular(400, 400, 4800)) }, 5000);
        // Three recognisable beats are planted beforehand, so that a list cleared or overwritten
        // before the failure would be noticed.
        record.data.fiducial_points_number = 3;
        for (std::size_t b = 0; b < 3; ++b)
            record.data.fiducial_points_time[b] = 1000 + static_cast<int>(b);
        FindQrsRun run;
        testing::internal::CaptureStdout();
        {
            // Takes effect only inside this block. The record and the measurer are built before
            // it, so their allocations are not counted.
            mirvan::utils::ScopedAllocationFailure failure(k + 1);
            run.measurer.find_qrs(record.data, run.measurements);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(run.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
        EXPECT_EQ(run.state.get_text(), texts[k]);
        EXPECT_EQ(record.beats(), (std::vector<int> { 1000, 1001, 1002 }));
        // Position 900 is sample 400 behind the padding, the apex of the first pulse, so the value
        // must be 1000 and not something left from a half-finished exchange of signals.
        EXPECT_EQ(record.data.signal[1][900], pulses(5000, regular(400, 400, 4800))[400]);
    }

    // The detector's own rings.
    DetectorRecord record({ {}, pulses(5000, regular(400, 400, 4800)) }, 5000);
    FindQrsRun run;
    testing::internal::CaptureStdout();
    {
        // The five list allocations succeed and the sixth, the first one made for the detector,
        // fails. The error text then names the detector and no beats are reported.
        mirvan::utils::ScopedAllocationFailure failure(6);
        run.measurer.find_qrs(record.data, run.measurements);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    EXPECT_EQ(run.state.get_text(), "Measurer::find_qrs: failed to allocate memory for the detector");
    EXPECT_EQ(record.data.fiducial_points_number, 0);
}

} // namespace
