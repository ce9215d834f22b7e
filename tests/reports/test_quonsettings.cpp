/*
 * Checks how two settings records, one for ECG recording and one for printing, load from an INI
 * file, save to it, compare and copy. Each record is built on a QuonSettings object that names the
 * file, takes its fields from there, and writes them back on saveToFile or on destruction. That
 * object must therefore be declared before the records, so that it outlives them. The tests run
 * from defaults through saved keys and types to damaged values, and end with the fields that
 * compare and copyTo cover.
 */
#include "reports/quonecgsettings.h"
#include "reports/quonprintsettings.h"
#include "reports/quonsettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using Lead = LeadSystems::StandartLeadsNames;
using ECG = QuonECGSettings;

namespace {

// The order matters as well as the content: groups compare as lists, and this is the order in
// which the saved key Group1 spells them out.
const LeadSystems::LeadGroup allTwelve{Lead::I,  Lead::II, Lead::III, Lead::aVR, Lead::aVL, Lead::aVF,
                                       Lead::V1, Lead::V2, Lead::V3,  Lead::V4,  Lead::V5,  Lead::V6};

// Gives each test its own empty directory, so a file saved by one test cannot supply the starting
// values of another.
class QuonSettingsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without a
    // usable directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Only joins the names and creates nothing, so a test that has not written the file starts
    // without one.
    QString path(const QString& name = QStringLiteral("quonix.ini")) const { return dir.filePath(name); }

    // Must run before the settings object is opened on the same path. The QFile closes when this
    // function returns, which puts the whole text on disk. A failed ASSERT here leaves only this
    // helper and not the calling test, but it still marks the test as failed.
    void writeFile(const QByteArray& text, const QString& name = QStringLiteral("quonix.ini")) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    // Every field away from its default.
    static void changeEveryField(ECG& s)
    {
        s.patientCableType = ECG::PatientCableType::Wires5;
        s.standardLeadSystem.leadSystem = 4;
        s.standardLeadSystem.groups = 2;
        s.standardLeadSystem.selectedGroup = 1;
        // Two leads make a value with a comma, which the file holds in quotes, while the single
        // lead of group4 is stored bare. The key table in the save test relies on both forms.
        s.standardLeadSystem.group2 = {Lead::V1, Lead::V2};
        s.standardLeadSystem.group4 = {Lead::I};
        s.userLeadSystem.leadSystem = 3;
        s.userLeadSystem.groups = 1;
        s.userLeadSystem.selectedGroup = 3;
        s.userLeadSystem.group1 = {Lead::II, Lead::Rheo};
        s.userLeadSystem.group3 = {Lead::aVF};
        // This choice is stored as 999, unlike the timed ones, whose stored number is their count
        // of seconds.
        s.registrationTime = ECG::RegistrationTime::FourRRIntervals;
        s.anticipation = ECG::Anticipation::Seconds2;
        s.startOnTimer = 7;
        s.samplingMode = 2;
        s.startOnArrhythmiaPercent = 15;
        s.sendingOverGSM = 1;
        s.recordToArchive = 0;
        s.driftFilter = true;
        s.filters = 3;
        s.antitremorFilter = ECG::AntitremorFilter::Hz45;
        s.printOnThermoprinter = 1;
        // 12.5 and 20.0 are exact in binary, so the tests can compare them with == after a trip
        // through text. The fraction in 12.5 also shows that the speed is not cut to an integer.
        s.speed = 12.5;
        s.gain = 20.0;
        s.startMode = ECG::StartMode::StartByProbes;
    }

    // Removes the directory when the fixture is destroyed. That is after the locals of the test
    // body are gone, so records that save in their destructors still find it.
    QTemporaryDir dir;
};

} // namespace

TEST_F(QuonSettingsTest, DefaultsWithoutAFile)
{
    // Nothing has been written at this path, so every value below comes from the records' own
    // defaults.
    QuonSettings file(path());
    const ECG ecg(&file);
    EXPECT_EQ(ecg.leadSystem(), LeadSystems::LeadSystem::Standart);
    EXPECT_EQ(ecg.patientCableType, ECG::PatientCableType::Wires10);
    EXPECT_EQ(ecg.speed, 10.0);
    EXPECT_EQ(ecg.gain, 2.5);
    // The literal is 0.35 as a float widened to double, and the comparison is exact. A factor
    // computed in double would fail here.
    EXPECT_EQ(ecg.gainValue(), 0.3499999940395355);
    EXPECT_EQ(ecg.registrationTime, ECG::RegistrationTime::Seconds6);
    EXPECT_EQ(ecg.anticipation, ECG::Anticipation::Off);
    EXPECT_EQ(ecg.recordToArchive, 1);
    EXPECT_EQ(ecg.filters, 1);
    EXPECT_FALSE(ecg.driftFilter);
    EXPECT_EQ(ecg.antitremorFilter, ECG::AntitremorFilter::Hz35);
    EXPECT_EQ(ecg.startMode, ECG::StartMode::StartByButton);

    // Group 4 of the standard record holds all twelve leads; the user's is
    // empty.
    EXPECT_EQ(ecg.standardLeadSystem.group1, allTwelve);
    EXPECT_TRUE(ecg.standardLeadSystem.group2.isEmpty());
    EXPECT_TRUE(ecg.standardLeadSystem.group3.isEmpty());
    EXPECT_EQ(ecg.standardLeadSystem.group4, allTwelve);
    EXPECT_EQ(ecg.userLeadSystem.leadSystem, 5);
    EXPECT_EQ(ecg.userLeadSystem.group1, allTwelve);
    EXPECT_TRUE(ecg.userLeadSystem.group4.isEmpty());

    const QuonPrintSettings print(&file);
    EXPECT_EQ(print.rhythmChannel, 0);
    EXPECT_EQ(print.printAnalysis, 0);
    EXPECT_TRUE(print.printQR);
    EXPECT_TRUE(print.printHeader);
    EXPECT_FALSE(print.printGrid);
    EXPECT_FALSE(print.printRhythmogram);
}

TEST(QuonECGSettings, GainFactors)
{
    // The factors for 2.5, 5, 10, 20 and 40 are 0.14 times the gain, held as floats. 2.55 still
    // counts as 2.5 while 2.49 and 3.0 match nothing and give 1.0, as if the gain were cut to
    // tenths. The negative, huge, NaN and infinite rows must also give 1.0; converting the last
    // three straight to int would be undefined behaviour.
    const struct
    {
        double gain;
        double factor;
    } cases[] = {
        {2.5, 0.3499999940395355},
        {2.55, 0.3499999940395355},
        {2.49, 1.0},
        {3.0, 1.0},
        {5.0, static_cast<double>(0.7f)},
        {10.0, static_cast<double>(1.4f)},
        {20.0, static_cast<double>(2.8f)},
        {40.0, static_cast<double>(5.6f)},
        {-2.5, 1.0},
        {0.0, 1.0},
        {1e300, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
    };
    // Declared first so that it is destroyed last: ecg saves itself at the end of the test and
    // needs the directory until then.
    QTemporaryDir dir;
    QuonSettings file(dir.filePath("quonix.ini"));
    ECG ecg(&file);
    for (const auto& c : cases) {
        ecg.gain = c.gain;
        EXPECT_EQ(ecg.gainValue(), c.factor) << c.gain;
    }
    // The temporary starts from the default gain of 2.5, because the gains set in the loop were
    // never saved. Its factor must differ from the double 0.35, which pins the float rounding.
    EXPECT_NE(ECG(&file).gainValue(), 0.35);
}

TEST(QuonECGSettings, OptionTexts)
{
    using Cable = ECG::PatientCableType;
    EXPECT_EQ(ECG::getString(Cable::Wires3), "3 пров.");
    EXPECT_EQ(ECG::getString(Cable::Wires5), "5 пров.");
    EXPECT_EQ(ECG::getString(Cable::Wires10), "10 пров.");
    // 4 is no cable type, and the cast stands in for a bad number read from a file. Unknown values
    // must give a text and not fail.
    EXPECT_EQ(ECG::getString(static_cast<Cable>(4)), "?????");

    // The integers are the stored values, so these tables also pin the numbering of the enums. The
    // fallback text differs by type: five question marks for times, three for start modes and the
    // tremor filter, and an empty string for anticipation.
    const struct
    {
        int value;
        const char* text;
    } times[] = {{3, "3 секунды"}, {4, "4 секунды"},  {6, "6 секунд"},       {8, "8 секунд"},
                 {10, "10 секунд"}, {16, "16 секунд"}, {24, "24 секунды"},    {999, "4RR интервала"},
                 {5, "?????"},      {0, "?????"}},
      anticipations[] = {{0, "Выключено"}, {1, "1 секунда"}, {2, "2 секунды"}, {3, "3 секунды"}, {4, ""}, {-1, ""}},
      startModes[] = {{0, "по кнопке"}, {1, "по таймеру"}, {2, "аритмия"}, {3, "пробы"}, {4, "???"}},
      antitremor[] = {{0, "25Гц"}, {1, "30Гц"}, {2, "35Гц"}, {3, "40Гц"}, {4, "45Гц"}, {5, "???"}, {-1, "???"}};
    for (const auto& c : times)
        EXPECT_EQ(ECG::getString(static_cast<ECG::RegistrationTime>(c.value)), c.text) << c.value;
    for (const auto& c : anticipations)
        EXPECT_EQ(ECG::getString(static_cast<ECG::Anticipation>(c.value)), c.text) << c.value;
    for (const auto& c : startModes)
        EXPECT_EQ(ECG::getString(static_cast<ECG::StartMode>(c.value)), c.text) << c.value;
    for (const auto& c : antitremor)
        EXPECT_EQ(ECG::getString(static_cast<ECG::AntitremorFilter>(c.value)), c.text) << c.value;
    EXPECT_EQ(ECG::getString(LeadSystems::LeadSystem::Kabrera), "по Кабреру");
    EXPECT_EQ(ECG::getString(static_cast<LeadSystems::LeadSystem>(6)), "Не указана");
}

TEST_F(QuonSettingsTest, SaveWritesEveryKeyInItsType)
{
    // One expected entry, checked twice: type against the value held in memory, text against the
    // line in the file.
    struct Key
    {
        const char* group;
        const char* key;
        QVariant::Type type;
        const char* text; // as the file line holds it
    };
    // Must list every key of the three groups, since the number of keys per group is checked too.
    // A new setting needs a row here and, unless its default is expected, a value set before the
    // save.
    const Key keys[] = {
        {"LeadSystem", "LeadSystem", QVariant::Int, "4"},
        {"LeadSystem", "Groups", QVariant::Int, "2"},
        {"LeadSystem", "SelectedGroup", QVariant::Int, "1"},
        {"LeadSystem", "Group1", QVariant::String, "\"I,II,III,aVR,aVL,aVF,V1,V2,V3,V4,V5,V6\""},
        {"LeadSystem", "Group2", QVariant::String, "\"V1,V2\""},
        {"LeadSystem", "Group3", QVariant::String, ""},
        {"LeadSystem", "Group4", QVariant::String, "I"},
        {"LeadSystem", "UserLeadSystem", QVariant::Int, "3"},
        {"LeadSystem", "UserGroups", QVariant::Int, "1"},
        {"LeadSystem", "UserSelectedGroup", QVariant::Int, "3"},
        {"LeadSystem", "UserGroup1", QVariant::String, "\"II,Rheo\""},
        {"LeadSystem", "UserGroup2", QVariant::String, ""},
        {"LeadSystem", "UserGroup3", QVariant::String, "aVF"},
        {"LeadSystem", "UserGroup4", QVariant::String, ""},
        {"ecg", "PatientCableType", QVariant::Int, "5"},
        {"ecg", "RegistrationTime", QVariant::Int, "999"},
        {"ecg", "Anticipation", QVariant::Int, "2"},
        {"ecg", "StartOnTimer", QVariant::Int, "7"},
        {"ecg", "SamplingMode", QVariant::Int, "2"},
        {"ecg", "StartOnArrhythmiaPercent", QVariant::Int, "15"},
        {"ecg", "SendingOverGSM", QVariant::Int, "1"},
        {"ecg", "RecordToArchive", QVariant::Int, "0"},
        {"ecg", "DriftFilter", QVariant::Bool, "true"},
        {"ecg", "Filters", QVariant::Int, "3"},
        {"ecg", "AntitremorFilter", QVariant::Int, "4"},
        {"ecg", "PrintOnThermoprinter", QVariant::Int, "1"},
        {"ecg", "current_speed_mm_per_sec", QVariant::Double, "12.5"},
        {"ecg", "gainMode", QVariant::Double, "20"},
        {"ecg", "StartMode", QVariant::Int, "3"},
        {"print", "PrintAnalysis", QVariant::Int, "2"},
        {"print", "PrintRhythmogram", QVariant::Bool, "false"},
        {"print", "PrintHistogram", QVariant::Bool, "false"},
        {"print", "PrintScatterogram", QVariant::Bool, "false"},
        {"print", "AutoMeasurements", QVariant::Bool, "false"},
        {"print", "AutoPrintRhytmOnArrhythmia", QVariant::Bool, "false"},
        {"print", "PrintGrid", QVariant::Bool, "true"},
        {"print", "PrintTKC", QVariant::Bool, "false"},
        {"print", "PrintAnalizeReport", QVariant::Bool, "false"},
        {"print", "PrintInterpretation", QVariant::Bool, "false"},
        {"print", "PrintAxes", QVariant::Bool, "false"},
        {"print", "PrintQR", QVariant::Bool, "false"},
        {"print", "PrintHeader", QVariant::Bool, "true"},
        {"print", "RhythmChannel", QVariant::Int, "3"},
    };
    {
        QuonSettings file(path());
        ECG ecg(&file);
        changeEveryField(ecg);
        // Saved explicitly because the second QSettings object below reads while ecg is still
        // alive, before its destructor could write anything.
        ecg.saveToFile();
        QuonPrintSettings print(&file);
        print.printAnalysis = 2;
        print.printGrid = true;
        print.printQR = false;
        print.rhythmChannel = 3;
        print.saveToFile();

        // A second settings object in the process shares the written values.
        QSettings plain(path(), QSettings::IniFormat);
        for (const char* group : {"LeadSystem", "ecg", "print"}) {
            plain.beginGroup(group);
            int count = 0;
            for (const Key& k : keys) {
                if (QLatin1String(k.group) != QLatin1String(group))
                    continue;
                ++count;
                ASSERT_TRUE(plain.contains(k.key)) << k.key;
                // The types can be checked only because the values are still shared in memory. INI
                // text carries no types, so a file parsed afresh would yield strings.
                EXPECT_EQ(plain.value(k.key).type(), k.type) << k.key;
            }
            // Catches keys that are written but not listed in the table; the loop above finds only
            // missing ones.
            EXPECT_EQ(plain.childKeys().size(), count) << group;
            plain.endGroup();
        }
    }

    // The file itself, line by line.
    QFile raw(path());
    // The block has closed, so the records and then their settings object are destroyed and the
    // file has its final content.
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(raw.readAll()).split('\n');
    for (const Key& k : keys) {
        const QString section = QStringLiteral("[%1]").arg(k.group);
        const int from = lines.indexOf(section);
        ASSERT_GE(from, 0) << k.group;
        int line = from + 1;
        // Stops at the next section header, so a key of the same name in a later section cannot
        // match. Matching from the start of the line keeps Group1 from finding UserGroup1.
        while (line < lines.size() && !lines.at(line).startsWith('[')
               && !lines.at(line).startsWith(QLatin1String(k.key) + '='))
            ++line;
        // The loop also ends at the end of the file or at a header, so this tells a real match
        // from a missing key and prints the whole file on failure.
        ASSERT_TRUE(line < lines.size() && lines.at(line).startsWith(QLatin1String(k.key) + '='))
            << k.key << "\n" << lines.join('\n').toStdString();
        // An empty group has nothing after the equals sign, and a double with no fraction is
        // written without one, as in gainMode=20.
        EXPECT_EQ(lines.at(line), QString(k.key) + '=' + k.text);
    }

    // Read back by new objects over the same file.
    QuonSettings file(path());
    ECG expected(&file);
    ECG reread(&file);
    changeEveryField(expected);
    // compare passes over the user record's lead system number, the speed and the gain, so the
    // next lines check those three one by one.
    EXPECT_TRUE(reread.compare(&expected));
    EXPECT_EQ(reread.userLeadSystem.leadSystem, 3);
    EXPECT_EQ(reread.speed, 12.5);
    EXPECT_EQ(reread.gain, 20.0);
    EXPECT_EQ(reread.gainValue(), static_cast<double>(2.8f));
    const QuonPrintSettings print(&file);
    EXPECT_EQ(print.rhythmChannel, 3);
    EXPECT_TRUE(print.printGrid);
    EXPECT_FALSE(print.printQR);
}

TEST_F(QuonSettingsTest, DestructorsSave)
{
    {
        // No saveToFile in this block: leaving it destroys print, then ecg, then file, and the two
        // records must write themselves while file still exists.
        QuonSettings file(path());
        ECG ecg(&file);
        ecg.gain = 40.0;
        QuonPrintSettings print(&file);
        print.rhythmChannel = 2;
    }
    QuonSettings file(path());
    EXPECT_EQ(ECG(&file).gain, 40.0);
    EXPECT_EQ(QuonPrintSettings(&file).rhythmChannel, 2);
}

TEST_F(QuonSettingsTest, UnreadableValuesReadAsZero)
{
    // Each bad value sits under a key the records read. StartMode=3.5 is numeric but not an
    // integer, and it reads as 0, not 3.
    writeFile("[ecg]\nPatientCableType=abc\ncurrent_speed_mm_per_sec=abc\ngainMode=x2\nStartMode=3.5\n"
              "[LeadSystem]\nLeadSystem=abc\nGroup1=I,II,III\nGroup2=I,,bogus\nUserGroup4=\"V1,V2\"\n"
              "[print]\nRhythmChannel=abc\n");
    QuonSettings file(path());
    const ECG ecg(&file);
    // A key that is present but unreadable gives 0 and not the default: the cable type would
    // otherwise be 10 and the speed 10.0.
    EXPECT_EQ(static_cast<int>(ecg.patientCableType), 0);
    EXPECT_EQ(ECG::getString(ecg.patientCableType), "?????");
    EXPECT_EQ(ecg.speed, 0.0);
    EXPECT_EQ(ecg.gain, 0.0);
    EXPECT_EQ(ecg.gainValue(), 1.0);
    EXPECT_EQ(static_cast<int>(ecg.startMode), 0);
    EXPECT_EQ(ecg.leadSystem(), LeadSystems::LeadSystem::Standart);
    // A hand-written group without quotes is still a lead group.
    EXPECT_EQ(ecg.standardLeadSystem.group1, LeadSystems::LeadGroup({Lead::I, Lead::II, Lead::III}));
    EXPECT_EQ(ecg.standardLeadSystem.group2, LeadSystems::LeadGroup({Lead::I, Lead::Unnamed, Lead::Unnamed}));
    EXPECT_EQ(ecg.userLeadSystem.group4, LeadSystems::LeadGroup({Lead::V1, Lead::V2}));
    EXPECT_EQ(QuonPrintSettings(&file).rhythmChannel, 0);
}

TEST_F(QuonSettingsTest, CompareAndCopyOfECGSettings)
{
    // Two files are needed because records save on destruction; with a shared file, a and b would
    // overwrite each other.
    QuonSettings fileA(path("a.ini"));
    QuonSettings fileB(path("b.ini"));
    ECG a(&fileA);
    ECG b(&fileB);
    changeEveryField(a);
    // Differs from the 3 that changeEveryField gives a, so the check after the copy can tell
    // whether the number was carried over.
    b.userLeadSystem.leadSystem = 1;
    EXPECT_FALSE(a.compare(&b));

    a.copyTo(&b);
    EXPECT_TRUE(a.compare(&b));
    EXPECT_TRUE(b.compare(&a));
    EXPECT_EQ(b.userLeadSystem.leadSystem, 1) << "the user record's number is not copied";
    EXPECT_EQ(b.speed, 12.5);
    EXPECT_EQ(b.gain, 20.0);
    EXPECT_EQ(b.userLeadSystem.group1, a.userLeadSystem.group1);
    EXPECT_FALSE(a.compare(nullptr));
    // Passes if it simply returns: a null target must be ignored.
    a.copyTo(nullptr);

    // Fields left out of the comparison...
    const std::function<void(ECG&)> ignored[] = {
        [](ECG& s) { s.userLeadSystem.leadSystem = 0; },
        [](ECG& s) { s.speed = 50.0; },
        [](ECG& s) { s.gain = 5.0; },
    };
    // Each c saves into fileB when it is destroyed, so the next one may start from changed values.
    // Copying from a first evens out every compared field, which leaves the single change as the
    // only difference that could count.
    for (const auto& change : ignored) {
        ECG c(&fileB);
        a.copyTo(&c);
        change(c);
        EXPECT_TRUE(a.compare(&c));
    }
    // ...and every one that counts.
    const std::function<void(ECG&)> compared[] = {
        [](ECG& s) { s.patientCableType = ECG::PatientCableType::Wires3; },
        [](ECG& s) { s.standardLeadSystem.leadSystem = 0; },
        [](ECG& s) { s.standardLeadSystem.groups = 0; },
        [](ECG& s) { s.standardLeadSystem.selectedGroup = 0; },
        [](ECG& s) { s.standardLeadSystem.group1.removeLast(); },
        [](ECG& s) { s.standardLeadSystem.group2.clear(); },
        [](ECG& s) { s.standardLeadSystem.group3.append(Lead::I); },
        [](ECG& s) { s.standardLeadSystem.group4 = {Lead::II}; },
        [](ECG& s) { s.userLeadSystem.groups = 0; },
        [](ECG& s) { s.userLeadSystem.selectedGroup = 0; },
        [](ECG& s) { s.userLeadSystem.group1.clear(); },
        [](ECG& s) { s.userLeadSystem.group2.append(Lead::V6); },
        [](ECG& s) { s.userLeadSystem.group3.clear(); },
        [](ECG& s) { s.userLeadSystem.group4.append(Lead::I); },
        [](ECG& s) { s.registrationTime = ECG::RegistrationTime::Seconds3; },
        [](ECG& s) { s.anticipation = ECG::Anticipation::Off; },
        [](ECG& s) { s.startOnTimer = 0; },
        [](ECG& s) { s.samplingMode = 0; },
        [](ECG& s) { s.startOnArrhythmiaPercent = 0; },
        [](ECG& s) { s.sendingOverGSM = 0; },
        [](ECG& s) { s.recordToArchive = 1; },
        [](ECG& s) { s.driftFilter = false; },
        [](ECG& s) { s.filters = 0; },
        [](ECG& s) { s.antitremorFilter = ECG::AntitremorFilter::Hz25; },
        [](ECG& s) { s.printOnThermoprinter = 0; },
        [](ECG& s) { s.startMode = ECG::StartMode::StartByTimer; },
    };
    // The lambdas have no names, so the failure message gives the position in the array: 0 is the
    // cable type, 1 the standard lead system.
    int index = 0;
    for (const auto& change : compared) {
        ECG c(&fileB);
        a.copyTo(&c);
        change(c);
        EXPECT_FALSE(a.compare(&c)) << "change " << index;
        ++index;
    }
}

TEST_F(QuonSettingsTest, CompareAndCopyOfPrintSettings)
{
    QuonSettings fileA(path("a.ini"));
    QuonSettings fileB(path("b.ini"));
    QuonPrintSettings a(&fileA);
    QuonPrintSettings b(&fileB);
    EXPECT_TRUE(a.compare(&b));
    EXPECT_FALSE(a.compare(nullptr));

    // Pointers to members let one loop run the same check on every boolean field. A new flag must
    // be added here to be covered.
    bool QuonPrintSettings::*const flags[] = {
        &QuonPrintSettings::printRhythmogram, &QuonPrintSettings::printHistogram,
        &QuonPrintSettings::printScatterogram, &QuonPrintSettings::autoMeasurements,
        &QuonPrintSettings::autoPrintRhythmOnArrhythmia, &QuonPrintSettings::printGrid,
        &QuonPrintSettings::printTKC, &QuonPrintSettings::printAnalizeReport,
        &QuonPrintSettings::printInterpretation, &QuonPrintSettings::printAxes,
        &QuonPrintSettings::printQR, &QuonPrintSettings::printHeader,
    };
    for (const auto flag : flags) {
        // The records are equal at the start of each round, so this flag is the only difference.
        // compare must notice it, and copyTo must then carry it across.
        a.*flag = !(a.*flag);
        EXPECT_FALSE(a.compare(&b));
        a.copyTo(&b);
        EXPECT_TRUE(a.compare(&b));
    }
    a.printAnalysis = 1;
    EXPECT_FALSE(a.compare(&b));
    // Changed on top of printAnalysis, so a single copyTo has to bring over both integers.
    a.rhythmChannel = 2;
    a.copyTo(&b);
    EXPECT_TRUE(b.compare(&a));
    EXPECT_EQ(b.rhythmChannel, 2);
    // Now only the rhythm channel differs, 1 against 2, which shows that compare looks at it too.
    b.rhythmChannel = 1;
    EXPECT_FALSE(b.compare(&a));
}
