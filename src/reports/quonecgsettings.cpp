/*
 * Moves a set of recording options between public fields and two settings groups, turns option
 * values into display texts and the gain into a chart factor. The constructor loads the fields and
 * the destructor saves them; between the two, callers change the fields directly, and nothing
 * reaches the settings until saveToFile runs. Both lead-system records live in one group and go
 * through the same load and save helpers, told apart by a key prefix. Numbers are taken from the
 * settings unchecked, so the lookups at the end have to cope with values outside their tables.
 */
#include "reports/quonecgsettings.h"

#include "reports/quonsettings.h"

#include <QStringList>
#include <QVariant>

#include <array>
#include <cmath>
#include <utility>

namespace {

// Default of Group1 in both records and of Group4 in the standard one. It has to stay above
// standardKeys, which copies it during static initialization; within one source file that runs in
// order of definition.
const QString allTwelveLeads = QStringLiteral("I,II,III,aVR,aVL,aVF,V1,V2,V3,V4,V5,V6");

// One row of a display table. The text stays an untranslated literal, marked for the translation
// tools by QT_TRANSLATE_NOOP, and is translated at each lookup, so the tables can be built before
// a translator is installed.
template <typename Enum>
struct OptionText
{
    Enum value;
    const char* text;
};

const std::array<OptionText<QuonECGSettings::PatientCableType>, 3> cableTexts{{
    {QuonECGSettings::PatientCableType::Wires3, QT_TRANSLATE_NOOP("QuonECGSettings", "3 пров.")},
    {QuonECGSettings::PatientCableType::Wires5, QT_TRANSLATE_NOOP("QuonECGSettings", "5 пров.")},
    {QuonECGSettings::PatientCableType::Wires10, QT_TRANSLATE_NOOP("QuonECGSettings", "10 пров.")},
}};

// The array sizes are written by hand: a new option needs a higher count as well as a row. A count
// above the number of rows would leave a row with value 0 and a null text.
const std::array<OptionText<QuonECGSettings::RegistrationTime>, 8> registrationTimeTexts{{
    {QuonECGSettings::RegistrationTime::Seconds3, QT_TRANSLATE_NOOP("QuonECGSettings", "3 секунды")},
    {QuonECGSettings::RegistrationTime::Seconds4, QT_TRANSLATE_NOOP("QuonECGSettings", "4 секунды")},
    {QuonECGSettings::RegistrationTime::Seconds6, QT_TRANSLATE_NOOP("QuonECGSettings", "6 секунд")},
    {QuonECGSettings::RegistrationTime::Seconds8, QT_TRANSLATE_NOOP("QuonECGSettings", "8 секунд")},
    {QuonECGSettings::RegistrationTime::Seconds10, QT_TRANSLATE_NOOP("QuonECGSettings", "10 секунд")},
    {QuonECGSettings::RegistrationTime::Seconds16, QT_TRANSLATE_NOOP("QuonECGSettings", "16 секунд")},
    {QuonECGSettings::RegistrationTime::Seconds24, QT_TRANSLATE_NOOP("QuonECGSettings", "24 секунды")},
    {QuonECGSettings::RegistrationTime::FourRRIntervals, QT_TRANSLATE_NOOP("QuonECGSettings", "4RR интервала")},
}};

const std::array<OptionText<QuonECGSettings::Anticipation>, 4> anticipationTexts{{
    {QuonECGSettings::Anticipation::Off, QT_TRANSLATE_NOOP("QuonECGSettings", "Выключено")},
    {QuonECGSettings::Anticipation::Seconds1, QT_TRANSLATE_NOOP("QuonECGSettings", "1 секунда")},
    {QuonECGSettings::Anticipation::Seconds2, QT_TRANSLATE_NOOP("QuonECGSettings", "2 секунды")},
    {QuonECGSettings::Anticipation::Seconds3, QT_TRANSLATE_NOOP("QuonECGSettings", "3 секунды")},
}};

const std::array<OptionText<QuonECGSettings::StartMode>, 4> startModeTexts{{
    {QuonECGSettings::StartMode::StartByButton, QT_TRANSLATE_NOOP("QuonECGSettings", "по кнопке")},
    {QuonECGSettings::StartMode::StartByTimer, QT_TRANSLATE_NOOP("QuonECGSettings", "по таймеру")},
    {QuonECGSettings::StartMode::StartByArithmia, QT_TRANSLATE_NOOP("QuonECGSettings", "аритмия")},
    {QuonECGSettings::StartMode::StartByProbes, QT_TRANSLATE_NOOP("QuonECGSettings", "пробы")},
}};

const std::array<OptionText<QuonECGSettings::AntitremorFilter>, 5> antitremorTexts{{
    {QuonECGSettings::AntitremorFilter::Hz25, QT_TRANSLATE_NOOP("QuonECGSettings", "25Гц")},
    {QuonECGSettings::AntitremorFilter::Hz30, QT_TRANSLATE_NOOP("QuonECGSettings", "30Гц")},
    {QuonECGSettings::AntitremorFilter::Hz35, QT_TRANSLATE_NOOP("QuonECGSettings", "35Гц")},
    {QuonECGSettings::AntitremorFilter::Hz40, QT_TRANSLATE_NOOP("QuonECGSettings", "40Гц")},
    {QuonECGSettings::AntitremorFilter::Hz45, QT_TRANSLATE_NOOP("QuonECGSettings", "45Гц")},
}};

// The translated text of a value, or the fallback (not translated).
template <typename Enum, std::size_t N>
QString optionText(const std::array<OptionText<Enum>, N>& table, Enum value, const QString& fallback)
{
    // The first matching row wins. The tr context is the class name and must match the one given
    // to QT_TRANSLATE_NOOP in the tables, or the untranslated text is returned.
    for (const OptionText<Enum>& entry : table) {
        if (entry.value == value)
            return QuonECGSettings::tr(entry.text);
    }
    // Reached when a number from the file has no row, for example a registration time of 7.
    return fallback;
}

// Gains in tenths of mm/mV and the live chart's factor for each, kept as the
// single-precision values the chart was tuned with.
const std::array<std::pair<double, float>, 5> gainFactors{{
    {25.0, 0.35f},
    {50.0, 0.7f},
    {100.0, 1.4f},
    {200.0, 2.8f},
    {400.0, 5.6f},
}};

// A lead group is a comma-joined text. A hand-edited file may hold it
// without quotes, which the settings class reads as a list of texts.
QString groupText(const QVariant& value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    // A single lead such as II has no comma and arrives as plain text even without quotes, so it
    // needs no joining.
    return value.toString();
}

// What differs between the two records in the settings. The prefix keeps their keys apart inside
// the shared group: the standard record uses "Group1", the user record "UserGroup1".
struct LeadSystemKeys
{
    QString prefix;
    int defaultSystem;
    QString defaultGroup4;
};

const LeadSystemKeys standardKeys{QString(), static_cast<int>(LeadSystems::LeadSystem::Standart), allTwelveLeads};
const LeadSystemKeys userKeys{QStringLiteral("User"), static_cast<int>(LeadSystems::LeadSystem::User), QString()};

// Defaults stand in for missing keys only: a group stored as an empty text stays empty and does
// not fall back to the twelve leads.
void loadRecord(const QuonSettings::Group& group, const LeadSystemKeys& keys, LeadSystems& record)
{
    record.leadSystem = group->value(keys.prefix + QStringLiteral("LeadSystem"), keys.defaultSystem).toInt();
    record.groups = group->value(keys.prefix + QStringLiteral("Groups"), 0).toInt();
    record.selectedGroup = group->value(keys.prefix + QStringLiteral("SelectedGroup"), 0).toInt();
    // The fallback text takes the same path through the parser as a stored text, so a default
    // group and the same group read from the file end up in the same form.
    const auto readGroup = [&](const char* key, const QString& fallback) {
        return LeadSystems::standartLeadGroupFromString(
            groupText(group->value(keys.prefix + QLatin1String(key), fallback)));
    };
    record.group1 = readGroup("Group1", allTwelveLeads);
    record.group2 = readGroup("Group2", QString());
    record.group3 = readGroup("Group3", QString());
    record.group4 = readGroup("Group4", keys.defaultGroup4);
}

// Has to use the same keys and prefix as loadRecord; a key spelled differently here would be
// written but not found at the next load, which would then give the default.
void saveRecord(const QuonSettings::Group& group, const LeadSystemKeys& keys, const LeadSystems& record)
{
    group->setValue(keys.prefix + QStringLiteral("LeadSystem"), record.leadSystem);
    group->setValue(keys.prefix + QStringLiteral("Groups"), record.groups);
    group->setValue(keys.prefix + QStringLiteral("SelectedGroup"), record.selectedGroup);
    group->setValue(keys.prefix + QStringLiteral("Group1"), LeadSystems::standartLeadGroupToString(record.group1));
    group->setValue(keys.prefix + QStringLiteral("Group2"), LeadSystems::standartLeadGroupToString(record.group2));
    group->setValue(keys.prefix + QStringLiteral("Group3"), LeadSystems::standartLeadGroupToString(record.group3));
    group->setValue(keys.prefix + QStringLiteral("Group4"), LeadSystems::standartLeadGroupToString(record.group4));
}

// Everything of a record but its lead-system number.
bool sameGroups(const LeadSystems& a, const LeadSystems& b)
{
    return a.groups == b.groups && a.selectedGroup == b.selectedGroup && a.group1 == b.group1
        && a.group2 == b.group2 && a.group3 == b.group3 && a.group4 == b.group4;
}

// Covers the same fields as sameGroups. A field added to one belongs in the other too, or a copied
// record could compare as different or a difference go unnoticed.
void copyGroups(const LeadSystems& from, LeadSystems& to)
{
    to.groups = from.groups;
    to.selectedGroup = from.selectedGroup;
    to.group1 = from.group1;
    to.group2 = from.group2;
    to.group3 = from.group3;
    to.group4 = from.group4;
}

// The number is cast without a check against the enumerators; the fixed qint32 base makes that
// well defined for any int. The fallback applies to a missing key only: text that is no number
// gives 0, which is Hz25 for the antitremor filter and no enumerator at all for the cable.
template <typename Enum>
Enum readEnum(const QuonSettings::Group& group, const char* key, Enum fallback)
{
    return static_cast<Enum>(group->value(QLatin1String(key), static_cast<int>(fallback)).toInt());
}

// Stores the enumerator's number, so these numbers are part of the file format: renumbering an
// enumerator would change the meaning of files already saved.
template <typename Enum>
void writeEnum(const QuonSettings::Group& group, const char* key, Enum value)
{
    group->setValue(QLatin1String(key), static_cast<int>(value));
}

} // namespace

// The settings object is kept as a plain pointer and not owned. It must outlive this object,
// because the destructor still writes through it.
QuonECGSettings::QuonECGSettings(QuonSettings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings ? settings : quon_setting())
{
    // The user record starts with the three numbers at 0 like the standard
    // one; the file (or its defaults) sets them.
    loadFromFile();
}

QuonECGSettings::~QuonECGSettings()
{
    // Applies to every instance, including one that served only as a working copy: destroying it
    // writes its fields over what another instance on the same settings saved before.
    saveToFile();
}

void QuonECGSettings::loadFromFile()
{
    {
        // The inner block ends this Group before the one for "ecg" is created, so the two are not
        // open at the same time. saveToFile keeps the same order.
        const QuonSettings::Group group(m_settings, QStringLiteral("LeadSystem"));
        loadRecord(group, standardKeys, standardLeadSystem);
        loadRecord(group, userKeys, userLeadSystem);
    }
    const QuonSettings::Group group(m_settings, QStringLiteral("ecg"));
    // The defaults here repeat the initial values of the fields in the class; change both
    // together.
    patientCableType = readEnum(group, "PatientCableType", PatientCableType::Wires10);
    registrationTime = readEnum(group, "RegistrationTime", RegistrationTime::Seconds6);
    anticipation = readEnum(group, "Anticipation", Anticipation::Off);
    startOnTimer = group->value(QStringLiteral("StartOnTimer"), 0).toInt();
    samplingMode = group->value(QStringLiteral("SamplingMode"), 0).toInt();
    startOnArrhythmiaPercent = group->value(QStringLiteral("StartOnArrhythmiaPercent"), 0).toInt();
    sendingOverGSM = group->value(QStringLiteral("SendingOverGSM"), 0).toInt();
    recordToArchive = group->value(QStringLiteral("RecordToArchive"), 1).toInt();
    driftFilter = group->value(QStringLiteral("DriftFilter"), false).toBool();
    filters = group->value(QStringLiteral("Filters"), 1).toInt();
    antitremorFilter = readEnum(group, "AntitremorFilter", AntitremorFilter::Hz35);
    printOnThermoprinter = group->value(QStringLiteral("PrintOnThermoprinter"), 0).toInt();
    // The keys of speed and gain do not follow the field names. Despite its key, "gainMode" holds
    // the gain itself in mm/mV, such as 2.5, and not the number of a mode.
    speed = group->value(QStringLiteral("current_speed_mm_per_sec"), 10.0).toDouble();
    gain = group->value(QStringLiteral("gainMode"), 2.5).toDouble();
    startMode = readEnum(group, "StartMode", StartMode::StartByButton);
}

// Writes every field, also those still at their default. After the first save all keys exist, so a
// default changed later in loadFromFile no longer affects that file.
void QuonECGSettings::saveToFile()
{
    {
        const QuonSettings::Group group(m_settings, QStringLiteral("LeadSystem"));
        saveRecord(group, standardKeys, standardLeadSystem);
        saveRecord(group, userKeys, userLeadSystem);
    }
    const QuonSettings::Group group(m_settings, QStringLiteral("ecg"));
    writeEnum(group, "PatientCableType", patientCableType);
    writeEnum(group, "RegistrationTime", registrationTime);
    writeEnum(group, "Anticipation", anticipation);
    group->setValue(QStringLiteral("StartOnTimer"), startOnTimer);
    group->setValue(QStringLiteral("SamplingMode"), samplingMode);
    group->setValue(QStringLiteral("StartOnArrhythmiaPercent"), startOnArrhythmiaPercent);
    group->setValue(QStringLiteral("SendingOverGSM"), sendingOverGSM);
    group->setValue(QStringLiteral("RecordToArchive"), recordToArchive);
    group->setValue(QStringLiteral("DriftFilter"), driftFilter);
    group->setValue(QStringLiteral("Filters"), filters);
    writeEnum(group, "AntitremorFilter", antitremorFilter);
    group->setValue(QStringLiteral("PrintOnThermoprinter"), printOnThermoprinter);
    group->setValue(QStringLiteral("current_speed_mm_per_sec"), speed);
    group->setValue(QStringLiteral("gainMode"), gain);
    writeEnum(group, "StartMode", startMode);
}

bool QuonECGSettings::compare(const QuonECGSettings* other) const
{
    if (!other)
        return false;
    // Two objects that differ only in speed count as equal, although copyTo copies the speed. A
    // caller that has to notice a new speed or gain must compare those fields itself.
    return patientCableType == other->patientCableType
        && standardLeadSystem.leadSystem == other->standardLeadSystem.leadSystem
        && sameGroups(standardLeadSystem, other->standardLeadSystem)
        && sameGroups(userLeadSystem, other->userLeadSystem) && registrationTime == other->registrationTime
        && anticipation == other->anticipation && startOnTimer == other->startOnTimer
        && samplingMode == other->samplingMode && startOnArrhythmiaPercent == other->startOnArrhythmiaPercent
        && sendingOverGSM == other->sendingOverGSM && recordToArchive == other->recordToArchive
        && driftFilter == other->driftFilter && filters == other->filters
        && antitremorFilter == other->antitremorFilter && printOnThermoprinter == other->printOnThermoprinter
        && startMode == other->startMode;
}

void QuonECGSettings::copyTo(QuonECGSettings* target) const
{
    // With a null target nothing happens, and copying onto itself is skipped.
    if (!target || target == this)
        return;
    // Changes only the target's fields in memory. Its settings pointer is left alone, so a later
    // save of the target goes to its own settings.
    target->patientCableType = patientCableType;
    target->standardLeadSystem.leadSystem = standardLeadSystem.leadSystem;
    copyGroups(standardLeadSystem, target->standardLeadSystem);
    copyGroups(userLeadSystem, target->userLeadSystem);
    target->registrationTime = registrationTime;
    target->anticipation = anticipation;
    target->startOnTimer = startOnTimer;
    target->samplingMode = samplingMode;
    target->startOnArrhythmiaPercent = startOnArrhythmiaPercent;
    target->sendingOverGSM = sendingOverGSM;
    target->recordToArchive = recordToArchive;
    target->driftFilter = driftFilter;
    target->filters = filters;
    target->antitremorFilter = antitremorFilter;
    target->printOnThermoprinter = printOnThermoprinter;
    target->speed = speed;
    target->gain = gain;
    target->startMode = startMode;
}

QString QuonECGSettings::getString(PatientCableType cable)
{
    return optionText(cableTexts, cable, QStringLiteral("?????"));
}

QString QuonECGSettings::getString(LeadSystems::LeadSystem system)
{
    return LeadSystems::leadSystemName(system);
}

QString QuonECGSettings::getString(RegistrationTime time)
{
    return optionText(registrationTimeTexts, time, QStringLiteral("?????"));
}

// Unlike the cable and the time, an unknown value gives an empty text here and no question marks.
QString QuonECGSettings::getString(Anticipation anticipation)
{
    return optionText(anticipationTexts, anticipation, QString());
}

QString QuonECGSettings::getString(const StartMode& mode)
{
    return optionText(startModeTexts, mode, QStringLiteral("???"));
}

QString QuonECGSettings::getString(const AntitremorFilter& filter)
{
    return optionText(antitremorTexts, filter, QStringLiteral("???"));
}

double QuonECGSettings::gainValue() const
{
    // Truncated toward zero as a double, so that no gain read from the file
    // (huge, or not a number) is cast out of an int's range.
    const double tenths = std::trunc(gain * 10.0);
    // Exact comparison works because both sides are whole numbers: a gain of 2.59 gives 25.9,
    // truncated to 25, and matches the first row, while 2.6 gives 26 and ends at 1.0. Not-a-number
    // equals no row. The factor is widened from float, so 0.35f comes back as about 0.34999999 and
    // does not equal the double 0.35.
    for (const auto& [gainTenths, factor] : gainFactors) {
        if (tenths == gainTenths)
            return static_cast<double>(factor);
    }
    return 1.0;
}

LeadSystems::LeadSystem QuonECGSettings::leadSystem() const
{
    // A plain cast: a number from the file that names no lead system is passed on as it is.
    return static_cast<LeadSystems::LeadSystem>(standardLeadSystem.leadSystem);
}

QuonECGSettings* quon_ecg_settings()
{
    // The object is never deleted, so its destructor does not save it. Changes to this instance
    // reach the settings only through an explicit saveToFile.
    static QuonECGSettings* const instance = new QuonECGSettings();
    return instance;
}
