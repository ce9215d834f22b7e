/*
 * Turns the caller's integer leads into the padded record held in ECGData and refuses input that
 * does not fit. read drives the private steps in a fixed order: create the detection lists, copy
 * and resample the samples, test the amplitude, flag the leads that carry a signal, then create
 * the filtered and baseline arrays. The steps share the ECGData record and the run state: a step
 * that fails reports to the state, and read looks there before going on. Later steps rely on
 * leads_number, samples_number and front_ecg_offset, which read_data sets.
 */
#include "analysis/ecgdatareader.h"

#include "analysis/rateconverter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace mirvan {

namespace {

// The type, number and channel lists are ten times longer than the time lists, so an index that is
// valid here may lie past the end of a time list.
constexpr int kDetectionCapacity = 100000;
constexpr int kTimeCapacity = 10000;
constexpr int kSignalInfoBytes = 80;
constexpr int kWorkingRate = 500;
constexpr int kHighRate = 1000;
// Limit on the absolute sample value in the caller's units; 5500 itself still passes.
constexpr int kAmplitudeLimit = 5500;

// Takes a long long so that negating INT_MIN cannot overflow: 2147483648 is representable there
// and is then cut to INT_MAX.
int magnitude(long long value)
{
    const long long absolute = value < 0 ? -value : value;
    return absolute > INT_MAX ? INT_MAX : static_cast<int>(absolute);
}

// Tests only that the file can be opened for reading; its content is not looked at.
bool fileOpens(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

// Only references are stored, so the three objects must outlive the reader.
ECGDataReader::ECGDataReader(Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

// Stops at the first step that leaves the state non-default. A state that is already non-default
// on entry therefore ends the call right after the detection lists are created.
void ECGDataReader::read(int sampling_rate, int gain, unsigned char leads_number, int samples_number,
                         const int* const* leads, ECGData& data)
{
    first_initialisation(data);
    if (m_state.is_not_default_state())
        return;
    read_data(sampling_rate, gain, leads_number, samples_number, leads, data);
    if (m_state.is_not_default_state())
        return;
    check_frequency(data);
    if (m_state.is_not_default_state())
        return;
    check_channel_existence(data);
    if (m_state.is_not_default_state())
        return;
    second_initialisation(data);
}

void ECGDataReader::first_initialisation(ECGData& data)
{
    // Pointers to the record's members let one loop create and check the int lists; the name
    // serves only the error message.
    struct List {
        utils::dynamic_array<int>* array;
        int capacity;
        const char* name;
    };
    const List lists[] = {
        { &data.fiducial_points_num, kDetectionCapacity, "ecg_data.fiducial_points_num" },
        { &data.fiducial_points_subtyp, kDetectionCapacity, "ecg_data.fiducial_points_subtyp" },
        { &data.removed_points_time, kTimeCapacity, "ecg_data.removed_points_time" },
        { &data.fiducial_points_time, kTimeCapacity, "ecg_data.fiducial_points_time" },
    };
    for (const List& list : lists) {
        *list.array = utils::create_array<int>(list.capacity);
        if (!list.array->usable()) {
            m_state.report(StateCode::MEMORY_ERROR, "ECGDataReader::read: failed to allocate memory for '%s'",
                           list.name);
            return;
        }
    }
    // Kept out of the table because its elements are bytes, not int.
    data.fiducial_points_channel = utils::create_array<std::uint8_t>(kDetectionCapacity);
    if (!data.fiducial_points_channel.usable()) {
        m_state.report(StateCode::MEMORY_ERROR,
                       "ECGDataReader::read: failed to allocate memory for 'ecg_data.fiducial_points_channel'");
        return;
    }
    data.fiducial_points_anntyp = utils::create_array<int>(kDetectionCapacity);
    if (!data.fiducial_points_anntyp.usable())
        m_state.report(StateCode::MEMORY_ERROR,
                       "ECGDataReader::read: failed to allocate memory for 'ecg_data.fiducial_points_anntyp'");
}

// Reports the failure itself, so callers only need to stop when it returns false.
bool ECGDataReader::allocate_lead(utils::dynamic_array<int>& lead, std::size_t count, const char* name)
{
    if (lead.recreate(count))
        return true;
    m_state.report(StateCode::MEMORY_ERROR, "ECGDataReader::read_data: failed to allocate memory for '%s'", name);
    return false;
}

// Refuses bad arguments first, then fills the record: gains and rates, the padded samples of each
// lead, and an untouched copy of them. The temporary blocks are released on every way out after
// they were created.
void ECGDataReader::read_data(int sampling_rate, int gain, unsigned char leads_number, int samples_number,
                              const int* const* leads, ECGData& data)
{
    // 1. What the records cannot hold is refused before any caller array is read.
    if (leads_number == 0) {
        m_state.report(StateCode::NO_CHANNELS, "ECGDataReader::read_data: No channels in ECG-file");
        return;
    }
    // The per-lead arrays of ECGData are indexed by lead below, so a larger count must not get
    // past this point.
    if (leads_number > ECGData::MAX_LEADS) {
        m_state.report(StateCode::DATA_ERROR, "ECGDataReader::read_data: Too many channels: %u",
                       static_cast<unsigned>(leads_number));
        return;
    }
    if (samples_number <= 0) {
        m_state.report(StateCode::DATA_ERROR, "ECGDataReader::read_data: No samples in ECG-file");
        return;
    }
    // The cap also keeps the int sample count in range: even doubled from 250 to 500 Hz, 8000000
    // samples plus padding stay near 16 million.
    if (samples_number > MAX_SAMPLES) {
        m_state.report(StateCode::DATA_ERROR, "ECGDataReader::read_data: Too many samples: %d", samples_number);
        return;
    }
    if (sampling_rate <= 0 || sampling_rate > MAX_RATE) {
        m_state.report(StateCode::DATA_ERROR, "ECGDataReader::read_data: Bad sampling rate: %d", sampling_rate);
        return;
    }
    if (leads == nullptr) {
        m_state.report(StateCode::NO_CHANNELS, "ECGDataReader::read_data: No channels in ECG-file");
        return;
    }
    // All pointers are tested before anything is allocated, so the copy loops can read each lead
    // without a check.
    for (unsigned lead = 0; lead < leads_number; ++lead) {
        if (leads[lead] == nullptr) {
            m_state.report(StateCode::DATA_ERROR, "ECGDataReader::read_data: No samples in lead %u", lead);
            return;
        }
    }

    // 2. The temporary blocks of the reading.
    data.signals_infos = utils::create_array<std::uint8_t>(static_cast<std::size_t>(kSignalInfoBytes) * leads_number);
    if (!data.signals_infos.usable()) {
        m_state.report(StateCode::MEMORY_ERROR,
                       "ECGDataReader::read_data: failed to allocate memory for 'ecg_data.signals_infos'");
        return;
    }
    data.samples_vector = utils::create_array<int>(leads_number);
    if (!data.samples_vector.usable()) {
        // Releases the block created just before, so a failed call leaves no temporary storage in
        // the record.
        data.signals_infos.recreate(0);
        m_state.report(StateCode::MEMORY_ERROR,
                       "ECGDataReader::read_data: failed to allocate memory for 'ecg_data.samples_vector'");
        return;
    }

    // 3, 4. Gains and rates.
    for (unsigned lead = 0; lead < leads_number; ++lead) {
        data.virtual_baseline[lead] = 0;
        data.amplification[lead] = static_cast<double>(gain);
    }
    data.input_frequency = sampling_rate;
    // 1000 Hz keeps its own rate, while 250, 500 and 800 Hz work at 500. The factor koef is then
    // 0.5 for 250 Hz and 1.6 for 800 Hz.
    data.frequency = sampling_rate == kHighRate ? kHighRate : kWorkingRate;
    data.koef = data.input_frequency / data.frequency;
    // One second at the working rate: 500 or 1000 samples.
    data.front_ecg_offset = static_cast<int>(data.frequency);

    // 5.
    m_log.debug("ECGDataReader::read_data: ecg_data.amplification[1] = %f\n", data.amplification[1]);
    m_log.debug("ECGDataReader::read_data: ecg_data.frequency = %f\n", data.frequency);

    // 6. The samples after one second of padding; 250 and 800 Hz are
    // brought to 500 Hz first.
    const bool convert = sampling_rate == 250 || sampling_rate == 800;
    const std::size_t inputCount = static_cast<std::size_t>(samples_number);
    const std::size_t count = convert ? converted_length(inputCount, sampling_rate, kWorkingRate) : inputCount;
    // The padding below copies the first real sample, so at least one has to exist after
    // conversion.
    if (count == 0) {
        data.samples_vector.recreate(0);
        data.signals_infos.recreate(0);
        m_state.report(StateCode::DATA_ERROR, "ECGDataReader::read_data: No samples in ECG-file");
        return;
    }
    const std::size_t offset = static_cast<std::size_t>(data.front_ecg_offset);
    data.leads_number = leads_number;
    // From here on samples_number includes the padding: 5000 samples at 500 Hz give 5500.
    data.samples_number = static_cast<int>(count + offset);
    if (convert)
        data.input_samples_number = samples_number;
    m_log.debug("ECGDataReader::read_data: Leads number: %d\n", static_cast<int>(data.leads_number));

    const std::size_t total = static_cast<std::size_t>(data.samples_number);
    for (unsigned lead = 0; lead < leads_number; ++lead) {
        // One entry more than samples_number, so that an index equal to the count still falls
        // inside the array; sig_ne accepts such an index.
        if (!allocate_lead(data.signal[lead], total + 1, "ecg_data.signal")
            || !allocate_lead(data.signal_copy[lead], total + 1, "ecg_data.signal_copy"))
            break;
        if (convert && !allocate_lead(data.input_signal[lead], inputCount, "ecg_data.input_signal"))
            break;
    }
    // A failed allocation left the loop above early, and some leads may have no storage. The
    // copying is skipped, but the temporary blocks are still released below.
    if (!m_state.is_not_default_state()) {
        for (unsigned lead = 0; lead < leads_number; ++lead) {
            int* signal = data.signal[lead].data();
            if (convert) {
                // input_signal keeps the samples at the caller's rate and without padding.
                std::copy(leads[lead], leads[lead] + inputCount, data.input_signal[lead].data());
                convert_rate(leads[lead], inputCount, sampling_rate, kWorkingRate, signal + offset);
            } else {
                std::copy(leads[lead], leads[lead] + inputCount, signal + offset);
            }
            // Repeating the first real sample avoids a step where the padding meets the record. It
            // must follow the copy or conversion, which writes signal[offset].
            std::fill(signal, signal + offset, signal[offset]);
            // Taken after the padding is in place, so both arrays match over the whole length.
            std::copy(signal, signal + total, data.signal_copy[lead].data());
        }
    }

    data.samples_vector.recreate(0);
    data.signals_infos.recreate(0);
}

// Despite its name it tests amplitude. The extremes are taken over all leads together, so one lead
// with a sample of 5501 refuses the whole record.
void ECGDataReader::check_frequency(ECGData& data)
{
    // Both extremes start at 0, so a record with only positive samples has a smallest value of 0.
    long long largest = 0;
    long long smallest = 0;
    const std::size_t total = static_cast<std::size_t>(data.samples_number);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const utils::dynamic_array<int>& signal = data.signal[lead];
        for (std::size_t t = 0; t < total; ++t) {
            largest = std::max<long long>(largest, signal[t]);
            smallest = std::min<long long>(smallest, signal[t]);
        }
    }
    if (magnitude(largest) > kAmplitudeLimit || magnitude(smallest) > kAmplitudeLimit)
        m_state.report(StateCode::DATA_ERROR, "ECGDataReader::check_frequency: bad max: %d, or min: %d signal value",
                       magnitude(largest), magnitude(smallest));
}

// Works out maximum, minimum and mean for each lead and derives the channel_present flag from
// them.
void ECGDataReader::check_channel_existence(ECGData& data)
{
    const std::size_t offset = static_cast<std::size_t>(data.front_ecg_offset);
    const std::size_t total = static_cast<std::size_t>(data.samples_number);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const utils::dynamic_array<int>& signal = data.signal[lead];
        // Entry 0 is padding and equals the first real sample, so it does not distort the
        // extremes.
        int largest = signal[0];
        int smallest = signal[0];
        double sum = 0;
        // The padding is left out, otherwise its repeated value would pull the mean towards the
        // first sample.
        for (std::size_t t = offset; t < total; ++t) {
            largest = std::max(largest, signal[t]);
            smallest = std::min(smallest, signal[t]);
            sum += signal[t];
        }
        // The reader never leaves a lead without samples after the padding.
        const double mean = total > offset ? sum / static_cast<double>(total - offset) : 0.0;
        data.max_values[lead] = largest;
        data.min_values[lead] = smallest;
        data.average_values[lead] = mean;

        // A minimum and a mean of 0 together mean that every sample is 0, and such a lead counts
        // as absent.
        bool present = !(smallest == 0 && mean == 0.0 && (largest == 0 || largest == 1));
        const double counted = largest == 0 ? 1.0 : std::abs(static_cast<double>(largest));
        // With this gain the maximum alone decides: 74 gives 2 * 74 / 250 = 0.592 and the lead is
        // absent, 75 gives 0.6 and it is present.
        if (present && data.amplification[lead] == 645.0) {
            present = !(2.0 * counted / 250.0 < 0.6);
        } else if (present && data.input_frequency != 250.0) {
            // The range in the caller's units, whatever the gain: a weak lead
            // of a record passed in microvolts is still a lead.
            present = !(counted + std::abs(static_cast<double>(smallest)) < 0.6);
        }
        data.channel_present.set(lead, present);
    }
}

// Runs last, so these arrays are created only for a record that passed the checks.
void ECGDataReader::second_initialisation(ECGData& data)
{
    const std::size_t total = static_cast<std::size_t>(data.samples_number);
    // One second longer than the padded record: 5500 samples at 500 Hz get 6000 entries, of which
    // the loop below fills the first 5500.
    const std::size_t size = total + static_cast<std::size_t>(data.front_ecg_offset);
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        if (!allocate_lead(data.filtered_signal[lead], size, "ecg_data.filtered_signal")
            || !allocate_lead(data.base_line[lead], size, "ecg_data.base_line"))
            return;
        for (std::size_t t = 0; t < total; ++t) {
            data.base_line[lead][t] = -1;
            data.filtered_signal[lead][t] = data.signal[lead][t];
        }
    }
}

// A name ending in .hea is checked as a header alone. For any other name, such as rec1, both
// rec1.hea and rec1.dat must open.
int ECGDataReader::check_ecg_file_exist(const char* name)
{
    // A std::string must not be built from a null pointer, so null is treated as an empty name.
    const std::string path = name == nullptr ? std::string() : std::string(name);
    const std::string suffix = ".hea";
    // The length test comes first because the subtraction in the compare would wrap around for a
    // name shorter than the suffix.
    const bool header = path.size() >= suffix.size()
        && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string headerPath = header ? path : path + ".hea";
    if (!fileOpens(headerPath)) {
        m_log.error("Не найден файл-хедер ЭКГ по пути %s", headerPath.c_str());
        return 0;
    }
    if (!header && !fileOpens(path + ".dat")) {
        m_log.error("Не найден файл данных ЭКГ по пути %s", (path + ".dat").c_str());
        return 0;
    }
    return 1;
}

} // namespace mirvan
