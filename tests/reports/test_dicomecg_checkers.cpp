// The files of the DICOM export checked by the system's DICOM tools: dcmdump
// (DCMTK) must read each without a complaint, and dciodvfy (dicom3tools)
// must find no error in it, long Cyrillic names included, and no person name
// in the retired form.

#include "reportfixtures.h"

#include "reports/dicomecg.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using reportfixtures::makeRecord;

namespace {

// One input for both checker tests: a document held by value and the label it runs under.
struct Fixture
{
    // Serves as the trace label and, with ".dcm" added, as the file name in the temporary
    // directory. Keep it unique and valid in a path, or one case overwrites another's file.
    const char* name;
    ECGDocument document;
};

// Builds each document afresh on every call, so the tests share no state. A case appended here is
// run through both tools without further changes.
QList<Fixture> fixtures()
{
    QList<Fixture> list;
    list.append({"standard-10s-500hz", makeRecord(LeadSystemConversion(), 5000)});

    ECGDocument cabrera = makeRecord(LeadSystemConversion(ECGLeadSystems::Cabrera, true), 2000);
    RecordedSampleArray samples = cabrera.sampleArray();
    // -32768 is the lowest short, and its negation, 32768, does not fit a short (maximum 32767),
    // so this channel probes the edge for a lead that Cabrera order conventionally shows inverted.
    // The 2000 values match the sample count asked of makeRecord.
    samples.WriteRawChannel(ECGChannelNames::aVR, std::vector<short>(2000, -32768));
    cabrera.setSampleArray(samples);
    list.append({"cabrera-avr-min", cabrera});

    list.append({"nehb-respiration", makeRecord(LeadSystemConversion(ECGLeadSystems::Nab, true), 2000)});
    list.append({"custom-s1",
                 makeRecord(LeadSystemConversion(QList<ECGChannelNames>{ECGChannelNames::I, ECGChannelNames::S1,
                                                                        ECGChannelNames::V4, ECGChannelNames::Resp}),
                            2000)});

    ECGDocument undated = makeRecord(LeadSystemConversion(), 1000);
    // A default QDateTime or QDate is null and invalid, so this case has neither a study time nor
    // a birth date to format. The given and middle names and both doctor texts are empty as well.
    undated.setStudy(ECGStudy(QDateTime(), QString()));
    PatientRecord patient = undated.patientRecord();
    patient.setBirthDate(QDate());
    patient.setGivenName(QString());
    patient.setMiddleName(QString());
    undated.setPatientRecord(patient);
    undated.setDoctorRecord(DoctorRecord(QString(), QString()));
    list.append({"invalid-dates", undated});

    // 24000 samples at 1000 Hz last 24 s.
    list.append({"24s-1000hz", makeRecord(LeadSystemConversion(), 24000, 1000)});

    ECGDocument cyrillic = makeRecord(LeadSystemConversion(), 1000);
    // The given name is passed before the family name, and the middle name comes third.
    cyrillic.setPatientRecord(PatientRecord(QStringLiteral("Александр"), QStringLiteral("Константинопольский"),
                                            QStringLiteral("Владимирович"), QStringLiteral("ПОЛИС-1"), 1,
                                            QDate(1950, 12, 31), 160, 55, QString()));
    cyrillic.setDoctorRecord(DoctorRecord(QStringLiteral("Клиника"), QStringLiteral("Сидоров Иван Петрович")));
    list.append({"cyrillic-patient", cyrillic});

    // Names and texts longer than their element in bytes, and an operator of
    // one word.
    ECGDocument longNames = makeRecord(LeadSystemConversion(), 1000);
    // U+0416 takes two bytes in UTF-8, so the 70-letter family name is 140 bytes and the 40-letter
    // text is 80. The second is under 64 counted in characters but over it in bytes.
    longNames.setPatientRecord(PatientRecord(QStringLiteral("Александр"), QString(70, QChar(0x0416)),
                                             QStringLiteral("Владимирович"), QString(40, QChar(0x0416)), 0,
                                             QDate(1950, 12, 31), 160, 55, QString()));
    longNames.setDoctorRecord(DoctorRecord(QStringLiteral("Клиника"), QStringLiteral("Сидоров")));
    DeviceRecord device = longNames.deviceRecord();
    // 63 characters, but 121 bytes in UTF-8: 58 letters of two bytes and 5 spaces.
    device.setName(QStringLiteral("Кардиограф двенадцатиканальный с дистанционной передачей данных"));
    longNames.setDeviceRecord(device);
    list.append({"long-cyrillic-names", longNames});

    ECGDocument longOperator = makeRecord(LeadSystemConversion(), 1000);
    // 57 characters make 111 bytes in UTF-8, again under 64 by one count and over it by the other.
    longOperator.setDoctorRecord(DoctorRecord(QString(), QStringLiteral("Константинопольский-Преображенский "
                                                                         "Александр Владимирович")));
    list.append({"long-cyrillic-operator", longOperator});

    ECGDocument sexTwo = makeRecord(LeadSystemConversion(), 1000);
    patient = sexTwo.patientRecord();
    // The patients set explicitly above use 0 and 1; this case covers a value outside that pair.
    patient.setSex(2);
    sexTwo.setPatientRecord(patient);
    list.append({"sex-2", sexTwo});
    return list;
}

struct ToolRun
{
    // Stays -1 unless the tool ends normally, so a timeout, a failed start and a crash all look
    // the same to the tests.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end and keeps the two output streams apart, which lets a test judge stderr
// alone.
ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun result;
    // False after 60 s, and also when the program could not be started. Both return the untouched
    // result, with -1 and empty texts.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Reaps the killed process before the QProcess is destroyed, which must not happen while
        // it is still running.
        process.waitForFinished();
        return result;
    }
    // exitCode() means nothing after a crash, hence the check of exitStatus() first. Output
    // written before the crash is still collected below.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

TEST(DicomEcgCheckers, DcmdumpReadsEveryFixture)
{
    const QString dcmdump = QStandardPaths::findExecutable(QStringLiteral("dcmdump"));
    if (dcmdump.isEmpty())
        GTEST_SKIP() << "dcmdump (Debian package dcmtk) is not installed; scripts/install-deps.sh installs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Fixture& fixture : fixtures()) {
        // Names the fixture in each failure message, since the same assertions run for all of
        // them.
        SCOPED_TRACE(fixture.name);
        DicomEcg dicom;
        dicom.loadFromFile(fixture.document);
        const QString path = dir.filePath(QString::fromLatin1(fixture.name) + ".dcm");
        // ASSERT leaves the whole test, so a failed save also skips the remaining fixtures, while
        // the EXPECT checks below let the loop go on.
        ASSERT_TRUE(dicom.saveToFile(path));
        const ToolRun result = runTool(dcmdump, {path});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Exit code 0 alone is not enough: a warning on stderr fails the fixture too.
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        // dcmdump prints the tag followed by its value representation, so this line proves both
        // that the waveform data is present and that it is stored as OW.
        EXPECT_TRUE(result.out.contains("(5400,1010) OW")) << result.out.left(2000).toStdString();
    }
}

TEST(DicomEcgCheckers, DciodvfyFindsNoError)
{
    const QString dciodvfy = QStandardPaths::findExecutable(QStringLiteral("dciodvfy"));
    if (dciodvfy.isEmpty())
        GTEST_SKIP() << "dciodvfy (Debian package dicom3tools) is not installed; scripts/install-deps.sh installs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        DicomEcg dicom;
        dicom.loadFromFile(fixture.document);
        const QString path = dir.filePath(QString::fromLatin1(fixture.name) + ".dcm");
        ASSERT_TRUE(dicom.saveToFile(path));
        const ToolRun result = runTool(dciodvfy, {path});
        // Only -1 is rejected here; the verdict comes from the printed text, not from the exit
        // code. Without this check, a tool that never started would give empty output and pass.
        ASSERT_NE(result.exitCode, -1) << "dciodvfy did not finish";
        // Both streams are searched. The newline between them keeps the last line of one from
        // merging with the first line of the other.
        const QStringList lines = (result.out + "\n" + result.err).split('\n');
        QStringList unexpected;
        for (const QString& line : lines) {
            // A person name without "^" is the retired free form.
            if (line.contains("Error") || line.contains("Retired Person Name form"))
                unexpected.append(line);
        }
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString() << "\n--- full output:\n"
                                          << (result.out + result.err).toStdString();
    }
}
