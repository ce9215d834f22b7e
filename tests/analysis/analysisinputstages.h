#pragma once

// The input steps of an analysis run on a recording, shared by the suites
// that check later stages against reference annotations.

#include "analysis/configuration.h"
#include "analysis/ecgdata.h"
#include "analysis/ecgdatapreparer.h"
#include "analysis/ecgdatareader.h"
#include "analysis/filter.h"
#include "analysis/log.h"
#include "analysis/programstate.h"

#include "support/wfdbtestreader.h"

#include <vector>

// The reading, preparation and filter steps of a run, as the driver calls them.
struct InputStages {
    InputStages() { configuration.log_level = 0; }

    // The first leadCount slots of the leads go to the library.
    void run(const wfdbtest::LibraryLeads& leads, int rate, int gain, unsigned char leadCount = 12);

    std::vector<int> signal(unsigned lead) const
    {
        return std::vector<int>(data.signal[lead].begin(), data.signal[lead].begin() + data.samples_number);
    }
    std::vector<int> filtered(unsigned lead) const
    {
        return std::vector<int>(data.filtered_signal[lead].begin(),
                                data.filtered_signal[lead].begin() + data.samples_number);
    }

    mirvan::Configuration configuration;
    mirvan::ProgramState state;
    mirvan::Log log { configuration };
    mirvan::ECGDataReader reader { configuration, state, log };
    mirvan::ECGDataPreparer preparer { configuration, state, log };
    mirvan::Filter filter { configuration, state, log };
    mirvan::ECGData data;
    // The input samples of every lead as the reader left them, when kept.
    std::vector<std::vector<int>> before;
    bool keepInput = true;
};

// Takes a lead's mean (rounded) off each of its samples: the recordings
// carry offsets of several millivolts that the input check refuses.
void subtractMean(std::vector<int>& lead);

// Samples start ... start + length - 1 of the leads (which must hold them),
// each lead less its mean over them.
wfdbtest::LibraryLeads windowLessMean(const wfdbtest::LibraryLeads& leads, long long start, long long length);

// Twelve present leads of a saw tooth at the given rate: lead k is
// (t (k + 3)) mod 200 - 100 at sample t.
wfdbtest::LibraryLeads sawtoothLeads(int samples, int rate);

// Twelve leads of a synthetic sinus rhythm at the given rate and heart rate,
// in microvolts (gain 1000): each lead the same P-QRS-T shape scaled by its
// own factor (sign included), R 1 mV in lead I. Beat peaks come out in
// `peaks` (sample indexes of the caller's samples, no padding).
wfdbtest::LibraryLeads syntheticTwelveLeads(int rate, int seconds, int beatsPerMinute,
                                            std::vector<int>* peaks = nullptr);

// The leads converted to another rate by the library's rate converter (slots
// without a lead stay zero).
wfdbtest::LibraryLeads convertedLeads(const wfdbtest::LibraryLeads& source, int rate);

// The first ten (or `seconds`) seconds of a recording at a rate (converted by
// the library's rate converter), each lead less its mean when asked (the QT
// and MIT recordings carry offsets of several millivolts that the input check
// refuses). False, with the reason in error, when it cannot be read or is
// shorter.
bool recordingWindow(const QString& header, int rate, bool lessMean, wfdbtest::LibraryLeads& out, QString& error,
                     int seconds = 10);
