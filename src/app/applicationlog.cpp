/*
 * Sends Qt's messages to a log file and to standard output. Installing prepares the outputs, swaps
 * them into one shared state under a mutex and registers the handler once; the handler then writes
 * each message to whichever outputs exist. Uninstalling restores the earlier handler and drops the
 * outputs. Install and uninstall calls must not overlap, since the installed flag and the saved
 * handler are used outside the lock.
 */
#include "app/applicationlog.h"

#include "settings/environmentsettingssource.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// What the handler writes to, under one lock.
struct LogState
{
    QMutex mutex;
    std::unique_ptr<QFile> file;             // the log file, when one is held
    std::unique_ptr<QFile> processOutput;    // standard output, when not injected
    std::unique_ptr<QTextStream> fileStream;
    std::unique_ptr<QTextStream> outputStream;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState& state()
{
    // Never deleted, so a message raised during static destruction still finds a valid mutex and
    // streams.
    static LogState* const instance = new LogState;   // lives as long as the process
    return *instance;
}

std::unique_ptr<QTextStream> streamOver(QIODevice* device)
{
    if (!device)
        return nullptr;
    auto stream = std::make_unique<QTextStream>(device);
    stream->setCodec("UTF-8");
    return stream;
}

// A null stream means that output is absent. Text is written as given, with no line break added,
// and flushed at once so that it is not left in the buffer if the process dies.
void write(QTextStream* stream, const QString& message)
{
    if (!stream)
        return;
    *stream << message;
    stream->flush();
}

// Replaces the outputs and installs the handler.
void apply(std::unique_ptr<QFile> ownedFile, QIODevice* file, std::unique_ptr<QFile> ownedOutput,
    QIODevice* standardOutput)
{
    LogState& log = state();
    {
        QMutexLocker lock(&log.mutex);
        // Streams are replaced before the files they write to: a QTextStream flushes to its device
        // when destroyed, so the old file must still exist.
        log.fileStream = streamOver(file);
        log.outputStream = streamOver(standardOutput);
        log.file = std::move(ownedFile);
        log.processOutput = std::move(ownedOutput);
    }
    // On a repeated install only the outputs change. Saving the handler again would store
    // messageHandler as its own predecessor, and uninstall could not remove it.
    if (!log.installed) {
        log.previous = qInstallMessageHandler(messageHandler);
        log.installed = true;
    }
}

// Set while this thread is inside the handler: a message that the writing
// itself raises (a device's warning) is dropped instead of locking again.
thread_local bool insideHandler = false;

} // namespace

QString ApplicationLog::defaultFilePath()
{
    return QDir::toNativeSeparators(EnvironmentSettingsSource::instance()->defaultLogPath()
        + QStringLiteral("/nelvoecgviewer-application.log"));
}

bool ApplicationLog::install(const QString& path, QIODevice* standardOutput, QIODevice* standardError)
{
    auto file = std::make_unique<QFile>(path);
    // Append keeps the text of earlier runs. If opening fails, logging goes on with standard
    // output alone and the function returns false.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // Reported here, before the handler is installed, and never through it.
        const QByteArray line = QStringLiteral("cannot open the log file %1: %2\n")
                                    .arg(path, file->errorString())
                                    .toLocal8Bit();
        if (standardError) {
            standardError->write(line);
        } else {
            std::fputs(line.constData(), stderr);
            std::fflush(stderr);
        }
        file.reset();
    }
    std::unique_ptr<QFile> processOutput;
    if (!standardOutput) {
        processOutput = std::make_unique<QFile>();
        // Qt does not close a handle opened this way, so dropping the QFile later leaves stdout
        // usable.
        processOutput->open(stdout, QIODevice::WriteOnly | QIODevice::Text);
        standardOutput = processOutput.get();
    }
    const bool opened = file != nullptr;
    // Taken before the move, which leaves file null.
    QFile* logFile = file.get();
    apply(std::move(file), logFile, std::move(processOutput), standardOutput);
    return opened;
}

// Both devices stay the caller's and must live until uninstall or the next install, because the
// streams keep pointing to them.
void ApplicationLog::installOutputs(QIODevice* file, QIODevice* standardOutput)
{
    apply(nullptr, file, nullptr, standardOutput);
}

void ApplicationLog::uninstall()
{
    LogState& log = state();
    if (log.installed) {
        // The handler goes first, so new messages reach the previous one. A call already under way
        // on another thread either finishes under the lock or finds null streams and writes
        // nothing.
        qInstallMessageHandler(log.previous);
        log.previous = nullptr;
        log.installed = false;
    }
    QMutexLocker lock(&log.mutex);
    log.fileStream.reset();
    log.outputStream.reset();
    log.file.reset();
    log.processOutput.reset();
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(type)
    Q_UNUSED(context)
    if (insideHandler)
        return;
    insideHandler = true;
    LogState& log = state();
    {
        QMutexLocker lock(&log.mutex);
        write(log.fileStream.get(), message);
        write(log.outputStream.get(), message);
    }
    insideHandler = false;
}
