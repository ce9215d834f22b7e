#pragma once

#include "settings/environmentsettingssource.h"
#include "settings/globalsettings.h"
#include "settings/localdbstoragesettings.h"
#include "support/programsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

// The program copied into a folder of its own and run as a child: its
// settings and log beside the copy, its database below "<folder>/data" (the
// user's data folder of the child), an offscreen window. Header-only, for the
// program's tests and the start-up benchmark.
class ProgramRun
{
public:
    // `folder` must exist and be empty.
    ProgramRun(const QString& program, const QString& folder)
        : m_folder(folder)
        , m_copy(QDir(folder).filePath(QStringLiteral("nelvoecgviewer")))
    {
        m_copied = QFile::copy(program, m_copy)
            && QFile::setPermissions(m_copy, QFile::permissions(program));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool copied() const { return m_copied; }
    QString dataFolder() const { return QDir(m_folder).filePath(QStringLiteral("data")); }
    QString databaseFolder() const { return dataFolder() + QStringLiteral("/Nelvo/NelvoECGViewer/database"); }

    // Writes the settings file beside the copy with a finished screen
    // calibration, so the program offers none.
    void writeCalibratedSettings()
    {
        EnvironmentSettingsSource::ScopedPathRoot root(m_folder);
        // The program's own default: the database in the user's data folder.
        programsettings::storeCalibratedScreen(
            [](GlobalSettings& values) { values.setDBStorageSettings(LocalDBStorageSettings(QString())); });
    }

    void start(const QStringList& arguments) { m_process.start(m_copy, arguments); }

    // Reads the output until it holds `text` or the process ends or `ms`
    // pass; true when the text came.
    bool waitForOutput(const QString& text, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_output.contains(text)) {
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > ms)
                break;
            m_process.waitForReadyRead(50);
            m_output += QString::fromLocal8Bit(m_process.readAll());
        }
        return m_output.contains(text);
    }

    // Sends SIGTERM and waits for the end; true when the process ended.
    bool terminate(int ms)
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        const bool ended = m_process.waitForFinished(ms);
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return ended;
    }

    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }
    QString output() const { return m_output; }

private:
    QString m_folder;
    QString m_copy;
    bool m_copied = false;
    QProcess m_process;
    QString m_output;
};
