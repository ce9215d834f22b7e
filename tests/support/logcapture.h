#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the debug lines written while it lives (instead of printing them),
// so tests can check exact log lines and keep noisy loops quiet. Safe when
// other threads (a device or database thread) log at the same time: lines are
// appended and read under one lock. One capture at a time.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        QMutexLocker lock(&mutex());
        current() = nullptr;
        qInstallMessageHandler(m_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the lines so far, in the order they were written.
    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return m_lines;
    }
    void clear()
    {
        QMutexLocker lock(&mutex());
        m_lines.clear();
    }

    // True when some line contains the text.
    bool contains(const QString& text) const
    {
        for (const QString& line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    // Number of lines exactly equal to the text.
    int count(const QString& line) const { return lines().count(line); }

private:
    static QMutex& mutex()
    {
        static QMutex instance;
        return instance;
    }
    static LogCapture*& current()
    {
        static LogCapture* instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&mutex());
        if (LogCapture* capture = current()) {
            // Bounded: a long loop keeps only its first lines.
            if (capture->m_lines.size() < 10000)
                capture->m_lines.append(message);
        }
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
