#pragma once

// How closely our marks of one kind meet reference marks: the reference
// marks counted, and the differences in ms of ours from those found.

#include <vector>

struct MarkScore
{
    int reference = 0;
    std::vector<double> differences; // ms

    // The share of reference marks found, and the mean, sample standard
    // deviation and median of the differences (0 where undefined).
    double share() const;
    double mean() const;
    double sd() const;
    double median() const;

    // Counts a reference mark, and finds it when the nearest of ours lies
    // within tolerance samples of it; positions in samples of msPerSample.
    void addNearest(long long referenceMark, const std::vector<long long>& ours, long long tolerance,
                    double msPerSample);
    void add(const MarkScore& other);
};
