#pragma once

#include "model/ecgdocument.h"

#include <QByteArray>

// The demo record that the demo device plays and the random test records
// start from: a synthetic twelve-lead ECG with respiration, made only with
// integer and basic floating-point arithmetic from fixed numbers, so that
// every build on every machine makes the same record.
//
//  - standard leads with respiration at 500 Hz, 6000 samples (12 s);
//  - 15 beats 400 samples apart (75 per minute), the first R peak at sample
//    200, so the record loops without a seam;
//  - P, Q, R, S and T waves of smooth shapes in every lead, in microvolts,
//    with III = II - I, aVR = -(I + II) / 2, aVL = I - II / 2,
//    aVF = II - I / 2 and an R wave that grows from V1 to V5;
//  - hardware beat mark 1 at each R peak;
//  - a little noise from a fixed seed;
//  - respiration at every 8th sample, 15 breaths per minute;
//  - device serial "D00000001", a fixed study time and a patient without
//    data born on the study's day: nothing in it depends on the day it is
//    made.
namespace demorecord {

constexpr int SamplingFrequency = 500;
constexpr int SampleCount = 6000;
constexpr int BeatCount = 15;
constexpr int BeatSpacing = 400;
constexpr int FirstBeat = 200;
constexpr int RespirationStep = 8;

ECGDocument makeDocument();

// The record in the main record format, as the resource holds it.
QByteArray makeFileBytes();

} // namespace demorecord
