/*
 * Prepares the record and measurements that interpretation tests hand to the workers. The
 * constructor sets matching input and working rates of 1000; the other methods then put in beats,
 * complexes and list values. Each call replaces the arrays it fills, so references to their
 * elements must be taken afterwards.
 */
#include "interpretationrig.h"

using mirvan::Measurements;
namespace utils = mirvan::utils;

InterpretationRig::InterpretationRig()
    : data(std::make_unique<mirvan::ECGData>())
    , measurements(std::make_unique<mirvan::MeasurementsByChannels>())
{
    configuration.log_level = 0;
    data->frequency = 1000;
    data->input_frequency = 1000;
    data->koef = 1;
    data->front_ecg_offset = 1000;
}

void InterpretationRig::setBeats(const std::vector<int>& times, double frequency)
{
    // Only the working rate changes here; the input rate, koef and the front offset keep the
    // constructor's values.
    data->frequency = frequency;
    fill(data->fiducial_points_time, times);
    data->fiducial_points_number = static_cast<int>(times.size());
}

void InterpretationRig::setIntervals(const std::vector<int>& intervals, double frequency)
{
    // Intervals 800 and 900 give beats at 1000, 1800 and 2700, one more than the intervals. An
    // empty list gives a single beat.
    std::vector<int> times { 1000 };
    for (const int interval : intervals)
        times.push_back(times.back() + interval);
    setBeats(times, frequency);
}

Measurements& InterpretationRig::setComplexes(unsigned lead, int n)
{
    Measurements& m = measurements->measurements[lead];
    m.PQRST_number = n;
    const auto count = static_cast<std::size_t>(n);
    for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k)
        m.mark(k) = utils::create_array<int>(count);
    // The value lists get spare elements beyond the complexes.
    for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p)
        m.value(p) = utils::create_array<double>(count + Measurements::SPARE_VALUES);
    data->channel_present.set(lead);
    return m;
}

void InterpretationRig::fill(utils::dynamic_array<double>& list, const std::vector<double>& values,
                             std::size_t minimumSize)
{
    // Three values with a minimum of 10 make a list of ten, of which the first three are written
    // here.
    list = utils::create_array<double>(std::max(values.size(), minimumSize));
    for (std::size_t i = 0; i < values.size(); ++i)
        list[i] = values[i];
}

void InterpretationRig::fill(utils::dynamic_array<int>& list, const std::vector<int>& values,
                             std::size_t minimumSize)
{
    list = utils::create_array<int>(std::max(values.size(), minimumSize));
    for (std::size_t i = 0; i < values.size(); ++i)
        list[i] = values[i];
}
