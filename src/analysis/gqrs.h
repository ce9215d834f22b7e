#pragma once

#include "analysis/dynamic_array.h"
#include "analysis/ecgdata.h"

#include <cstdint>

// The QRS detector: an in-memory gqrs working on one lead of the signal
// record. A matched filter over a smoothed signal gives candidate peaks; a
// peak becomes a beat when it is a primary peak above the adaptive beat
// threshold at least rr_minimum after the previous beat, and a long pause is
// searched for a missed beat. All arithmetic is integer.
//
// Detector time t counts samples from the end of the front padding: time t is
// lead sample t + front_ecg_offset.
namespace mirvan::gqrs {

enum class State : std::uint8_t {
    LEARNING = 0,
    RUNNING = 1,
    ENDING = 2,
};

// One slot of the peak ring. Amplitude 0 marks an empty slot; type 0 is not
// yet classified, 1 a primary and 2 a secondary peak.
struct Peak
{
    int time;
    int amplitude;
    int type;
};

constexpr int RING_SIZE = 32768;
constexpr int PEAK_SLOTS = 64;

// The working state of one detection run over one lead. The two sample rings
// and the peak ring are heap arrays made for every lead.
struct Detector
{
    utils::dynamic_array<int> smoothed;
    utils::dynamic_array<int> filtered;
    utils::dynamic_array<Peak> peaks;

    int rr_average = 0;
    int rr_deviation = 0;
    int rr_minimum = 0;
    int rr_maximum = 0;
    int rr_step = 0;
    int filter_step = 0;
    int decision_delay = 0;
    int filter_norm = 0;
    int peak_threshold = 0;
    int beat_threshold = 0;
    int peak_threshold_floor = 0;
    int beat_threshold_floor = 0;

    // The matched filter's running sum.
    int accumulator = 0;
    int last_beat_time = 0;
    int last_peak_time = 0;
    int last_accepted_time = 0;
    // 0 means none.
    int last_accepted_slot = 0;
    int newest_slot = 0;
    // Latest time whose smoothed value is computed.
    int smoothing_time = 0;
    // Up to this time smoothed values are summed directly.
    int direct_limit = 0;
    int start = 0;
    // Samples after the padding.
    int span = 0;
    State state = State::RUNNING;

    // The lead the detector reads and where beats go.
    unsigned char lead = 0;
    const int* samples = nullptr;
    int readable = 0; // entries of samples that may be read
    int front_offset = 0;
    int samples_number = 0;
};

// Ring-slot arithmetic modulo 64.
int next(int slot) noexcept;
int previous(int slot) noexcept;
int position_check(int slot) noexcept;

// Microvolts in signal units of a lead: g · microvolts · 0.001 rounded half
// away from zero, g the lead's amplification truncated (200 when it is 0 or
// the lead is not below leads_number).
int muvadu_my(int microvolts, unsigned char lead, const ECGData& data) noexcept;

// Allocates the rings (false when memory is short), computes the initial
// detector values from the working rate, the lead and the threshold, and
// clears the rings.
bool gqrs_init(Detector& detector, const ECGData& data, unsigned char lead, double threshold, int start) noexcept;

// Empties the peak ring and forgets the last beat.
void rewind_gqrs(Detector& detector) noexcept;

// The smoothed signal at time s, computed up to s first.
int smnn(Detector& detector, int s) noexcept;
// Evaluates the matched filter at time t into filtered.
void qf(Detector& detector, int t) noexcept;

// Primary (1) or secondary (2) peak; the result is kept in the slot.
int peaktype(Detector& detector, int slot) noexcept;
// The primary peak between slots r and p whose distance from r is closest to
// rr_average; 0 when there is none.
int find_missing(Detector& detector, int r, int p) noexcept;
// Puts a peak into the slot after the newest one.
void addpeak(Detector& detector, int time, int amplitude) noexcept;

// The detection loop over detector times first .. last; beats go to data.
void gqrs(Detector& detector, ECGData& data, int first, int last) noexcept;

// Detects the beats of one lead and appends them to the record's beat list,
// stopping at the list's capacity. The record name and the two flags are not
// used. False only when the working storage cannot be allocated; nothing is
// appended then.
bool mgqrs(const char* record, bool, unsigned char lead, ECGData& data, bool, double threshold, int start) noexcept;

// Helpers the detector carries but does not call.
int gnint(double value) noexcept;
int nintg(double value) noexcept;
int time(int t) noexcept;
double normall(unsigned char lead, const ECGData& data) noexcept;
int normalize_signal(unsigned char lead, int index, double norm, const ECGData& data) noexcept;
const char* prog_name(const char* path) noexcept;

} // namespace mirvan::gqrs
