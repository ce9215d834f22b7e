/*
 * Helper steps that bring the signal record and the measurement lists into shape for the stages
 * that use them. One group scans the filtered signal after the front padding for its level and
 * extremes, another sizes or empties arrays from counts that earlier stages have stored. The steps
 * share no data of their own: they work on the record passed in, on calibration_mode in the
 * configuration and on the run state, which receives the errors. The calibration check has to run
 * before the virtual baseline is computed, and each count must be final before the array sized
 * from it is recreated.
 */
#include "analysis/ecgdatapreparer.h"

#include "analysis/nint.h"

#include <algorithm>
#include <climits>

namespace mirvan {

namespace {

// The limit itself is still accepted: 5500 and -5500 pass, 5501 and -5501 are reported.
constexpr int kAmplitudeLimit = 5500;
constexpr unsigned kLeadIII = 2;

// Negating INT_MIN would overflow int, so that one value maps to INT_MAX, which still exceeds the
// amplitude limit.
int magnitude(int value)
{
    return value == INT_MIN ? INT_MAX : (value < 0 ? -value : value);
}

// Samples of the recording part (after the padding); the reader never leaves
// it empty, an empty part counts as one sample so nothing divides by zero.
double recording_length(const ECGData& data)
{
    const int length = data.samples_number - data.front_ecg_offset;
    return length > 0 ? length : 1;
}

// A negative int cast straight to size_t would become a huge index or size; here it becomes 0, so
// a negative count gives an empty list.
std::size_t index_of(int position)
{
    return position > 0 ? static_cast<std::size_t>(position) : 0;
}

} // namespace

ECGDataPreparer::ECGDataPreparer(Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

// Only reports through the run state and leaves the samples unchanged; the caller learns of the
// error from the state.
void ECGDataPreparer::check_max_min_values(ECGData& data)
{
    const std::size_t begin = index_of(data.front_ecg_offset);
    const std::size_t end = index_of(data.samples_number);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const utils::dynamic_array<int>& signal = data.filtered_signal[lead];
        int largest = signal[0];
        int smallest = signal[0];
        for (std::size_t t = begin; t < end; ++t) {
            largest = std::max(largest, signal[t]);
            smallest = std::min(smallest, signal[t]);
        }
        if (magnitude(largest) > kAmplitudeLimit || magnitude(smallest) > kAmplitudeLimit) {
            m_state.report(StateCode::DATA_ERROR,
                           "ECGDataPreparer::check_max_min_values: max or min signal value > 5500");
            // One lead over the limit is enough, so the remaining leads are not scanned.
            return;
        }
    }
}

// Calibration mode needs either a working rate of exactly 1000 Hz or a set of present leads that
// is exactly all but III; a further missing lead no longer matches. The flag is written both ways,
// so a value from an earlier run does not survive.
void ECGDataPreparer::check_for_calibration_info(ECGData& data)
{
    LeadSet allButIII;
    for (unsigned lead = 0; lead < LeadSet::LEAD_COUNT; ++lead)
        allButIII.set(lead, lead != kLeadIII);
    const bool calibration = data.frequency == 1000.0 || data.channel_present == allButIII;
    m_configuration.calibration_mode = calibration ? 1 : 0;
}

// Reads calibration_mode, so check_for_calibration_info must have set it for this record. With
// 5500 samples, a padding of 500 and a sum of 12600, the mean is 12600 / 5000 = 2.52 before
// rounding.
void ECGDataPreparer::calculate_signal_padding_from_virtual_baseline(ECGData& data)
{
    if (data.input_frequency == 1000.0 || m_configuration.calibration_mode) {
        for (unsigned lead = 0; lead < data.lead_count(); ++lead)
            data.virtual_baseline[lead] = 0;
        return;
    }
    const std::size_t begin = index_of(data.front_ecg_offset);
    const std::size_t end = index_of(data.samples_number);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        double sum = 0;
        for (std::size_t t = begin; t < end; ++t)
            sum += data.filtered_signal[lead][t];
        data.virtual_baseline[lead] = nint(sum / recording_length(data));
    }
}

void ECGDataPreparer::calculate_max_min_average_values(ECGData& data)
{
    const std::size_t begin = index_of(data.front_ecg_offset);
    const std::size_t end = index_of(data.samples_number);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const utils::dynamic_array<int>& signal = data.filtered_signal[lead];
        int largest = signal[0];
        int smallest = signal[0];
        double sum = 0;
        for (std::size_t t = begin; t < end; ++t) {
            largest = std::max(largest, signal[t]);
            smallest = std::min(smallest, signal[t]);
            sum += signal[t];
        }
        // A largest value of 0 is stored as 1, so max_values never holds 0; the minimum and the
        // average are stored as found.
        data.max_values[lead] = largest == 0 ? 1 : largest;
        data.min_values[lead] = smallest;
        data.average_values[lead] = sum / recording_length(data);
    }
}

// The two counters must already hold their new values, as they set the sizes and are not changed
// here.
void ECGDataPreparer::reallocate_annotation_structs(ECGData& data)
{
    // Failures only leave the list empty with status 2; later reads of it
    // report themselves through the bounds check.
    const std::size_t beats = index_of(data.fiducial_points_number);
    const std::size_t removed = index_of(data.removed_points_number);
    data.fiducial_points_num.recreate(beats);
    data.fiducial_points_subtyp.recreate(beats);
    data.removed_points_time.recreate(removed);
    data.fiducial_points_time.recreate(beats);
    data.fiducial_points_anntyp.recreate(beats);
    data.fiducial_points_channel.recreate(beats);
}

// Copies the padding too, so both signals agree from index 0 to samples_number.
void ECGDataPreparer::replace_filtered_data_with_unfiltered(ECGData& data)
{
    if (data.samples_number <= 0)
        return;
    const std::size_t end = index_of(data.samples_number);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        for (std::size_t t = 0; t < end; ++t)
            data.filtered_signal[lead][t] = data.signal[lead][t];
    }
}

// Record 0 holds the all-lead values; each list gets one entry per complex, so KolQRS must be
// known first.
void ECGDataPreparer::allocate_structs_for_global_measurements(MeasurementsByChannels& measurements)
{
    Measurements& allLeads = measurements.measurements[0];
    const std::size_t count = index_of(allLeads.KolQRS);
    for (std::size_t g = 0; g < Measurements::GLOBAL_VALUE_COUNT; ++g)
        allLeads.global_value(g).recreate(count);
    for (std::size_t g = 0; g < Measurements::GLOBAL_MARK_COUNT; ++g)
        allLeads.global_mark(g).recreate(count);
    for (std::size_t g = 0; g < Measurements::GLOBAL_MARK_COUNT; ++g)
        allLeads.global_mark_lead(g).recreate(count);
}

// Empties the same lists but leaves KolQRS as it is, so the count no longer tells their length.
void ECGDataPreparer::free_structs_for_global_measurements(MeasurementsByChannels& measurements)
{
    Measurements& allLeads = measurements.measurements[0];
    for (std::size_t g = 0; g < Measurements::GLOBAL_VALUE_COUNT; ++g)
        allLeads.global_value(g).recreate(0);
    for (std::size_t g = 0; g < Measurements::GLOBAL_MARK_COUNT; ++g) {
        allLeads.global_mark(g).recreate(0);
        allLeads.global_mark_lead(g).recreate(0);
    }
}

// Sizes the table from PQRST_number, which must be set first. Afterwards PQRST_allocated is true
// only if the table has PQRST_rows rows: a number of 8 gives 8 rows, while 0 or -1 gives no rows
// and a false flag. The lead indexes the records directly, without an offset.
void ECGDataPreparer::reallocate_memory_for_found_points(unsigned char lead, const ECGData& /*data*/,
                                                         MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    if (record.PQRST_allocated) {
        record.PQRST_table.recreate(0);
        record.PQRST_allocated = false;
    }
    record.PQRST_rows = record.PQRST_number > 0 ? record.PQRST_number : 0;
    if (record.PQRST_rows == 0)
        return;
    // A fresh table: every slot of every row 0.
    record.PQRST_table.recreate(0);
    if (!record.PQRST_table.recreate(static_cast<std::size_t>(record.PQRST_rows))) {
        // Rows go back to 0 so that loops over PQRST_rows do not touch a table that was not
        // obtained.
        record.PQRST_rows = 0;
        m_state.report(StateCode::MEMORY_ERROR,
                       "ECGDataPreparer::allocate_memory_for_found_points: failed to allocate memory");
        return;
    }
    record.PQRST_allocated = true;
}

} // namespace mirvan
