/*
 * Pins the text of getPrintHeadText(), the lines of a printed report header, by position as well
 * as by wording. The tests take an ECGMetaData from headerFixture(), or build one straight from an
 * ECGDocument, change one aspect of it and compare the lines that come back. With a name that fits
 * one line, indices 0 to 19 run from the recording time to the conclusion heading, the conclusion
 * starts at 20, and a blank line and the device line close the list. A name that needs more lines
 * pushes everything after it down, so an index is only good for the layout it was counted in.
 */
#include "reportfixtures.h"

#include "model/ecgdocument.h"
#include "reports/ecgmetadata.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using reportfixtures::makeRecord;

namespace {

// Ivanov Ivan Ivanovich, male, born 2 March 1960, policy ID-42, recorded
// 5 June 2024 14:03:09 by Petrov Petr of "Clinic" on Model-12 SN123 with
// every filter on (anti-tremor 45 Hz), 12.5 mm/s, 10 mm/mV, a one-line
// conclusion.
ECGMetaData headerFixture(const LeadSystemConversion& conversion = LeadSystemConversion())
{
    // The device record goes into the document before the metadata is constructed from it; speed,
    // mode and conclusion are then set on the metadata itself.
    ECGDocument document = makeRecord(conversion, 4);
    document.setDeviceRecord(DeviceRecord(QStringLiteral("SN123"), QStringLiteral("Model-12"), QStringLiteral("v1"),
        DeviceFilterState(MainsFilterMode::M50Hz, AntiTremorFilterMode::AT45Hz, AntiDriftFilterMode::AD050)));
    ECGMetaData meta(document);
    meta.modeText = QStringLiteral("ФАЙЛ");
    // Device and patient data are changed in a local object and take effect through the matching
    // setter; the same get, change, set sequence recurs in the helpers and the table below.
    DeviceData device = meta.getDeviceData();
    device.setPaperSpeed(12.5);
    meta.setDeviceData(device);
    PatientData patient = meta.getPatientData();
    patient.setDoctorReport(QStringLiteral("Синусовый ритм."));
    meta.setPatientData(patient);
    return meta;
}

// Replaces only the three name parts. initValues() takes the whole set of personal fields at once,
// so sex, birth date, identifier and medicament are read first and passed back unchanged. The
// arguments run given, family, middle, whereas the header prints family, given, middle.
void setNames(ECGMetaData& meta, const QString& given, const QString& family, const QString& middle)
{
    PatientData patient = meta.getPatientData();
    // Held in a named local because its address is passed on below; a null pointer stands for a
    // missing birth date.
    const std::optional<QDate> birth = patient.getBirthDate();
    patient.initValues(given, family, middle, patient.getSex(), birth ? &*birth : nullptr, patient.getIdent(),
                       patient.getMedicament());
    meta.setPatientData(patient);
}

void setConclusion(ECGMetaData& meta, const QString& text)
{
    PatientData patient = meta.getPatientData();
    patient.setDoctorReport(text);
    meta.setPatientData(patient);
}

// One line of the handwriting space left under an empty conclusion; each such line follows a blank
// one.
const QString ruling(35, QLatin1Char('_'));

} // namespace

// The full layout for the unchanged fixture, 28 lines. Six blanks follow the single conclusion
// line: five pad the conclusion area and the last separates it from the device line. Other tests
// take their indices from this list, so a line added here shifts them too.
TEST(PrintHeadText, OneLineNameAndConclusion)
{
    const QStringList expected{
        "05.06.2024 14:03:09",
        "Режим:              ФАЙЛ",
        "Скорость:           12.5 мм/с",
        "Чувствительность:   10 мм/мВ",
        "Набор отведений:    Стандартная",
        "Фильтр: 50/60 Гц:   включен",
        "Фильтр АТ:          включен, 45Гц",
        "Фильтр АД:          включен",
        "ЛПУ:    Clinic",
        "Врач:",
        " Petrov Petr",
        "",
        "ФИО Пациента:",
        " Ivanov Ivan Ivanovich",
        "Дата рождения:      02.03.1960",
        "Пол:  мужской",
        "Номер полиса:",
        "    ID-42",
        "",
        "Заключение:",
        "Синусовый ритм.",
        "",
        "",
        "",
        "",
        "",
        "",
        "Model-12, S/N SN123",
    };
    EXPECT_EQ(headerFixture().getPrintHeadText(), expected);
}

// Twenty lines up to the heading, five pairs of blank and ruling, a closing blank and the device
// line make 32.
TEST(PrintHeadText, EmptyConclusionLeavesRuledSpace)
{
    ECGMetaData meta = headerFixture();
    setConclusion(meta, QString());
    const QStringList lines = meta.getPrintHeadText();
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(lines.at(19), "Заключение:");
    for (int pair = 0; pair < 5; ++pair) {
        // Pair 0 fills indices 20 and 21, pair 4 fills 28 and 29, which leaves 30 for the closing
        // blank.
        EXPECT_EQ(lines.at(20 + 2 * pair), "");
        EXPECT_EQ(lines.at(21 + 2 * pair), ruling);
    }
    EXPECT_EQ(lines.at(30), "");
    EXPECT_EQ(lines.at(31), "Model-12, S/N SN123");
}

TEST(PrintHeadText, LongNamesAreBrokenAndShortenTheRuling)
{
    // " " + the full name is 90 characters: broken at 80 (trimmed, at the
    // last hyphen within 81 characters), it takes two lines, so 21 lines
    // stand before the conclusion and four ruled pairs follow.
    ECGMetaData meta = headerFixture();
    setNames(meta, "Nikolai", "Rimsky-Korsakov-Tchaikovsky-Mussorgsky-Borodin-Balakirev", "Andreyevich-Alexandrovich");
    setConclusion(meta, QString());
    QStringList lines = meta.getPrintHeadText();
    ASSERT_EQ(lines.size(), 31);
    // A name on one line is printed with a leading space, but a broken one starts at the margin,
    // and the hyphen at the break appears on neither line.
    EXPECT_EQ(lines.at(13), "Rimsky-Korsakov-Tchaikovsky-Mussorgsky-Borodin-Balakirev Nikolai Andreyevich");
    EXPECT_EQ(lines.at(14), "Alexandrovich");
    EXPECT_EQ(lines.at(15), "Дата рождения:      02.03.1960");
    EXPECT_EQ(lines.at(20), "Заключение:");
    EXPECT_EQ(lines.mid(21, 8), QStringList({"", ruling, "", ruling, "", ruling, "", ruling}));
    EXPECT_EQ(lines.at(29), "");
    EXPECT_EQ(lines.at(30), "Model-12, S/N SN123");

    // Ten name lines: 29 lines before the conclusion, no ruling.
    QStringList words;
    // Two 70-letter words cannot share an 80-character line, so each gets its own; the last still
    // has room for " B C". The name thus fills indices 13 to 22 and the heading moves from 19 to
    // 28.
    for (int w = 0; w < 10; ++w)
        words.append(QString(70, QChar('a' + w)));
    setNames(meta, "B", words.join(' '), "C");
    lines = meta.getPrintHeadText();
    ASSERT_EQ(lines.size(), 31);
    EXPECT_EQ(lines.at(13), words.at(0));
    EXPECT_EQ(lines.at(22), words.at(9) + " B C");
    EXPECT_EQ(lines.at(28), "Заключение:");
    EXPECT_EQ(lines.at(29), "");
    EXPECT_EQ(lines.at(30), "Model-12, S/N SN123");
}

// Each case changes one thing in a fresh fixture and checks the single line it should affect, plus
// the total length and the device line.
TEST(PrintHeadText, SingleLines)
{
    const struct
    {
        // Streamed into the failure message to tell which row failed.
        const char* what;
        std::function<void(ECGMetaData&)> change;
        // Zero-based index into the returned list.
        int line;
        QString text;
    } cases[] = {
        {"mode of a record file", [](ECGMetaData& m) { m.modeText = "/tmp/rec.gecg"; }, 1,
         "Файл:               /tmp/rec.gecg"},
        {"capital extension", [](ECGMetaData& m) { m.modeText = "REC.GECG"; }, 1, "Режим:              REC.GECG"},
        {"no mode", [](ECGMetaData& m) { m.modeText.clear(); }, 1, "Режим:              КОПИЯ"},
        {"no organisation", [](ECGMetaData& m) {
             DoctorData d = m.getDoctorData();
             d.setClinic(QString());
             m.setDoctorData(d);
         },
         8, "ЛПУ:"},
        {"no doctor", [](ECGMetaData& m) {
             DoctorData d = m.getDoctorData();
             // The line under the doctor heading stays, empty, so later indices do not move.
             d.setDoctorName(QString());
             m.setDoctorData(d);
         },
         10, ""},
        {"no names", [](ECGMetaData& m) { setNames(m, "", "", ""); }, 14, ""},
        {"birth date absent", [](ECGMetaData& m) {
             PatientData p = m.getPatientData();
             // A null birth date keeps the label with its padding spaces, unlike the clinic label,
             // which is expected without trailing spaces.
             p.initValues("Ivan", "Ivanov", "", 0, nullptr, "ID-42", "");
             m.setPatientData(p);
         },
         14, "Дата рождения:      "},
        {"birth date invalid", [](ECGMetaData& m) {
             PatientData p = m.getPatientData();
             // A default-constructed QDate is invalid; passed by a non-null pointer, it must print
             // the same as no date at all.
             const QDate invalid;
             p.initValues("Ivan", "Ivanov", "", 0, &invalid, "ID-42", "");
             m.setPatientData(p);
         },
         14, "Дата рождения:      "},
        {"born in 1900", [](ECGMetaData& m) {
             PatientData p = m.getPatientData();
             // With the next case this fixes the boundary: the last day of 1900 is left blank, the
             // first day of 1901 is printed.
             const QDate date(1900, 12, 31);
             p.initValues("Ivan", "Ivanov", "", 0, &date, "ID-42", "");
             m.setPatientData(p);
         },
         14, "Дата рождения:      "},
        {"born in 1901", [](ECGMetaData& m) {
             PatientData p = m.getPatientData();
             const QDate date(1901, 1, 1);
             p.initValues("Ivan", "Ivanov", "", 0, &date, "ID-42", "");
             m.setPatientData(p);
         },
         14, "Дата рождения:      01.01.1901"},
        {"female", [](ECGMetaData& m) {
             PatientData p = m.getPatientData();
             const QDate date(1960, 3, 2);
             p.initValues("Ivan", "Ivanov", "", 1, &date, "", "");
             m.setPatientData(p);
         },
         15, "Пол:  женский"},
        {"no policy number", [](ECGMetaData& m) {
             PatientData p = m.getPatientData();
             // An empty identifier still occupies its line below the policy heading.
             p.initValues("Ivan", "Ivanov", "", 2, nullptr, "", "");
             m.setPatientData(p);
         },
         17, ""},
        {"gain 5", [](ECGMetaData& m) {
             DeviceData d = m.getDeviceData();
             d.setGainMode(5);
             m.setDeviceData(d);
         },
         3, "Чувствительность:   5 мм/мВ"},
    };
    for (const auto& c : cases) {
        ECGMetaData meta = headerFixture();
        c.change(meta);
        const QStringList lines = meta.getPrintHeadText();
        // Stops the test before at() could be called with an index beyond the list.
        ASSERT_GT(lines.size(), c.line) << c.what;
        EXPECT_EQ(lines.at(c.line), c.text) << c.what;
        // The total holds even for the case without names, where the name takes two lines instead
        // of one: the blanks after the conclusion drop from six to five.
        EXPECT_EQ(lines.size(), 28) << c.what;
        EXPECT_EQ(lines.last(), "Model-12, S/N SN123") << c.what;
    }

    // Two empty lines stand for no names, then the birth date.
    ECGMetaData nameless = headerFixture();
    setNames(nameless, "", "", "");
    const QStringList lines = nameless.getPrintHeadText();
    EXPECT_EQ(lines.mid(12, 4), QStringList({"ФИО Пациента:", "", "", "Дата рождения:      02.03.1960"}));
}

// Covers the filter states the fixture does not use. Mains at 60 Hz prints the same "on" text as
// 50 Hz, the anti-tremor line adds its frequency only when on, and AD005 counts as off while AD050
// counts as on.
TEST(PrintHeadText, FiltersAndLeadSystem)
{
    const struct
    {
        MainsFilterMode mains;
        AntiTremorFilterMode antiTremor;
        AntiDriftFilterMode antiDrift;
        const char* mainsLine;
        const char* antiTremorLine;
        const char* antiDriftLine;
    } cases[] = {
        {MainsFilterMode::M60Hz, AntiTremorFilterMode::AT25Hz, AntiDriftFilterMode::AD005,
         "Фильтр: 50/60 Гц:   включен", "Фильтр АТ:          включен, 25Гц", "Фильтр АД:          выключен"},
        {MainsFilterMode::MDisabled, AntiTremorFilterMode::ATUnknown, AntiDriftFilterMode::AD050,
         "Фильтр: 50/60 Гц:   выключен", "Фильтр АТ:          выключен", "Фильтр АД:          включен"},
    };
    for (const auto& c : cases) {
        ECGDocument document = makeRecord(LeadSystemConversion(ECGLeadSystems::Cabrera, true), 4);
        document.setDeviceRecord(
            DeviceRecord("S", "M", "v", DeviceFilterState(c.mains, c.antiTremor, c.antiDrift)));
        const QStringList lines = ECGMetaData(document).getPrintHeadText();
        EXPECT_EQ(lines.at(4), "Набор отведений:    по Кабреру");
        EXPECT_EQ(lines.at(5), c.mainsLine);
        EXPECT_EQ(lines.at(6), c.antiTremorLine);
        EXPECT_EQ(lines.at(7), c.antiDriftLine);
        EXPECT_EQ(lines.last(), "M, S/N S");
    }
}

TEST(PrintHeadText, InvalidAcquisitionTimePrintsTheCurrentTime)
{
    ECGMetaData meta = headerFixture();
    meta.acquired = QDateTime();
    // The text holds whole seconds.
    QDateTime before = QDateTime::currentDateTime();
    // Without dropping the milliseconds, a start at 14:03:09.700 would compare later than the
    // printed 14:03:09 and fail. The upper bound needs no such cut, since truncation can only make
    // the printed time earlier.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    const QStringList lines = meta.getPrintHeadText();
    const QDateTime after = QDateTime::currentDateTime();

    const QDateTime printed = QDateTime::fromString(lines.at(0), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // Checked first, because the comparisons below mean nothing if the line did not parse.
    ASSERT_TRUE(printed.isValid()) << lines.at(0).toStdString();
    EXPECT_LE(before, printed);
    EXPECT_LE(printed, after);
}

TEST(PrintHeadText, ManyConclusionLinesAreNotPadded)
{
    ECGMetaData meta = headerFixture();
    QStringList sentences;
    // Each sentence has 61 or 62 characters, 745 in all with the joining spaces, so at no more
    // than 75 per line they need at least ten lines.
    for (int i = 0; i < 12; ++i)
        sentences.append(QStringLiteral("Строка заключения номер %1 о ритме, проводимости и оси сердца.").arg(i));
    setConclusion(meta, sentences.join(' '));
    const QStringList lines = meta.getPrintHeadText();
    // Takes off the 20 lines through the heading and the two closing lines. Padding would be
    // counted as conclusion text here and then fail the emptiness check in the loop.
    const int conclusionLines = lines.size() - 20 - 2;
    EXPECT_GT(conclusionLines, 7);
    for (int i = 20; i < 20 + conclusionLines; ++i) {
        EXPECT_FALSE(lines.at(i).isEmpty()) << i;
        EXPECT_LE(lines.at(i).size(), 75) << i;
    }
    EXPECT_EQ(lines.at(lines.size() - 2), "");
    EXPECT_EQ(lines.last(), "Model-12, S/N SN123");
}
