#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

// The optional log file of the program and its message handler. Once
// installed, every message of every thread is written unchanged (no level,
// time or line end added) to the log file and then to standard output, each
// write flushed. One lock covers both writes, so the text of one message
// reaches both outputs whole and in the same order; nothing inside the lock
// logs.
class ApplicationLog
{
public:
    // EnvironmentSettingsSource::defaultLogPath() + "/nelvoecgviewer-application.log",
    // with the platform's native separators.
    static QString defaultFilePath();

    // Opens the file at `path` for appending (text mode) as the log file and
    // installs messageHandler. A file that does not open is reported once on
    // standard error; the handler then writes standard output only. Returns
    // whether the file opened. `standardOutput` and `standardError` null: the
    // process's own streams (tests pass buffers).
    static bool install(const QString& path = defaultFilePath(), QIODevice* standardOutput = nullptr,
        QIODevice* standardError = nullptr);

    // Makes `file` and `standardOutput` the handler's two outputs (either may
    // be null) and installs messageHandler. Not owned.
    static void installOutputs(QIODevice* file, QIODevice* standardOutput);

    // Restores the handler that was in place before and closes the log file.
    // Call it only when no other thread writes messages any more.
    static void uninstall();
};

// The process message handler: the message to the log file, then to standard
// output. The type and the context are not used.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
