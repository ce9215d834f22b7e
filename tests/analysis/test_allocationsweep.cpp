// One whole call on a ten-second twelve-lead window of a real recording with
// its allocations refused one at a time: the library's own allocation path
// and this program's operator new. Each refused call ends with the memory
// error and the caller's result as it was passed in or, where the refusal
// cannot change anything, exactly as the call without refusal. Never a
// changed success, another failure code or a crash.
//
// The library's allocations are taken step by step (and lead by lead where a
// step runs once per lead): every allocation of a step that makes few; of the
// others the first ones, the last ones and an even spread (kDensity, smaller
// under the sanitizers); operator new's the same way over the whole call.
// ECG_ALLOCATION_SWEEP=all refuses every one of both.

#include "analysisinputstages.h"
#include "discardedoutput.h"
#include "failingnew.h"
#include "resultcheck.h"

#include "analysis/allocation.h"
#include "analysis/mirvan.h"
#include "analysis/mirvanmain.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using mirvan::MirvanResult;

constexpr int kGain = 1000;


struct Variant {
    const char* name;
    int rate;
    // Lead III left out (all zero): a calibration record at any rate.
    bool withoutIII;
    // What the preparer must decide, so that the variant runs what it names.
    bool calibration;
};

std::ostream& operator<<(std::ostream& out, const Variant& v)
{
    return out << v.name;
}

// The allocations of one call without refusal: the count at the end of each
// numbered step (in order, one entry per lead for the per-lead step).
struct Profile {
    std::vector<std::pair<int, std::size_t>> stepEnds;
    std::size_t total = 0;
    std::size_t newTotal = 0;
    bool calibration = false;

    int stepOf(std::size_t k) const
    {
        for (const auto& end : stepEnds)
            if (k <= end.second)
                return end.first;
        return 0;
    }
};

Profile profile(const wfdbtest::LibraryLeads& leads)
{
    Profile p;
    const std::vector<const int*> pointers = leads.pointers();
    struct Context {
        Profile* profile;
        mirvan::utils::ScopedAllocationFailure* counter;
    } context { &p, nullptr };
    auto pipeline = std::make_unique<mirvan::Mirvan>();
    pipeline->set_step_observer(
        [](int step, void* c) {
            auto& ctx = *static_cast<Context*>(c);
            ctx.profile->stepEnds.emplace_back(step, ctx.counter->allocations());
        },
        &context);
    pipeline->set_record_observer([&](int step, mirvan::ECGData&, mirvan::MeasurementsByChannels&) {
        if (step == 6)
            p.calibration = pipeline->configuration().calibration_mode == 1;
    });
    MirvanResult result;
    {
        DiscardedOutput quiet;
        mirvan::utils::ScopedAllocationFailure counter(0);
        context.counter = &counter;
        pipeline->start(result, leads.rate, kGain, 12, leads.samples, pointers.data());
        p.total = counter.allocations();
    }
    EXPECT_EQ(pipeline->get_state().get_code(), mirvan::StateCode::NO_ERROR) << pipeline->get_state().get_text();
    {
        DiscardedOutput quiet;
        MirvanResult counted = usedResult();
        ScopedNewFailure counter(0);
        mirvan::measure_and_analyze(counted, leads.rate, kGain, 12, leads.samples, pointers.data());
        p.newTotal = counter.allocations();
    }
    return p;
}

// How many numbers of a range are taken: its first ones (where a step sets
// up its lists), its last ones and an even spread over all of it.
struct Density {
    std::size_t head;
    std::size_t tail;
    std::size_t spread;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr Density kDensity { 4, 2, 6 };
#else
constexpr Density kDensity { 16, 8, 24 };
#endif

// Adds to picked the numbers begin to last as the density takes them (every
// one when all is set).
void take(std::set<std::size_t>& picked, std::size_t begin, std::size_t last, bool all)
{
    if (last < begin)
        return;
    const std::size_t count = last - begin + 1;
    if (all || count <= kDensity.head + kDensity.tail + kDensity.spread) {
        for (std::size_t k = begin; k <= last; ++k)
            picked.insert(k);
        return;
    }
    for (std::size_t i = 0; i < kDensity.head; ++i)
        picked.insert(begin + i);
    for (std::size_t i = 0; i < kDensity.tail; ++i)
        picked.insert(last - i);
    for (std::size_t i = 0; i < kDensity.spread; ++i)
        picked.insert(begin + i * (count - 1) / (kDensity.spread - 1));
}

// The refused allocations of the library's path, step by step (lead by lead
// in the per-lead step).
std::vector<std::size_t> sample(const Profile& p, bool all)
{
    std::set<std::size_t> picked;
    std::size_t begin = 1;
    for (const auto& end : p.stepEnds) {
        take(picked, begin, end.second, all);
        begin = std::max(begin, end.second + 1);
    }
    return { picked.begin(), picked.end() };
}

class AllocationSweep : public testing::TestWithParam<Variant>
{
protected:
    void SetUp() override
    {
        if (testdata::recordingsDir().isEmpty())
            GTEST_SKIP() << "ECG recordings folder not found; the allocation sweep needs s0010_re";
        const Variant& v = GetParam();
        QString error;
        ASSERT_TRUE(recordingWindow(testdata::recordingPath(QStringLiteral("s0010_re.hea")), v.rate, false, m_leads,
                                    error))
            << error.toStdString();
        if (v.withoutIII)
            std::fill(m_leads.leads[2].begin(), m_leads.leads[2].end(), 0);
        m_pointers = m_leads.pointers();
        MirvanResult reference = usedResult();
        {
            DiscardedOutput quiet;
            const auto state = call(reference);
            ASSERT_EQ(state.first, 0) << state.second;
        }
        m_reference = reference;
    }

    std::pair<int, std::string> call(MirvanResult& result) const
    {
        return mirvan::measure_and_analyze(result, m_leads.rate, kGain, 12, m_leads.samples, m_pointers.data());
    }

    // What a refused call may give: the memory error with the result as it
    // was passed in, or the unrefused call's result.
    void check(const std::pair<int, std::string>& state, const MirvanResult& result, const std::string& where,
               std::vector<std::string>& faults) const
    {
        if (state.first == 6 && sameResult(result, usedResult()))
            return;
        if (state.first == 0 && sameResult(result, m_reference))
            return;
        if (faults.size() < 20)
            faults.push_back(where + ": code " + std::to_string(state.first) + " \"" + state.second + "\"" +
                             (state.first == 6 ? " with the result changed" : "") +
                             (state.first == 0 ? " with a changed result" : ""));
    }

    wfdbtest::LibraryLeads m_leads;
    std::vector<const int*> m_pointers;
    MirvanResult m_reference;
};

TEST_P(AllocationSweep, EveryRefusedAllocationEndsInTheMemoryErrorOrTheSameResult)
{
    const Profile p = profile(m_leads);
    ASSERT_EQ(p.calibration, GetParam().calibration);
    ASSERT_GT(p.total, 0u);
    const char* mode = std::getenv("ECG_ALLOCATION_SWEEP");
    const bool all = mode != nullptr && std::string(mode) == "all";
    const std::vector<std::size_t> refused = sample(p, all);

    std::vector<std::string> faults;
    std::set<int> stepsEndedInMemoryError;
    std::set<std::size_t> newRefused;
    std::size_t memoryErrors = 0;
    {
        DiscardedOutput quiet;
        for (const std::size_t k : refused) {
            MirvanResult result = usedResult();
            std::pair<int, std::string> state;
            bool triggered = false;
            {
                mirvan::utils::ScopedAllocationFailure failure(k);
                state = call(result);
                triggered = failure.triggered();
            }
            const int step = p.stepOf(k);
            if (!triggered) {
                faults.push_back("allocation " + std::to_string(k) + " was not made");
                continue;
            }
            if (state.first == 6) {
                ++memoryErrors;
                stepsEndedInMemoryError.insert(step);
            }
            check(state, result,
                  "allocation " + std::to_string(k) + " of " + std::to_string(p.total) + " (step " +
                      std::to_string(step) + ")",
                  faults);
        }
        take(newRefused, 1, p.newTotal, all);
        for (const std::size_t k : newRefused) {
            MirvanResult result = usedResult();
            std::pair<int, std::string> state;
            {
                ScopedNewFailure failure(k);
                state = call(result);
            }
            check(state, result, "operator new " + std::to_string(k) + " of " + std::to_string(p.newTotal), faults);
        }
    }
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
    // Every step that allocates was reached by the sweep.
    std::set<int> allocatingSteps;
    std::size_t before = 0;
    for (const auto& end : p.stepEnds) {
        if (end.second > before)
            allocatingSteps.insert(end.first);
        before = std::max(before, end.second);
    }
    for (const int step : allocatingSteps)
        EXPECT_TRUE(stepsEndedInMemoryError.count(step)) << "no refusal in step " << step << " ended the call";
    std::printf("%s: %zu of %zu library allocations refused in %zu steps or leads (%zu ended in code 6), "
                "%zu of %zu operator new\n",
                GetParam().name, refused.size(), p.total, p.stepEnds.size(), memoryErrors, newRefused.size(),
                p.newTotal);
}

INSTANTIATE_TEST_SUITE_P(
    S0010Window, AllocationSweep,
    testing::Values(Variant { "500Hz", 500, false, false }, Variant { "500HzCalibrationWithoutIII", 500, true, true },
                    Variant { "800Hz", 800, false, false }, Variant { "1000HzCalibration", 1000, false, true }),
    [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// A refusal names the step it fell in.
TEST(AllocationSweepText, TheMemoryErrorNamesTheStep)
{
    const wfdbtest::LibraryLeads input = syntheticTwelveLeads(500, 4, 75);
    const Profile p = profile(input);
    const std::vector<const int*> pointers = input.pointers();
    // The first allocation after the all-lead alignment (step 10) began.
    std::size_t first = 0;
    for (std::size_t i = 0; i + 1 < p.stepEnds.size(); ++i)
        if (p.stepEnds[i + 1].first == 10)
            first = p.stepEnds[i].second + 1;
    ASSERT_GT(first, 0u);
    MirvanResult result = usedResult();
    std::pair<int, std::string> state;
    {
        DiscardedOutput quiet;
        mirvan::utils::ScopedAllocationFailure failure(first);
        state = mirvan::measure_and_analyze(result, 500, kGain, 12, input.samples, pointers.data());
    }
    EXPECT_EQ(state.first, 6);
    EXPECT_EQ(state.second, "Mirvan::start: failed to allocate memory in step 10 (alignment and all-lead measurements)");
    EXPECT_TRUE(sameResult(result, usedResult()));
}

} // namespace
