#pragma once

// A small reader of WFDB records for tests: the header text, format-16 and
// format-212 signal files, annotation files, and a loader that puts a
// recording's leads into the analysis library's lead slots.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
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

    // Units per millivolt and the baseline of the gain field (the baseline
    // defaults to the ADC zero); false when the gain cannot be read.
    bool gainAndBaseline(double& unitsPerMillivolt, int& baseline) const;
};

struct Record
{
    QString name;
    int signalCount = 0;
    double frequency = 0.0; // "250/360" gives 250
    qint64 sampleCount = 0;
    QVector<SignalSpec> channels;
};

// Parses a header; false with a reason on anything it cannot read. Comment
// lines (#) and empty lines are skipped; lines may end in LF or CR LF. The
// record line is read as WFDB reads it: a record name of letters, digits,
// "_" and "-" (any script), then the number of signals; a name with a dot or
// a space in it is no record line.
bool parseHeader(const QByteArray& text, Record& record, QString& error);

// Reads every signal (format 16 or 212) from the files the header names;
// `fileContents` returns the bytes of a data file. values[signal][sample].
bool readSignals(const Record& record, const std::function<QByteArray(const QString&)>& fileContents,
                 std::vector<std::vector<int>>& values, QString& error);

// The value WFDB reserves in format 16 for "no sample" (its tools print "-"
// there); the readers keep it as it is.
constexpr int NoSample = -32768;

// As readSignals, for records whose signals must all be format 16.
bool readFormat16(const Record& record,
    const std::function<QByteArray(const QString&)>& fileContents,
    std::vector<std::vector<int>>& values, QString& error);

// The WFDB checksum: the 16-bit sum of the samples as a signed number.
int checksum(const std::vector<int>& samples);

// One annotation of an annotation file. NUM and CHN carry over to the
// following annotations; SUB and AUX belong to the annotation they follow.
struct Annotation
{
    qint64 time = 0; // sample number
    int type = 0;
    int subtype = 0;
    int channel = 0;
    int number = 0;
    QByteArray aux;
};

// Reads an annotation file (16-bit little-endian words: type in the top 6
// bits, time step in the low 10; the SKIP, NUM, SUB, CHN and AUX
// pseudo-types). False with a reason when the bytes end inside an entry.
bool readAnnotations(const QByteArray& bytes, std::vector<Annotation>& annotations, QString& error);

// The beat types of annotation files (normal, bundle branch blocks, premature
// and escape beats, paced, fusion, unclassified).
bool isBeat(int type);

// A recording in the analysis library's lead slots (0 I ... 11 V6), in
// microvolts; slots the record has no signal for are zero. Signal names map
// case-insensitively: i, ii (and mlii), iii, avr, avl, avf, v1-v6.
struct LibraryLeads
{
    int rate = 0;
    int samples = 0;
    std::array<bool, 12> present {};
    std::vector<std::vector<int>> leads; // 12 leads of `samples` values
    std::vector<const int*> pointers() const;
};

// Loads the record whose header is at headerPath (its data files beside it),
// at most maxSamples samples per lead (all when negative).
bool loadLibraryLeads(const QString& headerPath, LibraryLeads& leads, QString& error, qint64 maxSamples = -1);

} // namespace wfdbtest
