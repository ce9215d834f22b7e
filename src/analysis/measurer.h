#pragma once

#include "analysis/configuration.h"
#include "analysis/ecgdata.h"
#include "analysis/ecgdatapreparer.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/programstate.h"

#include <functional>

namespace mirvan {

// Detection, delineation and measurement: the QRS detector, the fiducial
// points, their corrections, the alignment of the leads, the per-complex and
// all-lead measurements and the axes. Failures go to the run state.
class Measurer
{
public:
    Measurer(Configuration& configuration, ProgramState& state, Log& log, ECGDataPreparer& preparer) noexcept;

    // QRS detection on every lead; leaves the chosen beats in data.
    void find_qrs(ECGData& data, MeasurementsByChannels& measurements);
    // Test seam of find_qrs: the detection of one lead, which appends its
    // beats to data and returns false when it cannot allocate its working
    // storage. An empty function restores the default, gqrs::mgqrs with
    // threshold 3.0 from time 0.
    using LeadDetector = std::function<bool(unsigned char lead, ECGData& data)>;
    void set_lead_detector(LeadDetector detector);
    // Base-line search on every lead (not in calibration mode): straightens
    // the flat stretches of filtered_signal and marks them in base_line.
    void find_base_line(ECGData& data, MeasurementsByChannels& measurements);
    // Runs of at least seven samples within 5 units of a fixed chord.
    void find_base_line_by_fixed_min_interval(unsigned char lead, ECGData& data,
                                              MeasurementsByChannels& measurements);
    // Chords of step samples extended while samples stay closer than
    // distance_limit, straightened when flatter than angle_limit degrees.
    void find_base_line_by_parameters(unsigned char lead, double distance_limit, double angle_limit, int step,
                                      ECGData& data);
    // Fiducial points of the selected leads; updates global_channels. A
    // searched lead without complexes is left out of global_channels; the
    // run state becomes DATA_ERROR only when no searched lead has one. Any
    // other failure of a lead's search, a delineation that could not
    // allocate its storage included, stops the loop with its run state.
    void find_all_fiducial_points(ECGData& data, MeasurementsByChannels& measurements);
    // Delineation of one lead and the refinement and corrections of its QRS
    // bounds; saves N and J after the first refinement in N_rez and J_rez.
    // A true invert negates the lead's signal first (and is cleared).
    void find_fiducial_points(unsigned char lead, bool& invert, ECGData& data, MeasurementsByChannels& measurements);
    // Rebuilds a lead from the N and J saved by find_fiducial_points: the
    // second refinement and the later N corrections, without the delineator.
    void data_recollection(unsigned char lead, bool& invert, ECGData& data, MeasurementsByChannels& measurements);
    // Moves the P onset and end of every complex with P0, P1 and N to the
    // nearby change of the five-point slope of the unfiltered signal.
    void correct_P_bounds(unsigned char lead, const ECGData& data, MeasurementsByChannels& measurements);
    // Calibration records: settles the P onset and end and a monophasic T end
    // on the unfiltered signal's level and slope.
    void correct_P0_bounds(unsigned char lead, const ECGData& data, MeasurementsByChannels& measurements);

    // Alignment of the complexes across leads: picks the reference lead (the
    // lowest of those whose onsets meet the most onsets of all leads), sets
    // KolQRS to its complex count and gives every lead its global_order.
    void order_measurements_for_global_measurements(ECGData& data, MeasurementsByChannels& measurements);
    // All-lead marks, the leads that gave them, durations, RR, QTc and counts
    // over the aligned leads of global_channels; KolQRS becomes the number of
    // complexes with a positive all-lead QRS duration.
    void calculate_global_measurements(ECGData& data, MeasurementsByChannels& measurements);
    // Gives every present lead the all-lead complex count and QRS onset and
    // end, then rebuilds its morphology on the filtered samples.
    void copy_N_J_points_to_all_PQRST(ECGData& data, MeasurementsByChannels& measurements);
    // Rebuilds every lead from its own saved marks, then aligns and measures
    // all leads again.
    void repair_data(ECGData& data, MeasurementsByChannels& measurements);
    // Moves back an N whose level lies far from its J's, then measures all
    // leads again when any N moved.
    void check_big_difference_between_N_and_J(ECGData& data, MeasurementsByChannels& measurements);
    // J revision for 250 Hz input followed by a new alignment and all-lead
    // measurements; true when the run state is set. Nothing in the pipeline
    // calls it.
    bool correct_J_position(ECGData& data, MeasurementsByChannels& measurements);

    // P and T waves of every lead placed anew from its final N and J marks,
    // then each lead's morphology and mark table rebuilt. Stops after the
    // first lead whose table cannot be allocated.
    void correct_P0_P_T_position(ECGData& data, MeasurementsByChannels& measurements);
    // Places P0, P and P1 of every complex of a lead with a QRS onset; a
    // complex without a clear P wave gets all three 0. rebase straightens
    // the lead's base line first (not at 250 Hz input).
    void find_P(unsigned char lead, bool rebase, ECGData& data, MeasurementsByChannels& measurements);
    // Places the P peak of a complex between its P0 and P1 on the
    // unfiltered samples; nothing when either is 0 or P1 <= P0.
    void find_P_implementation(unsigned char lead, int complex, const ECGData& data,
                               MeasurementsByChannels& measurements);
    // Places T1 and the T peak of every complex of a lead (and T0 in
    // calibration mode); T1 0 where no T-wave end is found.
    void find_T(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements);

    // Mark table.
    // Rebuilds the mark table rows of a lead from its mark arrays: drops J
    // points more than 300 ms after N, lists each complex's present mark
    // kinds in time order and lowers PQRST_number past trailing complexes
    // without marks.
    void create_full_PQRST_annotation(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements);
    // Tidies the delineation marks of a lead once after the delineator: closes
    // gaps in each array, recounts the complexes, clears incomplete P and T
    // waves and moves P and T marks to the complex of their QRS onset.
    void clean_and_order_pqrst_annotations(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements);

    // Sizes the delineation marks (P0, P, P1, P2, Ph, N, J, T0, T, T1, Th) of
    // a lead to count entries; MEMORY_ERROR names the first that failed.
    void init_qrs(unsigned char lead, unsigned long count, MeasurementsByChannels& measurements);
    // Sizes all 30 mark arrays to PQRST_number + 50 and clears the
    // morphology marks, Ph, P2 and T2 of the existing complexes.
    void init_extended_qrs(unsigned char lead, MeasurementsByChannels& measurements);

    // P waves over all leads: one onset and end per all-lead complex for
    // every lead of global_channels (outliers left out), checked in each lead.
    void write_P_to_global_intervals(const ECGData& data, MeasurementsByChannels& measurements);
    // Removes every P mark and measures the leads again when leads I-III show
    // no P waves.
    void process_P(ECGData& data, MeasurementsByChannels& measurements);
    // False when one of leads I-III has at least 6 complexes without a full P
    // wave and none of them more than 4 with one.
    bool check_P_exist(const ECGData& data, const MeasurementsByChannels& measurements);
    // Clears P0, P, P1 and P2 of every complex of every present lead.
    void remove_P(ECGData& data, MeasurementsByChannels& measurements);

    // Per-complex measurements: all leads, or one lead with its flag; each
    // lead is computed and then checked for P waves.
    void measure(ECGData& data, MeasurementsByChannels& measurements);
    void measure(unsigned char lead, bool& flag, ECGData& data, MeasurementsByChannels& measurements);
    // The 52 values of every complex of a lead from its marks, mark table and
    // unfiltered samples; drops P waves below 10 units and T ends not after
    // N. The amplification of the lead is 1 afterwards at 250, 500, 800 and
    // 1000 Hz input. The flag is not used.
    void calculate_measurements(unsigned char lead, bool flag, ECGData& data,
                                MeasurementsByChannels& measurements);
    // Clears the P (T) marks and dP (dT) of a lead in which at most 3
    // complexes have a non-zero dP (dT); the mark table stays.
    void check_measurements(unsigned char lead, bool check_p, bool check_t, ECGData& data,
                            MeasurementsByChannels& measurements);

    // Relabels the QRS marks of a lead analysed with its sign inverted.
    void flip_channel(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements);
    // Clears the Q, R and S durations and amplitudes and the ST levels of
    // every complex of a lead.
    void nullificate_measurements(unsigned char lead, const ECGData& data, MeasurementsByChannels& measurements);
    // The kinds of a complex's mark-table row as an inverted lead would
    // name them; changes nothing.
    void flip_channel_map(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements,
                          int (&out)[PQRSTRow::SLOTS]);

    // QRS onset (N) correction of one complex, or of all with complex -1.
    void correct_N_bounds(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements);
    // Moves N onto a Q wave, or onto a first wave level with N, lying more
    // than distance samples after it; true when an N moved.
    bool move_N_to_Q(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements, int distance,
                     double level);
    // Amplitude guard of a move of N (mode 0) or J (mode 1) by shift: the
    // range of filtered_signal over the samples passed must stay below limit.
    bool check_can_move_N_or_J(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements,
                               int complex, int shift, int limit, int bound, int mode);
    // Pivoting chord walk from start towards anchor; returns its end point
    // and stores it in N (mode 0), P0 (mode 2) or P1 (mode 3).
    int linearization_ECG(unsigned char lead, int anchor, int start, int complex, double tolerance, int mode,
                          ECGData& data, MeasurementsByChannels& measurements);
    // Chord anchored on anchor grown from start while the samples stay on it;
    // stores its end in N (mode 0), J (mode 1), P0 (mode 2) or P1 (mode 3).
    void linearization_ECG_ot2(unsigned char lead, int anchor, int start, int complex, double tolerance, int mode,
                               ECGData& data, MeasurementsByChannels& measurements);

    // Names the waves between N and J of every complex of a lead from its
    // unfiltered samples (the first pass also corrects J and N) and splits a
    // two-peak T; the last argument is not used.
    void refine_qrs_and_extract_morphology(unsigned char lead, bool first_pass, bool& unused, ECGData& data,
                                           MeasurementsByChannels& measurements);
    // The same on the filtered samples with stricter extrema; the morphology
    // marks are cleared first unless marks_ready.
    void refine_qrs_and_extract_morphology_on_filtered(unsigned char lead, bool first_pass, bool& marks_ready,
                                                       ECGData& data, MeasurementsByChannels& measurements);

    // J-point correction of one complex, or of all with complex -1.
    void correct_J_bounds(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements);
    // Pulls J back over a straight, shallow stretch ending at J.
    void correct_J_point_linear(int complex, unsigned char lead, double angle_limit, double distance_limit,
                                ECGData& data, MeasurementsByChannels& measurements);
    // Moves J along the slope through it towards the level of N.
    void J_correction(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements);

    // Axis sums of leads I, II and aVF (mean aR + mean aS + mean aQ, with S
    // and Q signed) and the P, QRS and T angles; the means leave out entries
    // that are exactly 0.
    void calculate_axes_angles(const ECGData& data, MeasurementsByChannels& measurements);
    void calculate_P_axe_angle(const ECGData& data, MeasurementsByChannels& measurements);
    void calculate_QRS_axe_angle(const ECGData& data, MeasurementsByChannels& measurements);
    void calculate_T_axe_angle(const ECGData& data, MeasurementsByChannels& measurements);
    // The angle rule; the aVF value comes first.
    static double calculate_angle_based_on_aVF(double aVF, double lead_I) noexcept;

private:
    // The work of find_fiducial_points without its failure: false when the
    // delineator found no complex in the lead (the run state untouched). A
    // delineation short of memory is a MEMORY_ERROR, not a lead without
    // complexes.
    bool search_lead(unsigned char lead, bool& invert, ECGData& data, MeasurementsByChannels& measurements);
    void report_no_complexes(unsigned char lead);
    // One complex of correct_N_bounds and correct_J_bounds; false when the
    // level array could not be allocated (the run state is set then).
    bool correct_N_bound(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements);
    bool correct_J_bound(unsigned char lead, int complex, ECGData& data, MeasurementsByChannels& measurements);
    // The second refinement of a lead (mark table, morphology, table rows),
    // also run on a lead whose marks a later step moved; false when the
    // table could not be allocated.
    bool second_refinement(unsigned char lead, bool& invert, ECGData& data, MeasurementsByChannels& measurements);
    // The second refinement and the two late N corrections, each followed by
    // another refinement; false when the run state was set.
    bool refine_again(unsigned char lead, bool& invert, ECGData& data, MeasurementsByChannels& measurements);
    // The body of both morphology operations.
    void extract_morphology(unsigned char lead, bool first_pass, bool filtered, ECGData& data,
                            MeasurementsByChannels& measurements);

    Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
    ECGDataPreparer& m_preparer;
    LeadDetector m_leadDetector;
};

// Clears the entries farther than 20 from the mean of the non-zero ones;
// changes nothing when every entry is 0.
void filter_high_peaks(int (&values)[12]);

// Replaces the 52 per-complex value arrays of a lead by zero-filled arrays of
// PQRST_number + 50 entries; a failed array sets MEMORY_ERROR.
void InitIzmer(unsigned char lead, MeasurementsByChannels& measurements, ProgramState& state);

} // namespace mirvan
