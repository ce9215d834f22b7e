/*
 * Checks how the complexes of each lead are lined up by number with those of one reference lead
 * before values over all leads are taken. Each test gives leads their lists of onsets (0 for a
 * complex without one), runs order_measurements_for_global_measurements, then reads KolQRS, the
 * reference's complex count, and the order of a lead. An order entry holds the lead's own complex
 * number, or -1 where nothing is aligned. The last test goes on to calculate_global_measurements,
 * which leaves out a lead whose order is missing, so the ordering has to come first.
 */
#include "allleadfixture.h"

#include "analysis/allocation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Orders = std::map<unsigned, std::vector<int>>;

TEST(ComplexAlignment, ReferenceLeadCountAndOrderOfEachLead)
{
    struct Case {
        const char* name;
        std::function<void(AllLeadFixture&)> prepare;
        int kolQRS;
        Orders orders;
    };
    const Case cases[] = {
        // Lead I would win the tie (and give four complexes) if it were counted.
        { "a lead with unallocated marks is ignored",
          [](AllLeadFixture& f) {
              f.lead(0, { 600, 1100, 1600, 2100 }).marks_unallocated = true;
              f.lead(1, { 600, 1100 });
          },
          2, { { 0, { -1, -1 } }, { 1, { 0, 1 } } } },
        // Equal votes: lead III rather than aVF, whose fourth complex has no N.
        { "a tie goes to the lower lead",
          [](AllLeadFixture& f) {
              f.lead(2, { 600, 1100, 1600 });
              f.lead(5, { 600, 1100, 1600, 0 });
          },
          3, { { 2, { 0, 1, 2, -1 } }, { 5, { 0, 1, 2, -1 } } } },
        // The reference need not be lead I; leads without marks get only -1.
        { "a lead without onsets gets no votes and no alignment",
          [](AllLeadFixture& f) {
              // Five complexes without onsets still count for the length of the orders: they get
              // five entries each, although reference lead 3 has two complexes and KolQRS is 2.
              f.lead(0, { 0, 0, 0, 0, 0 });
              f.lead(3, { 600, 1100 });
          },
          2, { { 0, { -1, -1, -1, -1, -1 } }, { 1, { -1, -1, -1, -1, -1 } }, { 3, { 0, 1, -1, -1, -1 } } } },
        { "the most agreeing lead is the reference",
          [](AllLeadFixture& f) {
              // Leads 1 and 4 agree on all four onsets, so the lower of them is the reference.
              // Lead 0 agrees at 600 only (1400 stands against 1000), yet one pair is enough to
              // align both its complexes by number. Lead 2 has the same beats one place early,
              // 1000 against 600 and so on, so no pair agrees and its order is all -1.
              f.lead(0, { 600, 1400 });
              f.lead(1, { 600, 1000, 1400, 1800 });
              f.lead(2, { 1000, 1400, 1800 });
              f.lead(4, { 600, 1000, 1400, 1800 });
          },
          4, { { 0, { 0, 1, -1, -1 } }, { 1, { 0, 1, 2, 3 } }, { 2, { -1, -1, -1, -1 } }, { 4, { 0, 1, 2, 3 } } } },
        // One beat missing at the start, but the third complex lies next to
        // the reference's: complexes are matched by number all the same.
        { "a shifted lead aligns on one same-numbered pair",
          [](AllLeadFixture& f) {
              f.lead(0, { 600, 1000, 1400, 1800 });
              f.lead(1, { 600, 1000, 1400, 1800 });
              f.lead(4, { 1000, 1400, 1420 });
          },
          4, { { 0, { 0, 1, 2, 3 } }, { 4, { 0, 1, 2, -1 } } } },
        { "a shifted lead without such a pair stays apart",
          [](AllLeadFixture& f) {
              f.lead(0, { 600, 1000, 1400, 1800 });
              f.lead(1, { 600, 1000, 1400, 1800 });
              f.lead(4, { 1000, 1400, 1800 });
          },
          4, { { 0, { 0, 1, 2, 3 } }, { 4, { -1, -1, -1, -1 } } } },
        // The alignment has room for the longest usable lead, not only the
        // reference's complexes.
        { "sized by the longest usable lead",
          [](AllLeadFixture& f) {
              f.lead(0, { 600, 1100 });
              f.lead(1, { 600, 1100 });
              // The three complexes without onsets lengthen the orders to five but add nothing to
              // KolQRS, which stays at 2.
              f.lead(2, { 600, 1100, 0, 0, 0 });
          },
          2, { { 0, { 0, 1, -1, -1, -1 } }, { 2, { 0, 1, -1, -1, -1 } } } },
        { "no usable lead: lead I's count and empty alignments",
          [](AllLeadFixture& f) {
              f.lead(0, {}).PQRST_number = 0;
              f.lead(1, { 600 }).marks_unallocated = true;
          },
          0, { { 0, {} }, { 1, {} } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllLeadFixture f;
        c.prepare(f);
        f.measurer.order_measurements_for_global_measurements(f.data, f.measurements);
        EXPECT_EQ(f.all().KolQRS, c.kolQRS);
        for (const auto& [lead, order] : c.orders)
            EXPECT_EQ(f.order(lead), order) << "lead " << lead;
        EXPECT_FALSE(f.state.is_not_default_state());
    }
}

TEST(ComplexAlignment, OnsetsAgreeBelowOneHundredMilliseconds)
{
    struct Case {
        double rate;
        int shift;
        bool aligned;
    };
    // The limit is in time, not samples, and is exclusive: at 500 Hz 49 samples are 98 ms and
    // agree while 50 are 100 ms and don't; at 1000 Hz the same edge lies between 99 and 100.
    const Case cases[] = {
        { 500, 49, true }, { 500, -49, true }, { 500, 50, false }, { 500, -50, false },
        { 1000, 99, true }, { 1000, 100, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.shift) + " samples");
        AllLeadFixture f(6000, c.rate);
        f.lead(0, { 1200, 2400 });
        f.lead(1, { 1200 + c.shift, 2400 + c.shift });
        f.measurer.order_measurements_for_global_measurements(f.data, f.measurements);
        EXPECT_EQ(f.order(1), c.aligned ? std::vector<int>({ 0, 1 }) : std::vector<int>({ -1, -1 }));
    }
}

TEST(ComplexAlignment, SecondSmallerCallShrinksAndResetsTheOrders)
{
    AllLeadFixture f;
    f.lead(0, { 600, 1000, 1400, 1800, 2200 });
    f.lead(1, { 600, 1000, 1400, 1800, 2200 });
    f.measurer.order_measurements_for_global_measurements(f.data, f.measurements);
    ASSERT_EQ(f.order(1), std::vector<int>({ 0, 1, 2, 3, 4 }));

    // Lead 1 is now 200 samples away from lead 0, so any 0 or 1 in its order could only be left
    // over from the first call, and a length of five would mean the old array was kept.
    f.lead(0, { 600, 1000 });
    f.lead(1, { 800, 1200 });
    f.measurer.order_measurements_for_global_measurements(f.data, f.measurements);
    EXPECT_EQ(f.all().KolQRS, 2);
    EXPECT_EQ(f.order(0), std::vector<int>({ 0, 1 }));
    EXPECT_EQ(f.order(1), std::vector<int>({ -1, -1 }));
}

TEST(ComplexAlignment, FailedOrderIsMarkedAndTheLeadTakesNoPartInTheAllLeadValues)
{
    AllLeadFixture f;
    f.lead(0, { 600, 1100 });
    // Lead II would give the earliest onsets.
    f.lead(1, { 590, 1090 });
    {
        // The second allocation is lead II's order.
        mirvan::utils::ScopedAllocationFailure failure(2);
        f.measurer.order_measurements_for_global_measurements(f.data, f.measurements);
        ASSERT_TRUE(failure.triggered());
    }
    // The failure is recorded in the lead's own order array and not in the shared state, so the
    // run goes on with the other leads.
    EXPECT_FALSE(f.state.is_not_default_state());
    const auto& order = f.measurements.measurements[1].global_order;
    EXPECT_EQ(order.status(), 2);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(f.order(0), std::vector<int>({ 0, 1 }));

    // Both all-lead steps run after the failure's scope has closed. With lead II left out, the
    // first onset is lead I's 600 and not 590, and both beats are still found.
    f.preparer.allocate_structs_for_global_measurements(f.measurements);
    f.measurer.calculate_global_measurements(f.data, f.measurements);
    EXPECT_EQ(f.all().nQRS[0], 600);
    EXPECT_EQ(f.all().nQRS[1], 1100);
    EXPECT_EQ(f.all().KolG_QRS, 2);
}

} // namespace
