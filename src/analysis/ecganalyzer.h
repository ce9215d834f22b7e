#pragma once

#include "analysis/configuration.h"
#include "analysis/ecganalyzeresult.h"
#include "analysis/ecgdata.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/measurer.h"
#include "analysis/programstate.h"

#include <cstdint>

namespace mirvan {

// The interpretation: rhythm, conduction, pause and QT rules over the
// measurements, giving the diagnosis codes, the heart rate and the axis class.
//
// analyze runs the steps below in their fixed order; every rule first clears
// its own code and sets it only when its thresholds are met, and some rules
// read codes of earlier ones, so a caller that runs single steps runs the
// ones they depend on first. A failed rule (memory) stops the sequence
// through the run state.
class ECGAnalyzer
{
public:
    ECGAnalyzer(const Configuration& configuration, Log& log, ProgramState& state, Measurer& measurer) noexcept;

    void analyze(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result);
    // At a heart rate above 100 the QTc values of every lead and the all-lead
    // GdQTc are emptied. Changes the measurements, not the result.
    void measurements_postprocessing(const ECGData& data, MeasurementsByChannels& measurements,
                                     ECGAnalyzeResult& result);

    // The steps of analyze, in their order.
    void analyze_EAH(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result);
    // 60 / mean beat interval in seconds; 0 with fewer than two beats.
    void calculate_heartrate(const ECGData& data, const MeasurementsByChannels& measurements,
                             ECGAnalyzeResult& result);
    void find_sinus_rhythm(const ECGData& data, const MeasurementsByChannels& measurements,
                           ECGAnalyzeResult& result);
    void find_tachycardia(const ECGData& data, const MeasurementsByChannels& measurements,
                          ECGAnalyzeResult& result);
    void find_bradycardia(const ECGData& data, const MeasurementsByChannels& measurements,
                          ECGAnalyzeResult& result);
    void find_atrial_fibrillation(const ECGData& data, const MeasurementsByChannels& measurements,
                                  ECGAnalyzeResult& result);
    void find_atrial_rhythm(const ECGData& data, const MeasurementsByChannels& measurements,
                            ECGAnalyzeResult& result);
    void find_supraventricular_tachycardia(const ECGData& data, const MeasurementsByChannels& measurements,
                                           ECGAnalyzeResult& result);
    void find_AB_rhythm(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result);
    void find_ventricular_tachycardia(const ECGData& data, const MeasurementsByChannels& measurements,
                                      ECGAnalyzeResult& result);
    void find_supraventricular_extrasystole(const ECGData& data, const MeasurementsByChannels& measurements,
                                            ECGAnalyzeResult& result);
    void find_ventricular_extrasystole_parasystole(const ECGData& data, const MeasurementsByChannels& measurements,
                                                   ECGAnalyzeResult& result);
    void find_AB_blockade_first_degree(const ECGData& data, const MeasurementsByChannels& measurements,
                                       ECGAnalyzeResult& result);
    void find_PQ_shortening_syndrome(const ECGData& data, const MeasurementsByChannels& measurements,
                                     ECGAnalyzeResult& result);
    void find_AB_blockade_second_degree(const ECGData& data, const MeasurementsByChannels& measurements,
                                        ECGAnalyzeResult& result);
    void find_pause_by_SA_blockade_or_sinus_node_stopping(const ECGData& data,
                                                          const MeasurementsByChannels& measurements,
                                                          ECGAnalyzeResult& result);
    void find_blocked_supraventricular_extrasystole(const ECGData& data, const MeasurementsByChannels& measurements,
                                                    ECGAnalyzeResult& result);
    void find_pause_by_AF(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result);
    void find_AB_blockade_third_degree(const ECGData& data, const MeasurementsByChannels& measurements,
                                       ECGAnalyzeResult& result);
    void find_WPW_syndrome(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result);
    void find_complete_blockade_right_leg(const ECGData& data, const MeasurementsByChannels& measurements,
                                          ECGAnalyzeResult& result);
    void find_complete_blockade_left_leg(const ECGData& data, const MeasurementsByChannels& measurements,
                                         ECGAnalyzeResult& result);
    void find_complete_blockade_front_branch_of_left_leg(const ECGData& data,
                                                         const MeasurementsByChannels& measurements,
                                                         ECGAnalyzeResult& result);
    void find_QT_prolongation(const ECGData& data, const MeasurementsByChannels& measurements,
                              ECGAnalyzeResult& result);
    void find_QT_shortening(const ECGData& data, const MeasurementsByChannels& measurements,
                            ECGAnalyzeResult& result);
    void find_acute_coronary_syndrome(const ECGData& data, const MeasurementsByChannels& measurements,
                                      ECGAnalyzeResult& result);
    void find_heart_attack(const ECGData& data, const MeasurementsByChannels& measurements, ECGAnalyzeResult& result);
    void find_left_ventricle_hypertrophy(const ECGData& data, const MeasurementsByChannels& measurements,
                                         ECGAnalyzeResult& result);

private:
    const Configuration& m_configuration;
    Log& m_log;
    ProgramState& m_state;
    Measurer& m_measurer;
};

// Whether the filtered signal of a lead between the end of complex j - 1 (T1,
// else J) and the start of complex j (P0, else N) has a slope steeper than 12
// degrees over five samples. No when a bound is missing, j is 0 or beyond the
// lead's marks; nothing past the end of a list or the signal is read.
bool find_artifacts_between_QRS_complexes(std::uint8_t lead, int complex, const ECGData& data,
                                          const MeasurementsByChannels& measurements);

// Signed slope angle in degrees between two samples of a lead's filtered
// signal, at a horizontal scale of 10 per sample (0 for equal positions).
double measure_angle_between_points(const ECGData& data, const MeasurementsByChannels& measurements,
                                    std::uint8_t lead, int first, int second);

} // namespace mirvan
