#pragma once

#include "analysis/configuration.h"
#include "analysis/ecganalyzer.h"
#include "analysis/ecganalyzeresult.h"
#include "analysis/ecgdata.h"
#include "analysis/ecgdatapreparer.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/measurer.h"
#include "analysis/printer.h"
#include "analysis/programstate.h"

#include <initializer_list>
#include <memory>
#include <vector>

// The workers of a run over hand-built records, for the interpretation, axis
// and printer tests. Debug output is off (log_level 0).
struct InterpretationRig
{
    InterpretationRig();

    // Beats at the given positions, at the given working rate.
    void setBeats(const std::vector<int>& times, double frequency = 1000);
    // Beats with these intervals, the first at 1000.
    void setIntervals(const std::vector<int>& intervals, double frequency = 1000);
    // A lead with n complexes (its per-complex arrays sized n + 50, zero).
    mirvan::Measurements& setComplexes(unsigned lead, int n);
    // A per-complex or all-lead list filled from values (sized to them, or
    // to at least minimumSize).
    static void fill(mirvan::utils::dynamic_array<double>& list, const std::vector<double>& values,
                     std::size_t minimumSize = 0);
    static void fill(mirvan::utils::dynamic_array<int>& list, const std::vector<int>& values,
                     std::size_t minimumSize = 0);
    mirvan::Measurements& all() { return measurements->measurements[0]; }
    bool has(unsigned code) const { return (result.diagnoses >> code) & 1u; }

    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::ECGDataPreparer preparer { configuration, state, log };
    mirvan::Measurer measurer { configuration, state, log, preparer };
    mirvan::ECGAnalyzer analyzer { configuration, log, state, measurer };
    mirvan::Printer printer { configuration, state, log };
    std::unique_ptr<mirvan::ECGData> data;
    std::unique_ptr<mirvan::MeasurementsByChannels> measurements;
    mirvan::ECGAnalyzeResult result;
};
