// The program as a child process: a copy in a folder of its own, ended by
// SIGTERM as a logout or Ctrl+C ends it.

#include "support/programrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
