#pragma once

#include "model/ecgenumerations.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <vector>

class ECGDocument;
class RecordedSampleArray;

// Writes a record as the two files of a WFDB (MIT-BIH) record: the header
// text and a format-16 signal file. The record's leads are written as they
// are stored, unscaled, in the order of its lead system; leads without a WFDB
// description (S4, respiration) are left out of both files. WFDB reads
// -32768 as "no sample", so values are kept within -32767..32767 (a stored
// -32768 is written as -32767, an inverted -32768 as 32767), in the signal
// file and in the header's first values and checksums alike.
class MITBIHFileExporter : public QObject
{
    Q_OBJECT

public:
    explicit MITBIHFileExporter(QObject* parent = nullptr);

    // Record line, then one line per exported lead, CR LF line ends.
    QByteArray headerContents(
        const ECGDocument& document, const QString& recordName, const QString& dataFileName) const;
    // Every sampling instant, every exported lead, int16 little-endian.
    QByteArray dataContents(const ECGDocument& document) const;

    // The sum of the values' low 16 bits, wrapped to 16 bits.
    static short CalculateECGLeadChecksum(std::vector<int> values);
    // The checksum of every channel of the array but respiration.
    QMap<ECGChannelNames, short> CalculateECGLeadChecksum(const RecordedSampleArray& samples) const;

    // The WFDB description of a channel, empty when it is not exported.
    QString description(ECGChannelNames channel) const;

private:
    QMap<ECGChannelNames, QString> m_descriptions;
};
