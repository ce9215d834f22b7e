#pragma once

// A small reader of WFDB records for checking exported files: the header
// text and format-16 signal files.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

namespace wfdbtest {

struct SignalSpec
{
    QString fileName;
    int format = 0;
    QString gain; // as written, e.g. "1000" or "200(0)/mV"
    int adcResolution = 0;
    int adcZero = 0;
    int initialValue = 0;
    int checksum = 0;
    int blockSize = 0;
    QString description;
};

struct Record
{
    QString name;
    int signalCount = 0;
    double frequency = 0.0;
    qint64 sampleCount = 0;
    QVector<SignalSpec> channels;
};

// Parses a header; false with a reason on anything it cannot read. Comment
// lines (#) and empty lines are skipped; lines may end in LF or CR LF.
bool parseHeader(const QByteArray& text, Record& record, QString& error);

// Reads every signal (all must be format 16) from the files the header names;
// `fileContents` returns the bytes of a data file. values[signal][sample].
bool readFormat16(const Record& record,
    const std::function<QByteArray(const QString&)>& fileContents,
    std::vector<std::vector<int>>& values, QString& error);

// The WFDB checksum: the 16-bit sum of the samples as a signed number.
int checksum(const std::vector<int>& samples);

} // namespace wfdbtest
