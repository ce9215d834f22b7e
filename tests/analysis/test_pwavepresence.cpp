/*
 * Covers how P waves are settled over all twelve leads: dropping outlying marks, writing one
 * common onset and end into the leads, and deciding whether the record has P waves at all. The
 * AllLeads fixture sets marks and single signal samples by hand, so each limit can be approached
 * from both sides. The tests then call the measurer and read the marks back, where 0 means that a
 * mark is absent. The last group goes through process_P, which clears the P marks and re-measures
 * the leads, including when memory runs out halfway.
 */
#include "analysis/allocation.h"
#include "analysis/qrsbounds.h"
#include "markfixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

namespace k = mirvan::mark_kind;
using mirvan::utils::ScopedAllocationFailure;

using Twelve = std::array<int, 12>;

// filter_high_peaks changes a plain array of twelve in place; taking and returning std::array lets
// a case be compared as a whole.
Twelve filtered(Twelve values)
{
    int raw[12];
    std::copy(values.begin(), values.end(), raw);
    mirvan::filter_high_peaks(raw);
    std::copy(raw, raw + 12, values.begin());
    return values;
}

TEST(FilterHighPeaks, DropsEntriesFarFromTheMeanOfTheOthers)
{
    struct Case {
        const char* name;
        Twelve values;
        Twelve expected;
    };
    // The mean is taken once over the non-zero entries, the tested one included, and more than 20
    // from it drops an entry. In the first case it is 2380 / 12 = 198.3, so 170 is 28.3 away and
    // goes, while 202 is 3.7 away. For 100 and 141 it is 120.5 and both go: a whole-number mean of
    // 120 would keep 100, and a mean taken again after the first drop would keep 141.
    const Case cases[] = {
        { "one of twelve 30 earlier",
          { 200, 201, 202, 200, 201, 202, 200, 201, 202, 200, 201, 170 },
          { 200, 201, 202, 200, 201, 202, 200, 201, 202, 200, 201, 0 } },
        // Zeros are no values: the mean is taken over the others.
        { "zeros left out of the mean", { 300, 0, 0, 310, 0, 0, 0, 0, 0, 0, 0, 0 },
          { 300, 0, 0, 310, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "a single value", { 0, 0, 0, 0, 0, 517, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 517, 0, 0, 0, 0, 0, 0 } },
        { "nothing", {}, {} },
        // 20 from the mean stays, 20.5 goes: here both entries.
        { "exactly 20", { 100, 140, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 100, 140, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "20.5", { 100, 141, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filtered(c.values), c.expected);
    }
}

// Twelve leads of one or more complexes, aligned one to one: lead complex c is
// all-lead complex c in every lead of global_channels.
struct AllLeads : MarkFixture {
    // Lead 0 is made by the base fixture and the other eleven are added here. A new AllLeads
    // therefore has every lead present and included in the all-lead analysis; tests narrow that
    // down afterwards.
    explicit AllLeads(int complexes = 1, int samples = 1200)
        : MarkFixture(0, samples, complexes)
    {
        for (unsigned char other = 1; other < 12; ++other)
            addLead(other, complexes);
        for (unsigned lead = 0; lead < 12; ++lead) {
            data.channel_present.set(lead);
            data.global_channels.set(lead);
            mirvan::Measurements& m = measurements.measurements[lead];
            m.global_order = mirvan::utils::create_array<int>(static_cast<std::size_t>(complexes));
            for (int c = 0; c < complexes; ++c)
                m.global_order[static_cast<std::size_t>(c)] = c;
        }
        // The all-lead block lives in the record at index 0, next to lead I's own marks, so KolQRS
        // and nQRS are set there and not in a separate record.
        mirvan::Measurements& all = measurements.measurements[0];
        all.KolQRS = complexes;
        all.nQRS = mirvan::utils::create_array<int>(static_cast<std::size_t>(complexes));
    }

    // Mark kinds count from 1 while the mark arrays are indexed from 0, hence the kind - 1. The
    // reference lets tests both set and read a mark.
    int& at(unsigned char lead, int kind, int complex = 0)
    {
        return measurements.measurements[lead].mark(static_cast<std::size_t>(kind - 1))[static_cast<std::size_t>(complex)];
    }
    int& qrsOnset(int c = 0) { return measurements.measurements[0].nQRS[static_cast<std::size_t>(c)]; }
    // A P wave of the filtered signal: 0 at from, height at peak.
    void bump(unsigned char lead, int peak, int height = 100)
    {
        // Only one filtered sample is raised, so the range of the wave equals height. The
        // unfiltered signal is left untouched, which lets tests tell which of the two was read.
        data.filtered_signal[lead][static_cast<std::size_t>(peak)] = height;
    }
    void write() { measurer.write_P_to_global_intervals(data, measurements); }
    std::vector<int> wave(unsigned char lead, int complex = 0)
    {
        return { at(lead, k::P0, complex), at(lead, k::P, complex), at(lead, k::P1, complex) };
    }
};

TEST(AllLeadP, EarliestOnsetAndLatestEndWithoutOutliers)
{
    AllLeads f;
    // The onset 170 lies 28.3 from the mean 198.3 and is dropped, so the earliest remaining one,
    // 200, becomes common to all leads. Of the ends, 262 in lead 3 is close to the others and wins
    // as the latest.
    const int onsets[12] = { 200, 201, 202, 200, 201, 202, 200, 201, 202, 200, 201, 170 };
    for (unsigned char lead = 0; lead < 12; ++lead) {
        f.at(lead, k::P0) = onsets[lead];
        f.at(lead, k::P) = 230;
        f.at(lead, k::P1) = lead == 3 ? 262 : 260;
        f.bump(lead, 230);
    }
    // Lead 11's peak lies before the common onset: it is placed anew on
    // the unfiltered samples.
    f.at(11, k::P) = 190;
    // Lead 11's filtered bump is at 230, so a new peak at 240 can only come from the unfiltered
    // samples.
    f.data.signal[11][240] = 80;
    f.qrsOnset() = 300;
    f.write();
    for (unsigned char lead = 0; lead < 12; ++lead)
        EXPECT_EQ(f.wave(lead), (std::vector<int> { 200, lead == 11 ? 240 : 230, 262 })) << static_cast<int>(lead);
}

TEST(AllLeadP, CommonBoundsFromFewLeads)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> bounds; // onset and end of leads 2, 3, ...
        int onset, end;
    };
    // Onsets and ends are filtered separately. In the second case the onsets average 175 and the
    // ends 265, each value being 25 away, so the fallback gives 150 as the earliest onset and 290
    // as the latest end.
    const Case cases[] = {
        { "a single lead keeps its own", { { 180, 250 } }, 180, 250 },
        // Both 25 from the mean: none survives, the extremes of all count.
        { "no survivor", { { 150, 240 }, { 200, 290 } }, 150, 290 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllLeads f;
        // All leads stay set in channel_present; it is global_channels that decides which of them
        // contribute bounds and receive them.
        f.data.global_channels.clear();
        for (std::size_t i = 0; i < c.bounds.size(); ++i) {
            const auto lead = static_cast<unsigned char>(2 + i);
            f.data.global_channels.set(lead);
            f.at(lead, k::P0) = c.bounds[i].first;
            f.at(lead, k::P) = 220;
            f.at(lead, k::P1) = c.bounds[i].second;
            f.bump(lead, 220);
        }
        // A lead outside global_channels is left alone.
        f.at(7, k::P0) = 100;
        f.at(7, k::P1) = 120;
        f.qrsOnset() = 300;
        f.write();
        for (std::size_t i = 0; i < c.bounds.size(); ++i)
            EXPECT_EQ(f.wave(static_cast<unsigned char>(2 + i)), (std::vector<int> { c.onset, 220, c.end }));
        EXPECT_EQ(f.wave(7), (std::vector<int> { 100, 0, 120 }));
    }
}

TEST(AllLeadP, WaveCheckedInEachLead)
{
    struct Case {
        const char* name;
        int beforeQrs;     // samples from the onset (200) to the all-lead QRS onset
        int height;        // of the filtered bump over 0, amplification 1000
        int distance;      // samples from the onset (the minimum) to the bump
        double rate;
        bool kept;
    };
    // The cases come in pairs, one step to either side of a limit. An onset 175 samples before the
    // QRS passes and 176 fails. At 500 Hz a range of 38 units passes and 37 fails; at 250 Hz the
    // limit is lower, so 31 passes and 30 fails. Extremes must be more than 5 samples apart.
    const Case cases[] = {
        { "175 before the QRS", 175, 100, 30, 500, true },
        { "176 before the QRS", 176, 100, 30, 500, false },
        { "range 0.038 mV", 100, 38, 30, 500, true },
        { "range 0.0375 mV", 100, 37, 30, 500, false },
        { "range 0.031 mV at 250 Hz", 100, 31, 30, 250, true },
        { "range 0.03 mV at 250 Hz", 100, 30, 30, 250, false },
        { "extremes 6 apart", 100, 100, 6, 500, true },
        { "extremes 5 apart", 100, 100, 5, 500, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllLeads f;
        f.data.input_frequency = c.rate;
        f.data.global_channels.clear();
        f.data.global_channels.set(1);
        f.at(1, k::P0) = 200;
        f.at(1, k::P) = 230;
        f.at(1, k::P1) = 260;
        // The bump moves with the case while the P mark stays at 230, so the distance checked is
        // that between the extremes of the signal, not between the marks.
        f.bump(1, 200 + c.distance, c.height);
        f.qrsOnset() = 200 + c.beforeQrs;
        f.write();
        // A wave that fails one check loses onset, peak and end together, never just one of them.
        EXPECT_EQ(f.wave(1), c.kept ? (std::vector<int> { 200, 230, 260 }) : (std::vector<int> { 0, 0, 0 }));
    }
}

TEST(AllLeadP, OnsetInThePreviousTWaveRemovesThePInEveryLead)
{
    AllLeads f(2);
    f.data.global_channels.clear();
    for (unsigned char lead : { 0, 1, 2, 3 })
        f.data.global_channels.set(lead);
    // Lead 3 has no complex of its own for all-lead complex 1.
    f.measurements.measurements[3].global_order[1] = -1;
    // Lead 4 gets the same marks but is outside global_channels, so it serves as a control.
    // Complex 1 is complex 0 moved by 400, with its P onset at 600, well after the usual T end at
    // 450.
    for (unsigned char lead : { 0, 1, 2, 3, 4 }) {
        for (int c = 0; c < 2; ++c) {
            const int o = 400 * c;
            f.at(lead, k::P0, c) = o + 200;
            f.at(lead, k::P, c) = o + 230;
            f.at(lead, k::P1, c) = o + 260;
            f.at(lead, k::T1, c) = o + 450;
            f.bump(lead, o + 230);
        }
    }
    // Lead 1's previous T ends after the onset 600.
    f.at(1, k::T1, 0) = 601;
    f.qrsOnset(0) = 300;
    f.qrsOnset(1) = 700;
    f.write();
    for (unsigned char lead : { 0, 1, 2, 3, 4 }) {
        SCOPED_TRACE(static_cast<int>(lead));
        EXPECT_EQ(f.wave(lead, 0), (std::vector<int> { 200, 230, 260 }));
        const bool removed = lead <= 2;
        EXPECT_EQ(f.wave(lead, 1), removed ? (std::vector<int> { 0, 0, 0 }) : (std::vector<int> { 600, 630, 660 }));
    }
}

// Leads I, II and III with complexes carrying a full P wave and complexes
// without one (a P onset and end but no peak).
struct PresenceCase {
    const char* name;
    std::array<int, 3> with;
    std::array<int, 3> without;
    std::array<bool, 3> present;
    bool hasP;
};

void fillPresence(AllLeads& f, const PresenceCase& c)
{
    for (unsigned char lead = 0; lead < 3; ++lead) {
        f.data.channel_present.set(lead, c.present[lead]);
        const int n = c.with[lead] + c.without[lead];
        // Lays the lead out anew with the number of complexes of this case. Marks start at 10, not
        // 0, since a mark at 0 would read as absent.
        f.addLead(lead, n);
        for (int i = 0; i < n; ++i) {
            f.at(lead, k::P0, i) = 30 * i + 10;
            f.at(lead, k::P, i) = i < c.with[lead] ? 30 * i + 15 : 0;
            f.at(lead, k::P1, i) = 30 * i + 20;
        }
    }
}

TEST(PPresence, LeadsOneToThreeDecide)
{
    const PresenceCase cases[] = {
        { "5 with and 10 without in I", { 5, 0, 0 }, { 10, 15, 15 }, { true, true, true }, true },
        { "4 with and 10 without in I to III", { 4, 4, 0 }, { 10, 10, 14 }, { true, true, true }, false },
        { "5 without", { 0, 0, 0 }, { 5, 5, 5 }, { true, true, true }, true },
        { "6 without", { 0, 0, 0 }, { 6, 0, 0 }, { true, true, true }, false },
        { "I to III absent", { 0, 0, 0 }, { 20, 20, 20 }, { false, false, false }, true },
        { "only an absent lead without", { 0, 0, 0 }, { 20, 5, 5 }, { false, true, true }, true },
        { "with P in another lead than the one without", { 0, 5, 0 }, { 10, 0, 0 }, { true, true, true }, true },
    };
    for (const PresenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        AllLeads f;
        fillPresence(f, c);
        EXPECT_EQ(f.measurer.check_P_exist(f.data, f.measurements), c.hasP);
    }
}

// Complexes with N, R, J, T and a P wave of 40 units in every lead.
void fillComplexes(AllLeads& f, int complexes)
{
    for (unsigned char lead = 0; lead < 12; ++lead) {
        f.addLead(lead, complexes);
        for (int i = 0; i < complexes; ++i) {
            const int o = 100 * i;
            f.at(lead, k::P0, i) = o + 10;
            f.at(lead, k::P, i) = o + 20;
            f.at(lead, k::P1, i) = o + 30;
            f.at(lead, k::N, i) = o + 40;
            f.at(lead, k::R, i) = o + 50;
            f.at(lead, k::J, i) = o + 60;
            f.at(lead, k::T0, i) = o + 70;
            f.at(lead, k::T, i) = o + 80;
            f.at(lead, k::T1, i) = o + 90;
            // Only the samples under P, R and T are raised, so the amplitudes measured later are
            // known beforehand: aP is 40 and aR is 800.
            f.data.signal[lead][static_cast<std::size_t>(o + 20)] = 40;
            f.data.signal[lead][static_cast<std::size_t>(o + 50)] = 800;
            f.data.signal[lead][static_cast<std::size_t>(o + 80)] = 200;
        }
        // Builds the lead's annotation from its marks, so it has to come after all of them are
        // set.
        f.measurer.create_full_PQRST_annotation(lead, f.data, f.measurements);
    }
}

// Clears the peak but leaves onset and end, which makes a complex count as one without a P. It
// expects leads filled with eight complexes, above the five that are still tolerated. Leads 3 to
// 11 keep their peaks and must not sway the decision.
void withoutPInLeadsOneToThree(AllLeads& f)
{
    for (unsigned char lead = 0; lead < 3; ++lead)
        for (int i = 0; i < 8; ++i)
            f.at(lead, k::P, i) = 0;
}

TEST(PPresence, RecordWithoutPWavesLosesEveryPMark)
{
    AllLeads f(1, 1200);
    f.configuration.log_level = 4;
    fillComplexes(f, 8);
    // Measured while the P waves are still complete, so every lead starts with aP at 40, and a 0
    // later on proves that the lead was measured again.
    f.measurer.measure(f.data, f.measurements);
    // Lead 8 absent; nine leads analysed.
    withoutPInLeadsOneToThree(f);
    // Two different reasons to be passed over: lead 8 is absent, and leads 9 to 11 lie beyond
    // leads_number. Both must keep their P onset, P end and old measurements.
    f.data.channel_present.reset(8);
    f.data.leads_number = 9;
    // An additional P mark in a lead that is processed; it has to go along with the main ones.
    f.at(5, k::P2, 0) = 35;

    testing::internal::CaptureStdout();
    f.measurer.process_P(f.data, f.measurements);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("DEBUG::Measurer::process_P: !!!!Удаление зубцов P !!!!\n"), std::string::npos);
    EXPECT_FALSE(f.state.is_not_default_state());

    for (unsigned char lead = 0; lead < 12; ++lead) {
        SCOPED_TRACE(static_cast<int>(lead));
        const bool removed = lead < 9 && lead != 8;
        mirvan::Measurements& m = f.measurements.measurements[lead];
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(f.at(lead, k::P0, i) == 0, removed) << i;
            EXPECT_EQ(f.at(lead, k::P1, i) == 0, removed) << i;
            EXPECT_EQ(f.at(lead, k::P2, i), 0) << i;
        }
        // Re-measured from rows without P marks.
        if (removed) {
            EXPECT_EQ(m.aP[0], 0.0);
            EXPECT_EQ(m.PQint[0], 0.0);
            // With the P marks gone, the first row of the table begins with N instead of a P mark.
            EXPECT_EQ(m.PQRST_table[0][0], k::N);
        } else {
            EXPECT_EQ(m.aP[0], 40.0);
        }
        EXPECT_EQ(m.aR[1], 800.0);
    }
}

TEST(PPresence, RecordWithPWavesIsLeftAsItIs)
{
    AllLeads f(1, 1200);
    fillComplexes(f, 8);
    f.measurer.measure(f.data, f.measurements);
    // A value no measurement of this signal would give: it would turn back into 40 if process_P
    // re-measured lead 4, so finding it unchanged shows that the lead was left alone.
    f.measurements.measurements[4].aP[0] = -5;
    testing::internal::CaptureStdout();
    f.measurer.process_P(f.data, f.measurements);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (unsigned char lead = 0; lead < 12; ++lead)
        EXPECT_EQ(f.wave(lead, 3), (std::vector<int> { 310, 320, 330 }));
    EXPECT_EQ(f.measurements.measurements[4].aP[0], -5.0);
}

TEST(PPresence, AFailedLeadStopsTheRemeasurement)
{
    // The allocations of lead 0's re-measurement, counted on a twin.
    std::size_t firstLead = 0;
    {
        AllLeads twin(1, 1200);
        fillComplexes(twin, 8);
        withoutPInLeadsOneToThree(twin);
        // Limits the twin to lead 0, so the count covers that lead alone. The rest of its setup
        // has to match the record below, or the failure would strike at a different point.
        twin.data.leads_number = 1;
        // With 0 no allocation is made to fail; the object just counts them.
        ScopedAllocationFailure counter(0);
        twin.measurer.process_P(twin.data, twin.measurements);
        firstLead = counter.allocations();
    }
    ASSERT_GT(firstLead, 0u);

    AllLeads f(1, 1200);
    fillComplexes(f, 8);
    withoutPInLeadsOneToThree(f);
    // Marks every lead as not yet re-measured, since a fresh measurement sets aR[1] to 800.
    for (unsigned char lead = 0; lead < 12; ++lead)
        f.measurements.measurements[lead].aR[1] = -1;
    {
        // Lets all of lead 0's allocations through and fails the next one, the first for lead 1.
        // Lead 0 therefore ends with fresh values, while leads 1 to 11 keep -1 because the loop
        // stops at the error.
        ScopedAllocationFailure failure(firstLead + 1);
        f.measurer.process_P(f.data, f.measurements);
        EXPECT_TRUE(failure.triggered());
    }
    EXPECT_EQ(f.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    EXPECT_EQ(f.measurements.measurements[0].aR[1], 800.0);
    for (unsigned char lead = 1; lead < 12; ++lead)
        EXPECT_EQ(f.measurements.measurements[lead].aR[1], -1.0) << static_cast<int>(lead);
}

} // namespace
