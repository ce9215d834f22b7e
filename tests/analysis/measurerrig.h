#pragma once

#include "analysis/measurer.h"

// A quiet measurer with the records of a run, for the fixtures that build a
// run by hand and call the measurement steps directly.
struct MeasurerRig {
    MeasurerRig() { configuration.log_level = 0; }

    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::ECGDataPreparer preparer { configuration, state, log };
    mirvan::Measurer measurer { configuration, state, log, preparer };
    mirvan::ECGData data;
    mirvan::MeasurementsByChannels measurements;
};
