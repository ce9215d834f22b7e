/*
 * Settles once, when a graph is built, which source objects it works with: a pointer handed in
 * wins, and the shared instance fills a gap only where the graph declared that use.
 */
#include "graphs/graphsources.h"

#include "devices/recordedsamplebuffer.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "settings/globalsettingsmanager.h"
#include "settings/plotobjectsettingsmanager.h"
#include "settings/usersettingsmanager.h"

namespace {

// The accessor is passed as a function and called only for a null pointer whose bit is set, so an
// undeclared source is not even asked for. With uses 0x05, a null recorder (0x02) stays null.
template <typename T> T* pick(T* given, int uses, int use, T* (*program)())
{
    return given || !(uses & use) ? given : program();
}

} // namespace

HeldGraphSources::HeldGraphSources(const GraphSources& sources, int uses)
    : buffer(pick(sources.buffer, uses, Buffer, &RecordedSampleBuffer::instance))
    , recorder(pick(sources.recorder, uses, Recorder, &SampleRecorder::instance))
    , editor(pick(sources.editor, uses, Editor, &ECGDocumentEditor::Instance))
    , globalSettings(
          pick(sources.globalSettings, uses, GlobalSettings, &GlobalSettingsManager::instance))
    , userSettings(pick(sources.userSettings, uses, UserSettings, &UserSettingsManager::instance))
    , visualSettings(pick(sources.visualSettings, uses, VisualSettings,
                          &PlotVisualizationSettingsManager::instance))
    , plotObjectSettings(pick(sources.plotObjectSettings, uses, PlotObjectSettings,
                              &PlotObjectSettingsManager::instance))
{
}
