#pragma once

// Scoring of detected marks against reference marks: each reference mark is
// paired with at most one detected mark within a tolerance, closest pairs
// first. Used for the QRS detector's beats against beat annotations and for
// wave marks against reference wave marks.

#include <cstdint>
#include <utility>
#include <vector>

namespace wfdbtest {

struct BeatScore
{
    long long truePositives = 0;
    long long falseNegatives = 0; // reference marks without a detection
    long long falsePositives = 0; // detections without a reference mark
    // Paired marks, reference then detected, in reference order.
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;

    // TP / (TP + FN) and TP / (TP + FP) in percent; 0 when undefined.
    double sensitivity() const;
    double positivePredictivity() const;
    // Mean and standard deviation of detected - reference over the pairs.
    double meanDifference() const;
    double differenceDeviation() const;
    double medianDifference() const;

    void add(const BeatScore& other);
};

// Pairs detected marks with reference marks (both in the same time units)
// that lie within `tolerance` of each other, closest pairs first. Only the
// span [scoredFrom, scoredTo) counts: a reference mark outside it is neither
// found nor missed, a detection outside it is never false, and a detection
// paired with an uncounted reference mark counts as nothing.
BeatScore scoreBeats(const std::vector<std::int64_t>& reference, const std::vector<std::int64_t>& detected,
                     std::int64_t tolerance, std::int64_t scoredFrom, std::int64_t scoredTo);

} // namespace wfdbtest
