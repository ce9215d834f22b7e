#pragma once

#include "analysis/dynamic_array.h"
#include "analysis/fixed_text.h"
#include "analysis/leadset.h"

#include <array>
#include <cstdint>

namespace mirvan {

// The signal record of one run: the leads with their one-second front
// padding, the rates, the detected beats and the per-lead levels. The reader
// builds it, the later stages fill it in pipeline order.
//
// Leads are numbered 0-11 (I, II, III, aVR, aVL, aVF, V1-V6). A position is a
// sample index of the padded signal: index front_ecg_offset is the caller's
// first sample.
class ECGData
{
public:
    static constexpr unsigned MAX_LEADS = 12;
    using LeadArrays = std::array<utils::dynamic_array<int>, MAX_LEADS>;

    ECGData() = default;
    ECGData(const ECGData&) = delete;
    ECGData& operator=(const ECGData&) = delete;

    utils::fixed_text<256> record_name;

    // One entry per QRS detection.
    utils::dynamic_array<int> fiducial_points_subtyp;
    // Never written by the detector, so it stays 0.
    utils::dynamic_array<int> fiducial_points_num;
    // The lead on which the detection was found.
    utils::dynamic_array<std::uint8_t> fiducial_points_channel;
    // Annotation type, 1 = normal beat.
    utils::dynamic_array<int> fiducial_points_anntyp;
    // Sample position, pruned by the beat filter.
    utils::dynamic_array<int> fiducial_points_time;
    // Valid entries of the five fiducial_points arrays.
    int fiducial_points_number = 0;
    // Positions of the detections that the beat filter discarded.
    utils::dynamic_array<int> removed_points_time;
    int removed_points_number = 0;

    // Front padding plus the caller's samples; outside calibration mode the
    // FIR overwrites them with its output.
    LeadArrays signal;
    // A second copy of signal; the QRS detector parks signal here while it runs.
    LeadArrays signal_copy;
    // The working signal: a copy of signal at reading, then the FIR output.
    LeadArrays filtered_signal;
    // Values before rate conversion (250 and 800 Hz input only).
    LeadArrays input_signal;
    // One entry per sample: -1 at reading, base-line levels later.
    LeadArrays base_line;

    // Samples per lead including the front padding.
    int samples_number = 0;
    // Samples per lead passed by the caller (250 and 800 Hz input).
    int input_samples_number = 0;
    std::uint8_t leads_number = MAX_LEADS;
    // Per lead: the caller's gain in input units per millivolt.
    std::array<double, MAX_LEADS> amplification {};
    // Per lead: the mean level after the FIR; the delineator subtracts it.
    std::array<int, MAX_LEADS> virtual_baseline {};
    // Working rate in Hz: 1000 for 1000 Hz input, else 500.
    double frequency = 0;
    // The caller's rate in Hz.
    double input_frequency = 0;
    // input_frequency / frequency.
    double koef = 0;
    // Length of the front padding: one second at the working rate.
    int front_ecg_offset = 0;

    // Temporary blocks of the reading stage.
    utils::dynamic_array<int> samples_vector;
    utils::dynamic_array<std::uint8_t> signals_infos;

    // Leads that carry a signal.
    LeadSet channel_present;
    // Per lead: largest, smallest and mean sample after the padding.
    std::array<int, MAX_LEADS> max_values {};
    std::array<int, MAX_LEADS> min_values {};
    std::array<double, MAX_LEADS> average_values {};
    // Leads that take part in the alignment and the all-lead measurements.
    LeadSet global_channels;

    // leads_number limited to the twelve leads the record holds.
    unsigned lead_count() const noexcept { return leads_number < MAX_LEADS ? leads_number : MAX_LEADS; }
};

} // namespace mirvan
