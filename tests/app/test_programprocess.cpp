// The program as a child process: a copy in a folder of its own, ended by
// SIGTERM as a logout or Ctrl+C ends it, and killed during its shut-down as
// a session manager with a short grace kills it.

#include "app/recordfileroads.h"
#include "app/unsavedrecordfiles.h"
#include "model/ecgdocument.h"
#include "settings/environmentsettingssource.h"

#include "support/mainformatregistration.h"
#include "support/programrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

TEST(ProgramProcess, EndsInOrderOnSIGTERM)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProgramRun program(QStringLiteral(ECG_PROGRAM_PATH), dir.path());
    ASSERT_TRUE(program.copied());
    program.writeCalibratedSettings();

    program.start({ QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-l") });
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("main loop started in "), 60000)) << program.output().toStdString();
    ASSERT_TRUE(program.terminate(60000)) << program.output().toStdString();

    const QString output = program.output();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    const int exiting = output.indexOf(QStringLiteral("application is exiting!\n"));
    EXPECT_GT(exiting, output.indexOf(QStringLiteral("main loop started in ")));
    EXPECT_GT(output.indexOf(QStringLiteral("thread has been stopped\n")), exiting);
    EXPECT_FALSE(output.contains(QStringLiteral("Sanitizer"))) << output.toStdString();
    // The calibrated screen is offered nothing.
    EXPECT_FALSE(output.contains(QStringLiteral("the dialog is now active"))) << output.toStdString();

    // The log beside the program holds the same lines; the database sits in
    // the user's data folder.
    QFile log(QDir(dir.path()).filePath(QStringLiteral("nelvoecgviewer-application.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("thread has been stopped\n")));
    EXPECT_TRUE(QFile::exists(program.databaseFolder() + QStringLiteral("/ECG.sqlite")));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("database"))));
}

// A side panel open when the signal comes: the window's teardown hides its
// dock, which reaches the side bar's button; the program still ends with
// status 0. The window probe clicks the panel's button as a user would.
class ProgramPanelProcess : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ProgramPanelProcess, EndsCleanlyOnSIGTERMWithTheSidePanelOpen)
{
    const QString button = QString::fromUtf8(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The child takes the environment as it is when the run is made.
    const QByteArray variables[]
        = { "QT_PLUGIN_PATH", "QT_QPA_GENERIC_PLUGINS", "ECG_PROBE_CLICK" };
    qputenv(variables[0], ECG_PROBE_PLUGIN_PATH);
    qputenv(variables[1], "windowprobe");
    qputenv(variables[2], button.toUtf8());
    ProgramRun program(QStringLiteral(ECG_PROGRAM_PATH), dir.path());
    for (const QByteArray& variable : variables)
        qunsetenv(variable.constData());
    ASSERT_TRUE(program.copied());
    program.writeCalibratedSettings();

    program.start({ QStringLiteral("-platform"), QStringLiteral("offscreen") });
    // The probe reports once the dock has had its turn to show.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("; done"), 60000))
        << program.output().toStdString();
    ASSERT_TRUE(program.output().contains(QStringLiteral("probe: clicked; docks shown: 1; done")))
        << program.output().toStdString();

    ASSERT_TRUE(program.terminate(60000)) << program.output().toStdString();
    const QString output = program.output();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Sanitizer"))) << output.toStdString();
}

std::string panelName(const ::testing::TestParamInfo<const char*>& info)
{
    const char* const names[] = { "report", "patient", "measurements" };
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Panels, ProgramPanelProcess,
    ::testing::Values("Отчёт", "Данные пациента", "Результаты измерений"), panelName);

#ifdef ECG_SHUTDOWN_CHILD_PATH
// SIGTERM while a recording's save has no answer (the database is held), and
// SIGKILL 1 s later, long before the shut-down stops waiting for that
// answer: the recording is in a file the next start names.
TEST(ProgramProcess, AKillOneSecondAfterSIGTERMLeavesTheUnansweredRecordingInANamedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(ECG_SHUTDOWN_CHILD_PATH), { dir.path() });
    QString output;
    const auto readUntil = [&](const QString& text, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!output.contains(text) && child.state() != QProcess::NotRunning && timer.elapsed() < ms) {
            child.waitForReadyRead(50);
            output += QString::fromLocal8Bit(child.readAll());
        }
        return output.contains(text);
    };
    ASSERT_TRUE(readUntil(QStringLiteral("pending\n"), 60000)) << output.toStdString();

    const auto pid = static_cast<pid_t>(child.processId());
    ::kill(pid, SIGTERM);
    QThread::msleep(1000);
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    output += QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the shut-down ended before the kill:\n"
                                                       << output.toStdString();

    // What the next start over the same folders names.
    const EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    registerMainFormat();
    const QStringList named = UnsavedRecordFiles(QDir(dir.path()).filePath(QStringLiteral("database"))).untold();
    ASSERT_EQ(named.size(), 1) << output.toStdString();
    ECGDocument record;
    ASSERT_TRUE(RecordFileRoads::readFile(named.first(), record)) << named.first().toStdString();
    QVector<short> values;
    for (const RecordedSample& sample : record.constSampleArray().samples())
        values << sample.ecgSample[ECGChannelNames::I];
    QVector<short> recorded;
    for (short value = 100; value < 400; ++value)
        recorded << value;
    EXPECT_EQ(values, recorded);
}
#endif
