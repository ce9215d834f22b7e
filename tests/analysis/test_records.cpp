/*
 * Pins down the small building blocks of the analysis: the checked array, the program state and
 * its messages, configuration and logging, rounding, the lead set and the index tables of the
 * measurements. Messages are compared as exact text by capturing standard output around an action,
 * and memory shortage is simulated by an object that refuses a chosen allocation while it lives.
 * Many cases sit right at a limit, where the code must cut, clamp, ignore or report instead of
 * touching foreign memory.
 */
#include "analysis/allocation.h"
#include "analysis/configuration.h"
#include "analysis/dynamic_array.h"
#include "analysis/leadset.h"
#include "analysis/log.h"
#include "analysis/measurements.h"
#include "analysis/nint.h"
#include "analysis/programstate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using mirvan::utils::create_array;
using mirvan::utils::dynamic_array;
using mirvan::utils::ScopedAllocationFailure;

// Runs the action and returns what it printed. Calls must not be nested, because GoogleTest allows
// only one capture of standard output at a time.
std::string captured(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(DynamicArray, CreateGivesZerosAndZeroCountAllocatesNothing)
{
    // With 0 nothing is refused and the object only counts, which shows that an empty array costs
    // no allocation.
    ScopedAllocationFailure counter(0);
    dynamic_array<int> none = create_array<int>(0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.size(), 0u);
    // Status 1 marks a good array even when it is empty; status 2 marks a failed one. Emptiness
    // alone therefore does not tell the two apart.
    EXPECT_EQ(none.status(), 1);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(counter.allocations(), 0u);

    dynamic_array<double> five = create_array<double>(5);
    EXPECT_EQ(counter.allocations(), 1u);
    ASSERT_TRUE(five.usable());
    EXPECT_EQ(five.size(), 5u);
    for (double value : five)
        EXPECT_EQ(value, 0.0);
}

TEST(DynamicArray, FailedCreationIsReportedAndMarked)
{
    dynamic_array<int> failed;
    const std::string output = captured([&] {
        // Refuses the first allocation made during its lifetime. It ends with the lambda, so later
        // allocations succeed again.
        ScopedAllocationFailure failure(1);
        failed = create_array<int>(100000);
    });
    EXPECT_EQ(output, "dynamic_array::create_array: Failed to properly create dynamic_array<T> with size: "
                      "100000, reason: 'ALLOCATE_ERROR'\n");
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(failed.size(), 0u);
    EXPECT_EQ(failed.status(), 2);

    // A size whose byte count overflows fails the same way without a crash.
    dynamic_array<double> huge;
    // With a 64-bit size the count is 2^62 - 1, and 8 bytes for each entry no longer fit into the
    // size type.
    captured([&] { huge = create_array<double>(std::numeric_limits<std::size_t>::max() / 4); });
    EXPECT_EQ(huge.status(), 2);
}

TEST(DynamicArray, RecreateKeepsEntriesGrowsWithZerosAndFreesAtZero)
{
    dynamic_array<int> array = create_array<int>(3);
    array[0] = 7;
    array[1] = -8;
    array[2] = 9;

    ASSERT_TRUE(array.recreate(6));
    ASSERT_EQ(array.size(), 6u);
    EXPECT_EQ(array[0], 7);
    EXPECT_EQ(array[1], -8);
    EXPECT_EQ(array[2], 9);
    EXPECT_EQ(array[5], 0);

    ASSERT_TRUE(array.recreate(2));
    EXPECT_EQ(array.size(), 2u);
    // Shrinking keeps the leading entries.
    EXPECT_EQ(array[1], -8);

    ASSERT_TRUE(array.recreate(0));
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.status(), 1);
    EXPECT_EQ(array.data(), nullptr);

    // An empty array gets fresh zeroed storage.
    ASSERT_TRUE(array.recreate(4));
    EXPECT_EQ(array[3], 0);

    // A failed resize frees the old storage and marks the array.
    {
        ScopedAllocationFailure failure(1);
        // The old entries are lost on failure, so a caller must not go on using them after a false
        // result.
        EXPECT_FALSE(array.recreate(40));
    }
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.status(), 2);
    EXPECT_EQ(array.size(), 0u);
    // The failed status is not permanent: a later successful resize makes the array usable again.
    ASSERT_TRUE(array.recreate(1));
    EXPECT_EQ(array.status(), 1);
}

TEST(DynamicArray, OutOfRangeAccessIsReportedAndTouchesNothing)
{
    dynamic_array<int> array = create_array<int>(3);
    array[0] = 1;
    array[1] = 2;
    array[2] = 3;

    int read = -1;
    // Starting from -1, a result of 0 proves that the bad access delivered a value of its own.
    std::string output = captured([&] { read = array[3]; });
    EXPECT_EQ(output, "dynamic_array::operator[]: Array index out of bounds: current size: 3, index: 3\n");
    EXPECT_EQ(read, 0);

    // The write still needs somewhere to go, yet it must neither reach the three real entries,
    // whose sum stays 6, nor show up in a later bad read.
    output = captured([&] { array[7] = 99; });
    EXPECT_EQ(output, "dynamic_array::operator[]: Array index out of bounds: current size: 3, index: 7\n");
    EXPECT_EQ(array[0] + array[1] + array[2], 6);
    captured([&] { read = array[4]; });
    EXPECT_EQ(read, 0) << "a write out of range must never be read back";

    // A negative int index converts to a huge one and is caught the same way.
    const dynamic_array<int>& constant = array;
    const int negative = -1;
    // Goes through the const access, which has to apply the same range check.
    captured([&] { read = constant[static_cast<std::size_t>(negative)]; });
    EXPECT_EQ(read, 0);

    dynamic_array<double> empty;
    double value = -1;
    output = captured([&] { value = empty[0]; });
    EXPECT_EQ(output, "dynamic_array::operator[]: Array index out of bounds: current size: 0, index: 0\n");
    EXPECT_EQ(value, 0.0);
}

TEST(DynamicArray, MoveLeavesTheSourceEmpty)
{
    dynamic_array<int> source = create_array<int>(2);
    source[1] = 5;
    dynamic_array<int> target = std::move(source);
    // Reading a moved-from array is intended here: the class promises that it is empty, and the
    // assignment below shows that it can be filled again.
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(target[1], 5);
    source = std::move(target);
    EXPECT_EQ(source[1], 5);
    EXPECT_TRUE(target.empty());
}

TEST(ProgramState, TextIsCutAt256AndPrintIsSilentForCodesZeroAndOne)
{
    mirvan::ProgramState state;
    EXPECT_FALSE(state.is_not_default_state());
    EXPECT_EQ(state.get_text(), "");

    const std::string longText(300, 'x');
    state.set_text(longText.c_str());
    EXPECT_EQ(state.get_text(), std::string(256, 'x'));
    EXPECT_TRUE(state.text_truncated());
    // Exactly 256 characters fit, so this is not a cut, and the flag left by the longer text must
    // be cleared.
    state.set_text(std::string(256, 'y').c_str());
    EXPECT_EQ(state.get_text().size(), 256u);
    EXPECT_FALSE(state.text_truncated());
    state.set_text(nullptr);
    EXPECT_EQ(state.get_text(), "");

    state.set_text("text");
    // The code is still the default, so print stays silent although a text is set.
    EXPECT_EQ(captured([&] { state.print(); }), "");
    state.set_state(static_cast<mirvan::StateCode>(1));
    EXPECT_EQ(captured([&] { state.print(); }), "");

    state.report(mirvan::StateCode::DATA_ERROR, "bad max: %d, or min: %d signal value", 5501, 3);
    EXPECT_TRUE(state.is_not_default_state());
    EXPECT_EQ(state.get_code(), mirvan::StateCode::DATA_ERROR);
    EXPECT_EQ(captured([&] { state.print(); }),
              "ProgramState::print: Have error! Code: 8, Text: bad max: 5501, or min: 3 signal value\n");

    // Formatted text obeys the same limit as plain text, here 400 characters cut to 256.
    state.set_text_format("%s", std::string(400, 'z').c_str());
    EXPECT_EQ(state.get_text(), std::string(256, 'z'));
}

TEST(Configuration, DefaultsAndLogLevels)
{
    mirvan::Configuration configuration;
    EXPECT_EQ(configuration.log_level, 4);
    EXPECT_EQ(configuration.verbose, 0);
    EXPECT_EQ(configuration.calibration_mode, 0);
    EXPECT_STREQ(configuration.dump_file_name.c_str(), "analyze_result.xml");
    EXPECT_EQ(configuration.dump_file_name.capacity(), 32u);
    EXPECT_TRUE(configuration.record_name.empty());

    // The log is built once and follows later changes of log_level, so it refers to this
    // configuration, which must outlive it. Level 4 prints debug and error lines, level 2 only
    // errors and level 0 nothing.
    const mirvan::Log log(configuration);
    EXPECT_EQ(captured([&] {
                  log.debug("line %d\n", 1);
                  log.error("bad %s\n", "thing");
              }),
              "DEBUG::line 1\nERROR::bad thing\n");
    configuration.log_level = 2;
    EXPECT_EQ(captured([&] {
                  log.debug("line\n");
                  log.error("still\n");
              }),
              "ERROR::still\n");
    configuration.log_level = 0;
    EXPECT_EQ(captured([&] { log.error("never\n"); }), "");
}

TEST(Nint, HalvesAwayFromZeroAndSafeLimits)
{
    const struct {
        double value;
        int rounded;
    } cases[] = {
        { 0.0, 0 },  { 0.49999, 0 }, { 0.5, 1 },     { 1.5, 2 },        { 2.5, 3 },
        { -0.5, -1 }, { -1.5, -2 },  { -2.5, -3 },   { -0.49999, 0 },   { 1e12, INT_MAX },
        { -1e12, INT_MIN }, { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), INT_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The value 2.5 must give 3, which rounding halves to even would not. Values beyond the
        // int range are clamped and NaN gives 0, because converting them directly is undefined in
        // C++.
        EXPECT_EQ(mirvan::nint(c.value), c.rounded);
    }
}

TEST(LeadSet, TwelveBitsAndIndexesAboveElevenIgnored)
{
    mirvan::LeadSet leads;
    EXPECT_TRUE(leads.none());
    leads.set(0);
    leads.set(11);
    leads.set(12);
    leads.set(255);
    // Bits 0 and 11 give 1 + 2048 = 0x801; indexes 12 and 255 leave no trace.
    EXPECT_EQ(leads.bits(), 0x801);
    EXPECT_EQ(leads.count(), 2u);
    EXPECT_TRUE(leads.test(11));
    EXPECT_FALSE(leads.test(12));
    leads.reset(0);
    EXPECT_EQ(leads.bits(), 0x800);
}

TEST(Measurements, IndexTablesFollowTheNamedOrder)
{
    mirvan::Measurements lead;
    EXPECT_TRUE(lead.marks_unallocated);
    EXPECT_TRUE(lead.extended_marks_unallocated);
    // Addresses are compared, so the index must reach the very member and not a copy with equal
    // contents. Inserting or reordering an entry in a table shifts the positions checked here.
    EXPECT_EQ(&lead.mark(0), &lead.P0);
    EXPECT_EQ(&lead.mark(5), &lead.N);
    EXPECT_EQ(&lead.mark(24), &lead.J);
    EXPECT_EQ(&lead.mark(29), &lead.T2);
    EXPECT_EQ(&lead.value(2), &lead.QTc);
    EXPECT_EQ(&lead.value(25), &lead.INTDEF);
    EXPECT_EQ(&lead.value(51), &lead.aTm);
    EXPECT_EQ(&lead.global_value(8), &lead.GdQTc);
    EXPECT_EQ(&lead.global_mark(10), &lead.eT);
    EXPECT_EQ(&lead.global_mark_lead(8), &lead.inQRS);
    lead.KolG_QT = 4;
    EXPECT_EQ(lead.global_count(6), 4);

    // Outside a table: a message and an empty scratch array that reads 0.
    int read = -1;
    captured([&] {
        lead.mark(30)[0] = 5;
        // The 5 just written to the scratch array must not come back.
        read = lead.mark(30)[0];
    });
    EXPECT_EQ(read, 0);

    mirvan::PQRSTRow row;
    // Slot 30 is the last valid one. The write to slot 31 must not spill into it, which the final
    // check confirms.
    row[30] = 25;
    captured([&] { row[31] = 1; read = row[-1]; });
    EXPECT_EQ(read, 0);
    EXPECT_EQ(row[30], 25);
}

} // namespace
