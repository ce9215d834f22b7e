#include "analysis/measurer.h"

#include "analysis/axisangle.h"

namespace mirvan {

Measurer::Measurer(Configuration& configuration, ProgramState& state, Log& log,
                   ECGDataPreparer& preparer) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
    , m_preparer(preparer)
{ }

// The stages below are not built yet: each leaves the records and the run
// state as they are.

// --- QRS detection ---

void Measurer::find_qrs(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

// --- Base-line search ---

void Measurer::find_base_line(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

// --- Fiducial points (wave delineation) ---

void Measurer::find_all_fiducial_points(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

// --- Alignment and all-lead measurements ---

void Measurer::order_measurements_for_global_measurements(ECGData& /*data*/,
                                                          MeasurementsByChannels& /*measurements*/)
{ }

void Measurer::calculate_global_measurements(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::copy_N_J_points_to_all_PQRST(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::repair_data(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::check_big_difference_between_N_and_J(ECGData& /*data*/,
                                                    MeasurementsByChannels& /*measurements*/)
{ }

// --- Mark table ---

void Measurer::correct_P0_P_T_position(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::create_full_PQRST_annotation(unsigned char /*lead*/, ECGData& /*data*/,
                                            MeasurementsByChannels& /*measurements*/)
{ }

// --- P waves over all leads ---

void Measurer::write_P_to_global_intervals(const ECGData& /*data*/, MeasurementsByChannels& /*measurements*/)
{ }

void Measurer::process_P(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

// --- Per-complex measurements ---

void Measurer::measure(ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

void Measurer::measure(unsigned char /*lead*/, bool& /*flag*/, ECGData& /*data*/,
                       MeasurementsByChannels& /*measurements*/)
{ }

void Measurer::calculate_measurements(unsigned char /*lead*/, bool /*flag*/, ECGData& /*data*/,
                                      MeasurementsByChannels& /*measurements*/)
{ }

// --- Lead polarity flip ---

void Measurer::flip_channel(unsigned char /*lead*/, ECGData& /*data*/, MeasurementsByChannels& /*measurements*/)
{ }

// --- Axes ---

void Measurer::calculate_axes_angles(const ECGData& /*data*/, MeasurementsByChannels& /*measurements*/) { }

double Measurer::calculate_angle_based_on_aVF(double aVF, double lead_I) noexcept
{
    return axis_angle(lead_I, aVF);
}

} // namespace mirvan
