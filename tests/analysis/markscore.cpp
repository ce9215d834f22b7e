/*
 * Scores found marks against reference marks. addNearest() counts each reference mark and keeps
 * the signed time difference of a match, from which the statistics are computed on demand; without
 * matches they are 0.
 */
#include "markscore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double MarkScore::share() const
{
    return reference > 0 ? static_cast<double>(differences.size()) / reference : 0;
}

double MarkScore::mean() const
{
    double sum = 0;
    for (double d : differences)
        sum += d;
    return differences.empty() ? 0 : sum / static_cast<double>(differences.size());
}

double MarkScore::sd() const
{
    if (differences.size() < 2)
        return 0;
    const double m = mean();
    double sum = 0;
    for (double d : differences)
        sum += (d - m) * (d - m);
    // Divides by one less than the count, hence the need for two differences.
    return std::sqrt(sum / static_cast<double>(differences.size() - 1));
}

double MarkScore::median() const
{
    if (differences.empty())
        return 0;
    std::vector<double> sorted = differences;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this is the upper of the two middle values.
    return sorted[sorted.size() / 2];
}

void MarkScore::addNearest(long long referenceMark, const std::vector<long long>& ours, long long tolerance,
                           double msPerSample)
{
    ++reference;
    long long best = -1;
    for (long long o : ours)
        if (best < 0 || std::llabs(o - referenceMark) < std::llabs(best - referenceMark))
            best = o;
    // With reference 1000, marks 985 and 1006, tolerance 10 and 2 ms per sample, 1006 matches and
    // gives +12; positive means later than the reference. A miss only lowers share().
    if (best >= 0 && std::llabs(best - referenceMark) <= tolerance)
        differences.push_back(static_cast<double>(best - referenceMark) * msPerSample);
}

void MarkScore::add(const MarkScore& other)
{
    reference += other.reference;
    // Pooling the differences themselves weights each match equally in the combined statistics.
    differences.insert(differences.end(), other.differences.begin(), other.differences.end());
}
