#pragma once

// Acquisition and display settings of the twelve-channel device family, kept
// in groups "LeadSystem" and "ecg" of the twelve-channel settings file: the
// patient cable, a standard and a user lead-system record with their lead
// groups, record length, start mode, filters, and the speed and gain of the
// live chart. Loaded when created, saved when destroyed.

#include "reports/leadsystems.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

class QuonSettings;

class QuonECGSettings : public QObject
{
    Q_OBJECT
public:
    // Number of electrode wires.
    enum class PatientCableType : qint32 {
        Wires3 = 3,
        Wires5 = 5,
        Wires10 = 10,
    };

    // Record length in seconds, or four RR intervals.
    enum class RegistrationTime : qint32 {
        Seconds3 = 3,
        Seconds4 = 4,
        Seconds6 = 6,
        Seconds8 = 8,
        Seconds10 = 10,
        Seconds16 = 16,
        Seconds24 = 24,
        FourRRIntervals = 999,
    };

    // Seconds recorded before the start.
    enum class Anticipation : qint32 {
        Off = 0,
        Seconds1 = 1,
        Seconds2 = 2,
        Seconds3 = 3,
    };

    enum class StartMode : qint32 {
        StartByButton = 0,
        StartByTimer = 1,
        StartByArithmia = 2,
        StartByProbes = 3,
    };
    Q_ENUM(StartMode)

    // Cut-off of the anti-tremor filter: 25, 30, 35, 40, 45 Hz.
    enum class AntitremorFilter : qint32 {
        Hz25 = 0,
        Hz30 = 1,
        Hz35 = 2,
        Hz40 = 3,
        Hz45 = 4,
    };

    // A null settings object stands for the program's one (quon_setting()).
    explicit QuonECGSettings(QuonSettings* settings = nullptr, QObject* parent = nullptr);
    // Saves before the members go.
    ~QuonECGSettings() override;

    // Every field from the file; a missing key gives its default and a text
    // that is no number reads 0.
    void loadFromFile();
    void saveToFile();

    // Equal in everything but the user record's lead-system number, the
    // speed and the gain. A null other is never equal.
    bool compare(const QuonECGSettings* other) const;
    // Every field but the user record's lead-system number.
    void copyTo(QuonECGSettings* target) const;

    // Display texts of the option values; "?????", "???" or empty outside
    // the tables.
    static QString getString(PatientCableType cable);
    static QString getString(LeadSystems::LeadSystem system);
    static QString getString(RegistrationTime time);
    static QString getString(Anticipation anticipation);
    static QString getString(const StartMode& mode);
    static QString getString(const AntitremorFilter& filter);

    // The live chart's scale factor for the gain: 2.5, 5, 10, 20, 40 mm/mV
    // (tenths truncated) give 0.35, 0.7, 1.4, 2.8, 5.6 as single-precision
    // values; any other gain 1.0.
    double gainValue() const;

    // The standard record's lead-system number, the lead system the program
    // draws with.
    LeadSystems::LeadSystem leadSystem() const;

    PatientCableType patientCableType = PatientCableType::Wires10;
    LeadSystems standardLeadSystem{nullptr};
    LeadSystems userLeadSystem{nullptr};
    RegistrationTime registrationTime = RegistrationTime::Seconds6;
    Anticipation anticipation = Anticipation::Off;
    int startOnTimer = 0;
    int samplingMode = 0;
    int startOnArrhythmiaPercent = 0;
    int sendingOverGSM = 0;
    int recordToArchive = 1;
    bool driftFilter = false;
    int filters = 1;
    AntitremorFilter antitremorFilter = AntitremorFilter::Hz35;
    int printOnThermoprinter = 0;
    // mm/s.
    double speed = 10.0;
    // mm/mV.
    double gain = 2.5;
    StartMode startMode = StartMode::StartByButton;

private:
    QuonSettings* m_settings;
};

// The program's instance, loaded from the file on first use; it lives until
// the process ends.
QuonECGSettings* quon_ecg_settings();
