#pragma once

// Print options of the twelve-channel device family, kept in group "print"
// of the twelve-channel settings file. Loaded when created, saved when
// destroyed. The printed channel lists read the rhythm channel.

#include <QObject>

class QuonSettings;

class QuonPrintSettings : public QObject
{
    Q_OBJECT
public:
    // A null settings object stands for the program's one (quon_setting()).
    explicit QuonPrintSettings(QuonSettings* settings = nullptr, QObject* parent = nullptr);
    // Saves before the members go.
    ~QuonPrintSettings() override;

    void loadFromFile();
    void saveToFile();
    // All fourteen fields equal; a null other is never equal.
    bool compare(const QuonPrintSettings* other) const;
    void copyTo(QuonPrintSettings* target) const;

    int printAnalysis = 0;
    bool printRhythmogram = false;
    bool printHistogram = false;
    bool printScatterogram = false;
    bool autoMeasurements = false;
    bool autoPrintRhythmOnArrhythmia = false;
    bool printGrid = false;
    bool printTKC = false;
    bool printAnalizeReport = false;
    bool printInterpretation = false;
    bool printAxes = false;
    bool printQR = true;
    bool printHeader = true;
    // 0 none, 1 lead I, 2 lead II, 3 lead III.
    int rhythmChannel = 0;

private:
    QuonSettings* m_settings;
};

// The program's instance, loaded from the file on first use; it lives until
// the process ends.
QuonPrintSettings* quon_print_settings();
