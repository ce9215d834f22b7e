/*
 * Tests the result record, the copying of a finished run into it, and whole analysis calls up to
 * their error code and text. The copy tests use FakeRun, whose numbers encode lead, array and
 * complex, so a value in the wrong place shows at once. The whole-call tests pass synthetic, flat
 * or recorded leads to measure_and_analyze and check the returned pair and the record. Failure
 * tests refuse allocations one after another or give unusable input, then compare the record with
 * its earlier state, because a failed call must not change it.
 */
#include "analysisinputstages.h"
#include "failingnew.h"
#include "resultcheck.h"

#include "analysis/allocation.h"
#include "analysis/mirvan.h"
#include "analysis/mirvanmain.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using mirvan::ECGAnalyzeResult;
using mirvan::ECGData;
using mirvan::Measurements;
using mirvan::MeasurementsByChannels;
using mirvan::MirvanResult;
using Diagnosis = MirvanResult::AnalyzeResult::Diagnosis;

// Mark k of complex j: 100000 * (lead + 1) + 100 * k + j + 1; value p of
// complex j in the library order: 1000 * p + j + 0.5 (+ lead / 100).
int markOf(unsigned lead, std::size_t k, std::size_t j)
{
    // Lead 1, kind 24, complex 2 gives 200000 + 2400 + 3 = 202403. The final + 1 keeps a mark from
    // being 0, which stands for a missing one.
    return static_cast<int>(100000 * (lead + 1) + 100 * k + j + 1);
}
double valueOf(unsigned lead, std::size_t p, std::size_t j)
{
    // Lead 1, value 2, complex 0 gives 2000 + 0 + 0.5 + 0.01 = 2000.51. Here p counts in library
    // order, where QTc is 2, not in the order of the result record.
    return 1000.0 * static_cast<double>(p) + static_cast<double>(j) + 0.5 + lead / 100.0;
}

// The records a finished run would leave, with the given complex counts.
struct FakeRun {
    // The length of counts becomes the number of leads, and each entry the number of complexes in
    // that lead; 0 stands for a lead without any.
    explicit FakeRun(const std::vector<int>& counts, int frontOffset = 500)
    {
        data.leads_number = static_cast<unsigned char>(counts.size());
        data.front_ecg_offset = frontOffset;
        for (unsigned lead = 0; lead < counts.size() && lead < 12; ++lead) {
            Measurements& m = measurements.measurements[lead];
            const std::size_t n = static_cast<std::size_t>(counts[lead]);
            m.PQRST_number = counts[lead];
            for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k) {
                m.mark(k) = mirvan::utils::create_array<int>(n);
                for (std::size_t j = 0; j < n; ++j)
                    m.mark(k)[j] = markOf(lead, k, j);
            }
            for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p) {
                // The value arrays are longer than the complex count, so a copy that went by array
                // size instead of PQRST_number would return vectors that are too long.
                m.value(p) = mirvan::utils::create_array<double>(n + Measurements::SPARE_VALUES);
                for (std::size_t j = 0; j < n; ++j)
                    m.value(p)[j] = valueOf(lead, p, j);
            }
        }
        // The all-lead block lives in lead 0's record, with the all-lead
        // count that every lead taking part carries.
        Measurements& all = measurements.measurements[0];
        std::size_t n0 = 0;
        // Takes the first count above zero: { 0, 0, 2, ... } gives 2, and with only zeros n0 stays
        // 0 and the all-lead arrays are empty.
        for (const int count : counts)
            if (n0 == 0 && count > 0)
                n0 = static_cast<std::size_t>(count);
        // Value g of complex j is 10 * g + j, so GRR, at place 7, holds 71 for complex 1.
        for (std::size_t g = 0; g < Measurements::GLOBAL_VALUE_COUNT; ++g) {
            all.global_value(g) = mirvan::utils::create_array<double>(n0);
            for (std::size_t j = 0; j < n0; ++j)
                all.global_value(g)[j] = 10.0 * static_cast<double>(g) + static_cast<double>(j);
        }
        // Mark g of complex j is 700 + 10 * g + j, so eT, at place 10, holds 802 for complex 2.
        for (std::size_t g = 0; g < Measurements::GLOBAL_MARK_COUNT; ++g) {
            all.global_mark(g) = mirvan::utils::create_array<int>(n0);
            for (std::size_t j = 0; j < n0; ++j)
                all.global_mark(g)[j] = static_cast<int>(700 + 10 * g + j);
        }
        for (std::size_t g = 0; g < Measurements::GLOBAL_COUNT_COUNT; ++g)
            all.global_count(g) = static_cast<int>(g + 1);
        all.flag_QTc = 0;
        measurements.angle_P = 10;
        measurements.angle_QRS = 20;
        measurements.angle_T = 30;
        // One bit for each diagnosis. The copy turns bits 1, 14 and 27 into three codes in
        // ascending order, and state 2 into NORMAL_LEFT.
        analysis.diagnoses = (1u << 1) | (1u << 14) | (1u << 27);
        analysis.eah_state = 2;
    }

    ECGData data;
    MeasurementsByChannels measurements;
    ECGAnalyzeResult analysis;
};

std::string captured(void (*action)(void*), void* context)
{
    testing::internal::CaptureStdout();
    action(context);
    // Flushes what the library printed through stdio, so that none of it is missing from the
    // captured text or turns up in a later capture.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

template <typename F>
std::string capturedOutput(F action)
{
    // The lambda captures nothing and therefore converts to a plain function pointer; the action
    // travels as the context. Its address stays valid because captured runs it before returning.
    return captured([](void* f) { (*static_cast<F*>(f))(); }, &action);
}

// Counts the non-empty vectors among the 30 mark kinds and 52 values of a lead: 82 when the lead
// is completely filled, 0 when it was left out.
std::size_t filledVectors(const MirvanResult::Measurements& block)
{
    std::size_t filled = 0;
    for (std::size_t k = 0; k < MirvanResult::Measurements::MARK_KINDS; ++k)
        filled += block.mark(k).empty() ? 0 : 1;
    for (std::size_t p = 0; p < MirvanResult::Measurements::VALUE_COUNT; ++p)
        filled += block.value(p).empty() ? 0 : 1;
    return filled;
}

TEST(MirvanResult, ConstructedEmptyWithQTcAtPlace25)
{
    const MirvanResult result;
    for (const auto& block : result.measurements)
        EXPECT_EQ(filledVectors(block), 0u);
    EXPECT_TRUE(result.diagnoses.empty());
    EXPECT_EQ(result.eah_state, MirvanResult::AnalyzeResult::EAH_state::NONE);
    EXPECT_EQ(result.angle_QRS, 0.0);
    EXPECT_EQ(result.KolG_QT, 0);
    const MirvanResult::Measurements& block = result.measurements[0];
    // Comparing addresses proves that an index reaches that very member. Moving QTc from library
    // place 2 to 25 shifts library places 3 to 25 down by one, so dP is 2 and INTDEF 24, while
    // from aIzol at 26 on both orders agree.
    EXPECT_EQ(&block.value(25), &block.QTc);
    EXPECT_EQ(&block.value(2), &block.dP);
    EXPECT_EQ(&block.value(24), &block.INTDEF);
    EXPECT_EQ(&block.value(26), &block.aIzol);
    EXPECT_EQ(&block.mark(24), &block.J);
    EXPECT_EQ(&result.global_value(8), &result.GdQTc);
    EXPECT_EQ(&result.global_mark(10), &result.eT);
}

TEST(CopyResult, ValuesLandAtTheirPlacesWithQTcAt25)
{
    // Different counts, with a zero among them, show that each lead is copied by its own number of
    // complexes and not by that of lead 0.
    FakeRun run({ 3, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 4 });
    MirvanResult result;
    mirvan::copy_result(result, run.data, run.measurements, run.analysis);

    for (unsigned lead = 0; lead < 12; ++lead) {
        const MirvanResult::Measurements& block = result.measurements[lead];
        const std::size_t n = static_cast<std::size_t>(run.measurements.measurements[lead].PQRST_number);
        SCOPED_TRACE(lead);
        if (n == 0) {
            EXPECT_EQ(filledVectors(block), 0u) << "a lead without complexes gets 82 empty vectors";
            continue;
        }
        for (std::size_t k = 0; k < 30; ++k) {
            ASSERT_EQ(block.mark(k).size(), n);
            for (std::size_t j = 0; j < n; ++j)
                EXPECT_EQ(block.mark(k)[j], markOf(lead, k, j));
        }
        for (std::size_t p = 0; p < 52; ++p)
            ASSERT_EQ(block.value(p).size(), n) << p;
        for (std::size_t j = 0; j < n; ++j) {
            // The number passed to valueOf is the library place. QTc is read from 2 there and must
            // arrive in the member that block.value(25) also names.
            EXPECT_EQ(block.RR[j], valueOf(lead, 0, j));
            EXPECT_EQ(block.QT[j], valueOf(lead, 1, j));
            EXPECT_EQ(block.QTc[j], valueOf(lead, 2, j));
            EXPECT_EQ(block.value(25)[j], valueOf(lead, 2, j));
            EXPECT_EQ(block.dP[j], valueOf(lead, 3, j));
            EXPECT_EQ(block.INTDEF[j], valueOf(lead, 25, j));
            EXPECT_EQ(block.aIzol[j], valueOf(lead, 26, j));
            EXPECT_EQ(block.aTm[j], valueOf(lead, 51, j));
        }
    }
    // The all-lead vectors have three entries, the count of lead 0, although lead 11 has four
    // complexes.
    ASSERT_EQ(result.GRR.size(), 3u);
    EXPECT_EQ(result.GdP[2], 2.0);
    EXPECT_EQ(result.GRR[1], 71.0);
    EXPECT_EQ(result.GdQTc[0], 80.0);
    EXPECT_EQ(result.nP[0], 700);
    EXPECT_EQ(result.eT[2], 802);
    EXPECT_EQ(result.KolG_P, 1);
    EXPECT_EQ(result.KolG_QT, 7);
    EXPECT_EQ(result.angle_QRS, 20.0);
    EXPECT_EQ(result.diagnoses,
              (std::vector<Diagnosis> { Diagnosis::SINUS_RHYTHM, Diagnosis::AB_BLOCKADE_FIRST_DEGREE,
                                        Diagnosis::QT_SHORTENING }));
    EXPECT_EQ(result.eah_state, MirvanResult::AnalyzeResult::EAH_state::NORMAL_LEFT);
}

// The QTc array of lead 0 decides for all twelve leads: once it is empty no QTc is copied, even
// though the other leads still have theirs. That leaves 81 of 82 vectors filled.
TEST(CopyResult, FreedLeadZeroQTcLeavesEveryQTcVectorEmpty)
{
    FakeRun run({ 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 });
    run.measurements.measurements[0].QTc.recreate(0);
    run.measurements.measurements[0].GdQTc.recreate(0);
    MirvanResult result;
    mirvan::copy_result(result, run.data, run.measurements, run.analysis);
    for (unsigned lead = 0; lead < 12; ++lead) {
        SCOPED_TRACE(lead);
        EXPECT_TRUE(result.measurements[lead].QTc.empty());
        EXPECT_EQ(filledVectors(result.measurements[lead]), 81u);
    }
    EXPECT_TRUE(result.GdQTc.empty());
    EXPECT_EQ(result.GRR.size(), 2u);
}

TEST(CopyResult, LeadZeroWithoutComplexesTakesTheAllLeadCountFromTheNextLead)
{
    // Lead I flat or absent: the all-lead values are those of the other leads.
    FakeRun run({ 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 });
    MirvanResult result;
    mirvan::copy_result(result, run.data, run.measurements, run.analysis);
    // The expected pair is that of complexes 0 and 1, so the count of 2 was taken from lead 2, the
    // first one with complexes.
    for (std::size_t g = 0; g + 1 < MirvanResult::GLOBAL_VALUE_COUNT; ++g)
        EXPECT_EQ(result.global_value(g), (std::vector<double> { 10.0 * g, 10.0 * g + 1 })) << g;
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_MARK_COUNT; ++g)
        EXPECT_EQ(result.global_mark(g).size(), 2u);
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_COUNT_COUNT; ++g)
        EXPECT_EQ(result.global_count(g), static_cast<int>(g + 1));
    EXPECT_EQ(result.angle_P, 10.0);
    EXPECT_EQ(result.angle_QRS, 20.0);
    EXPECT_EQ(result.angle_T, 30.0);
    EXPECT_EQ(filledVectors(result.measurements[0]), 0u);
    EXPECT_EQ(filledVectors(result.measurements[1]), 0u);
    // All 82 include QTc. The QTc array of lead 0 has its spare entries even with no complexes,
    // and it is the array, not the complex count, that lets QTc be copied.
    for (unsigned lead = 2; lead < 12; ++lead)
        EXPECT_EQ(filledVectors(result.measurements[lead]), 82u);
    EXPECT_EQ(result.diagnoses.size(), 3u) << "the codes do not depend on lead 0";

    // Without a lead with complexes there is no all-lead value.
    FakeRun none({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    MirvanResult empty;
    mirvan::copy_result(empty, none.data, none.measurements, none.analysis);
    // The counts and angles stay 0 although the run holds 1 to 7 and 10, 20 and 30: without
    // complexes they are not taken over.
    EXPECT_TRUE(empty.nR.empty());
    EXPECT_EQ(empty.KolG_QRS, 0);
    EXPECT_EQ(empty.angle_QRS, 0.0);
}

TEST(CopyResult, ReusedRecordKeepsItsCodesAndGetsTheNewOnesAppended)
{
    FakeRun run({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 });
    MirvanResult result = usedResult();
    mirvan::copy_result(result, run.data, run.measurements, run.analysis);
    // The first two codes were in the record before the call. New ones are appended without
    // removing duplicates, so QT_SHORTENING appears twice.
    EXPECT_EQ(result.diagnoses,
              (std::vector<Diagnosis> { Diagnosis::TACHYCARDIA, Diagnosis::QT_SHORTENING, Diagnosis::SINUS_RHYTHM,
                                        Diagnosis::AB_BLOCKADE_FIRST_DEGREE, Diagnosis::QT_SHORTENING }));
    // Unlike the codes, the vectors are replaced and shortened to the one complex of this run.
    EXPECT_EQ(result.measurements[2].RR, std::vector<double> { valueOf(2, 0, 0) });
    EXPECT_EQ(result.nR, std::vector<int> { 740 });
}

// Positions count from the start of the padded signal. The copy must not subtract
// front_ecg_offset, so the caller's first sample reads 500 or 1000, and a missing mark stays 0
// instead of going negative.
TEST(CopyResult, PositionsKeepTheFrontPadding)
{
    for (int offset : { 500, 1000 }) {
        SCOPED_TRACE(offset);
        FakeRun run({ 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, offset);
        Measurements& lead0 = run.measurements.measurements[0];
        // The caller's first sample, and a missing mark.
        lead0.R[0] = run.data.front_ecg_offset;
        lead0.P[1] = 0;
        lead0.nQRS[0] = run.data.front_ecg_offset;
        MirvanResult result;
        mirvan::copy_result(result, run.data, run.measurements, run.analysis);
        EXPECT_EQ(result.measurements[0].R[0], offset);
        EXPECT_EQ(result.measurements[0].P[1], 0);
        EXPECT_EQ(result.nQRS[0], offset);
    }
}

TEST(CopyResult, ShortArraysReadZeroThroughTheBoundsCheck)
{
    FakeRun run({ 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    // Lead 1's QTc is shorter than its complexes while lead 0's is not empty.
    run.measurements.measurements[1].QTc.recreate(1);
    MirvanResult result;
    // A reused record with a longer QTc vector in lead 2 and none in lead 0.
    const std::string output = capturedOutput(
        [&] { mirvan::copy_result(result, run.data, run.measurements, run.analysis); });
    EXPECT_EQ(output, "dynamic_array::operator[]: Array index out of bounds: current size: 1, index: 1\n"
                      "dynamic_array::operator[]: Array index out of bounds: current size: 1, index: 2\n");
    EXPECT_EQ(result.measurements[1].QTc, (std::vector<double> { valueOf(1, 2, 0), 0.0, 0.0 }));

    // More than twelve leads never reach past the twelve blocks; an old QTc
    // vector shorter than the complexes is not written past its end.
    FakeRun many({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 });
    many.data.leads_number = 200;
    // With this array empty no QTc is copied, and an old QTc vector in a reused record keeps the
    // length it had.
    many.measurements.measurements[0].QTc.recreate(0);
    MirvanResult reused;
    many.measurements.measurements[3].PQRST_number = 1;
    reused.measurements[3].QTc = { 7.0 };
    reused.measurements[4].QTc = {};
    capturedOutput([&] { mirvan::copy_result(reused, many.data, many.measurements, many.analysis); });
    EXPECT_EQ(reused.measurements[3].QTc.size(), 1u);
    EXPECT_EQ(reused.measurements[11].RR.size(), 1u);
}

TEST(CopyResult, FailedGrowthLeavesTheResultAsItWas)
{
    // Five complexes in each lead make the vectors of the used record grow, so that there are
    // allocations to refuse.
    FakeRun run({ 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5 });
    bool failedOnce = false;
    // Refuses the first allocation, then the second and so on. The loop ends at the first copy
    // that needs fewer than nth allocations, by which time each one has been refused once.
    for (std::size_t nth = 1;; ++nth) {
        MirvanResult result = usedResult();
        const MirvanResult before = usedResult();
        bool thrown = false;
        {
            // The inner block limits the refusal to the copy; building the records before it and
            // comparing them after it also allocate and must not be counted.
            ScopedNewFailure failure(nth);
            try {
                mirvan::copy_result(result, run.data, run.measurements, run.analysis);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            // No refusal took place, so this copy was an ordinary one and must have finished
            // without an exception.
            if (!failure.triggered()) {
                ASSERT_FALSE(thrown);
                break;
            }
        }
        ASSERT_TRUE(thrown) << nth;
        failedOnce = true;
        ASSERT_TRUE(sameResult(result, before)) << "allocation " << nth;
    }
    // Guards against a copy that makes no allocation at all, for which the loop would end without
    // having checked anything.
    EXPECT_TRUE(failedOnce);
}

const int* const* noLeads = nullptr;

TEST(MeasureAndAnalyze, VersionAndTwelveLeadsRunEndToEnd)
{
    EXPECT_EQ(mirvan::version(), 66561);

    std::vector<int> peaks;
    const wfdbtest::LibraryLeads synthetic = syntheticTwelveLeads(500, 10, 75, &peaks);
    // These point into the sample vectors of synthetic, which must therefore outlive the call.
    const std::vector<const int*> leads = synthetic.pointers();

    MirvanResult result;
    std::pair<int, std::string> outcome;
    const std::string output = capturedOutput(
        [&] { outcome = mirvan::measure_and_analyze(result, 500, 1000, 12, synthetic.samples, leads.data()); });
    EXPECT_EQ(outcome.first, 0) << outcome.second;
    EXPECT_EQ(outcome.second, "");
    // Searching backwards from position 0 can match only there, so this requires the output to
    // begin with that line.
    EXPECT_EQ(output.rfind("DEBUG::Selected record: ''\n", 0), 0u) << output;
    EXPECT_EQ(output.find("out of bounds"), std::string::npos);
    for (const auto& block : result.measurements)
        EXPECT_GT(filledVectors(block), 0u);
    // The detector does not report the first and the last beat, hence the two fewer.
    EXPECT_GE(result.KolG_QRS, static_cast<int>(peaks.size()) - 2);
    // A finished run always assigns an axis class and reports only codes the
    // interpretation decides: here a sinus rhythm with a normal axis.
    EXPECT_EQ(result.eah_state, MirvanResult::AnalyzeResult::EAH_state::NORMAL);
    // These are the codes a run may report; any other in the result fails the test.
    const std::set<int> reportable { 1, 2, 3, 4, 5, 6, 7, 14, 15, 17, 18, 19, 26, 27 };
    for (const Diagnosis code : result.diagnoses)
        EXPECT_EQ(reportable.count(static_cast<int>(code)), 1u) << static_cast<int>(code);
    EXPECT_EQ(std::count(result.diagnoses.begin(), result.diagnoses.end(), Diagnosis::SINUS_RHYTHM), 1);
}

// Whole calls on synthetic records whose beats are known: a fast rhythm keeps
// every complex (no beat is taken for the one before), and a flat lead I
// leaves the all-lead values to the other leads.
TEST(MeasureAndAnalyze, SyntheticRecordsKeepEveryComplex)
{
    struct Case {
        const char* what;
        int rate;
        int beatsPerMinute;
        int flatLead; // -1 for none
    };
    std::vector<Case> cases = {
        { "75 per minute at 500 Hz", 500, 75, -1 },
        { "150 per minute at 500 Hz", 500, 150, -1 },
        { "lead I flat", 500, 75, 0 },
    };
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers (ten times slower) the fast rhythm only.
    cases = { cases[1] };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> peaks;
        wfdbtest::LibraryLeads input = syntheticTwelveLeads(c.rate, 10, c.beatsPerMinute, &peaks);
        // Only the samples are set to zero. The lead is still passed, so all twelve pointers
        // remain valid and the library itself has to leave it out.
        if (c.flatLead >= 0)
            std::fill(input.leads[static_cast<std::size_t>(c.flatLead)].begin(),
                      input.leads[static_cast<std::size_t>(c.flatLead)].end(), 0);
        const std::vector<const int*> leads = input.pointers();
        MirvanResult result;
        std::pair<int, std::string> outcome;
        const std::string output = capturedOutput([&] {
            outcome = mirvan::measure_and_analyze(result, c.rate, 1000, 12, input.samples, leads.data());
        });
        ASSERT_EQ(outcome.first, 0) << outcome.second;
        // Result positions include the front padding and count at the working rate, 1000 per
        // second for 1000 Hz input and otherwise 500. At 500 Hz a peak at sample 400 is thus
        // expected at 500 + 400 * 1.0 = 900.
        const int padding = c.rate == 1000 ? 1000 : 500;
        const double scale = c.rate == 1000 ? 1.0 : 500.0 / c.rate;
        // Every beat but the first and the last (which the detector does not
        // report) has its QRS onset in every delineated lead, once.
        for (unsigned lead = 0; lead < 12; ++lead) {
            if (static_cast<int>(lead) == c.flatLead) {
                EXPECT_TRUE(result.measurements[lead].N.empty());
                continue;
            }
            const std::vector<int>& onsets = result.measurements[lead].N;
            // Starts at the second beat and stops before the last one.
            for (std::size_t b = 1; b + 1 < peaks.size(); ++b) {
                const double peak = padding + peaks[b] * scale;
                // Accepts an onset at or less than 0.08 * 500 = 40 samples before the peak, which
                // is 80 ms; n > 0 skips missing marks.
                const auto near = std::count_if(onsets.begin(), onsets.end(), [&](int n) {
                    return n > 0 && n <= peak && peak - n < 0.08 * padding;
                });
                // Zero would mean a lost beat, two a beat that was delineated twice.
                EXPECT_EQ(near, 1) << "lead " << lead << " beat " << b << " at " << peak;
            }
        }
        EXPECT_GE(result.KolG_QRS, static_cast<int>(peaks.size()) - 2);
        EXPECT_EQ(result.nR.size(), static_cast<std::size_t>(result.KolG_QRS));
        // The heart rate is read from the printed output: atof starts right behind the marker and
        // stops at the first character that is not part of a number.
        const std::string marker = "Heartrate ";
        const std::size_t at = output.find(marker);
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(std::atof(output.c_str() + at + marker.size()), c.beatsPerMinute, 1.0);
    }
}

// Without one lead to delineate the call fails instead of returning an
// empty result as a success.
TEST(MeasureAndAnalyze, NoUsableLeadIsNoChannels)
{
    struct Case {
        const char* what;
        int rate;
        bool sawtooth; // else every sample is `value`
        int value;
    };
    const Case cases[] = {
        { "all zero at 500 Hz", 500, false, 0 },
        { "all zero at 1000 Hz", 1000, false, 0 },
        { "all zero at 250 Hz", 250, false, 0 },
        { "constant at 500 Hz", 500, false, 300 },
        { "constant at 1000 Hz", 1000, false, -300 },
        { "saw tooth below the search range", 500, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Five seconds of signal. The constant cases reuse its shape and overwrite each sample.
        wfdbtest::LibraryLeads input = sawtoothLeads(5 * c.rate, c.rate);
        if (!c.sawtooth)
            for (auto& lead : input.leads)
                std::fill(lead.begin(), lead.end(), c.value);
        const std::vector<const int*> leads = input.pointers();
        MirvanResult result = usedResult();
        const MirvanResult before = result;
        std::pair<int, std::string> outcome;
        capturedOutput([&] { outcome = mirvan::measure_and_analyze(result, c.rate, 1000, 12, input.samples,
                                                                   leads.data()); });
        EXPECT_EQ(outcome.first, 7);
        // The phrase has 23 characters, so this requires it to stand at the very end of the text,
        // whatever comes before it.
        EXPECT_EQ(outcome.second.find("No channels in ECG-file"), outcome.second.size() - 23) << outcome.second;
        EXPECT_TRUE(sameResult(result, before));
    }
}

TEST(MeasureAndAnalyze, NothingEscapesAndAFailedRunLeavesTheResult)
{
    std::vector<int> zeros(1000, 0);
    // All twelve leads share one buffer of zeros, which is enough here because only the handling
    // of refused memory is tested.
    std::vector<const int*> leads(12, zeros.data());
    std::set<std::string> texts;
    std::size_t nth = 1;
    for (;; ++nth) {
        MirvanResult result = usedResult();
        std::pair<int, std::string> outcome;
        bool triggered = false;
        capturedOutput([&] {
            // Two refusals are armed with the same number, one for operator new and one for the
            // library's own arrays, and each counts for itself. The loop goes on while at least
            // one of them still takes effect.
            ScopedNewFailure failure(nth);
            mirvan::utils::ScopedAllocationFailure arrays(nth);
            outcome = mirvan::measure_and_analyze(result, 500, 1, 12, 1000, leads.data());
            // Has to be read inside the action, while both guards still exist.
            triggered = failure.triggered() || arrays.triggered();
        });
        if (!triggered)
            break;
        SCOPED_TRACE(nth);
        // A refused allocation need not fail the call, so only failed calls are checked: they give
        // code 6, a text and an unchanged record.
        if (outcome.first != 0) {
            EXPECT_EQ(outcome.first, 6);
            EXPECT_FALSE(outcome.second.empty());
            texts.insert(outcome.second);
            EXPECT_TRUE(sameResult(result, usedResult()));
        }
    }
    EXPECT_GT(nth, 1u);
    // The three texts show that refusals were met when setting up the analysis, when creating the
    // records and when filling the result.
    EXPECT_TRUE(texts.count("mirvan::measure_and_analyze: failed to allocate memory for the analysis"));
    EXPECT_TRUE(texts.count("Mirvan::start: failed to allocate memory for the records"));
    EXPECT_TRUE(texts.count("mirvan::measure_and_analyze: failed to allocate memory for the result"));
}

// A refused allocation of the delineator ends the whole call with the memory
// error and leaves the result as it was, instead of a success without the
// lead.
TEST(MeasureAndAnalyze, AnAllocationTheDelineatorCannotMakeEndsTheRun)
{
    const wfdbtest::LibraryLeads input = syntheticTwelveLeads(500, 4, 75);
    const std::vector<const int*> leads = input.pointers();
    // The allocations made by the end of the QRS detection (step 8) and of
    // the fiducial-point search (step 9).
    struct Counts
    {
        // Points to a guard that lives only inside the action below; the observer uses it during
        // start and nothing may use it afterwards.
        mirvan::utils::ScopedAllocationFailure* counter = nullptr;
        std::size_t detected = 0;
        std::size_t searched = 0;
    } counts;
    {
        auto pipeline = std::make_unique<mirvan::Mirvan>();
        // The observer captures nothing and reaches the counts through its context pointer. It
        // notes the running total of allocations as steps 8 and 9 are reported.
        pipeline->set_step_observer(
            [](int step, void* context) {
                auto& c = *static_cast<Counts*>(context);
                if (step == 8)
                    c.detected = c.counter->allocations();
                if (step == 9)
                    c.searched = c.counter->allocations();
            },
            &counts);
        MirvanResult result;
        capturedOutput([&] {
            // Number 0 refuses nothing, so this run succeeds and the guard merely counts.
            mirvan::utils::ScopedAllocationFailure counter(0);
            counts.counter = &counter;
            pipeline->start(result, 500, 1000, 12, input.samples, leads.data());
        });
        ASSERT_EQ(pipeline->get_state().get_code(), mirvan::StateCode::NO_ERROR);
        // Without an allocation between the two steps the loop below would have nothing to refuse.
        ASSERT_LT(counts.detected, counts.searched);
    }
    // Refused in turn from the start of step 9 until one falls in the
    // delineator.
    std::pair<int, std::string> outcome;
    bool delineator = false;
    // The input is the same as in the counting run, so its totals tell which allocations to
    // refuse. With 40 and 60, for example, numbers 41 to 60 would be tried.
    for (std::size_t n = counts.detected + 1; n <= counts.searched && !delineator; ++n) {
        MirvanResult result = usedResult();
        capturedOutput([&] {
            mirvan::utils::ScopedAllocationFailure failure(n);
            outcome
                = mirvan::measure_and_analyze(result, 500, 1000, 12, input.samples, leads.data());
        });
        // Other allocations of the search fail with other texts; the loop passes over them until
        // the text names the wave delineation.
        delineator = outcome.second.find("wave delineation") != std::string::npos;
        if (delineator) {
            EXPECT_TRUE(sameResult(result, usedResult()));
        }
    }
    ASSERT_TRUE(delineator)
        << "no refused allocation of the search ended the run for the delineator";
    EXPECT_EQ(outcome.first, 6);
    EXPECT_EQ(outcome.second,
        "Measurer::find_fiducial_points: failed to allocate memory for the wave delineation of "
        "channel [0]");
}

TEST(Mirvan, ASecondStartAfterAFailureOnlyPrintsTheState)
{
    auto pipeline = std::make_unique<mirvan::Mirvan>();
    MirvanResult result;
    capturedOutput([&] {
        // The very first allocation is refused, so start fails while creating its records, and the
        // null lead list with zero samples is not what ends it.
        ScopedNewFailure failure(1);
        pipeline->start(result, 500, 1, 12, 0, noLeads);
    });
    ASSERT_EQ(pipeline->get_state().get_code(), mirvan::StateCode::MEMORY_ERROR);
    // Nothing is refused this time, yet the earlier error remains in the state: start prints it
    // and does no work, leaving the record as constructed.
    const std::string output = capturedOutput([&] { pipeline->start(result, 500, 1, 12, 0, noLeads); });
    EXPECT_EQ(output, "ProgramState::print: Have error! Code: 6, Text: Mirvan::start: failed to allocate "
                      "memory for the records\n");
    EXPECT_TRUE(sameResult(result, MirvanResult()));
}


// Lead V5 (and lead II) of the first ten seconds of sel100 brought to
// `range` units peak to peak.
wfdbtest::LibraryLeads sel100Scaled(std::initializer_list<std::size_t> scaled, double range)
{
    wfdbtest::LibraryLeads input;
    QString error;
    // Reads 2500 samples, ten seconds at 250 Hz. ASSERT macros cannot be used in a function that
    // returns a value, so a failed load is recorded and the caller's check for twelve leads ends
    // the test.
    if (!wfdbtest::loadLibraryLeads(testdata::recordingPath(QStringLiteral("sel100.hea")), input, error, 2500)) {
        ADD_FAILURE() << error.toStdString();
        return input;
    }
    for (auto& lead : input.leads)
        subtractMean(lead);
    for (const std::size_t k : scaled) {
        std::vector<int>& lead = input.leads[k];
        const auto extremes = std::minmax_element(lead.begin(), lead.end());
        // A lead spanning 400 units and a range of 130 give 0.325, which turns a sample of 200
        // into 65. The lead must not be constant, since its span is the divisor.
        const double factor = range / (*extremes.second - *extremes.first);
        for (int& v : lead)
            v = static_cast<int>(std::lround(v * factor));
    }
    return input;
}

// A lead in which the delineator finds no complex (at 250 Hz and 645 units
// per millivolt, a lead present by the reader's rule yet flat by the
// delineator's) is left out like a weak lead: the other lead gives the
// result. Only when the searched leads give none does the run fail with 8,
// and with 7 when no lead is usable at all.
TEST(MeasureAndAnalyze, ALeadWithoutComplexesIsLeftOutLikeAWeakLead)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    // Index 1 is lead II and index 10 lead V5. At 645 units per millivolt a range of 80 is about
    // 0.12 mV, too weak to be used, while 130 is about 0.20 mV, enough to be searched but not to
    // give complexes.
    const struct {
        const char* what;
        std::initializer_list<std::size_t> scaled;
        double range;
        int code;
        const char* text;
    } cases[] = {
        { "weak V5", { 10 }, 80, 0, "" },
        { "V5 without complexes", { 10 }, 130, 0, "" },
        { "both leads without complexes", { 1, 10 }, 130, 8,
          "Measurer::find_fiducial_points: In channel [1] no P-QRS-T complexes!" },
        { "both leads weak", { 1, 10 }, 80, 7, "Mirvan::start: No channels in ECG-file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wfdbtest::LibraryLeads input = sel100Scaled(c.scaled, c.range);
        ASSERT_EQ(input.leads.size(), 12u);
        const std::vector<const int*> leads = input.pointers();
        MirvanResult result;
        std::pair<int, std::string> outcome;
        capturedOutput([&] { outcome = mirvan::measure_and_analyze(result, 250, 645, 12, input.samples, leads.data()); });
        EXPECT_EQ(outcome.first, c.code) << outcome.second;
        // The empty text of the successful cases is found in any string, so this line tests only
        // the failing ones.
        EXPECT_NE(outcome.second.find(c.text), std::string::npos) << outcome.second;
        if (c.code != 0)
            continue;
        // The result now rests on lead II alone, and the V5 block stays empty as it would for a
        // weak lead.
        EXPECT_GE(result.KolG_QRS, 10);
        EXPECT_GE(result.measurements[1].N.size(), 10u);
        EXPECT_TRUE(result.measurements[10].N.empty());
    }
}

// Ten seconds of sel103 from 670 s at gain 1: leads II and V2 give
// complexes, but none is left after the all-lead steps. Leads were usable,
// so that is a DATA_ERROR, not "No channels".
TEST(MeasureAndAnalyze, ComplexesLostInTheAllLeadStepsAreADataError)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    wfdbtest::LibraryLeads input;
    QString error;
    ASSERT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath(QStringLiteral("sel103.hea")), input, error, -1))
        << error.toStdString();
    // 670 s at 250 Hz is sample 167500, so with 2500 more the recording must have at least 170000
    // samples.
    const std::ptrdiff_t start = 670 * 250;
    for (auto& lead : input.leads) {
        ASSERT_GE(lead.size(), static_cast<std::size_t>(start + 2500));
        lead.assign(lead.begin() + start, lead.begin() + start + 2500);
        // The mean is taken after the cut, so it is that of these ten seconds and not of the whole
        // recording.
        subtractMean(lead);
    }
    // The loader set the length of the full recording; left unchanged, it would make the library
    // read past the shortened leads.
    input.samples = 2500;
    const std::vector<const int*> leads = input.pointers();
    MirvanResult result = usedResult();
    const MirvanResult before = result;
    std::pair<int, std::string> outcome;
    capturedOutput([&] { outcome = mirvan::measure_and_analyze(result, 250, 1, 12, input.samples, leads.data()); });
    // Code 8 and this text separate complexes that were found and then lost from code 7, where no
    // lead could be used in the first place.
    EXPECT_EQ(outcome.first, 8);
    EXPECT_NE(outcome.second.find("Mirvan::start: No P-QRS-T complexes left in ECG-file"), std::string::npos)
        << outcome.second;
    EXPECT_TRUE(sameResult(result, before));
}

} // namespace
