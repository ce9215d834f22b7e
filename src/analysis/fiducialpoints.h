#pragma once

#include "analysis/dynamic_array.h"

namespace mirvan {
class ECGData;
}

// Small steps of the per-lead fiducial-point search (Measurer, in
// fiducialpoints.cpp), open to the tests.
namespace mirvan {

// Flattens, in place, every bump of at most 29 units between two troughs at
// most 6 ms apart: the samples between the troughs go onto the line joining
// them. Samples beyond samples_number (or the array) are not touched.
void remove_spikes(utils::dynamic_array<int>& lead, int samples_number, double frequency);

// Brings the delineated QRS bounds n and j of a complex to its detector beat
// at t when t lies outside [n, j]: n goes 30 samples before t (or to j - 50
// when t is that close to j), j to 50 samples after n or 15 after t,
// whichever is later.
void reconcile_qrs_bounds(int& n, int& j, int t) noexcept;

// The nearest position at or before n whose sample is 0, or n itself when no
// such sample precedes it (or n lies outside the count samples).
int previous_zero(const utils::dynamic_array<int>& lead, int count, int n) noexcept;

// The P-bound correction runs for a converted rate (koef not 1) when every
// lead but III is present and III is absent.
bool corrects_P_bounds(const ECGData& data) noexcept;

} // namespace mirvan
