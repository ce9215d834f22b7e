/*
 * Decodes WFDB records from bytes held in memory and can load one from disk as twelve lead slots.
 * parseHeader fills a Record, which readSignals uses to find the data files, check their sizes and
 * spread the interleaved samples over the signals. loadLibraryLeads chains the two and scales the
 * raw samples with each signal's gain and baseline. Annotation files are decoded independently,
 * without a Record. Failures are returned as false with a reason in the error string, and output
 * filled before the failure may remain, so callers should use results only after true.
 */
#include "support/wfdbtestreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

namespace wfdbtest {

namespace {

bool toInt(const QString& text, int& value)
{
    bool ok = false;
    // QString::toInt gives 0 on failure, so value is overwritten even when the result is false.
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
        // Skipped before the record line is taken, so comments may also stand at the top of a
        // header.
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        lines.append(trimmed);
    }
    if (lines.isEmpty()) {
        error = QStringLiteral("no record line");
        return false;
    }

    // The record line: the record name (a run of letters, digits, "_" and
    // "-", of any script, as WFDB's \w), an optional "/segments", then the
    // number of signals, the frequency and the number of samples.
    static const QRegularExpression recordLine(
        QStringLiteral("^([-\\w]+)(?:/[0-9]+)?[ \t]+([0-9]+)(?:[ \t]+(.*))?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString line = lines.takeFirst();
    const QRegularExpressionMatch match = recordLine.match(line);
    // The pattern accepts digits of any length; toInt still rejects a count too large for an int.
    if (!match.hasMatch() || !toInt(match.captured(2), record.signalCount)) {
        error = QStringLiteral("bad record line: %1").arg(line);
        return false;
    }
    record.name = match.captured(1);
    const QStringList rest
        = match.captured(3).split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    // Frequency and sample count are both required here. Fields after them, such as a start time,
    // are ignored.
    if (rest.size() < 2) {
        error = QStringLiteral("bad record line: %1").arg(line);
        return false;
    }
    bool ok = false;
    // Cuts off a counter frequency after "/" and a base counter in parentheses: "500/1000(10)" and
    // "500(10)" both give 500.
    record.frequency = rest[0].section('/', 0, 0).section('(', 0, 0).toDouble(&ok);
    if (!ok) {
        error = QStringLiteral("bad frequency");
        return false;
    }
    record.sampleCount = rest[1].toLongLong(&ok);
    if (!ok) {
        error = QStringLiteral("bad sample count");
        return false;
    }
    // Only too few lines is an error; lines beyond the signal count are left unread.
    if (lines.size() < record.signalCount) {
        error = QStringLiteral("%1 signal lines for %2 signals")
                    .arg(lines.size())
                    .arg(record.signalCount);
        return false;
    }

    for (int i = 0; i < record.signalCount; ++i) {
        const QStringList fields = lines[i].split(' ', Qt::SkipEmptyParts);
        SignalSpec signalLine;
        // The ninth field is the first word of the description, so a signal without one is
        // rejected. So is a format with a suffix such as "16+24", because toInt takes plain
        // numbers only.
        if (fields.size() < 9 || !toInt(fields[1], signalLine.format)
            || !toInt(fields[3], signalLine.adcResolution) || !toInt(fields[4], signalLine.adcZero)
            || !toInt(fields[5], signalLine.initialValue) || !toInt(fields[6], signalLine.checksum)
            || !toInt(fields[7], signalLine.blockSize)) {
            error = QStringLiteral("bad signal line: %1").arg(lines[i]);
            return false;
        }
        signalLine.fileName = fields[0];
        signalLine.gain = fields[2];
        // The split broke the description at its spaces; joining it again turns a run of spaces
        // into one.
        signalLine.description = fields.mid(8).join(' ');
        record.channels.append(signalLine);
    }
    return true;
}

bool readSignals(const Record& record, const std::function<QByteArray(const QString&)>& fileContents,
                 std::vector<std::vector<int>>& values, QString& error)
{
    // Sized before the checks, so values has one entry per signal even when the read fails.
    values.assign(static_cast<std::size_t>(record.channels.size()), {});
    if (record.sampleCount < 0) {
        error = QStringLiteral("negative sample count");
        return false;
    }

    // Signals of one file are interleaved in the order of their lines, and
    // one file holds one format.
    QMap<QString, QList<int>> signalsOfFile;
    // The map sorts by name; this list keeps the order in which the header first mentions the
    // files.
    QList<QString> fileOrder;
    for (int i = 0; i < record.channels.size(); ++i) {
        const SignalSpec& signalLine = record.channels[i];
        if (signalLine.format != 16 && signalLine.format != 212) {
            error = QStringLiteral("signal %1 has format %2").arg(i).arg(signalLine.format);
            return false;
        }
        // Comparing with the file's first signal is enough, since each later one had to match it
        // before being added.
        if (!signalsOfFile.contains(signalLine.fileName))
            fileOrder.append(signalLine.fileName);
        else if (record.channels[signalsOfFile[signalLine.fileName].first()].format != signalLine.format) {
            error = QStringLiteral("%1 mixes formats").arg(signalLine.fileName);
            return false;
        }
        signalsOfFile[signalLine.fileName].append(i);
    }

    for (const QString& fileName : fileOrder) {
        const QList<int> indexes = signalsOfFile.value(fileName);
        const int format = record.channels[indexes.first()].format;
        const QByteArray bytes = fileContents(fileName);
        const qint64 perFrame = indexes.size();
        // Samples of all the file's signals together: 2 signals with 1000 samples each make a
        // stream of 2000.
        const qint64 total = perFrame * record.sampleCount;
        for (const int index : indexes)
            values[static_cast<std::size_t>(index)].reserve(static_cast<std::size_t>(record.sampleCount));
        if (format == 16) {
            // The size must match exactly here, while format 212 below accepts extra bytes. An
            // empty result for a file that could not be opened fails this test too, unless the
            // record has no samples.
            if (bytes.size() != 2 * total) {
                error = QStringLiteral("%1 holds %2 bytes, the header needs %3")
                            .arg(fileName)
                            .arg(bytes.size())
                            .arg(2 * total);
                return false;
            }
            // The remainder picks the signal: with 2 signals, stream sample 5 goes to the second
            // one (5 % 2 = 1) as its third value.
            for (qint64 n = 0; n < total; ++n)
                values[static_cast<std::size_t>(indexes[static_cast<int>(n % perFrame)])].push_back(
                    qFromLittleEndian<qint16>(bytes.constData() + 2 * n));
        } else {
            // Two 12-bit samples in three bytes, over the interleaved stream.
            const qint64 needed = (3 * total + 1) / 2;
            // The size is rounded up because an unpaired last sample takes two bytes: 3 samples
            // need 5 bytes, 4 need 6.
            if (bytes.size() < needed) {
                error = QStringLiteral("%1 holds %2 bytes, the header needs %3")
                            .arg(fileName)
                            .arg(bytes.size())
                            .arg(needed);
                return false;
            }
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
            for (qint64 n = 0; n < total; ++n) {
                const qint64 pair = n / 2;
                const unsigned char* at = data + 3 * pair;
                // The middle byte holds the high bits of both samples, the low half for the first.
                // Bytes 34 F2 01 (hex) give 0x234 = 564 and 0xF01, which has the sign bit 0x800
                // set and becomes 3841 - 4096 = -255.
                int value = n % 2 == 0 ? (at[0] | ((at[1] & 0x0F) << 8)) : (at[2] | ((at[1] & 0xF0) << 4));
                if (value & 0x800)
                    value -= 0x1000;
                values[static_cast<std::size_t>(indexes[static_cast<int>(n % perFrame)])].push_back(value);
            }
        }
    }
    return true;
}

bool readFormat16(const Record& record,
    const std::function<QByteArray(const QString&)>& fileContents,
    std::vector<std::vector<int>>& values, QString& error)
{
    // All formats are checked before any file is read, so a 212 signal anywhere fails the record
    // without calling fileContents.
    for (int i = 0; i < record.channels.size(); ++i) {
        if (record.channels[i].format != 16) {
            values.assign(static_cast<std::size_t>(record.channels.size()), {});
            error = QStringLiteral("signal %1 has format %2").arg(i).arg(record.channels[i].format);
            return false;
        }
    }
    return readSignals(record, fileContents, values, error);
}

int checksum(const std::vector<int>& samples)
{
    // Unsigned arithmetic wraps at 65536 by definition, and the result is then read as signed:
    // 30000 + 10000 = 40000 comes out as -25536.
    quint16 sum = 0;
    for (const int value : samples)
        sum = static_cast<quint16>(sum + static_cast<quint16>(value));
    return static_cast<qint16>(sum);
}

bool SignalSpec::gainAndBaseline(double& unitsPerMillivolt, int& baseline) const
{
    // The unit after "/" goes first, then the parentheses: "200(5)/mV" gives gain 200 and baseline
    // 5, while "1000" keeps the ADC zero as its baseline. Only an unclosed or non-numeric
    // parenthesis returns false.
    QString text = gain.section('/', 0, 0);
    baseline = adcZero;
    const int open = text.indexOf('(');
    if (open >= 0) {
        const int close = text.indexOf(')', open);
        if (close < 0 || !toInt(text.mid(open + 1, close - open - 1), baseline))
            return false;
        text = text.left(open);
    }
    bool ok = false;
    unitsPerMillivolt = text.toDouble(&ok);
    // An empty, unreadable or zero gain takes the default, so the result is never zero and callers
    // can divide by it.
    if (!ok || unitsPerMillivolt == 0.0)
        unitsPerMillivolt = 200.0; // the WFDB default gain
    return true;
}

bool readAnnotations(const QByteArray& bytes, std::vector<Annotation>& annotations, QString& error)
{
    enum : int { SKIP = 59, NUM = 60, SUB = 61, CHN = 62, AUX = 63 };
    annotations.clear();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = 0;
    qint64 time = 0;
    int number = 0;
    int channel = 0;
    // Reads a little-endian word byte by byte, so the offset needs no alignment. The caller must
    // first make sure that two bytes are left there.
    auto word = [&](qint64 offset) { return static_cast<int>(data[offset] | (data[offset + 1] << 8)); };
    while (at + 2 <= size) {
        const int value = word(at);
        at += 2;
        // For example, 0x0405 splits into type 1 and field 5: an annotation of type 1, five
        // samples after the previous time.
        const int type = value >> 10;
        const int field = value & 0x3FF;
        // A word of zeros ends the list, and bytes after it are ignored. Type 0 with a nonzero
        // step falls through to the default case and is stored.
        if (type == 0 && field == 0)
            return true;
        switch (type) {
        case SKIP: {
            if (at + 4 > size) {
                error = QStringLiteral("SKIP cut short at byte %1").arg(at);
                return false;
            }
            // Two words, the high one first, as a signed 32-bit step.
            const quint32 step = (static_cast<quint32>(word(at)) << 16) | static_cast<quint32>(word(at + 2));
            // The step may be negative: the words FFFF FFFE (hex) mean -2. No annotation is made
            // here; the next one adds its own step to the moved time.
            time += static_cast<qint32>(step);
            at += 4;
            break;
        }
        case NUM:
            // The ten bits are a signed number: 1023 means -1. The value is set on the annotation
            // just read and also kept for the ones that follow.
            number = field >= 512 ? field - 1024 : field;
            if (!annotations.empty())
                annotations.back().number = number;
            break;
        case SUB:
            // Not kept in a variable, unlike number and channel, so the next annotation starts
            // again with subtype 0.
            if (!annotations.empty())
                annotations.back().subtype = field >= 512 ? field - 1024 : field;
            break;
        case CHN:
            channel = field;
            if (!annotations.empty())
                annotations.back().channel = channel;
            break;
        case AUX: {
            // The text is padded to an even length so that the next word starts in the right
            // place: 5 bytes of text move the position by 6, and aux receives the 5.
            const qint64 padded = field + (field % 2);
            if (at + padded > size) {
                error = QStringLiteral("AUX of %1 bytes cut short at byte %2").arg(field).arg(at);
                return false;
            }
            if (!annotations.empty())
                annotations.back().aux = QByteArray(reinterpret_cast<const char*>(data + at), field);
            at += padded;
            break;
        }
        default: {
            time += field;
            Annotation annotation;
            annotation.time = time;
            annotation.type = type;
            annotation.number = number;
            annotation.channel = channel;
            annotations.push_back(annotation);
            break;
        }
        }
    }
    // Running out of bytes without the closing zero word is accepted; only a single leftover byte
    // is an error.
    if (at != size) {
        error = QStringLiteral("odd byte at the end");
        return false;
    }
    return true;
}

bool isBeat(int type)
{
    // N L R a V F J A S E j / Q, B, learning, e, n, nodal premature, f, r
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 11: case 12: case 13: case 25: case 30: case 34: case 35: case 37: case 38: case 41:
        return true;
    default:
        return false;
    }
}

std::vector<const int*> LibraryLeads::pointers() const
{
    // The pointers lead into the vectors of this object and hold only while it lives and its leads
    // are not resized or replaced.
    std::vector<const int*> result;
    for (const auto& lead : leads)
        result.push_back(lead.data());
    return result;
}

bool loadLibraryLeads(const QString& headerPath, LibraryLeads& leads, QString& error, qint64 maxSamples)
{
    leads = LibraryLeads();
    QFile headerFile(headerPath);
    if (!headerFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1").arg(headerPath);
        return false;
    }
    Record record;
    if (!parseHeader(headerFile.readAll(), record, error))
        return false;
    const QDir folder = QFileInfo(headerPath).dir();
    std::vector<std::vector<int>> values;
    if (!readSignals(
            record,
            [&](const QString& name) {
                QFile file(folder.filePath(name));
                // A file that cannot be opened becomes empty bytes, which readSignals then reports
                // as a wrong size when samples are expected.
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            },
            values, error))
        return false;

    static const char* const names[12] = { "i", "ii", "iii", "avr", "avl", "avf", "v1", "v2", "v3", "v4", "v5", "v6" };
    // The limit shortens only the copy into the slots; the files have been read and checked in
    // full by now.
    qint64 samples = record.sampleCount;
    if (maxSamples >= 0 && maxSamples < samples)
        samples = maxSamples;
    leads.rate = static_cast<int>(record.frequency);
    leads.samples = static_cast<int>(samples);
    // Every slot gets its full length of zeros up front, so leads the record lacks can be read
    // like the others.
    leads.leads.assign(12, std::vector<int>(static_cast<std::size_t>(samples), 0));
    for (int signal = 0; signal < record.channels.size(); ++signal) {
        const QString name = record.channels[signal].description.trimmed().toLower();
        int slot = -1;
        for (int k = 0; k < 12; ++k)
            if (name == QLatin1String(names[k]))
                slot = k;
        if (name == QLatin1String("mlii"))
            slot = 1;
        // The first signal to claim a slot keeps it, so with both "II" and "MLII" the earlier line
        // wins. Skipping comes before the gain is read, so a bad gain in an unused signal does not
        // fail the load.
        if (slot < 0 || leads.present[static_cast<std::size_t>(slot)])
            continue;
        double gain = 0;
        int baseline = 0;
        if (!record.channels[signal].gainAndBaseline(gain, baseline)) {
            error = QStringLiteral("bad gain: %1").arg(record.channels[signal].gain);
            return false;
        }
        leads.present[static_cast<std::size_t>(slot)] = true;
        std::vector<int>& lead = leads.leads[static_cast<std::size_t>(slot)];
        const std::vector<int>& source = values[static_cast<std::size_t>(signal)];
        // Raw units less the baseline, divided by the gain, are millivolts; times 1000 they are
        // microvolts. With baseline 1024 and gain 200, a raw 1224 becomes 1000. Rounding is to the
        // nearest integer, halves away from zero.
        for (qint64 t = 0; t < samples; ++t)
            lead[static_cast<std::size_t>(t)]
                = static_cast<int>(std::lround((source[static_cast<std::size_t>(t)] - baseline) * 1000.0 / gain));
    }
    return true;
}

} // namespace wfdbtest
