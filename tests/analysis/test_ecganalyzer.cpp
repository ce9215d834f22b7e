/*
 * Feeds hand-made measurements to the analyzer's rules and checks which diagnosis codes result. A
 * test builds an InterpretationRig, fills the lists and counts a rule reads, calls that rule or
 * the whole analyze sequence, and reads a code back with has(n), which matches bit n of
 * result.diagnoses. Rules share that result: bit 1 from the sinus rule steers later ones, so some
 * tests set it by hand instead of running the rule. Several tests also set the bit under test
 * beforehand, so a negative case passes only if the rule clears it. Failures of memory allocation
 * are read from the rig's state.
 */
#include "interpretationrig.h"

#include "analysis/allocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using mirvan::StateCode;

// Lead I and II with ten P waves of 50, ten all-lead complexes with PQ 160:
// a sinus record.
void makeSinusRecord(InterpretationRig& rig)
{
    // Both leads need P waves for the sinus rule. The 60 is the list length for ten complexes:
    // lists are 50 entries longer than the number of complexes, as the size of 53 for three
    // complexes shows in the QTc test.
    for (unsigned lead = 0; lead < 2; ++lead) {
        auto& m = rig.setComplexes(lead, 10);
        InterpretationRig::fill(m.aP, std::vector<double>(10, 50.0), 60);
    }
    // The counts must agree with the ten entries of GdPQ filled below. A test that wants the PQ
    // intervals gone sets KolG_PQ to 0 and leaves the list alone.
    rig.data->leads_number = 12;
    rig.all().KolG_QRS = 10;
    rig.all().KolG_PQ = 10;
    rig.all().KolQRS = 10;
    InterpretationRig::fill(rig.all().GdPQ, std::vector<double>(10, 160.0));
}

TEST(ECGAnalyzerRhythm, HeartRateAndTachycardiaBounds)
{
    InterpretationRig rig;
    // Nine intervals make ten beats. At 1000 samples per second an interval of 1000 is one second,
    // so the rate is 60000 / 1000 = 60.
    rig.setIntervals(std::vector<int>(9, 1000));
    rig.analyzer.calculate_heartrate(*rig.data, *rig.measurements, rig.result);
    EXPECT_DOUBLE_EQ(rig.result.heart_rate, 60.0);

    // The bound is strict: 97.5 is not fast, 97.51 is. One rig serves all four rates, so the NAN
    // case, which follows a positive one, also proves that the rule clears bit 2 when its
    // comparison fails.
    for (const auto& [rate, expected] : std::vector<std::pair<double, bool>> { { 97.5, false }, { 97.51, true },
                                                                               { NAN, false }, { 60, false } }) {
        rig.result.heart_rate = rate;
        rig.analyzer.find_tachycardia(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(2), expected) << rate;
    }
}

TEST(ECGAnalyzerRhythm, FewerThanTwoBeatsGiveRateZeroAndNoRateFindings)
{
    // With no beat or a single one there is no interval to derive a rate from. The rate must then
    // be 0 and not NaN or infinity, and the run must end without an error.
    for (const std::vector<int>& beats : { std::vector<int> {}, std::vector<int> { 1500 } }) {
        InterpretationRig rig;
        rig.setBeats(beats);
        // Bits left over from an earlier run must not survive: analyze has to clear codes 2, 3 and
        // 4 even though it has no rate to judge.
        rig.result.diagnoses = (1u << 2) | (1u << 3) | (1u << 4);
        rig.analyzer.analyze(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.result.heart_rate, 0.0);
        EXPECT_FALSE(rig.has(2));
        EXPECT_FALSE(rig.has(3));
        EXPECT_FALSE(rig.has(4));
        EXPECT_EQ(rig.state.get_code(), StateCode::NO_ERROR);
    }
}

// Bradycardia: beat intervals at 1000 Hz and whether code 3 is set. The
// comments name the window that decides (rates in beats per minute).
TEST(ECGAnalyzerRhythm, BradycardiaWindows)
{
    // The third field is printed when a case fails, so it names the window expected to decide.
    struct Case {
        std::vector<int> intervals;
        bool expected;
        const char* why;
    };
    // Rates follow from 60000 / interval: 1033 gives 58.08 and 1032 gives 58.14, which lie on
    // either side of the 58.1 limit. The two-interval cases do the same for window 4, with 1044
    // giving 57.47 and 1039 giving 57.75.
    const std::vector<Case> cases = {
        { std::vector<int>(9, 1000), false, "60: window 1 fails on min, 2 on avg, 3 on avg, 4 on min" },
        { std::vector<int>(9, 1100), true, "54.55: window 3 holds" },
        { std::vector<int>(9, 1033), true, "58.08: window 3 holds (min below 58.1)" },
        { std::vector<int>(9, 1032), false, "58.14: window 3 fails on min, 4 on min" },
        { { 1044, 968 }, true, "57.47 and 61.98: window 3 fails on avg and max, 4 holds" },
        { { 1039, 968 }, false, "57.75 and 61.98: window 4 fails on min" },
        { { 1500, 800 }, true, "40 and 75: window 1 holds" },
        { { 1350, 1350, 850 }, true, "44.4, 44.4, 70.6: window 2 holds" },
        { { 100000 }, false, "0.6 per minute is dropped: nothing remains" },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        rig.setIntervals(c.intervals);
        // Bit 3 starts set, so each case expecting false requires the rule to remove it, including
        // the last one, where no usable rate remains.
        rig.result.diagnoses = 1u << 3;
        rig.analyzer.find_bradycardia(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(3), c.expected) << c.why;
    }
}

TEST(ECGAnalyzerRhythm, BradycardiaAllocationFailureStopsTheSequence)
{
    // Ordered by allocation: text n - 1 belongs to the nth request made inside analyze. A new
    // allocation ahead of these three would shift the numbering and break the match.
    const char* const texts[] = {
        "ECGAnalyzer::find_bradycardia: failed to allocate memory for 'rr'",
        "ECGAnalyzer::find_bradycardia: failed to allocate memory for 'rrf'",
        "ECGAnalyzer::find_bradycardia: failed to allocate memory for 'interval_size_dispertion'",
    };
    for (std::size_t nth = 1; nth <= 3; ++nth) {
        InterpretationRig rig;
        // Regular beats without P waves: AB rhythm would be set.
        rig.setIntervals(std::vector<int>(9, 1000));
        {
            // The inner block limits the forced failure to analyze, so the checks and the next rig
            // allocate normally.
            mirvan::utils::ScopedAllocationFailure failure(nth);
            rig.analyzer.analyze(*rig.data, *rig.measurements, rig.result);
        }
        EXPECT_EQ(rig.state.get_code(), StateCode::MEMORY_ERROR);
        EXPECT_EQ(rig.state.get_text(), texts[nth - 1]);
        // No bit may be set, because a failure in the bradycardia rule has to end the sequence
        // before the later rhythm rules run.
        EXPECT_EQ(rig.result.diagnoses, 0u) << nth;
    }
    // Control run: the same beats without a failure do set code 6. That shows the zero above comes
    // from the stopped sequence and not from input that yields no finding.
    InterpretationRig rig;
    rig.setIntervals(std::vector<int>(9, 1000));
    rig.analyzer.analyze(*rig.data, *rig.measurements, rig.result);
    EXPECT_TRUE(rig.has(6));
}

TEST(ECGAnalyzerRhythm, PauseAndFibrillationAllocationFailures)
{
    InterpretationRig fibrillation;
    // Two different intervals take the rule as far as its second allocation. The first one
    // succeeds and the request for 'rr_d' fails.
    fibrillation.setIntervals({ 1000, 400 });
    {
        mirvan::utils::ScopedAllocationFailure failure(2);
        fibrillation.analyzer.find_atrial_fibrillation(*fibrillation.data, *fibrillation.measurements,
                                                       fibrillation.result);
    }
    EXPECT_EQ(fibrillation.state.get_code(), StateCode::MEMORY_ERROR);
    EXPECT_EQ(fibrillation.state.get_text(), "ECGAnalyzer::find_atrial_fibrillation failed to allocate memory for 'rr_d'");

    InterpretationRig pause;
    // Index 1 is lead II, whose complexes the pause rule needs for its per-complex flags; their
    // list is the first allocation to fail here.
    pause.setComplexes(1, 3);
    {
        mirvan::utils::ScopedAllocationFailure failure(1);
        pause.analyzer.find_pause_by_AF(*pause.data, *pause.measurements, pause.result);
    }
    EXPECT_EQ(pause.state.get_code(), StateCode::MEMORY_ERROR);
    EXPECT_EQ(pause.state.get_text(), "ECGAnalyzer::find_pause_by_AF: failed to allocate memory for 'vibros'");

    // The atrial-rhythm rule only logs its failure and the sequence goes on.
    InterpretationRig atrial;
    atrial.all().KolG_QRS = 1;
    {
        mirvan::utils::ScopedAllocationFailure failure(1);
        atrial.analyzer.find_atrial_rhythm(*atrial.data, *atrial.measurements, atrial.result);
    }
    EXPECT_EQ(atrial.state.get_code(), StateCode::NO_ERROR);
}

TEST(ECGAnalyzerRhythm, FibrillationNeedsIrregularBeatsWithoutSinusRhythm)
{
    // The sinus field stands for the outcome of the sinus rule, which is not run here.
    struct Case {
        std::vector<int> intervals;
        bool sinus;
        bool expected;
    };
    // Irregularity has a strict lower bound: x = 100 is not enough and x = 200 is. The same
    // irregular beats give no finding once sinus rhythm is set, and a lone interval cannot show
    // any irregularity.
    const std::vector<Case> cases = {
        { std::vector<int>(9, 800), false, false },            // D = 0
        { { 1000, 1000, 1000, 400 }, false, false },           // x exactly 100
        { { 1000, 1000, 1000, 1000, 1000, 400 }, false, true }, // x = 200
        { { 1000, 1000, 1000, 1000, 1000, 400 }, true, false },
        { { 1000 }, false, false },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        rig.setIntervals(c.intervals);
        // Bit 4 is set in both branches, so the rule must clear it for regular beats and for sinus
        // rhythm. Bit 1 is added just for the sinus case.
        rig.result.diagnoses = c.sinus ? (1u << 1) | (1u << 4) : 1u << 4;
        rig.analyzer.find_atrial_fibrillation(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(4), c.expected) << c.intervals.size() << " intervals, sinus " << c.sinus;
    }
}

TEST(ECGAnalyzerRhythm, AxisClassBySigns)
{
    struct Case {
        double I, aVF, II;
        int expected;
    };
    const Case cases[] = {
        { 0, 0, 0, 1 },     { 5, 3, -1, 1 },   { 1, -1, 0, 2 },  { 1, -1, 1, 2 }, { 0, -1, -1, 5 },
        { 1, -1, NAN, 5 },  { -1, -1, 9, 3 },  { -1, 0, -9, 4 }, { -1, 2, 0, 4 },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        rig.measurements->qrs_sum_I = c.I;
        rig.measurements->qrs_sum_aVF = c.aVF;
        rig.measurements->qrs_sum_II = c.II;
        rig.analyzer.analyze_EAH(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.result.eah_state, c.expected) << c.I << " " << c.aVF << " " << c.II;
    }
    InterpretationRig rig;
    rig.result.eah_state = 4;
    rig.measurements->qrs_sum_I = NAN;
    rig.analyzer.analyze_EAH(*rig.data, *rig.measurements, rig.result);
    EXPECT_EQ(rig.result.eah_state, 4);
}

TEST(ECGAnalyzerRhythm, SinusRhythmAndWhatItExcludes)
{
    InterpretationRig sinus;
    makeSinusRecord(sinus);
    // The beats are set in addition to the measurements: the sinus rule works from the lists,
    // while the rate rules in analyze need intervals. At 60 per minute code 1 has to rule out both
    // 6 and 7.
    sinus.setIntervals(std::vector<int>(9, 1000));
    sinus.analyzer.analyze(*sinus.data, *sinus.measurements, sinus.result);
    EXPECT_TRUE(sinus.has(1));
    EXPECT_FALSE(sinus.has(6));
    EXPECT_FALSE(sinus.has(7));

    // P waves count above 30 (strictly) in leads I and II.
    for (const double amplitude : { 30.0, 30.5 }) {
        InterpretationRig rig;
        makeSinusRecord(rig);
        // This overwrites the amplitude of 50 from makeSinusRecord in both leads, so the P wave
        // height is the single thing that differs between the two rounds.
        for (unsigned lead = 0; lead < 2; ++lead)
            InterpretationRig::fill(rig.measurements->measurements[lead].aP, std::vector<double>(10, amplitude), 60);
        rig.analyzer.find_sinus_rhythm(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(1), amplitude > 30) << amplitude;
    }

    InterpretationRig noPQ;
    makeSinusRecord(noPQ);
    // GdPQ still holds its ten values of 160. The zero count alone must make the rule treat the
    // record as having no PQ intervals.
    noPQ.all().KolG_PQ = 0;
    noPQ.analyzer.find_sinus_rhythm(*noPQ.data, *noPQ.measurements, noPQ.result);
    EXPECT_FALSE(noPQ.has(1));

    // Codes 1 and 2 (100 per minute): no supraventricular tachycardia, no AB rhythm.
    InterpretationRig fast;
    makeSinusRecord(fast);
    // Intervals of 600 give 60000 / 600 = 100 per minute, above the tachycardia bound of 97.5.
    fast.setIntervals(std::vector<int>(9, 600));
    fast.analyzer.analyze(*fast.data, *fast.measurements, fast.result);
    EXPECT_TRUE(fast.has(1));
    EXPECT_TRUE(fast.has(2));
    EXPECT_FALSE(fast.has(7));
    EXPECT_FALSE(fast.has(6));

    // Code 2 alone without PQ intervals: supraventricular tachycardia, no AB rhythm.
    InterpretationRig svt;
    // No complexes or PQ values are filled in, so sinus rhythm cannot be found. The intervals are
    // all equal, which also keeps the fibrillation code 4 off.
    svt.setIntervals(std::vector<int>(9, 600));
    svt.analyzer.analyze(*svt.data, *svt.measurements, svt.result);
    EXPECT_FALSE(svt.has(1));
    EXPECT_TRUE(svt.has(2));
    EXPECT_TRUE(svt.has(7));
    EXPECT_FALSE(svt.has(6));
    EXPECT_FALSE(svt.has(4));
}

TEST(ECGAnalyzerRhythm, AtrialRhythmCountsExactlyTwentyNowhere)
{
    // An amplitude of exactly 20 falls into neither the group above nor the group below the limit,
    // so it gives no finding, while 19.99 does.
    for (const double amplitude : { 20.0, 19.99 }) {
        InterpretationRig rig;
        rig.all().KolG_QRS = 4;
        for (const unsigned lead : { 0u, 1u, 2u, 5u })
            InterpretationRig::fill(rig.setComplexes(lead, 4).aP, std::vector<double>(4, amplitude), 54);
        rig.analyzer.find_atrial_rhythm(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(5), amplitude != 20.0) << amplitude;
    }
    // Negative P waves in II, III and aVF with positive ones in I.
    InterpretationRig rig;
    // The sign pattern is a second way to the same code: here the amplitudes are 25 in size, so
    // the small-wave case from the loop above cannot be what sets it.
    rig.all().KolG_QRS = 4;
    InterpretationRig::fill(rig.setComplexes(0, 4).aP, std::vector<double>(4, 25), 54);
    for (const unsigned lead : { 1u, 2u, 5u })
        InterpretationRig::fill(rig.setComplexes(lead, 4).aP, std::vector<double>(4, -25), 54);
    rig.analyzer.find_atrial_rhythm(*rig.data, *rig.measurements, rig.result);
    EXPECT_TRUE(rig.has(5));
}

TEST(ECGAnalyzerConduction, FirstDegreeBlockAndShortPQ)
{
    // Both PQ rules run on the same rig for each case, so every row states the outcome of both and
    // shows that one does not disturb the other.
    struct Case {
        std::vector<double> pq;
        bool sinus;
        bool firstDegree;
        bool shortPQ;
    };
    // First-degree block requires sinus rhythm; the short PQ finding does not. Five values of 110
    // give no short PQ, yet 105 followed by four of 115 does, although its mean of 113 is higher,
    // so the mean alone does not decide. Putting a 0 among the values leaves that finding in
    // place.
    const std::vector<Case> cases = {
        { { 220, 220, 220, 220, 220 }, true, true, false },
        { { 220, 220, 220, 220, 220 }, false, false, false },
        // A PQ of 215 ms is long, one of 214 is not.
        { { 215, 215, 215, 215, 215 }, true, true, false },
        { { 214, 214, 214, 214, 214 }, true, false, false },
        { { 110, 110, 110, 110, 110 }, false, false, false },
        { { 105, 115, 115, 115, 115 }, false, false, true },
        { { 105, 115, 0, 115, 115, 115 }, false, false, true },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        // The count covers every entry, including the 0 in the last case, so the rule itself has
        // to cope with an empty interval.
        rig.all().KolG_PQ = static_cast<int>(c.pq.size());
        InterpretationRig::fill(rig.all().GdPQ, c.pq);
        rig.result.diagnoses = c.sinus ? 1u << 1 : 0;
        rig.analyzer.find_AB_blockade_first_degree(*rig.data, *rig.measurements, rig.result);
        rig.analyzer.find_PQ_shortening_syndrome(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(14), c.firstDegree) << c.pq[0];
        EXPECT_EQ(rig.has(15), c.shortPQ) << c.pq[0];
    }
}

TEST(ECGAnalyzerConduction, SinusPauseAndBlockedExtrasystole)
{
    struct Case {
        std::vector<double> rr; // entries 1 ..
        bool sinus;
        bool pause;
        bool blocked;
    };
    // A last interval of 1600 is twice the regular 800 and makes a pause, but only under sinus
    // rhythm. The step from 700 to 1200, a factor of about 1.7, is the blocked extrasystole
    // without it. Four equal intervals give neither.
    const std::vector<Case> cases = {
        { { 800, 800, 800, 800, 800, 800, 800, 800, 1600 }, true, true, false },
        { { 800, 800, 800, 800, 800, 800, 800, 800, 1600 }, false, false, false },
        { { 700, 700, 700, 700, 700, 700, 700, 700, 1200 }, false, false, true },
        { { 800, 800, 800, 800 }, true, false, false },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        // The large 5000 would count as a long interval if a rule started at 0 instead of 1, so it
        // guards the start index.
        std::vector<double> rr { 5000 }; // entry 0 is never read
        rr.insert(rr.end(), c.rr.begin(), c.rr.end());
        // The count includes the unused entry 0: nine intervals give a count of 10.
        rig.all().KolG_QRS = static_cast<int>(rr.size());
        InterpretationRig::fill(rig.all().GRR, rr);
        rig.result.diagnoses = c.sinus ? 1u << 1 : 0;
        rig.analyzer.find_pause_by_SA_blockade_or_sinus_node_stopping(*rig.data, *rig.measurements, rig.result);
        rig.analyzer.find_blocked_supraventricular_extrasystole(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(17), c.pause) << c.rr.back();
        EXPECT_EQ(rig.has(18), c.blocked) << c.rr.back();
    }
}

TEST(ECGAnalyzerPause, LongIntervalWithoutArtifact)
{
    struct Case {
        int index;
        double rr;
        bool artifact;
        bool expected;
        bool present = true; // V6 in channel_present
    };
    // The limit is strict, so 2001 is a pause and 2000 is not. Entry 0 is ignored even at 3000,
    // since no complex comes before it.
    const Case cases[] = {
        { 1, 2001, false, true }, { 1, 2000, false, false }, { 0, 3000, false, false }, { 2, 2001, true, false },
        // A complex beyond lead II's flag list counts as without artifact.
        { 6, 2001, false, true },
        // Only a present lead's intervals count.
        { 1, 2001, false, false, false },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        rig.data->leads_number = 12;
        rig.setComplexes(1, 3); // lead II: flags for complexes 0 .. 5
        // Seven complexes here against three in lead II let index 6 lie past the end of lead II's
        // flags.
        auto& v6 = rig.setComplexes(11, 7);
        rig.data->channel_present.set(11, c.present);
        // The other intervals stay at 800, far below the limit, so the one long entry decides the
        // case.
        std::vector<double> rr(7, 800);
        rr[static_cast<std::size_t>(c.index)] = c.rr;
        InterpretationRig::fill(v6.RR, rr, 57);
        if (c.artifact) {
            // A jump of 100 between the end of complex 1 and the start of 2.
            InterpretationRig::fill(v6.T1, { 0, 2000, 0, 0, 0, 0, 0 });
            // The gap searched runs from 2000 to 2600, and the jump at 2300 lies inside it.
            InterpretationRig::fill(v6.P0, { 0, 0, 2600, 0, 0, 0, 0 });
            std::vector<int> signal(4000, 0);
            for (std::size_t k = 2300; k < signal.size(); ++k)
                signal[k] = 100;
            InterpretationRig::fill(rig.data->filtered_signal[11], signal);
            // Checks the setup first: if the jump did not count as an artifact, the missing pause
            // below would prove nothing.
            EXPECT_TRUE(mirvan::find_artifacts_between_QRS_complexes(11, 2, *rig.data, *rig.measurements));
        }
        rig.analyzer.find_pause_by_AF(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(19), c.expected) << c.index << " " << c.rr;
    }
}

TEST(ECGAnalyzerPause, ArtifactTest)
{
    InterpretationRig rig;
    auto& lead = rig.setComplexes(0, 2);
    std::vector<int> signal(1000, 0);
    // A slope of 10 over 5 samples (11.3 degrees) is not steep; 11 (12.4) is.
    for (std::size_t k = 0; k < signal.size(); ++k)
        signal[k] = k >= 500 ? static_cast<int>(k - 500) * 2 : 0;
    InterpretationRig::fill(rig.data->filtered_signal[0], signal);
    // The end of complex 0 and the start of complex 1 bound the stretch searched for complex 1:
    // samples 400 to 700.
    InterpretationRig::fill(lead.J, { 400, 0 });
    InterpretationRig::fill(lead.N, { 0, 700 });
    // The angle has a tangent of 0.2, so the rise of 10 is set against a horizontal 50 for five
    // samples. A rise of 11 gives 0.22, or about 12.4 degrees.
    EXPECT_NEAR(mirvan::measure_angle_between_points(*rig.data, *rig.measurements, 0, 600, 605), 11.31, 0.01);
    EXPECT_FALSE(mirvan::find_artifacts_between_QRS_complexes(0, 1, *rig.data, *rig.measurements));
    // Sample 645 is 290 and sample 650 becomes 301, a rise of 11 over five samples. The changed
    // vector has to be filled in again, because the rig holds its own signal.
    signal[650] += 1;
    InterpretationRig::fill(rig.data->filtered_signal[0], signal);
    EXPECT_TRUE(mirvan::find_artifacts_between_QRS_complexes(0, 1, *rig.data, *rig.measurements));
    // Complex 0, a missing bound, and marks past the end of the signal.
    EXPECT_FALSE(mirvan::find_artifacts_between_QRS_complexes(0, 0, *rig.data, *rig.measurements));
    InterpretationRig::fill(lead.N, { 0, 0 });
    EXPECT_FALSE(mirvan::find_artifacts_between_QRS_complexes(0, 1, *rig.data, *rig.measurements));
    // The end mark lies far beyond the 1000 samples. The search must stay within the signal and
    // still find the steep step at 650.
    InterpretationRig::fill(lead.N, { 0, 2000000000 });
    EXPECT_TRUE(mirvan::find_artifacts_between_QRS_complexes(0, 1, *rig.data, *rig.measurements));
    EXPECT_FALSE(mirvan::find_artifacts_between_QRS_complexes(0, 5, *rig.data, *rig.measurements));
}

TEST(ECGAnalyzerQT, ProlongationAndShortening)
{
    struct Case {
        int count;
        double value;
        bool prolonged;
        bool shortened;
    };
    // Six entries are enough for a finding and five are not. Values of 0 mean no measurement and
    // must not be taken for a very short QTc.
    const Case cases[] = {
        { 6, 450, true, false }, { 5, 450, false, false }, { 6, 0, false, false },
        { 6, 300, false, true }, { 6, 400, false, false },
        // A QTc of 335 ms is not short, one of 334 is.
        { 6, 335, false, false }, { 6, 334, false, true },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        rig.all().KolG_QT = c.count;
        std::vector<double> qtc(6, c.value);
        // Averaged in with five values of 300, this entry would raise the mean to about 1916 and
        // turn a short QTc into a prolonged one.
        qtc[0] = 9999; // entry 0 is skipped
        InterpretationRig::fill(rig.all().GdQTc, qtc);
        rig.analyzer.find_QT_prolongation(*rig.data, *rig.measurements, rig.result);
        rig.analyzer.find_QT_shortening(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.has(26), c.prolonged) << c.count << " " << c.value;
        EXPECT_EQ(rig.has(27), c.shortened) << c.count << " " << c.value;
    }
}

TEST(ECGAnalyzerQT, PostprocessingEmptiesQTcAboveOneHundred)
{
    // The bound is strict, and NAN fails the comparison, so an unknown rate keeps the lists just
    // as 100.0 does.
    for (const double rate : { 100.0, 100.5, double(NAN) }) {
        InterpretationRig rig;
        rig.data->leads_number = 12;
        for (unsigned lead = 0; lead < 12; ++lead)
            InterpretationRig::fill(rig.setComplexes(lead, 3).QTc, { 400, 410, 420 }, 53);
        InterpretationRig::fill(rig.all().GdQTc, { 400, 410, 420 });
        rig.result.heart_rate = rate;
        rig.analyzer.measurements_postprocessing(*rig.data, *rig.measurements, rig.result);
        const bool emptied = rate > 100;
        for (unsigned lead = 0; lead < 12; ++lead)
            EXPECT_EQ(rig.measurements->measurements[lead].QTc.empty(), emptied) << rate;
        EXPECT_EQ(rig.all().GdQTc.size(), emptied ? 0u : 3u) << rate;
        // Other lists must survive the clean-up: aP keeps the 53 entries that setComplexes gave it
        // for three complexes.
        EXPECT_EQ(rig.measurements->measurements[4].aP.size(), 53u);
    }
}

} // namespace
