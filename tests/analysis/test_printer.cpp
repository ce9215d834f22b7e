/*
 * Runs mirvan::Printer against small hand-built records and compares what it writes with exact
 * expected text or decoded annotations. Each test fills an InterpretationRig with marks, intervals
 * and configuration, calls the printer, and reads the file back as raw bytes. The fixture moves
 * the process into a temporary folder, because several of the file names under test are relative
 * ones. Failures are seen through the state object the rig shares with its printer, as a code plus
 * an exact message.
 */
#include "interpretationrig.h"

#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using mirvan::Printer;
using mirvan::StateCode;

// A file that can't be opened gives an empty array, so an output that was not written shows up as
// a mismatch in the comparison rather than as an error of its own.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the body with the working folder in a temporary folder.
class PrinterFiles : public ::testing::Test
{
protected:
    // The working folder belongs to the whole process, so the old one is kept here and put back in
    // TearDown; otherwise later tests would run in a folder that is gone.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    }
    // Runs before m_folder is destroyed, so the temporary folder is no longer the current one when
    // it is deleted, which some platforms would refuse.
    void TearDown() override { QDir::setCurrent(m_previous); }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    QString m_previous;
};

TEST(PrinterPositions, PaddingTakenOffAndKoefApplied)
{
    struct Case {
        int offset;
        double koef;
        int position;
        int expected;
    };
    // The result is (position - offset) * koef, rounded: 503 gives 3 * 0.5 = 1.5 and so 2, and 497
    // gives -1.5 and so -2, where truncation would give 1 and -1. Position 0 means no mark and
    // stays 0 instead of becoming -500 or -250. A mark at 500 also comes out as 0.
    const Case cases[] = {
        { 500, 1, 0, 0 },   { 500, 1, 500, 0 },  { 500, 1, 750, 250 }, { 500, 0.5, 503, 2 },
        { 500, 0.5, 497, -2 }, { 500, 1.6, 510, 16 }, { 1000, 1, 1001, 1 }, { 500, 0.5, 0, 0 },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        rig.data->front_ecg_offset = c.offset;
        rig.data->koef = c.koef;
        EXPECT_EQ(Printer::corrected_position(*rig.data, c.position), c.expected) << c.position << " " << c.koef;
    }
}

// Two complexes in lead I, three all-lead complexes.
void makeResultRecord(InterpretationRig& rig)
{
    rig.data->record_name.assign("rec1");
    rig.data->leads_number = 2;
    auto& leadI = rig.setComplexes(0, 2);
    // The fractions here and below show that the result file cuts values off rather than rounding
    // them: 12.9 is written as 12, -60.5 as -60 and 100.7 as 100.
    InterpretationRig::fill(leadI.dQ, { 11, 12.9 }, 52);
    InterpretationRig::fill(leadI.aP, { 50.5, -60.5 }, 52);
    auto& leadII = rig.setComplexes(1, 2);
    InterpretationRig::fill(leadII.dR, { 0, 44 }, 52);
    auto& all = rig.all();
    all.KolQRS = 3;
    InterpretationRig::fill(all.GdP, { 100.7, 101, 102 });
    InterpretationRig::fill(all.GdPQ, { 160, 161, 162 });
    InterpretationRig::fill(all.GdQRS, { 90, 91, 92 });
    InterpretationRig::fill(all.GdQT, { 400, 401, 402 });
}

TEST_F(PrinterFiles, ResultFileSections)
{
    struct Case {
        int sections;
        const char* expected;
    };
    const Case cases[] = {
        { 1, "rec1\n100,160,90,400\n101,161,91,401\n\n" },
        { 2, "rec1\n100,160,90,400\n101,161,91,401\n12,0,0,44,0,0,\n\n" },
        // The count, then ten amplitudes x two leads x two complexes (only aP of
        // lead I set).
        { 3, "rec1\n2,50,-60,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n" },
        { 7, "rec1\n\n" },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        makeResultRecord(rig);
        const QString file = path(QStringLiteral("result%1.csv").arg(c.sections));
        rig.configuration.result_file_name.assign(file.toStdString());
        rig.configuration.result_sections = c.sections;
        // With this value print_result_info ends up writing the result file; the second call below
        // goes straight to the file writer and must add the same text again.
        rig.configuration.result_output = 2;
        rig.printer.print_result_info(*rig.data, *rig.measurements);
        EXPECT_EQ(rig.state.get_code(), StateCode::NO_ERROR);
        EXPECT_EQ(readAll(file).toStdString(), c.expected) << c.sections;
        // Appended on the next call.
        rig.printer.print_result_into_file(*rig.data, *rig.measurements);
        EXPECT_EQ(readAll(file).toStdString(), std::string(c.expected) + c.expected);
    }

    // Without complexes in lead I the all-lead count is listed.
    InterpretationRig rig;
    makeResultRecord(rig);
    rig.measurements->measurements[0].PQRST_number = 0;
    rig.configuration.result_file_name.assign(path(QStringLiteral("all.csv")).toStdString());
    rig.configuration.result_sections = 1;
    rig.printer.print_result_into_file(*rig.data, *rig.measurements);
    EXPECT_EQ(readAll(path(QStringLiteral("all.csv"))).toStdString(),
              "rec1\n100,160,90,400\n101,161,91,401\n102,162,92,402\n\n");
}

TEST_F(PrinterFiles, FailedOpensSetFileError)
{
    // The parent folders don't exist, so opening for writing must fail. Every block below has its
    // own rig, so the state it checks can come only from the one call made there.
    const std::string missing = path(QStringLiteral("no/such/folder/x")).toStdString();
    {
        InterpretationRig rig;
        rig.configuration.result_file_name.assign(missing);
        rig.printer.print_result_into_file(*rig.data, *rig.measurements);
        EXPECT_EQ(rig.state.get_code(), StateCode::FILE_ERROR);
        EXPECT_EQ(rig.state.get_text(),
                  "Printer::print_result_into_file: Failed to open output file '" + missing + "' for writing");
    }
    {
        InterpretationRig rig;
        rig.data->record_name.assign(missing);
        rig.printer.print_annotation(*rig.data, "atr");
        EXPECT_EQ(rig.state.get_code(), StateCode::FILE_ERROR);
        EXPECT_EQ(rig.state.get_text(),
                  "Printer::print_annotation: Failed to open annotation file '" + missing + ".atr' for writing");
    }
    {
        InterpretationRig rig;
        rig.configuration.dump_file_name.assign("no/such/dump.xml");
        rig.printer.dump_to_file(*rig.data, *rig.measurements, rig.result);
        EXPECT_EQ(rig.state.get_code(), StateCode::FILE_ERROR);
        EXPECT_EQ(rig.state.get_text(),
                  "Printer::print_result_into_file: Failed to open output XML file 'no/such/dump.xml' for writing");
    }
}

TEST_F(PrinterFiles, AnnotationFilesReadBack)
{
    InterpretationRig rig;
    rig.data->record_name.assign("rec2");
    rig.data->front_ecg_offset = 500;
    rig.data->koef = 1;
    // Steps below and above 1023 and a long pause.
    rig.setBeats({ 700, 1300, 3000, 3001, 900000 }, 500);
    // Times are written with the padding taken off, so 700 becomes 200 and 900000 becomes 899500.
    // The WFDB format stores the step from the previous annotation in ten bits; the steps 1700 and
    // 897000 don't fit and need the long form, while 200, 600 and 1 do.
    rig.printer.print_annotation(*rig.data, "qrs");
    ASSERT_EQ(rig.state.get_code(), StateCode::NO_ERROR);

    std::vector<wfdbtest::Annotation> read;
    QString error;
    ASSERT_TRUE(wfdbtest::readAnnotations(readAll(path(QStringLiteral("rec2.qrs"))), read, error)) << error.toStdString();
    ASSERT_EQ(read.size(), 6u);
    // The file opens with a note (WFDB code 22) at time 0, so the five beats start at index 1 and
    // six entries are read.
    EXPECT_EQ(read[0].type, 22);
    EXPECT_EQ(read[0].time, 0);
    EXPECT_EQ(read[0].number, 0);
    const qint64 expected[] = { 200, 800, 2500, 2501, 899500 };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(read[i + 1].type, 1);
        EXPECT_EQ(read[i + 1].time, expected[i]);
        EXPECT_EQ(read[i + 1].number, 127);
    }

    // N and J of lead aVR for every complex of lead I.
    rig.setComplexes(0, 2);
    auto& aVR = rig.setComplexes(3, 2);
    InterpretationRig::fill(aVR.N, { 600, 1400 });
    InterpretationRig::fill(aVR.J, { 650, 1450 });
    rig.printer.print_additional_annotation(mirvan::ECGAnnotation {}, *rig.data, *rig.measurements, "nj");
    ASSERT_TRUE(wfdbtest::readAnnotations(readAll(path(QStringLiteral("rec2.nj"))), read, error));
    ASSERT_EQ(read.size(), 5u);
    // N is written as a normal beat (1) and J as the J point (40), alternating complex by complex
    // so that times keep rising: 600 - 500 = 100, then 650 - 500 = 150.
    const std::pair<int, qint64> marks[] = { { 1, 100 }, { 40, 150 }, { 1, 900 }, { 40, 950 } };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read[i + 1].type, marks[i].first);
        EXPECT_EQ(read[i + 1].time, marks[i].second);
    }
}

TEST_F(PrinterFiles, DumpAndSummaryLine)
{
    InterpretationRig rig;
    makeResultRecord(rig);
    rig.data->frequency = 500;
    rig.data->front_ecg_offset = 500;
    InterpretationRig::fill(rig.measurements->measurements[0].R, { 500, 900 });
    rig.all().KolG_P = 2;
    // Bit n stands for diagnosis n; the dump lists the set bits as two-digit numbers in rising
    // order, and the summary line joins them into 011427.
    rig.result.diagnoses = (1u << 1) | (1u << 14) | (1u << 27);
    rig.configuration.dump_file_name.assign("dump.xml");
    rig.printer.dump_to_file(*rig.data, *rig.measurements, rig.result);
    ASSERT_EQ(rig.state.get_code(), StateCode::NO_ERROR);
    const std::string dump = readAll(path(QStringLiteral("dump.xml"))).toStdString();
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix of the dump.
    EXPECT_EQ(dump.rfind("---DUMP DATAIZMER---\n<ecg_params>\n<frequency>500.000000</frequency>\n", 0), 0u);
    EXPECT_NE(dump.find("<KolG_P>2</KolG_P>\n<GdP><value>100.700000</value><value>101.000000</value></GdP>\n"),
              std::string::npos);
    // Marks with the padding taken off; INTDEF is not dumped.
    EXPECT_NE(dump.find("<R><value>0</value><value>400</value></R>\n"), std::string::npos);
    EXPECT_EQ(dump.find("INTDEF"), std::string::npos);
    // The dump goes on to lead 11 even though the record has only two leads.
    EXPECT_NE(dump.find("<channel num=11>\n"), std::string::npos);
    EXPECT_NE(dump.find("<diag><value>01</value><value>14</value><value>27</value></diag>\n"
                        "<diagnoses_found>3</diagnoses_found>\n---DUMP END---\n"),
              std::string::npos);
    EXPECT_EQ(dump.find("angle_QRS"), std::string::npos);

    // Called twice to show that Result.txt in the working folder is appended to, not replaced.
    rig.printer.print_result_line(*rig.data, rig.result);
    rig.printer.print_result_line(*rig.data, rig.result);
    EXPECT_EQ(readAll(path(QStringLiteral("Result.txt"))).toStdString(), "rec1       011427\nrec1       011427\n");
}

} // namespace
