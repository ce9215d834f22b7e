#pragma once

#include <QPointer>

class ECGDocumentEditor;
class GlobalSettingsManager;
class PlotObjectSettingsManager;
class PlotVisualizationSettingsManager;
class RecordedSampleBuffer;
class SampleRecorder;
class UserSettingsManager;

// What a paper graph reads: the live buffer, the recorder, the editor and the
// four settings managers. A null member stands for the program's one.
struct GraphSources
{
    RecordedSampleBuffer* buffer = nullptr;
    SampleRecorder* recorder = nullptr;
    ECGDocumentEditor* editor = nullptr;
    GlobalSettingsManager* globalSettings = nullptr;
    UserSettingsManager* userSettings = nullptr;
    PlotVisualizationSettingsManager* visualSettings = nullptr;
    PlotObjectSettingsManager* plotObjectSettings = nullptr;
};

// The sources a graph holds, with every null member replaced by the
// program's one; guarded, as any of them may go first.
struct HeldGraphSources
{
    enum Use {
        Buffer = 0x01,
        Recorder = 0x02,
        Editor = 0x04,
        GlobalSettings = 0x08,
        UserSettings = 0x10,
        VisualSettings = 0x20,
        PlotObjectSettings = 0x40,
    };
    // Only the members named in `uses` are filled in (the program's one for a
    // null member); the others stay as given.
    HeldGraphSources(const GraphSources& sources, int uses);

    QPointer<RecordedSampleBuffer> buffer;
    QPointer<SampleRecorder> recorder;
    QPointer<ECGDocumentEditor> editor;
    QPointer<GlobalSettingsManager> globalSettings;
    QPointer<UserSettingsManager> userSettings;
    QPointer<PlotVisualizationSettingsManager> visualSettings;
    QPointer<PlotObjectSettingsManager> plotObjectSettings;
};
