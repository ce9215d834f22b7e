#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the debug lines written while it lives (instead of printing them),
// so tests can check that a refusal was logged and keep noisy loops quiet.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler))
    {
        current() = this;
    }
    ~LogCapture()
    {
        current() = nullptr;
        qInstallMessageHandler(m_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

    // True when some line contains the text.
    bool contains(const QString& text) const
    {
        for (const QString& line : m_lines) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogCapture* capture = current()) {
            // Bounded: a long loop keeps only its first lines.
            if (capture->m_lines.size() < 10000) {
                capture->m_lines.append(message);
            }
        }
    }

    QtMessageHandler m_previous;
    QStringList m_lines;
};
