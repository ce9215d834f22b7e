/*
 * Checks the report metadata classes against record files: device, patient and doctor parts, and
 * ECGMetaData, which joins the three with an acquisition time and a mode text. Data enters from an
 * in-memory document or from a cardioFile container, is saved into a container or file, and is
 * read back, often by NelvoFileFormat too, so that both readers must agree on the same records.
 * Saving is treated as a merge: a part may change its own records, while samples, channel lists
 * and the other parts have to stay. Failure cases pin what is reset, what is kept and what is
 * logged when a file is absent, damaged or cannot be looked at. The random sweeps use fixed seeds,
 * so a failing round comes back on the next run.
 */
#include "reportfixtures.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "reports/ecgmetadata.h"
#include "reports/leadsystems.h"
#include "reports/metadatafile.h"
#include "support/logcapture.h"
#include "support/randomecgdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <tuple>

#include <unistd.h>

using reportfixtures::makeRecord;
using Code = NelvoFileFormat::RecordCode;

namespace {

// Filters come from the DeviceRecord built here, while the lead system can only arrive through the
// sample array, as the conversion is given to the document alone. The document is destroyed on
// return, so the result must not lean on it.
DeviceData deviceWith(const DeviceFilterState& state, const LeadSystemConversion& conversion = LeadSystemConversion())
{
    ECGDocument document = makeRecord(conversion, 4);
    return DeviceData(DeviceRecord("SN", "Model", "v1", state), document.constSampleArray());
}

// Returns an int so that -1 can mean an absent or empty record; a stored byte gives 0 to 255.
// Tests can thus tell a record written as 0 from one not written.
int byteOf(const cardioFile& file, quint16 code)
{
    const std::vector<uint8_t> record = file.getRecordByCode(code);
    return record.empty() ? -1 : record.front();
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with bytes known to be non-empty or parse the result.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure, since the written count must equal the full size. Truncation
// matters when the new bytes are fewer than the old ones.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(DeviceData, DefaultsAndRecordView)
{
    const DeviceData defaults;
    EXPECT_EQ(defaults.getDeviceModel(), "Неизвестно");
    // These are the values of a fresh object. Loading a container without a speed record gives 5.0
    // instead of 25.0, as ReadingContainers expects.
    EXPECT_EQ(defaults.getPaperSpeed(), 25.0);
    EXPECT_EQ(defaults.getGainMode(), 10.0);
    EXPECT_EQ(defaults.getRespCoeff(), 10.0);
    EXPECT_EQ(defaults.getAntitremorFilter(), 2u);
    EXPECT_EQ(defaults.getFilters(), 0u);

    // The number follows the lead system and not its order in the table: 0, 4 and 1 for the three
    // named systems, 5 for an own channel list. The Boolean leaves Cabrera at 4: it is false here,
    // and the save test gets 4 with true.
    const struct
    {
        const char* what;
        LeadSystemConversion conversion;
        unsigned int leadSystem;
    } systems[] = {
        {"standard", LeadSystemConversion(ECGLeadSystems::Standard, true), 0},
        {"cabrera", LeadSystemConversion(ECGLeadSystems::Cabrera, false), 4},
        {"nehb", LeadSystemConversion(ECGLeadSystems::Nab, true), 1},
        {"custom", LeadSystemConversion(QList<ECGChannelNames>{ECGChannelNames::V1}), 5},
    };
    for (const auto& s : systems)
        EXPECT_EQ(deviceWith(DeviceFilterState(), s.conversion).getLeadSystem(), s.leadSystem) << s.what;

    // The mark is set on the array handed to the constructor, next to an unchanged device record,
    // so the pacemaker answer has to come from the samples. Serial and model come from the record.
    ECGDocument marked = makeRecord(LeadSystemConversion(), 10);
    RecordedSampleArray samples = marked.sampleArray();
    samples.setGlobalHWFlags(ECGGlobalMarks::HWPacemaker, {3});
    const DeviceData paced(marked.deviceRecord(), samples);
    EXPECT_TRUE(paced.isPeacemakerDetected());
    EXPECT_FALSE(paced.isWireBreakDetected());
    EXPECT_EQ(paced.getDeviceSerial(), "SN123");
    EXPECT_EQ(paced.getDeviceModel(), "Model-12");
}

TEST(DeviceData, FiltersFromTheRecord)
{
    using M = MainsFilterMode;
    using T = AntiTremorFilterMode;
    using D = AntiDriftFilterMode;
    // In the filters number, 1 stands for a mains filter of either frequency and 2 for an
    // anti-tremor filter, so 50 Hz with 35 Hz gives 1 + 2 = 3; drift adds nothing. The index is
    // (frequency - 25) / 5, so 45 Hz gives 4, and it is 2 when there is no tremor filter. The
    // drift flag is true for AD050 alone, not for AD005.
    const struct
    {
        DeviceFilterState state;
        unsigned int filters;
        bool mains;
        int tremorFrequency;
        unsigned int index;
        bool drift;
    } cases[] = {
        {{M::M60Hz, T::ATDisabled, D::ADDisabled}, 1, true, 0, 2, false},
        {{M::M50Hz, T::AT35Hz, D::AD005}, 3, true, 35, 2, false},
        {{M::MUnknown, T::ATUnknown, D::AD050}, 0, false, 0, 2, true},
        {{M::MDisabled, T::AT25Hz, D::ADUnknown}, 2, false, 25, 0, false},
        {{M::MDisabled, T::AT45Hz, D::ADDisabled}, 2, false, 45, 4, false},
    };
    for (const auto& c : cases) {
        const DeviceData device = deviceWith(c.state);
        const QString what = QString("%1/%2/%3").arg(int(c.state.mainsFilterMode())).arg(
            int(c.state.antiTremorFilterMode())).arg(int(c.state.antiDriftFilterMode()));
        EXPECT_EQ(device.getFilters(), c.filters) << what.toStdString();
        EXPECT_EQ(device.filter50HzStatus(), c.mains) << what.toStdString();
        EXPECT_EQ(device.filterATFreq(), c.tremorFrequency) << what.toStdString();
        EXPECT_EQ(device.getAntitremorFilter(), c.index) << what.toStdString();
        EXPECT_EQ(device.filterADStatus(), c.drift) << what.toStdString();
        // The getters above lose detail: 50 and 60 Hz both read as true, and disabled looks like
        // unknown. The full state must therefore be kept beside them, or a later save could not
        // write the right records.
        EXPECT_EQ(device.filterState(), c.state);
    }
}

TEST(DeviceData, FilterRecordsAsTheRecordFormatWritesThem)
{
    using M = MainsFilterMode;
    using T = AntiTremorFilterMode;
    using D = AntiDriftFilterMode;
    // Records 12, 13, 14..18, 19 (0.05 Hz), 20 (0.5 Hz).
    const struct
    {
        DeviceFilterState state;
        std::array<int, 9> records;
    } cases[] = {
        {{M::M50Hz, T::AT30Hz, D::AD050}, {1, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{M::M60Hz, T::ATDisabled, D::AD005}, {0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {{M::MDisabled, T::AT45Hz, D::ADDisabled}, {0, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        cardioFile file;
        deviceWith(c.state, LeadSystemConversion(ECGLeadSystems::Cabrera, true)).saveToFile(&file);
        // Index i stands for record 12 + i. For 50 Hz, 30 Hz and AD050 the ones are at indexes 0,
        // 3 and 8, which are records 12, 15 and 20. The others must be present and hold 0, because
        // byteOf would give -1 for a record left out.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(byteOf(file, static_cast<quint16>(12 + i)), c.records[static_cast<std::size_t>(i)]) << 12 + i;
        EXPECT_EQ(file.getRecordByCode(Code::LeadSystemRecord), std::vector<uint8_t>{4});
        EXPECT_EQ(file.getRecordQString(Code::DeviceSerial), "SN");
        EXPECT_EQ(file.getRecordQString(Code::DeviceName), "Model");
        // The record format's own reader has to get the same state from what DeviceData wrote; the
        // next block asks the same of DeviceData's reader.
        EXPECT_EQ(NelvoFileFormat::instance()->ReadDevice(file).filterState(), c.state);

        DeviceData read;
        read.loadFromFile(&file);
        EXPECT_EQ(read.filterState(), c.state);
    }
}

TEST(DeviceData, ReadingContainers)
{
    // Written into an empty container and read back.
    cardioFile file;
    DeviceData written = deviceWith(DeviceFilterState());
    written.setPaperSpeed(50.0);
    written.setGainMode(20.0);
    written.saveToFile(&file);
    // The speed of 50.0 and gain of 20.0 set before the save do not come back: the load gives 5.0
    // and 10.0. The coefficient of 3.0, set on the reader beforehand, is left alone by the load.
    DeviceData read;
    read.setRespCoeff(3.0);
    read.loadFromFile(&file);
    EXPECT_EQ(read.getPaperSpeed(), 5.0);
    EXPECT_EQ(read.getGainMode(), 10.0);
    EXPECT_EQ(read.getAntitremorFilter(), 2u);
    EXPECT_EQ(read.getRespCoeff(), 3.0);
    EXPECT_EQ(read.getDeviceSerial(), "SN");

    // Cases without record 21 expect speed 5.0, while indexes 3 and 9 both give 25.0. A lead
    // system outside the known range falls back to 0, as with 6 and with 255, which is -1 as a
    // signed byte. For record 56 presence is enough: it holds 0 and the pacemaker still reads as
    // detected.
    const struct
    {
        const char* what;
        QList<QPair<quint16, int>> records;
        unsigned int filters;
        int tremor;
        bool drift;
        double speed;
        unsigned int leadSystem;
        bool pacemaker;
        bool wireBreak;
    } cases[] = {
        {"60 Hz only", {{12, 0}, {13, 1}}, 1, 0, false, 5.0, 0, false, false},
        // Filter records read as the record format reads them: the first
        // anti-tremor record set wins, and any non-zero byte is set.
        {"two tremor records", {{15, 1}, {17, 1}}, 2, 30, false, 5.0, 0, false, false},
        {"tremor record of 2 before one of 1", {{14, 2}, {16, 1}}, 2, 25, false, 5.0, 0, false, false},
        {"mains record of 255", {{12, 255}}, 1, 0, false, 5.0, 0, false, false},
        {"drift 0.5 Hz", {{20, 1}, {21, 3}}, 0, 0, true, 25.0, 0, false, false},
        {"drift 0.05 Hz", {{19, 1}}, 0, 0, false, 5.0, 0, false, false},
        {"speed index 9", {{21, 9}, {22, 4}}, 0, 0, false, 25.0, 4, false, false},
        {"lead system 6", {{22, 6}, {56, 0}}, 0, 0, false, 5.0, 0, true, false},
        {"lead system -1", {{22, 255}, {57, 1}}, 0, 0, false, 5.0, 0, false, true},
    };
    for (const auto& c : cases) {
        cardioFile container;
        for (const auto& record : c.records)
            container.addNew1ByteRecord(record.first, static_cast<uint8_t>(record.second));
        DeviceData device;
        device.loadFromFile(&container);
        EXPECT_EQ(device.getFilters(), c.filters) << c.what;
        EXPECT_EQ(device.filterATFreq(), c.tremor) << c.what;
        EXPECT_EQ(device.filterADStatus(), c.drift) << c.what;
        EXPECT_EQ(device.getPaperSpeed(), c.speed) << c.what;
        EXPECT_EQ(device.getLeadSystem(), c.leadSystem) << c.what;
        EXPECT_EQ(device.isPeacemakerDetected(), c.pacemaker) << c.what;
        EXPECT_EQ(device.isWireBreakDetected(), c.wireBreak) << c.what;
    }
}

TEST(DeviceData, OddFilterRecordsReadAsTheRecordFormatAndSurviveASave)
{
    // Records 12 to 20 absent or holding 0, 1, 2 or 255, drawn with a fixed
    // seed. The print side shows what the record format reads, computed here
    // from its filter state by hand, and saving the part back into the file
    // changes neither.
    const auto shown = [](const DeviceFilterState& state) {
        static const QMap<AntiTremorFilterMode, int> cutOff{
            {AntiTremorFilterMode::AT25Hz, 25}, {AntiTremorFilterMode::AT30Hz, 30},
            {AntiTremorFilterMode::AT35Hz, 35}, {AntiTremorFilterMode::AT40Hz, 40},
            {AntiTremorFilterMode::AT45Hz, 45}};
        const bool mains = state.mainsFilterMode() == MainsFilterMode::M50Hz
            || state.mainsFilterMode() == MainsFilterMode::M60Hz;
        return std::make_tuple(mains, cutOff.value(state.antiTremorFilterMode(), 0),
                               state.antiDriftFilterMode() == AntiDriftFilterMode::AD050);
    };
    // Returns the same tuple layout as the lambda above, mains, cut-off and drift, so the two can
    // be compared directly.
    const auto printed = [](const DeviceData& device) {
        return std::make_tuple(device.filter50HzStatus(), device.filterATFreq(), device.filterADStatus());
    };
    std::mt19937 random(40);
    // A value of -1 leaves the record out. 2 and 255 are there because a non-zero byte other than
    // 1 also counts as set.
    const int values[] = {-1, 0, 1, 2, 255};
    int tremorDiffersFromLastSet = 0;
    for (int round = 0; round < 300; ++round) {
        cardioFile file;
        int lastTremorSet = 0;
        for (quint16 code = 12; code <= 20; ++code) {
            const int value = values[random() % 5];
            if (value >= 0)
                file.addNew1ByteRecord(code, static_cast<uint8_t>(value));
            // Keeps the answer a reader would give if the last record holding 1 won: code 14 gives
            // 25 and code 18 gives 45. With records 15 and 17 both 1 this ends at 40, while the
            // expected reading is 30.
            if (code >= 14 && code <= 18 && value == 1)
                lastTremorSet = 25 + 5 * (code - 14);
        }
        // Has to be read before the save below, since the save rewrites the same container and
        // this state is the reference for it.
        const DeviceFilterState before = NelvoFileFormat::instance()->ReadDevice(file).filterState();
        DeviceData device;
        device.loadFromFile(&file);
        // Stops the whole test at the first mismatch, as the save checks that follow mean little
        // once the reading is wrong.
        ASSERT_EQ(printed(device), shown(before)) << round;
        if (std::get<1>(printed(device)) != lastTremorSet)
            ++tremorDiffersFromLastSet;

        // Saving into the container just read must settle odd bytes such as 2 or 255, and several
        // set tremor records, without changing what either reader sees.
        device.saveToFile(&file);
        EXPECT_EQ(NelvoFileFormat::instance()->ReadDevice(file).filterState(), before) << round;
        DeviceData again;
        again.loadFromFile(&file);
        EXPECT_EQ(printed(again), printed(device)) << round;
    }
    // The sweep holds files where the last record set is not the one read.
    EXPECT_GT(tremorDiffersFromLastSet, 30);
}

TEST(DeviceData, LeadSystemRecordKeepsTheChannelList)
{
    const QList<ECGChannelNames> channels{ECGChannelNames::I, ECGChannelNames::V2, ECGChannelNames::Resp};
    cardioFile file;
    // The first byte is the lead system number and the rest is the channel list. The save has to
    // leave the list as it stands, and the number is 5 on both sides here.
    file.addNewRecord(cardioRecord{Code::LeadSystemRecord, {5, 17, 24, 30}});
    deviceWith(DeviceFilterState(), LeadSystemConversion(channels)).saveToFile(&file);
    EXPECT_EQ(file.getRecordByCode(Code::LeadSystemRecord), (std::vector<uint8_t>{5, 17, 24, 30}));

    // Now the number differs: the stored 0 becomes 1, and the trailing 30 must survive although
    // the device data comes from another lead system.
    file.addNewRecord(cardioRecord{Code::LeadSystemRecord, {0, 30}});
    deviceWith(DeviceFilterState(), LeadSystemConversion(ECGLeadSystems::Nab, true)).saveToFile(&file);
    EXPECT_EQ(file.getRecordByCode(Code::LeadSystemRecord), (std::vector<uint8_t>{1, 30}));
}

TEST(DeviceData, SampleValuesAndCopies)
{
    // The owner is declared first so that it is destroyed last. The child on the stack then leaves
    // its parent in time; in the other order the parent would try to delete a stack object.
    QObject owner;
    DeviceData device(&owner);
    device.fillValues();
    EXPECT_EQ(device.getDeviceSerial(), "serialnumber");
    EXPECT_EQ(device.getDeviceModel(), "devicemodel");
    EXPECT_EQ(device.getGainMode(), 0.5);
    EXPECT_EQ(device.getPaperSpeed(), 0.5);
    // Copies take the values but not the place in the object tree: a copy-constructed object has
    // no parent, and an assigned one keeps its own. A copied parent would give the object an owner
    // that its creator does not expect.
    const DeviceData copy(device);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.getDeviceSerial(), "serialnumber");
    QObject other;
    DeviceData target(&other);
    target = device;
    EXPECT_EQ(target.parent(), &other);
    EXPECT_EQ(target.getPaperSpeed(), 0.5);
}

TEST(PatientData, FullNames)
{
    // A limit of 0 means no limit. "Ivanov Ivan Petrovich" has 6 + 1 + 4 + 1 + 9 = 21 characters,
    // so 21 keeps it and 20 turns the given and middle names into initials. The short form is not
    // cut further, even when it exceeds the limit. With empty names the two joining blanks still
    // count: a limit of 1 gives ". .", while 60 gives an empty text.
    const struct
    {
        const char* family;
        const char* given;
        const char* middle;
        int limit;
        const char* expected;
    } cases[] = {
        {"Ivanov", "Ivan", "Petrovich", 0, "Ivanov Ivan Petrovich"},
        {"Ivanov", "Ivan", "Petrovich", 21, "Ivanov Ivan Petrovich"},
        {"Ivanov", "Ivan", "Petrovich", 20, "Ivanov I. P."},
        {"Ivanov", "Ivan", "", 5, "Ivanov I. ."},
        {"", "", "", 0, ""},
        {"", "", "", 60, ""},
        {"", "", "", 1, ". ."},
        {"Петров", "Сергей", "Ильич", 60, "Петров Сергей Ильич"},
    };
    for (const auto& c : cases) {
        PatientData patient;
        // The given name goes first here, while the table lists the family name first. The null
        // pointer stands for no birth date.
        patient.initValues(c.given, c.family, c.middle, 0, nullptr, "", "");
        EXPECT_EQ(patient.getFullName(c.limit), QString::fromUtf8(c.expected)) << c.expected << " " << c.limit;
    }
}

TEST(PatientData, BirthDatesAndCopies)
{
    // The birth date has two kinds of "none": no value at all in a fresh object, and a value
    // holding an invalid date when a record with an empty QDate was read. Code that tests
    // has_value() alone must still check isValid().
    PatientData empty;
    EXPECT_FALSE(empty.getBirthDate().has_value());

    const PatientRecord record("Ivan", "Ivanov", "", "id", 1, QDate(), 170, 60, "aspirin");
    // The doctor's report is taken from the study, not from the patient record.
    const PatientData fromRecord(record, ECGStudy(QDateTime(), "normal"));
    ASSERT_TRUE(fromRecord.getBirthDate().has_value());
    EXPECT_FALSE(fromRecord.getBirthDate()->isValid());
    EXPECT_EQ(fromRecord.getMedicament(), "aspirin");
    EXPECT_EQ(fromRecord.getDoctorReport(), "normal");

    QObject owner;
    PatientData target(&owner);
    target = fromRecord;
    // Self-assignment must leave values and parent as they are; the checks below would catch an
    // assignment that clears before it copies.
    target = target;
    EXPECT_EQ(target.parent(), &owner);
    EXPECT_EQ(target.getFamilyName(), "Ivanov");
    const PatientData copy(target);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.getHeight(), 170);

    const QDate born(1970, 5, 6);
    // Setting the basic values resets the height from 170 to 0 but leaves the doctor's report, so
    // height and weight have to be set after this call.
    target.initValues("A", "B", "C", 1, &born, "X", "M");
    EXPECT_EQ(target.getBirthDate(), born);
    EXPECT_EQ(target.getHeight(), 0);
    EXPECT_EQ(target.getDoctorReport(), "normal");
}

TEST(PatientData, ContainerRecords)
{
    PatientData patient;
    const QDate born(1965, 12, 31);
    patient.initValues("Иван", "Иванов", "", 1, &born, "", "med");
    patient.setWeight(70);
    patient.setDoctorReport("report");
    cardioFile file;
    // Old records are put in first to show that saving an empty or zero value removes its record.
    // If they stayed, the next load would bring back 180 and "old" for a patient who has neither.
    file.addNewIntRecord(Code::PatientHeight, 180);
    file.addNewRecord(Code::PatientMiddleName, QStringLiteral("old"));
    patient.saveToFile(&file);
    EXPECT_FALSE(file.isRecordExists(Code::PatientHeight));
    EXPECT_FALSE(file.isRecordExists(Code::PatientMiddleName));
    EXPECT_FALSE(file.isRecordExists(Code::PatientIdent));
    EXPECT_EQ(file.getRecordDateTimeString(Code::PatientBirthDate), "31121965");
    EXPECT_EQ(byteOf(file, Code::PatientSex), 1);

    PatientData read;
    read.loadFromFile(&file);
    // The text form compares many fields at once. It has no place for the doctor's report, so this
    // line does not show whether the report came back.
    EXPECT_EQ(read.encodePatientData(), patient.encodePatientData());
    EXPECT_EQ(read.getHeight(), 0);

    // Without a date record the birth date stays as it was.
    cardioFile noDate;
    read.loadFromFile(&noDate);
    EXPECT_EQ(read.getBirthDate(), born);
    // Unlike the birth date, the sex is reset when its record is absent: it was 1 after the first
    // load and is 0 now.
    EXPECT_EQ(read.getSex(), 0);
}

TEST(PatientData, TextForm)
{
    PatientData patient;
    patient.initValues("Ivan", "Ivanov", "Ivanovich", 1, nullptr, "POL-1", "none");
    const QString text = patient.encodePatientData();
    // The order is given, family and middle name, identifier, sex, birth date, height, weight,
    // medicament. Each field ends with a bar, which makes nine bars, and a missing date leaves its
    // field empty.
    EXPECT_EQ(text, "Ivan|Ivanov|Ivanovich|POL-1|1||0|0|none|");
    EXPECT_EQ(PatientData::decodePatientFio(text), "Ivanov Ivan Ivanovich");

    PatientData decoded;
    decoded.decodePatientData(text);
    // An empty date field decodes to a value holding an invalid date, not to no value. It is
    // written as empty again, so the text comes back the same.
    ASSERT_TRUE(decoded.getBirthDate().has_value());
    EXPECT_FALSE(decoded.getBirthDate()->isValid());
    EXPECT_EQ(decoded.encodePatientData(), text);

    const QDate born(2001, 2, 3);
    patient.initValues("Ivan", "Ivanov", "Ivanovich", 0, &born, "POL-1", "none");
    patient.setHeight(181);
    EXPECT_EQ(patient.encodePatientData(), "Ivan|Ivanov|Ivanovich|POL-1|0|03-02-2001|181|0|none|");

    LogCapture log;
    // Fields are not escaped, so the bar inside the name makes ten bars and shifts the rest. The
    // full decoder rejects the text and leaves the object as it was. The name decoder still
    // answers from the first three fields, "Iv", "an" and "Ivanov", with the second put first as
    // the family name.
    const QString withBar = "Iv|an|Ivanov|Ivanovich|POL-1|0||0|0|none|";
    PatientData unchanged;
    unchanged.decodePatientData(withBar);
    EXPECT_TRUE(log.contains("decodePatientData error"));
    EXPECT_EQ(unchanged.getGivenName(), "");
    EXPECT_EQ(PatientData::decodePatientFio(withBar), "an Iv Ivanov");
    EXPECT_EQ(PatientData::decodePatientFio("a|b|c"), "");
    EXPECT_TRUE(log.contains("decode FIO error"));

    PatientData garbled;
    // This text has the right number of bars, so it is accepted and each field is judged alone.
    // Text that is no number becomes 0, a negative weight is kept, and month 31 gives an invalid
    // date.
    garbled.decodePatientData("a|b|c|d|x|31-31-2000|tall|-5|m|r");
    EXPECT_EQ(garbled.getSex(), 0);
    EXPECT_EQ(garbled.getHeight(), 0);
    EXPECT_EQ(garbled.getWeight(), -5);
    EXPECT_FALSE(garbled.getBirthDate()->isValid());
}

TEST(DoctorData, RecordsAndReset)
{
    DoctorData doctor(DoctorRecord("Clinic", "Dr. House"));
    EXPECT_EQ(doctor.getFullName(), "Dr. House");
    EXPECT_EQ(doctor.getClinic(), "Clinic");
    cardioFile file;
    file.addNewRecord(Code::OrganizationName, QStringLiteral("old"));
    // An empty clinic removes the old record, just as empty patient fields do.
    DoctorData(DoctorRecord("", "Dr")).saveToFile(&file);
    EXPECT_FALSE(file.isRecordExists(Code::OrganizationName));
    EXPECT_EQ(file.getRecordQString(Code::DoctorUserName), "Dr");

    QTemporaryDir dir;
    // The failed load returns non-zero and still changes the object: the name is cleared while the
    // clinic stays. Callers have to look at the result before using the values.
    EXPECT_NE(doctor.loadFromFile(dir.filePath("absent")), 0);
    EXPECT_EQ(doctor.getFullName(), "");
    EXPECT_EQ(doctor.getClinic(), "Clinic");
    doctor.fillValues();
    EXPECT_EQ(doctor.getFullName(), "unknown");
    EXPECT_EQ(doctor.getClinic(), "unknown");
}

TEST(ECGMetaData, FromRecordAndCopies)
{
    ECGDocument document = makeRecord(LeadSystemConversion(ECGLeadSystems::Nab, true), 10);
    document.setStudy(ECGStudy(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), "Sinus rhythm"));
    QObject owner;
    ECGMetaData meta(document, &owner);
    meta.modeText = "ФАЙЛ";
    EXPECT_EQ(meta.acquired, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(meta.getDeviceData().getLeadSystem(), 1u);
    // The parts have no parent of their own even though the whole has one.
    EXPECT_EQ(meta.getDeviceData().parent(), nullptr);
    EXPECT_EQ(meta.getDoctorData().getFullName(), "Petrov Petr");
    EXPECT_EQ(meta.getPatientData().getDoctorReport(), "Sinus rhythm");

    const ECGMetaData copy(meta);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.modeText, "ФАЙЛ");
    EXPECT_EQ(copy.acquired, meta.acquired);
    EXPECT_EQ(copy.getPatientData().getFamilyName(), "Ivanov");
    QObject other;
    ECGMetaData target(&other);
    target = meta;
    EXPECT_EQ(target.parent(), &other);
    EXPECT_EQ(target.modeText, "ФАЙЛ");

    // Deleting the source's parent leaves copies whole.
    {
        QObject temporary;
        ECGMetaData* owned = new ECGMetaData(document, &temporary);
        // The assignment is made while the source lives; the source is then deleted with its
        // parent at the closing brace. A copy that only pointed to the source's parts would be
        // left dangling.
        target = *owned;
    }
    EXPECT_EQ(target.getDoctorData().getClinic(), "Clinic");

    // Sample values replace the device and doctor parts, while the patient loaded earlier stays.
    target.fillValues();
    EXPECT_EQ(target.getDeviceData().getDeviceSerial(), "serialnumber");
    EXPECT_EQ(target.getDoctorData().getFullName(), "unknown");
    EXPECT_EQ(target.getPatientData().getFamilyName(), "Ivanov");
}

TEST(ECGMetaData, LoadingFilesThatDoNotOpen)
{
    QTemporaryDir dir;
    LogCapture log;
    // Starts from filled data so that a reset by the failed load can be seen.
    ECGMetaData meta(makeRecord(LeadSystemConversion(), 10));
    meta.modeText = "kept";
    EXPECT_NE(meta.loadFromFile(dir.filePath("absent.iecg")), 0);
    EXPECT_TRUE(log.contains("error opening"));
    // A failed open sets a fixed fallback time but does not touch the mode text. The parts end as
    // if read from an empty container, with speed 5.0 and an empty model, not with the defaults of
    // a fresh DeviceData.
    EXPECT_EQ(meta.acquired, QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    EXPECT_EQ(meta.modeText, "kept");
    EXPECT_EQ(meta.getPatientData().getFamilyName(), "");
    EXPECT_EQ(meta.getDeviceData().getPaperSpeed(), 5.0);
    EXPECT_EQ(meta.getDeviceData().getDeviceModel(), "");
    EXPECT_EQ(meta.getDoctorData().getClinic(), "");

    // A date-only record 11 gives an invalid acquisition time.
    cardioFile file;
    file.addNewDateRecord(Code::StudyAcquired, QStringLiteral("01022003"));
    ASSERT_TRUE(file.saveToFile(dir.filePath("dated.iecg").toStdString()));
    // The load still reports success, so a caller must check the time itself before printing it.
    EXPECT_EQ(meta.loadFromFile(dir.filePath("dated.iecg")), 0);
    EXPECT_FALSE(meta.acquired.isValid());
}

TEST(ECGMetaData, SavingIntoRecordFilesKeepsTheRecord)
{
    using M = MainsFilterMode;
    using T = AntiTremorFilterMode;
    using D = AntiDriftFilterMode;
    const QList<ECGChannelNames> custom{ECGChannelNames::V3, ECGChannelNames::I, ECGChannelNames::invAVR,
                                        ECGChannelNames::Resp};
    const struct
    {
        const char* what;
        LeadSystemConversion conversion;
        DeviceFilterState filters;
    } cases[] = {
        {"standard with respiration", LeadSystemConversion(ECGLeadSystems::Standard, true),
         {M::M50Hz, T::AT35Hz, D::AD050}},
        {"custom", LeadSystemConversion(custom), {M::MDisabled, T::AT25Hz, D::AD005}},
        {"60 Hz", LeadSystemConversion(ECGLeadSystems::Cabrera, true), {M::M60Hz, T::ATDisabled, D::ADDisabled}},
        {"0.05 Hz", LeadSystemConversion(ECGLeadSystems::Nab, true), {M::MDisabled, T::AT45Hz, D::AD005}},
        {"0.5 Hz", LeadSystemConversion(ECGLeadSystems::Standard, false), {M::M50Hz, T::ATDisabled, D::AD050}},
    };
    QTemporaryDir dir;
    NelvoFileFormat* format = NelvoFileFormat::instance();
    quint32 seed = 3500;
    for (const auto& c : cases) {
        // Names the case in each failure below, since all cases share the same checks.
        SCOPED_TRACE(c.what);
        // The seed is raised before use, so each case gets its own random document and, through
        // the path below, its own file.
        ECGDocument document = randomrecord::makeDocument(++seed, c.conversion, 96);
        DeviceRecord device = document.deviceRecord();
        device.setFilterState(c.filters);
        document.setDeviceRecord(device);
        const QString path = dir.filePath(QString("r%1.iecg").arg(seed));
        ASSERT_TRUE(writeAll(path, format->SerializeDocument(document)));
        // The reference is read back from the file and not taken from memory. Anything the format
        // itself does not keep is then missing on both sides, and a difference can only come from
        // the saves.
        const ECGDocument before = format->DeserializeDocument(readAll(path));
        ASSERT_EQ(before.deviceRecord().filterState(), c.filters);

        const ECGMetaData meta(before);
        // The whole and then each part are merged into the same file one after another, so a part
        // that dropped the records of the others would show in the comparison below.
        EXPECT_TRUE(meta.saveToFile(path));
        EXPECT_TRUE(meta.getDeviceData().saveToFile(path));
        EXPECT_TRUE(meta.getPatientData().saveToFile(path));
        EXPECT_TRUE(meta.getDoctorData().saveToFile(path));

        const ECGDocument after = format->DeserializeDocument(readAll(path));
        // Single parts are compared before the whole document so that a failure tells which one
        // changed.
        EXPECT_EQ(after.deviceRecord().filterState(), c.filters);
        EXPECT_EQ(after.leadSystem(), before.leadSystem());
        EXPECT_EQ(after.constSampleArray().samples(), before.constSampleArray().samples());
        EXPECT_EQ(after.constSampleArray().ReadRespRawChannel(), before.constSampleArray().ReadRespRawChannel());
        EXPECT_EQ(after.patientRecord(), before.patientRecord());
        EXPECT_EQ(after.doctorRecord(), before.doctorRecord());
        EXPECT_TRUE(after == before);

        ECGMetaData read;
        EXPECT_EQ(read.loadFromFile(path), 0);
        EXPECT_EQ(read.acquired, before.study().acquired());
        EXPECT_EQ(read.getPatientData().encodePatientData(), meta.getPatientData().encodePatientData());
        EXPECT_EQ(read.getDeviceData().getLeadSystem(), meta.getDeviceData().getLeadSystem());
        EXPECT_EQ(read.getDeviceData().getFilters(), meta.getDeviceData().getFilters());
        EXPECT_EQ(read.getDeviceData().filterATFreq(), meta.getDeviceData().filterATFreq());
        EXPECT_EQ(read.getDeviceData().filterState(), c.filters);
    }
}

TEST(ECGMetaData, DamagedFilesStayUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.iecg");
    QByteArray bytes = NelvoFileFormat::instance()->SerializeDocument(makeRecord(LeadSystemConversion(), 50));
    // XOR with a non-zero value changes the byte whatever it held, so the file is sure to differ
    // from a good one while its length stays the same.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    ASSERT_TRUE(writeAll(path, bytes));
    const ECGMetaData meta(makeRecord(LeadSystemConversion(), 10));
    LogCapture log;
    EXPECT_FALSE(meta.saveToFile(path));
    EXPECT_FALSE(meta.getDeviceData().saveToFile(path));
    EXPECT_FALSE(meta.getPatientData().saveToFile(path));
    EXPECT_FALSE(meta.getDoctorData().saveToFile(path));
    EXPECT_TRUE(log.contains("refuses to rewrite an unreadable record file"));
    // Compares every byte, as a refused save must not even rewrite the file in another form.
    EXPECT_EQ(readAll(path), bytes);

    // A new file is made; a folder that does not exist is reported.
    const QString fresh = dir.filePath("fresh.iecg");
    EXPECT_TRUE(meta.getDoctorData().saveToFile(fresh));
    DoctorData doctor;
    EXPECT_EQ(doctor.loadFromFile(fresh), 0);
    EXPECT_EQ(doctor.getFullName(), "Petrov Petr");
    EXPECT_FALSE(meta.saveToFile(dir.filePath("no/such/folder.iecg")));
    EXPECT_TRUE(log.contains("ECGMetaData::saveToFile cannot write"));
}

TEST(ECGMetaData, ARecordFileThatCannotBeLookedAtIsNotWritten)
{
    // A link to itself cannot be looked at: nothing is written over it.
    QTemporaryDir dir;
    const QString loop = dir.filePath("loop.iecg");
    // A relative link target is resolved from the link's own folder, so this link leads to itself
    // and following it fails with ELOOP.
    ASSERT_EQ(::symlink("loop.iecg", QFile::encodeName(loop).constData()), 0);
    const ECGMetaData meta(makeRecord(LeadSystemConversion(), 10));
    LogCapture log;
    EXPECT_FALSE(meta.saveToFile(loop));
    EXPECT_FALSE(meta.getDoctorData().saveToFile(loop));
    // Saving by replacing the path could put a plain file where the link was, so the link itself
    // has to be still there.
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
    // The text of the system error must reach the log, so that a loop can be told from a lack of
    // rights or a failing disk.
    EXPECT_TRUE(log.contains(QStringLiteral("ECGMetaData::saveToFile refuses to write a record file it cannot "
                                            "look at [%1]: %2")
                                 .arg(loop, QString::fromLocal8Bit(std::strerror(ELOOP)))))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("DoctorData::saveToFile refuses to write")));

    // A record file whose look fails (a disk or network folder that fails
    // for a moment) keeps every byte.
    const QString path = dir.filePath("record.iecg");
    const QByteArray bytes = NelvoFileFormat::instance()->SerializeDocument(makeRecord(LeadSystemConversion(), 50));
    ASSERT_TRUE(writeAll(path, bytes));
    for (const int error : {EIO, EACCES, ENOMEM}) {
        SCOPED_TRACE(error);
        bool written = false;
        // The last argument takes the place of the look at the file and returns an errno value,
        // which lets the test raise errors that a real folder will not give on demand. The change
        // callback must not run at all: the merge has to give up before anything is built.
        EXPECT_FALSE(MetaDataFile::merge(
            path, [&](cardioFile&) { written = true; }, "test", [error](const char*) { return error; }));
        EXPECT_FALSE(written);
        EXPECT_EQ(readAll(path), bytes);
        EXPECT_TRUE(log.contains(QStringLiteral("test refuses to write a record file it cannot look at [%1]: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(error)))));
    }
    // With the look answering, the record's other parts survive the merge.
    EXPECT_TRUE(meta.saveToFile(path));
    // The metadata comes from a record made with 10 and the file from one made with 50. Getting
    // the samples of the latter shows that the merge takes them from the file. The comparison
    // needs makeRecord to give equal samples for equal arguments.
    EXPECT_EQ(NelvoFileFormat::instance()->DeserializeDocument(readAll(path)).constSampleArray().samples(),
              makeRecord(LeadSystemConversion(), 50).constSampleArray().samples());
}

TEST(ECGMetaData, RandomContainersAndTextsNeverCrash)
{
    std::mt19937 random(124);
    LogCapture log;
    const quint16 codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                             19, 20, 21, 22, 56, 57, 2142, 2143, 2144};
    for (int round = 0; round < 400; ++round) {
        cardioFile file;
        const int records = static_cast<int>(random() % 12);
        for (int r = 0; r < records; ++r) {
            // Sizes run from 0 to 8 bytes, so records may be empty or too short for the value
            // their reader expects, and the same code may be drawn more than once.
            std::vector<uint8_t> data(random() % 9);
            for (uint8_t& byte : data)
                byte = static_cast<uint8_t>(random());
            file.addNewRecord(cardioRecord{codes[random() % (sizeof(codes) / sizeof(codes[0]))], std::move(data)});
        }
        DeviceData device;
        device.loadFromFile(&file);
        PatientData patient;
        patient.loadFromFile(&file);
        DoctorData doctor;
        doctor.loadFromFile(&file);
        // Whatever the bytes are, the results must stay in the ranges the other tests show: lead
        // systems 0 to 5 and cut-offs 0 to 45 Hz.
        EXPECT_LE(device.getLeadSystem(), 5u);
        EXPECT_GE(device.filterATFreq(), 0);
        EXPECT_LE(device.filterATFreq(), 45);

        QString text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            const char pool[] = "|||abc-019 ";
            // The size less one leaves out the closing zero byte. Three of the eleven characters
            // are bars, so longer texts can reach the nine bars that the decoder accepts.
            text.append(QLatin1Char(pool[random() % (sizeof(pool) - 1)]));
        }
        // Decodes into the patient already filled from the container, so the encoding below covers
        // both accepted texts and container values left in place by a rejected one.
        patient.decodePatientData(text);
        PatientData::decodePatientFio(text);
        // A text form without "|" inside its fields reads back as it was.
        const QString encoded = patient.encodePatientData();
        // Names read from random bytes may hold bars themselves, and such a text cannot be split
        // back into the same fields. Only forms with the exact bar count are held to the round
        // trip.
        if (encoded.count(QLatin1Char('|')) == PatientData::TextFieldCount - 1) {
            PatientData again;
            again.decodePatientData(encoded);
            EXPECT_EQ(again.encodePatientData(), encoded);
        }
        // Empties the log after each round so that messages from 400 rounds do not pile up.
        log.clear();
    }
}
