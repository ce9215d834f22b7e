// The whole call on hostile input: flat, ramp, noise, spike and clipped
// leads, lengths from one sample to a minute, random sets of absent leads and
// every input rate. Bounded and deterministic (fixed seed).

#include "discardedoutput.h"

#include "analysis/mirvanmain.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Shape { Flat, Ramp, Noise, Spike, Clipped };
const char* const kShapeNames[] = { "flat", "ramp", "noise", "spike", "clipped" };

std::vector<int> makeLead(Shape shape, int samples, int rate, std::mt19937& random)
{
    std::vector<int> lead(static_cast<std::size_t>(samples), 0);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    std::uniform_int_distribution<int> level(-3000, 3000);
    const int offset = level(random);
    for (int t = 0; t < samples; ++t) {
        int& x = lead[static_cast<std::size_t>(t)];
        switch (shape) {
        case Shape::Flat:
            x = offset;
            break;
        case Shape::Ramp:
            x = offset + (t % (3 * rate + 1)) * 7 - 5000;
            break;
        case Shape::Noise:
            x = noise(random);
            break;
        case Shape::Spike:
            // A sharp beat-like spike every 0.8 s on a flat line.
            x = (t % (rate * 4 / 5) < 3) ? 1500 : 0;
            break;
        case Shape::Clipped:
            x = (t / (rate / 10 + 1)) % 2 == 0 ? 32767 : -32768;
            break;
        }
    }
    return lead;
}

struct Case {
    int rate;
    int samples;
    Shape shape;
    unsigned absent; // bit i: lead i all zero
    unsigned char leadsNumber;
    int gain;
};

TEST(WholeCallRobustness, HostileLeadsGiveOnlyDocumentedCodes)
{
    std::mt19937 random(20261217);
    const int rates[] = { 250, 500, 800, 1000 };
    std::vector<Case> cases;
    for (const int rate : rates) {
        // Lengths: one sample, shorter than the padding, just over it, and a
        // few seconds; every shape once per rate.
        const int lengths[] = { 1, 2, rate / 2 - 1, rate + 1, 3 * rate, 10 * rate };
        for (int s = 0; s < 5; ++s) {
            for (const int samples : lengths) {
                const unsigned absent = random() & 0xFFFu;
                const unsigned char leads = (random() % 4 == 0) ? static_cast<unsigned char>(1 + random() % 12) : 12;
                cases.push_back({ rate, samples, static_cast<Shape>(s), absent, leads, (random() % 2) ? 1 : 1000 });
            }
        }
    }
    // A minute at the two lowest rates.
    cases.push_back({ 250, 60 * 250, Shape::Spike, 0, 12, 1 });
    cases.push_back({ 500, 60 * 500, Shape::Noise, 0x0F0u, 12, 1 });

    std::set<int> codes;
    for (const Case& c : cases) {
        std::vector<std::vector<int>> leads(12);
        std::vector<const int*> pointers;
        for (unsigned lead = 0; lead < 12; ++lead) {
            leads[lead] = (c.absent >> lead) & 1u ? std::vector<int>(static_cast<std::size_t>(c.samples), 0)
                                                  : makeLead(c.shape, c.samples, c.rate, random);
            pointers.push_back(leads[lead].data());
        }
        mirvan::MirvanResult result;
        std::pair<int, std::string> outcome;
        {
            DiscardedOutput quiet;
            outcome = mirvan::measure_and_analyze(result, c.rate, c.gain, c.leadsNumber, c.samples, pointers.data());
        }
        const std::string label = std::string(kShapeNames[static_cast<int>(c.shape)]) + " rate " +
            std::to_string(c.rate) + " samples " + std::to_string(c.samples) + " leads " +
            std::to_string(c.leadsNumber) + " absent " + std::to_string(c.absent) + " gain " + std::to_string(c.gain);
        EXPECT_TRUE(outcome.first == 0 || outcome.first == 6 || outcome.first == 7 || outcome.first == 8)
            << label << ": " << outcome.first << " " << outcome.second;
        if (outcome.first != 0) {
            EXPECT_FALSE(outcome.second.empty()) << label;
        }
        EXPECT_LE(result.diagnoses.size(), 30u) << label;
        codes.insert(outcome.first);
    }
    // The set exercises both finished and refused runs.
    EXPECT_EQ(codes.count(0), 1u);
    EXPECT_EQ(codes.count(8), 1u);
}

} // namespace
