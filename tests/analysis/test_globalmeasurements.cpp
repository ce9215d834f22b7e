#include "allleadfixture.h"
#include "analysisinputstages.h"

#include "analysis/mirvan.h"
#include "analysis/qrsbounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace k = mirvan::mark_kind;
using mirvan::MirvanResult;

// Lead I with complexes at the given onsets (J 40 samples later), aligned
// and measured.
void measured(AllLeadFixture& f)
{
    f.alignAndAllocate();
    f.measurer.calculate_global_measurements(f.data, f.measurements);
}

TEST(AllLeadMeasurements, WavesOfSeveralLeadsGiveTheOuterMarksAndTheirLeads)
{
    AllLeadFixture f;
    f.lead(0, { 600 });
    f.lead(3, { 590 });
    f.mark(0, k::P0, 0) = 110 + 400;
    f.mark(0, k::P1, 0) = 200 + 400;
    f.mark(3, k::P0, 0) = 100 + 400;
    f.mark(3, k::P1, 0) = 190 + 400;
    // Q, R and S take their bounds from N, R0, S0 and J.
    f.mark(0, k::Q, 0) = 605;
    f.mark(0, k::R0, 0) = 610;
    f.mark(0, k::R, 0) = 615;
    f.mark(0, k::S0, 0) = 620;
    f.mark(3, k::R, 0) = 612;
    f.mark(3, k::R0, 0) = 604;
    f.mark(3, k::S0, 0) = 624;
    f.mark(3, k::S, 0) = 626;
    f.mark(0, k::T1, 0) = 800;
    f.mark(3, k::T1, 0) = 810;
    measured(f);

    mirvan::Measurements& all = f.all();
    EXPECT_EQ(all.nP[0], 500);
    EXPECT_EQ(all.inP[0], 3);
    EXPECT_EQ(all.eP[0], 600);
    EXPECT_EQ(all.ieP[0], 0);
    EXPECT_DOUBLE_EQ(all.GdP[0], 200);
    EXPECT_DOUBLE_EQ(all.GdPQ[0], 180);
    // Q only in lead I: from its N to its R0.
    EXPECT_EQ(all.nQ[0], 600);
    EXPECT_EQ(all.eQ[0], 610);
    EXPECT_DOUBLE_EQ(all.GdQ[0], 20);
    // R in both: the later R0 (lead I) to the later S0 (aVR).
    EXPECT_EQ(all.nR[0], 610);
    EXPECT_EQ(all.inR[0], 0);
    EXPECT_EQ(all.eR[0], 624);
    EXPECT_EQ(all.ieR[0], 3);
    // S only in aVR: its S0 to its J.
    EXPECT_EQ(all.nS[0], 624);
    EXPECT_EQ(all.eS[0], 630);
    EXPECT_DOUBLE_EQ(all.GdS[0], 12);
    EXPECT_EQ(all.nQRS[0], 590);
    EXPECT_EQ(all.inQRS[0], 3);
    EXPECT_EQ(all.eQRS[0], 640);
    EXPECT_EQ(all.ieQRS[0], 0);
    EXPECT_DOUBLE_EQ(all.GdQRS[0], 100);
    EXPECT_EQ(all.eT[0], 810);
    EXPECT_EQ(all.ieT[0], 3);
    EXPECT_DOUBLE_EQ(all.GdQT[0], 440);
    EXPECT_EQ(all.KolG_P, 1);
    EXPECT_EQ(all.KolG_PQ, 1);
    EXPECT_EQ(all.KolG_Q, 1);
    EXPECT_EQ(all.KolG_R, 1);
    EXPECT_EQ(all.KolG_S, 1);
    EXPECT_EQ(all.KolG_QRS, 1);
    EXPECT_EQ(all.KolG_QT, 1);
    EXPECT_EQ(all.KolQRS, 1);
}

TEST(AllLeadMeasurements, OnlyAlignedLeadsOfTheAllLeadSetContribute)
{
    struct Case {
        const char* name;
        std::function<void(AllLeadFixture&)> exclude; // of lead V1, run after the alignment
        int nQRS;
        int inQRS;
    };
    const Case cases[] = {
        { "contributing", [](AllLeadFixture&) {}, 580, 6 },
        { "not in the all-lead set", [](AllLeadFixture& f) { f.data.global_channels.reset(6); }, 600, 0 },
        { "marks unallocated", [](AllLeadFixture& f) { f.measurements.measurements[6].marks_unallocated = true; }, 600,
          0 },
        { "no complex for it", [](AllLeadFixture& f) { f.measurements.measurements[6].global_order[0] = -1; }, 600, 0 },
        { "order not allocated",
          [](AllLeadFixture& f) {
              f.measurements.measurements[6].global_order.recreate(0);
          },
          600, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllLeadFixture f;
        f.lead(0, { 600, 1100 });
        f.lead(1, { 600, 1100 });
        f.lead(6, { 580, 1100 });
        f.alignAndAllocate();
        c.exclude(f);
        f.measurer.calculate_global_measurements(f.data, f.measurements);
        EXPECT_EQ(f.all().nQRS[0], c.nQRS);
        EXPECT_EQ(f.all().inQRS[0], c.inQRS);
    }
}

TEST(AllLeadMeasurements, QrsThatDoesNotEndAfterItsOnsetIsNotCounted)
{
    AllLeadFixture f;
    f.lead(0, { 600, 1100, 1600 });
    // The second complex ends where it starts, the third before.
    f.mark(0, k::J, 1) = 1100;
    f.mark(0, k::J, 2) = 1590;
    for (int c = 0; c < 3; ++c)
        f.mark(0, k::T1, c) = f.mark(0, k::N, c) + 200;
    measured(f);
    mirvan::Measurements& all = f.all();
    EXPECT_DOUBLE_EQ(all.GdQRS[0], 80);
    EXPECT_DOUBLE_EQ(all.GdQRS[1], 0);
    EXPECT_DOUBLE_EQ(all.GdQRS[2], 0);
    EXPECT_DOUBLE_EQ(all.GdQT[0], 400);
    EXPECT_DOUBLE_EQ(all.GdQT[1], 0);
    EXPECT_DOUBLE_EQ(all.GdQT[2], 0);
    EXPECT_EQ(all.KolG_QRS, 1);
    EXPECT_EQ(all.KolG_QT, 1);
    EXPECT_EQ(all.KolQRS, 1);
    // RR still runs from onset to onset.
    EXPECT_DOUBLE_EQ(all.GRR[1], 1000);
    EXPECT_DOUBLE_EQ(all.GRR[2], 1000);
}

TEST(AllLeadMeasurements, RrAndBazettQtc)
{
    struct Case {
        const char* name;
        int previousOnset; // 0: the previous complex has no onset
        int onset;
        double rr;
        double qtc;
    };
    // QT 400 ms (200 samples at 500 Hz) in the second complex.
    const Case cases[] = {
        { "RR 1000 ms", 600, 1100, 1000, 400 },
        { "RR 640 ms", 600, 920, 640, 500 },
        { "RR 0", 600, 600, 0, 0 },
        { "negative RR", 1100, 600, -1000, 0 },
        // A complex without an all-lead onset gives the next one no RR
        // (its onset would otherwise be taken as an RR from sample 0).
        { "no previous onset", 0, 1100, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllLeadFixture f;
        f.lead(0, { c.previousOnset == 0 ? 650 : c.previousOnset, c.onset });
        f.lead(1, { c.previousOnset, c.onset });
        f.mark(1, k::J, 0) = c.previousOnset == 0 ? 690 : 0;
        f.mark(1, k::T1, 1) = c.onset + 200;
        if (c.previousOnset == 0) {
            // Only lead II is in the all-lead set.
            f.data.global_channels.reset(0);
        }
        f.alignAndAllocate();
        // The first complex keeps what it held.
        f.all().GRR[0] = 7;
        f.all().GdQTc[0] = 7;
        f.measurer.calculate_global_measurements(f.data, f.measurements);
        EXPECT_DOUBLE_EQ(f.all().GRR[1], c.rr);
        EXPECT_DOUBLE_EQ(f.all().GdQT[1], 400);
        EXPECT_DOUBLE_EQ(f.all().GdQTc[1], c.qtc);
        EXPECT_FALSE(std::isnan(f.all().GdQTc[1]));
        EXPECT_DOUBLE_EQ(f.all().GRR[0], 7);
        EXPECT_DOUBLE_EQ(f.all().GdQTc[0], 7);
    }
}

TEST(AllLeadMeasurements, CopiesTheAllLeadQrsBoundsToEveryPresentLead)
{
    AllLeadFixture f;
    f.lead(0, { 600, 1100, 1600 });
    f.lead(1, { 590, 1100, 1600 });
    f.mark(1, k::J, 1) = 1150;
    // Lead III is present but was never delineated; aVR is absent.
    f.data.channel_present.set(2);
    f.lead(3, { 590, 1090, 1590 });
    f.data.channel_present.reset(3);
    f.data.global_channels.reset(3);
    measured(f);
    ASSERT_EQ(f.all().KolQRS, 3);
    f.measurer.copy_N_J_points_to_all_PQRST(f.data, f.measurements);
    ASSERT_FALSE(f.state.is_not_default_state());
    for (unsigned lead : { 0u, 1u, 2u }) {
        SCOPED_TRACE(lead);
        const mirvan::Measurements& m = f.measurements.measurements[lead];
        EXPECT_EQ(m.PQRST_number, 3);
        EXPECT_FALSE(m.marks_unallocated);
        EXPECT_EQ(m.N[0], 590);
        EXPECT_EQ(m.J[0], 640);
        EXPECT_EQ(m.N[1], 1100);
        EXPECT_EQ(m.J[1], 1150);
        EXPECT_EQ(m.N[2], 1600);
        EXPECT_EQ(m.J[2], 1640);
        EXPECT_EQ(m.PQRST_rows, 3);
        EXPECT_EQ(m.PQRST_table[1][0], k::N);
        EXPECT_EQ(m.PQRST_table[1][1], k::J);
    }
    EXPECT_EQ(f.mark(3, k::N, 1), 1090);
}

TEST(AllLeadMeasurements, RepairBringsBackEveryLeadsOwnComplexes)
{
    AllLeadFixture f;
    for (unsigned lead : { 0u, 1u }) {
        // Lead II's onsets 4 samples earlier, its ends 4 samples earlier too.
        const int shift = lead == 1 ? -4 : 0;
        mirvan::Measurements& m = f.lead(lead, { 600 + shift, 1000 + shift, 1400 + shift, 1800 + shift, 2200 + shift });
        m.N_rez = mirvan::utils::create_array<int>(5);
        m.J_rez = mirvan::utils::create_array<int>(5);
        for (std::size_t c = 0; c < 5; ++c) {
            m.N_rez[c] = m.N[c];
            m.J_rez[c] = m.J[c];
        }
        m.rez_number = 5;
        // What a cut to two complexes left.
        m.PQRST_number = 2;
        for (std::size_t c = 2; c < 5; ++c)
            m.N[c] = m.J[c] = 0;
    }
    f.all().KolQRS = 2;
    f.preparer.allocate_structs_for_global_measurements(f.measurements);

    f.measurer.repair_data(f.data, f.measurements);
    ASSERT_FALSE(f.state.is_not_default_state());
    EXPECT_EQ(f.all().KolQRS, 5);
    EXPECT_EQ(f.all().nQRS.size(), 5u);
    for (unsigned lead : { 0u, 1u }) {
        SCOPED_TRACE(lead);
        const mirvan::Measurements& m = f.measurements.measurements[lead];
        ASSERT_EQ(m.PQRST_number, 5);
        for (std::size_t c = 0; c < 5; ++c) {
            EXPECT_EQ(m.N[c], 596 + 400 * static_cast<int>(c));
            EXPECT_EQ(m.J[c], 640 + 400 * static_cast<int>(c));
        }
    }
}

// One lead (II) whose N lies 90 units (hundredths of a millivolt) above its J.
struct BigDifference {
    explicit BigDifference(int n = 1000, int j = 1050, int samples = 3000)
        : f(samples)
    {
        f.setUp(1, 1);
        f.mark(1, k::N, 0) = n;
        f.mark(1, k::J, 0) = j;
        // From N to J the level is 900 (90 units); before N it stays 15 units
        // above the J level for seven samples and comes within 10 at the eighth.
        // The QRS rises from 900 on.
        for (int i = 0; i < samples; ++i)
            level(i) = i >= n - 7 && i < j ? (i >= n ? 900 + 20 * (i - n) : 150) : 0;
        level(n - 8) = 90;
        f.alignAndAllocate();
        f.measurer.calculate_global_measurements(f.data, f.measurements);
        f.preparer.reallocate_memory_for_found_points(1, f.data, f.measurements);
        f.measurer.create_full_PQRST_annotation(1, f.data, f.measurements);
    }
    int& level(int i) { return f.data.filtered_signal[1][static_cast<std::size_t>(i)]; }
    // The unfiltered samples as the filtered ones (the onset correction
    // drops a QRS whose unfiltered samples are flat).
    void syncUnfiltered()
    {
        for (int i = 0; i < f.data.samples_number; ++i)
            f.data.signal[1][static_cast<std::size_t>(i)] = f.data.filtered_signal[1][static_cast<std::size_t>(i)];
    }
    // N after the QRS onset correction alone from a start.
    int correctedFrom(int start)
    {
        BigDifference alone(f.mark(1, k::N, 0), f.mark(1, k::J, 0), f.data.samples_number);
        alone.syncUnfiltered();
        alone.f.mark(1, k::N, 0) = start;
        alone.f.measurer.correct_N_bounds(1, 0, alone.f.data, alone.f.measurements);
        return alone.f.mark(1, k::N, 0);
    }
    AllLeadFixture f;
};

TEST(AllLeadMeasurements, NFarFromTheLevelOfJMovesBack)
{
    BigDifference b;
    b.syncUnfiltered();
    const int expected = b.correctedFrom(992);
    // Had N stayed, the correction would end elsewhere.
    ASSERT_NE(expected, b.correctedFrom(1000));
    b.f.measurer.check_big_difference_between_N_and_J(b.f.data, b.f.measurements);
    ASSERT_FALSE(b.f.state.is_not_default_state());
    EXPECT_EQ(b.f.mark(1, k::N, 0), expected);
    // The all-lead values follow the moved onset.
    EXPECT_EQ(b.f.all().nQRS[0], expected);
    EXPECT_DOUBLE_EQ(b.f.all().GdQRS[0], (1050 - expected) * 2.0);
}

TEST(AllLeadMeasurements, NNearTheLevelOfJOrInThePaddingStays)
{
    struct Case {
        const char* name;
        int n;
        int j;
        int samples;
        std::function<void(AllLeadFixture&)> prepare;
        bool recomputed; // the all-lead values are measured again
    };
    const Case cases[] = {
        // 80 units is not yet a big difference.
        { "difference of 80", 1000, 1050, 3000,
          [](AllLeadFixture& f) {
              for (int i = 1000; i < 1050; ++i)
                  f.data.filtered_signal[1][static_cast<std::size_t>(i)] = 800;
          },
          false },
        { "N in the padding, J at the end", 450, 500, 530, [](AllLeadFixture&) {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BigDifference b(c.n, c.j, c.samples);
        c.prepare(b.f);
        b.syncUnfiltered();
        b.f.all().GdQRS[0] = -1; // changes only when measured again
        b.f.measurer.check_big_difference_between_N_and_J(b.f.data, b.f.measurements);
        EXPECT_EQ(b.f.mark(1, k::N, 0), c.n);
        EXPECT_EQ(b.f.all().GdQRS[0] != -1, c.recomputed);
    }

    // In the padding with room after J the onset is not moved by the check
    // itself, only by the onset correction that follows it.
    BigDifference padded(450, 500);
    padded.syncUnfiltered();
    const int expected = padded.correctedFrom(450);
    ASSERT_NE(expected, padded.correctedFrom(442));
    padded.f.measurer.check_big_difference_between_N_and_J(padded.f.data, padded.f.measurements);
    EXPECT_EQ(padded.f.mark(1, k::N, 0), expected);
}

} // namespace

// The driver repairs the leads when more than two of the reference lead's
// complexes lost their all-lead QRS (step 11 runs only then).
TEST(AllLeadDriver, RepairsOnADropOfThreeComplexesNotTwo)
{
    const wfdbtest::LibraryLeads sawtooth = sawtoothLeads(5000, 500);
    const std::vector<const int*> leads = sawtooth.pointers();

    for (const int drop : { 2, 3 }) {
        SCOPED_TRACE(drop);
        std::vector<int> steps;
        int aligned = -1;
        int measured = -1;
        mirvan::Mirvan pipeline;
        pipeline.configuration().log_level = 0;
        pipeline.set_record_observer([&](int step, mirvan::ECGData& data, mirvan::MeasurementsByChannels& m) {
            steps.push_back(step);
            if (step == 9) {
                // Lead I with ten complexes, the first `drop` of them ending
                // where they start.
                mirvan::Measurements& lead = m.measurements[0];
                lead.PQRST_number = 10;
                for (std::size_t kind = 0; kind < mirvan::Measurements::MARK_KINDS; ++kind)
                    lead.mark(kind) = mirvan::utils::create_array<int>(60);
                for (int c = 0; c < 10; ++c) {
                    lead.N[static_cast<std::size_t>(c)] = 700 + 400 * c;
                    lead.J[static_cast<std::size_t>(c)] = 700 + 400 * c + (c < drop ? 0 : 40);
                }
                lead.marks_unallocated = false;
                data.global_channels.set(0);
            } else if (step == 10) {
                aligned = static_cast<int>(m.measurements[0].global_order.size());
                measured = m.measurements[0].KolQRS;
            }
        });
        MirvanResult result;
        testing::internal::CaptureStdout();
        pipeline.start(result, 500, 1, 12, 5000, leads.data());
        testing::internal::GetCapturedStdout();
        // The repair searches the saw-tooth leads anew, which have no
        // complex to give, so that run ends with no complex left of lead I's.
        EXPECT_EQ(pipeline.get_state().get_code(),
                  drop == 3 ? mirvan::StateCode::DATA_ERROR : mirvan::StateCode::NO_ERROR);
        EXPECT_EQ(aligned, 10);
        EXPECT_EQ(measured, 10 - drop);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), 11), drop == 3 ? 1 : 0);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), 12), 1);
    }
}
