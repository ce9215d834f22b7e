#pragma once

#include "model/recordedsample.h"

#include <QtGlobal>

#include <functional>
#include <vector>

namespace bench {

// Twelve leads of a 400-sample sine beat with a hardware beat mark at sample
// 100 of each beat; with respiration, a slow sine on every eighth sample.
std::vector<RecordedSample> syntheticSamples(int sampleCount, bool withResp);

// A message handler that drops every message, so that debug lines do not
// weigh on a measurement.
void quietMessages(QtMsgType, const QMessageLogContext&, const QString&);

// Runs the event loop until `done` holds or `ms` have passed; answers done().
bool waitFor(const std::function<bool()>& done, int ms);

} // namespace bench
