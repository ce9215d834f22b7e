#include "analysis/mirvan.h"

#include "analysis/allocation.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <utility>

namespace mirvan {

namespace {

constexpr unsigned char AVR = 3;

// Negates samples 0 .. samples_number - 1 of a lead (what the lead holds of them).
void negate_lead(utils::dynamic_array<int>& lead, int samples_number)
{
    const std::size_t count = std::min<std::size_t>(lead.size(), samples_number > 0 ? samples_number : 0);
    for (std::size_t t = 0; t < count; ++t)
        lead[t] = lead[t] == INT_MIN ? INT_MAX : -lead[t];
}

// What a numbered step of run() does, for the memory failure's text.
const char* step_name(int step) noexcept
{
    switch (step) {
    case 5: return "input";
    case 6: return "amplitudes and calibration mode";
    case 8: return "filter, levels and QRS detection";
    case 9: return "beat filter, base line and fiducial points";
    case 10: return "alignment and all-lead measurements";
    case 11: return "repair of lost complexes";
    case 12: return "N and J level check";
    case 13: return "P and T positions";
    case 14: return "all-lead P and measurements";
    case 15: return "P waves over all leads";
    case 16: return "lead measurements";
    case 17: return "all-lead measurements";
    case 18: return "calibration lead aVR";
    case 19: return "axes and interpretation";
    case 20: return "post-processing";
    default: return "unnumbered";
    }
}

std::size_t complex_count(const Measurements& lead)
{
    return lead.PQRST_number > 0 ? static_cast<std::size_t>(lead.PQRST_number) : 0;
}

} // namespace

Mirvan::Mirvan() noexcept
    : m_log(m_configuration)
    , m_reader(m_configuration, m_state, m_log)
    , m_preparer(m_configuration, m_state, m_log)
    , m_filter(m_configuration, m_state, m_log)
    , m_measurer(m_configuration, m_state, m_log, m_preparer)
    , m_printer(m_configuration, m_state, m_log)
    , m_analyzer(m_configuration, m_log, m_state, m_measurer)
{ }

void Mirvan::start(MirvanResult& result, int sampling_rate, int gain, unsigned char leads_number,
                   int samples_number, const int* const* leads)
{
    // 1. A failed object does nothing more.
    if (m_state.is_not_default_state()) {
        m_state.print();
        return;
    }

    // 2. The run's records, on the heap (they are large) and freed at the end.
    std::unique_ptr<ECGData> data;
    std::unique_ptr<MeasurementsByChannels> measurements;
    try {
        data = std::make_unique<ECGData>();
        measurements = std::make_unique<MeasurementsByChannels>();
    } catch (const std::bad_alloc&) {
        m_state.report(StateCode::MEMORY_ERROR, "Mirvan::start: failed to allocate memory for the records");
        return;
    }
    ECGAnalyzeResult analysis;
    // The record observer sees the records only while the run lasts (the
    // result's copy may throw).
    struct RunRecords {
        Mirvan& pipeline;
        ~RunRecords()
        {
            pipeline.m_runData = nullptr;
            pipeline.m_runMeasurements = nullptr;
        }
    } runRecords { *this };
    m_runData = data.get();
    m_runMeasurements = measurements.get();
    m_failedAllocations = utils::failed_allocations();
    run(result, sampling_rate, gain, leads_number, samples_number, leads, *data, *measurements, analysis);
    // 22. The records are destroyed here.
}

void Mirvan::run(MirvanResult& result, int sampling_rate, int gain, unsigned char leads_number,
                 int samples_number, const int* const* leads, ECGData& data,
                 MeasurementsByChannels& measurements, ECGAnalyzeResult& analysis)
{
    // 3, 4.
    data.record_name.assign(m_configuration.record_name.c_str());
    m_log.debug("Selected record: '%s'\n", data.record_name.c_str());

    // 5. Input.
    m_reader.read(sampling_rate, gain, leads_number, samples_number, leads, data);
    if (step_ended(5))
        return;

    // 6. Amplitudes and calibration mode.
    m_preparer.check_max_min_values(data);
    m_preparer.check_for_calibration_info(data);
    if (step_ended(6))
        return;

    // 7. A calibration record is analysed with aVR inverted.
    if (m_configuration.calibration_mode)
        negate_lead(data.signal[AVR], data.samples_number);

    // 8. Filter, levels, QRS detection.
    m_filter.finite_impulse_response_500hz(data);
    m_preparer.calculate_signal_padding_from_virtual_baseline(data);
    m_preparer.calculate_max_min_average_values(data);
    m_measurer.find_qrs(data, measurements);
    if (step_ended(8))
        return;

    // 9. Beat filter, base line, fiducial points.
    m_filter.filter_N(data, measurements);
    m_preparer.reallocate_annotation_structs(data);
    if (m_configuration.calibration_mode)
        m_preparer.replace_filtered_data_with_unfiltered(data);
    else
        m_measurer.find_base_line(data, measurements);
    m_measurer.find_all_fiducial_points(data, measurements);
    if (step_ended(9))
        return;
    // Some lead gave complexes here (the search fails otherwise).
    bool searched = false;
    for (unsigned lead = 0; lead < data.lead_count() && lead < MeasurementsByChannels::LEAD_COUNT; ++lead)
        searched = searched || complex_count(measurements.measurements[lead]) > 0;

    // 10. Alignment and all-lead measurements.
    Measurements& allLeads = measurements.measurements[0];
    m_measurer.order_measurements_for_global_measurements(data, measurements);
    const int alignedCount = allLeads.KolQRS;
    m_preparer.allocate_structs_for_global_measurements(measurements);
    m_measurer.calculate_global_measurements(data, measurements);
    m_measurer.copy_N_J_points_to_all_PQRST(data, measurements);
    if (step_ended(10))
        return;

    // 11. Too many complexes lost their all-lead QRS.
    if (static_cast<long long>(alignedCount) - allLeads.KolQRS > 2) {
        m_measurer.repair_data(data, measurements);
        if (step_ended(11))
            return;
    }

    // 12.
    m_measurer.check_big_difference_between_N_and_J(data, measurements);
    if (step_ended(12))
        return;

    // 13.
    m_measurer.correct_P0_P_T_position(data, measurements);
    if (step_ended(13))
        return;

    // 14.
    m_measurer.write_P_to_global_intervals(data, measurements);
    m_measurer.measure(data, measurements);
    if (step_ended(14))
        return;

    // 15.
    m_measurer.process_P(data, measurements);
    if (step_ended(15))
        return;

    // 16. Every lead once more.
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        bool flag = false;
        m_measurer.measure(static_cast<unsigned char>(lead), flag, data, measurements);
        if (step_ended(16))
            return;
    }

    // 17.
    m_measurer.calculate_global_measurements(data, measurements);
    m_measurer.measure(data, measurements);
    if (step_ended(17))
        return;

    // 18. A calibration record gets aVR back and its marks relabelled.
    if (m_configuration.calibration_mode) {
        negate_lead(data.signal[AVR], data.samples_number);
        m_measurer.flip_channel(AVR, data, measurements);
        m_measurer.create_full_PQRST_annotation(AVR, data, measurements);
        m_measurer.calculate_measurements(AVR, false, data, measurements);
        if (step_ended(18))
            return;
    }

    // 19. Final all-lead values, axes, interpretation.
    m_measurer.calculate_global_measurements(data, measurements);
    m_measurer.calculate_axes_angles(data, measurements);
    m_analyzer.analyze(data, measurements, analysis);
    if (step_ended(19))
        return;

    // 20.
    m_analyzer.measurements_postprocessing(data, measurements, analysis);
    if (step_ended(20))
        return;

    // 21. Without one delineated lead the result would be empty; that is no
    // success. No lead to search (all absent, flat or constant) is
    // NO_CHANNELS; leads whose complexes the all-lead steps could not keep
    // are a DATA_ERROR.
    bool delineated = false;
    for (unsigned lead = 0; lead < data.lead_count() && lead < MeasurementsByChannels::LEAD_COUNT; ++lead)
        delineated = delineated || complex_count(measurements.measurements[lead]) > 0;
    if (!delineated) {
        if (searched)
            m_state.report(StateCode::DATA_ERROR, "Mirvan::start: No P-QRS-T complexes left in ECG-file");
        else
            m_state.report(StateCode::NO_CHANNELS, "Mirvan::start: No channels in ECG-file");
        return;
    }
    copy_result(result, data, measurements, analysis);
    step_done(21);
}

void Mirvan::stop_on_memory_failure(int step) noexcept
{
    if (utils::failed_allocations() == m_failedAllocations || m_state.get_code() == StateCode::MEMORY_ERROR)
        return;
    m_state.report(StateCode::MEMORY_ERROR, "Mirvan::start: failed to allocate memory in step %d (%s)", step,
                   step_name(step));
}

void copy_result(MirvanResult& result, const ECGData& data, const MeasurementsByChannels& measurements,
                 const ECGAnalyzeResult& analysis)
{
    // Filled in a copy and moved in at the end, so that a failed growth
    // leaves the caller's record as it was.
    MirvanResult staged(result);
    const Measurements& lead0 = measurements.measurements[0];
    const bool withQTc = !lead0.QTc.empty();

    // 1. Per-lead blocks.
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        const Measurements& source = measurements.measurements[lead];
        MirvanResult::Measurements& block = staged.measurements[lead];
        const std::size_t n = complex_count(source);
        for (std::size_t k = 0; k < MirvanResult::Measurements::MARK_KINDS; ++k)
            block.mark(k).resize(n);
        for (std::size_t p = 0; p < MirvanResult::Measurements::VALUE_COUNT; ++p) {
            if (p != MirvanResult::Measurements::QTC_PLACE || withQTc)
                block.value(p).resize(n);
        }
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t k = 0; k < MirvanResult::Measurements::MARK_KINDS; ++k)
                block.mark(k)[j] = source.mark(k)[j];
            // The library's value order has QTc at 2; the result's at 25.
            block.RR[j] = source.RR[j];
            block.QT[j] = source.QT[j];
            for (std::size_t p = 2; p < MirvanResult::Measurements::QTC_PLACE; ++p)
                block.value(p)[j] = source.value(p + 1)[j];
            for (std::size_t p = MirvanResult::Measurements::QTC_PLACE + 1;
                 p < MirvanResult::Measurements::VALUE_COUNT; ++p)
                block.value(p)[j] = source.value(p)[j];
            // A QTc vector left from an earlier use of the record may be
            // shorter than this lead's complexes.
            if (j < block.QTc.size())
                block.QTc[j] = source.QTc[j];
        }
    }

    // 2, 3. The all-lead block (kept in lead 0's record), sized by lead 0's
    // complexes; when lead I was flat or absent, by the first lead that has
    // complexes (every lead taking part carries the all-lead count).
    std::size_t n0 = complex_count(lead0);
    for (unsigned lead = 1; n0 == 0 && lead < data.lead_count() && lead < MeasurementsByChannels::LEAD_COUNT; ++lead)
        n0 = complex_count(measurements.measurements[lead]);
    // The all-lead arrays never hold fewer entries than they are read at.
    n0 = std::min(n0, lead0.nR.size());
    for (std::size_t g = 0; g + 1 < MirvanResult::GLOBAL_VALUE_COUNT; ++g)
        staged.global_value(g).resize(n0);
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_MARK_COUNT; ++g)
        staged.global_mark(g).resize(n0);
    if (!lead0.GdQTc.empty())
        staged.GdQTc.resize(n0);
    for (std::size_t j = 0; j < n0; ++j) {
        for (std::size_t g = 0; g + 1 < MirvanResult::GLOBAL_VALUE_COUNT; ++g)
            staged.global_value(g)[j] = lead0.global_value(g)[j];
        for (std::size_t g = 0; g < MirvanResult::GLOBAL_MARK_COUNT; ++g)
            staged.global_mark(g)[j] = lead0.global_mark(g)[j];
        if (j < staged.GdQTc.size())
            staged.GdQTc[j] = lead0.GdQTc[j];
    }
    if (n0 > 0) {
        staged.flag_QTc = lead0.flag_QTc;
        staged.KolG_P = lead0.KolG_P;
        staged.KolG_Q = lead0.KolG_Q;
        staged.KolG_R = lead0.KolG_R;
        staged.KolG_S = lead0.KolG_S;
        staged.KolG_PQ = lead0.KolG_PQ;
        staged.KolG_QRS = lead0.KolG_QRS;
        staged.KolG_QT = lead0.KolG_QT;
        staged.angle_P = measurements.angle_P;
        staged.angle_QRS = measurements.angle_QRS;
        staged.angle_T = measurements.angle_T;
    }

    // 4. Diagnosis codes, appended.
    for (unsigned code = 0; code < 32; ++code) {
        if ((analysis.diagnoses >> code) & 1u)
            staged.diagnoses.push_back(static_cast<MirvanResult::AnalyzeResult::Diagnosis>(code));
    }

    // 5.
    staged.eah_state = static_cast<MirvanResult::AnalyzeResult::EAH_state>(analysis.eah_state);

    result = std::move(staged);
}

} // namespace mirvan
