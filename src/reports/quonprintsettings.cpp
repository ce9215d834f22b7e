/*
 * Keeps the print options in step with one group of an INI settings object: construction reads the
 * stored values and destruction writes the current ones back. A table ties the key of a boolean
 * option to its member and default, and loading, saving, comparing and copying walk that table.
 * The two integer options stand outside it and are named by hand in those four methods, so a
 * further integer has to be added to all four, a further boolean to the table.
 */
#include "reports/quonprintsettings.h"

#include "reports/quonsettings.h"

#include <array>

namespace {

struct Flag
{
    // The spelling is the one stored in the file and can differ from the member's, as in
    // AutoPrintRhytmOnArrhythmia; changing it would lose the stored value.
    const char* key;
    bool QuonPrintSettings::*field;
    bool fallback;
};

// The twelve flags in the order of the file.
const std::array<Flag, 12> flags{{
    {"PrintRhythmogram", &QuonPrintSettings::printRhythmogram, false},
    {"PrintHistogram", &QuonPrintSettings::printHistogram, false},
    {"PrintScatterogram", &QuonPrintSettings::printScatterogram, false},
    {"AutoMeasurements", &QuonPrintSettings::autoMeasurements, false},
    {"AutoPrintRhytmOnArrhythmia", &QuonPrintSettings::autoPrintRhythmOnArrhythmia, false},
    {"PrintGrid", &QuonPrintSettings::printGrid, false},
    {"PrintTKC", &QuonPrintSettings::printTKC, false},
    {"PrintAnalizeReport", &QuonPrintSettings::printAnalizeReport, false},
    {"PrintInterpretation", &QuonPrintSettings::printInterpretation, false},
    {"PrintAxes", &QuonPrintSettings::printAxes, false},
    {"PrintQR", &QuonPrintSettings::printQR, true},
    {"PrintHeader", &QuonPrintSettings::printHeader, true},
}};

const QString printGroup = QStringLiteral("print");

} // namespace

QuonPrintSettings::QuonPrintSettings(QuonSettings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings ? settings : quon_setting())
{
    loadFromFile();
}

QuonPrintSettings::~QuonPrintSettings()
{
    // Runs for a short-lived instance too, so its values replace the stored ones; the settings
    // object must still exist here.
    saveToFile();
}

void QuonPrintSettings::loadFromFile()
{
    // The named local keeps the group entered until the function returns; an unnamed temporary
    // would leave it at once and the keys would be looked up outside it.
    const QuonSettings::Group values(m_settings, printGroup);
    printAnalysis = values->value(QStringLiteral("PrintAnalysis"), 0).toInt();
    for (const Flag& flag : flags)
        this->*flag.field = values->value(QLatin1String(flag.key), flag.fallback).toBool();
    rhythmChannel = values->value(QStringLiteral("RhythmChannel"), 0).toInt();
}

void QuonPrintSettings::saveToFile()
{
    const QuonSettings::Group values(m_settings, printGroup);
    values->setValue(QStringLiteral("PrintAnalysis"), printAnalysis);
    for (const Flag& flag : flags)
        values->setValue(QLatin1String(flag.key), this->*flag.field);
    values->setValue(QStringLiteral("RhythmChannel"), rhythmChannel);
}

bool QuonPrintSettings::compare(const QuonPrintSettings* other) const
{
    if (!other)
        return false;
    for (const Flag& flag : flags) {
        if (this->*flag.field != other->*flag.field)
            return false;
    }
    return printAnalysis == other->printAnalysis && rhythmChannel == other->rhythmChannel;
}

void QuonPrintSettings::copyTo(QuonPrintSettings* target) const
{
    if (!target)
        return;
    target->printAnalysis = printAnalysis;
    for (const Flag& flag : flags)
        target->*flag.field = this->*flag.field;
    target->rhythmChannel = rhythmChannel;
}

QuonPrintSettings* quon_print_settings()
{
    static QuonPrintSettings* const instance = new QuonPrintSettings();
    return instance;
}
