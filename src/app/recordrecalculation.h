#pragma once

#include <QString>

class ECGDocumentEditor;
class MainWindowPrompts;
class QWidget;

// The recalculation: runs the automatic analysis over the editor's record and
// writes its findings into the record through the editor, whose change
// signals then reach the graph, the panels and the view models. The analysis
// runs synchronously in the caller's thread.
class RecordRecalculation
{
public:
    // The records hold 1000 sample units per millivolt; the analysis is told
    // so, since its detector and delineator thresholds are in millivolts.
    static constexpr int AnalysisGain = 1000;
    // The twelve standard leads I ... V6.
    static constexpr int LeadCount = 12;

    struct Outcome {
        // False when the record was empty and nothing was analysed.
        bool analysed = false;
        // The analysis's final state code and its text.
        int code = 0;
        QString text;
        // The findings were written into the record (only on code 0).
        bool applied() const { return analysed && code == 0; }
    };

    // Analyses the editor's current record: each lead goes in less its own
    // mean, all leads cut to the shortest. Only a run that ends in code 0
    // changes the record; any other code keeps it as it was and is answered
    // for the caller to report.
    static Outcome run(ECGDocumentEditor& editor);

    // The recalculation as the window runs it: an analysis that ends in
    // another code than 0 is shown to the user ("Ошибка", failureText()).
    static Outcome recalculate(ECGDocumentEditor& editor, MainWindowPrompts& prompts, QWidget* window);
    // "Анализ не выполнен (код %1): %2" with the analysis's code and text.
    static QString failureText(const Outcome& outcome);
};
