/*
 * Reads WFDB records for the tests: parseHeader turns the header text into a Record, and
 * readFormat16 uses that Record to split the interleaved 16-bit samples into one vector for each
 * signal. File contents come through a callback, so the code opens no files itself. Both return
 * false and set the error text at the first problem, and their output may then be partly filled.
 * Comparing checksum() with the value in the header is left to the caller.
 */
#include "wfdbtestreader.h"

#include <QList>
#include <QMap>
#include <QtEndian>

namespace wfdbtest {

namespace {

// On failure the value is set to 0, not left as it was.
bool toInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

bool parseHeader(const QByteArray& text, Record& record, QString& error)
{
    record = Record();
    QList<QString> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString trimmed = QString::fromLocal8Bit(line).trimmed();
        // Dropped before anything is counted, so comments may stand between the signal lines.
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        lines.append(trimmed);
    }
    if (lines.isEmpty()) {
        error = QStringLiteral("no record line");
        return false;
    }

    // Expects name, signal count, frequency and sample count, as in "rec 2 500 1000". The
    // frequency has to be a plain number: "500/1000" is refused.
    const QStringList head = lines.takeFirst().split(' ', Qt::SkipEmptyParts);
    if (head.size() < 4 || !toInt(head[1], record.signalCount)) {
        error = QStringLiteral("bad record line");
        return false;
    }
    record.name = head[0];
    bool ok = false;
    record.frequency = head[2].toDouble(&ok);
    if (!ok) {
        error = QStringLiteral("bad frequency");
        return false;
    }
    record.sampleCount = head[3].toLongLong(&ok);
    if (!ok) {
        error = QStringLiteral("bad sample count");
        return false;
    }
    // Guards the indexing in the loop below. Lines beyond the signal count are ignored.
    if (lines.size() < record.signalCount) {
        error = QStringLiteral("%1 signal lines for %2 signals")
                    .arg(lines.size())
                    .arg(record.signalCount);
        return false;
    }

    for (int i = 0; i < record.signalCount; ++i) {
        const QStringList fields = lines[i].split(' ', Qt::SkipEmptyParts);
        SignalSpec signalLine;
        // The format must be a bare integer, so a field such as "16x2" makes the line bad.
        if (fields.size() < 9 || !toInt(fields[1], signalLine.format)
            || !toInt(fields[3], signalLine.adcResolution) || !toInt(fields[4], signalLine.adcZero)
            || !toInt(fields[5], signalLine.initialValue) || !toInt(fields[6], signalLine.checksum)
            || !toInt(fields[7], signalLine.blockSize)) {
            error = QStringLiteral("bad signal line: %1").arg(lines[i]);
            return false;
        }
        signalLine.fileName = fields[0];
        signalLine.gain = fields[2];
        // The description may contain spaces, so everything from the ninth field on is joined
        // again; a run of spaces shrinks to one.
        signalLine.description = fields.mid(8).join(' ');
        record.channels.append(signalLine);
    }
    return true;
}

bool readFormat16(const Record& record,
    const std::function<QByteArray(const QString&)>& fileContents,
    std::vector<std::vector<int>>& values, QString& error)
{
    values.assign(static_cast<std::size_t>(record.channels.size()), {});

    // Signals of one file are interleaved in the order of their lines.
    QMap<QString, QList<int>> signalsOfFile;
    // QMap sorts its keys, so this list keeps the files in the order the header first names them.
    QList<QString> fileOrder;
    for (int i = 0; i < record.channels.size(); ++i) {
        const SignalSpec& signalLine = record.channels[i];
        if (signalLine.format != 16) {
            error = QStringLiteral("signal %1 has format %2").arg(i).arg(signalLine.format);
            return false;
        }
        // Has to come before the append below, where operator[] inserts the key.
        if (!signalsOfFile.contains(signalLine.fileName))
            fileOrder.append(signalLine.fileName);
        signalsOfFile[signalLine.fileName].append(i);
    }

    for (const QString& fileName : fileOrder) {
        const QList<int> indexes = signalsOfFile.value(fileName);
        const QByteArray bytes = fileContents(fileName);
        const qint64 frameSize = 2LL * indexes.size();
        // The size must match exactly, which also keeps the reads below inside the array. Three
        // signals make frames of 6 bytes, so 1000 samples need 6000.
        if (bytes.size() != frameSize * record.sampleCount) {
            error = QStringLiteral("%1 holds %2 bytes, the header needs %3")
                        .arg(fileName)
                        .arg(bytes.size())
                        .arg(frameSize * record.sampleCount);
            return false;
        }
        for (qint64 s = 0; s < record.sampleCount; ++s) {
            for (int k = 0; k < indexes.size(); ++k) {
                // With three signals in the file, sample 10 of the second one starts at 10 * 6 + 2
                // = 62. indexes[k] then leads back to the signal's place in the header.
                const char* at = bytes.constData() + s * frameSize + 2 * k;
                values[static_cast<std::size_t>(indexes[k])].push_back(
                    qFromLittleEndian<qint16>(at));
            }
        }
    }
    return true;
}

// Adds modulo 65536 and returns the sum as a signed 16-bit number: 30000 and 10000 make 40000,
// which comes back as -25536.
int checksum(const std::vector<int>& samples)
{
    quint16 sum = 0;
    for (const int value : samples)
        sum = static_cast<quint16>(sum + static_cast<quint16>(value));
    return static_cast<qint16>(sum);
}

} // namespace wfdbtest
