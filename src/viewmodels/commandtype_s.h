#pragma once

#include <QMetaType>

// The numbers of the application's commands. 0 and numbers above 37 are not
// commands. Every command is an action registered under its number in
// ApplicationCommandVM.
enum class commandtype_s : int {
    CommandNewFile = 1,
    CommandOpenFile = 2,
    CommandSaveFile = 3,
    CommandSaveFileAs = 4,
    CommandTestFile = 5,
    CommandShowDatabase = 6,
    CommandDeviceMemory = 7,
    CommandDeviceFilesSync = 8,
    CommandFinishStudy = 9,
    CommandExportPDF = 10,
    CommandExportMITBIH = 11,
    CommandExportDICOM = 12,
    CommandUndo = 13,
    CommandRedo = 14,
    CommandRulerTool = 15,
    CommandZoomTool = 16,
    CommandCalculatedParams = 17,
    CommandStudyData = 18,
    CommandPatientData = 19,
    CommandRecalculation = 20,
    CommandVSR = 21,
    CommandRhytmogram = 22,
    CommandScatterChart = 23,
    CommandHistogram = 24,
    CommandSettings = 25,
    CommandScreenCalibration = 26,
    CommandAbout = 27,
    CommandConnection = 28,
    CommandDeviceSearch = 29,
    CommandPlay = 30,
    CommandRecord = 31,
    CommandStop = 32,
    CommandRemoveAll = 33,
    CommandFilter50 = 34,
    CommandFilter60 = 35,
    CommandFilterAT = 36,
    CommandFilterAD = 37,
};

// The name the signal and invokable signatures use.
using commandtype_t = commandtype_s;

Q_DECLARE_METATYPE(commandtype_s)
