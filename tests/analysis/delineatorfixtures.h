#pragma once

// Small synthetic records for the wave delineator's tests.

#include "analysis/ecgdata.h"
#include "analysis/principal.h"

#include <vector>

namespace delineatortest {

// Beats of a synthetic lead: QRS peak positions (samples of the padded lead).
struct SyntheticBeats
{
    std::vector<int> peaks;
    double qrs = 1000; // R height
    double p = 150;    // P height, 0 for none
    double t = 300;    // T height, 0 for none
};

// A padded lead at rate fs with P, QRS and T waves shaped as Gaussians around
// each beat (P 160 ms before R, T 300 ms after), in microvolts.
std::vector<int> synthetic_lead(int samples, double fs, const SyntheticBeats& beats);

// Fills data as the pipeline leaves it before the delineation: twelve leads
// (lead 1 carries `lead`, the others the same), levels, rates and the beat
// list (type 1 at every peak).
void fill_record(mirvan::ECGData& data, const std::vector<int>& lead, double input_frequency, double gain,
                 const std::vector<int>& beat_times);

// A block with the given samples in ecg_raw[1 ..] and the other signals zero.
void empty_block(mirvan::DelineationBlock& block, int size, double frequency);

} // namespace delineatortest
