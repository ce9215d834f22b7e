#pragma once

// What the system says when a file cannot be written at `path`, asked the
// way the program's whole-file writes ask: a save file (with its direct-write
// fallback) opened there, written and flushed. Empty when it can be written.
// Ask only about targets meant to be refused: the probe is never committed,
// but where only a direct write works it has written the target itself.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

inline QString systemWriteFailure(const QString& path)
{
    QSaveFile probe(path);
    probe.setDirectWriteFallback(true);
    if (probe.open(QIODevice::WriteOnly) && probe.write(QByteArray(4096, 'x')) == 4096 && probe.flush()) {
        probe.cancelWriting();
        return QString();
    }
    const QString reason = probe.errorString();
    probe.cancelWriting();
    return reason;
}
