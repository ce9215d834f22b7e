#pragma once

// Small records for the report and export tests.

#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"

#include <QDateTime>
#include <QString>

namespace reportfixtures {

// A record of `count` samples at `rate` Hz: every raw channel holds a
// different deterministic wave (sample i of raw channel c is
// (c * 37 + i * 13) % 4001 - 2000), every 8th sample a valid respiration
// value, the patient Ivanov Ivan Ivanovich (male, 175 cm, 80 kg, born
// 2 March 1960), recorded 5 June 2024 14:03:09 by "Petrov Petr".
ECGDocument makeRecord(const LeadSystemConversion& conversion, int count, int rate = 500);

// The raw value that makeRecord puts into sample i of raw channel c (1-12).
short rawValue(int channel, int i);

} // namespace reportfixtures
