/*
 * Matches two lists of time marks one to one and derives detection statistics from the result.
 * scoreBeats sorts copies of both lists, gathers candidate pairs with a sliding window, accepts
 * them greedily by distance, and only then applies the scored span to fill a BeatScore. The
 * statistics are recomputed from the stored counts and pairs at each call, so they stay correct
 * after add merges further scores.
 */
#include "support/beatscorer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace wfdbtest {

double BeatScore::sensitivity() const
{
    const long long total = truePositives + falseNegatives;
    return total > 0 ? 100.0 * static_cast<double>(truePositives) / static_cast<double>(total) : 0.0;
}

double BeatScore::positivePredictivity() const
{
    const long long total = truePositives + falsePositives;
    return total > 0 ? 100.0 * static_cast<double>(truePositives) / static_cast<double>(total) : 0.0;
}

double BeatScore::meanDifference() const
{
    if (pairs.empty())
        return 0.0;
    double sum = 0.0;
    for (const auto& pair : pairs)
        sum += static_cast<double>(pair.second - pair.first);
    return sum / static_cast<double>(pairs.size());
}

double BeatScore::differenceDeviation() const
{
    // The divisor below is n - 1, so a single pair has no defined deviation and yields 0.
    if (pairs.size() < 2)
        return 0.0;
    const double mean = meanDifference();
    double sum = 0.0;
    for (const auto& pair : pairs) {
        const double deviation = static_cast<double>(pair.second - pair.first) - mean;
        sum += deviation * deviation;
    }
    return std::sqrt(sum / static_cast<double>(pairs.size() - 1));
}

double BeatScore::medianDifference() const
{
    if (pairs.empty())
        return 0.0;
    std::vector<std::int64_t> differences;
    for (const auto& pair : pairs)
        differences.push_back(pair.second - pair.first);
    std::sort(differences.begin(), differences.end());
    // Index of the upper middle element: differences 1, 3, 4, 10 give middle 2 and a median of (3
    // + 4) / 2 = 3.5.
    const std::size_t middle = differences.size() / 2;
    return differences.size() % 2 != 0 ? static_cast<double>(differences[middle])
                                        : (static_cast<double>(differences[middle - 1]) + differences[middle]) / 2.0;
}

// Pools raw counts and pairs, so later figures weight each mark equally rather than each merged
// score.
void BeatScore::add(const BeatScore& other)
{
    truePositives += other.truePositives;
    falseNegatives += other.falseNegatives;
    falsePositives += other.falsePositives;
    pairs.insert(pairs.end(), other.pairs.begin(), other.pairs.end());
}

BeatScore scoreBeats(const std::vector<std::int64_t>& reference, const std::vector<std::int64_t>& detected,
                     std::int64_t tolerance, std::int64_t scoredFrom, std::int64_t scoredTo)
{
    std::vector<std::int64_t> ref(reference);
    std::vector<std::int64_t> det(detected);
    std::sort(ref.begin(), ref.end());
    std::sort(det.begin(), det.end());

    // Every pair within the tolerance, closest first (ties: earlier first).
    std::vector<std::tuple<std::int64_t, std::size_t, std::size_t>> candidates;
    std::size_t first = 0;
    for (std::size_t r = 0; r < ref.size(); ++r) {
        // The lower bound rises with the sorted reference marks, so detections skipped here can't
        // match a later one and first never moves back.
        while (first < det.size() && det[first] < ref[r] - tolerance)
            ++first;
        for (std::size_t k = first; k < det.size() && det[k] <= ref[r] + tolerance; ++k)
            candidates.emplace_back(std::llabs(det[k] - ref[r]), r, k);
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<long long> partner(ref.size(), -1);
    std::vector<bool> used(det.size(), false);
    for (const auto& [distance, r, k] : candidates) {
        (void)distance;
        // Closest first need not give the most pairs: with references 100 and 110, detections 108
        // and 119 and tolerance 10, 110 takes 108 (distance 2), leaving 100 missed and 119 false.
        if (partner[r] >= 0 || used[k])
            continue;
        partner[r] = static_cast<long long>(k);
        used[k] = true;
    }

    // Applied after pairing, so marks just across a border still find their partner; a counted
    // reference mark is a true positive even if its detection lies outside the span.
    const auto counted = [&](std::int64_t time) { return time >= scoredFrom && time < scoredTo; };
    BeatScore score;
    for (std::size_t r = 0; r < ref.size(); ++r) {
        if (!counted(ref[r]))
            continue;
        if (partner[r] >= 0) {
            ++score.truePositives;
            score.pairs.emplace_back(ref[r], det[static_cast<std::size_t>(partner[r])]);
        } else {
            ++score.falseNegatives;
        }
    }
    for (std::size_t k = 0; k < det.size(); ++k) {
        if (!used[k] && counted(det[k]))
            ++score.falsePositives;
    }
    return score;
}

} // namespace wfdbtest
