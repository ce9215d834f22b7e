/*
 * Turns a record into the header text and the 16-bit signal bytes of a WFDB record. Both outputs
 * take their leads from exportedLeads(), which keeps the header lines in the same order as the
 * values within each sampling instant. Both also pass the values through wfdbSample(), so the
 * header's first values and checksums describe the bytes in the signal file. The two are built by
 * separate calls and must be given the same document to match.
 */
#include "files/mitbihfileexporter.h"

#include "model/ecgdocument.h"
#include "model/recordedsamplearray.h"

#include <QDebug>
#include <QList>
#include <QTextStream>
#include <QtEndian>

#include <limits>

namespace {

// WFDB reserves -32768 in format 16 for "no sample" (its tools print "-"
// there), so a valid -32768 is written as -32767; an inverted lead whose raw
// value is -32768 saturates at 32767 instead of wrapping to -32768.
qint16 wfdbSample(int value)
{
    return static_cast<qint16>(qBound(-32767, value, 32767));
}

// A lead is read from a sample through its raw channel: an ECG value (1 to 12)
// with the lead's sign. A lead without a raw channel reads 0, and so does a
// custom lead such as S1 whose raw channel no sample holds.
struct ExportedLead
{
    ECGChannelNames lead = ECGChannelNames::None;
    ECGChannelNames raw = ECGChannelNames::None;
    int sign = 0;

    // Guards the sample lookup in valueOf(): a raw channel outside 1 to 12 is never used as an
    // index.
    bool readable() const
    {
        const int value = static_cast<int>(raw);
        return value >= 1 && value <= 12;
    }

    int valueOf(const RecordedSample& sample) const
    {
        // The product is an int, so an inverted -32768 arrives at wfdbSample() as 32768 and is
        // bounded there instead of wrapping here.
        return readable() ? sign * sample.ecgSample[raw] : 0;
    }
};

QList<ExportedLead> exportedLeads(
    const MITBIHFileExporter& exporter, const LeadSystemConversion& conversion)
{
    QList<ExportedLead> leads;
    for (const ECGChannelNames channel : conversion.channelTypes()) {
        // An empty description is what leaves a lead out, so the table in the constructor decides
        // which leads are exported.
        if (exporter.description(channel).isEmpty())
            continue;
        const LeadSystemConversion::LeadConversion entry
            = conversion.GetConversionFromSystem(channel);
        leads.append(ExportedLead { channel, entry.rawChannel, entry.sign });
    }
    return leads;
}

} // namespace

MITBIHFileExporter::MITBIHFileExporter(QObject* parent)
    : QObject(parent)
{
    // A channel added here appears in both files, and one without an entry, such as S4, in
    // neither.
    m_descriptions = {
        { ECGChannelNames::I, QStringLiteral("MLI") },
        { ECGChannelNames::II, QStringLiteral("MLII") },
        { ECGChannelNames::III, QStringLiteral("MLIII") },
        { ECGChannelNames::aVR, QStringLiteral("aVR") },
        { ECGChannelNames::aVL, QStringLiteral("aVL") },
        { ECGChannelNames::aVF, QStringLiteral("aVF") },
        { ECGChannelNames::V1, QStringLiteral("V1") },
        { ECGChannelNames::V2, QStringLiteral("V2") },
        { ECGChannelNames::V3, QStringLiteral("V3") },
        { ECGChannelNames::V4, QStringLiteral("V4") },
        { ECGChannelNames::V5, QStringLiteral("V5") },
        { ECGChannelNames::V6, QStringLiteral("V6") },
        { ECGChannelNames::invAVR, QStringLiteral("invAVR") },
        { ECGChannelNames::S1, QStringLiteral("S1") },
        { ECGChannelNames::S2, QStringLiteral("S2") },
        { ECGChannelNames::S3, QStringLiteral("S3") },
        { ECGChannelNames::Ant, QStringLiteral("Ant") },
        { ECGChannelNames::Dor, QStringLiteral("Dor") },
        { ECGChannelNames::Inf, QStringLiteral("Inf") },
    };
}

QString MITBIHFileExporter::description(ECGChannelNames channel) const
{
    // QMap::value() gives an empty string for a channel that has no entry.
    return m_descriptions.value(channel);
}

QByteArray MITBIHFileExporter::headerContents(
    const ECGDocument& document, const QString& recordName, const QString& dataFileName) const
{
    const RecordedSampleArray samples = document.sampleArray();
    const QList<ExportedLead> leads = exportedLeads(*this, samples.leadSystem());
    const int count = samples.numECGSamples();

    QByteArray text;
    QTextStream out(&text, QIODevice::WriteOnly);
    out << recordName << ' ' << leads.size() << ' ' << samples.samplingFrequency() << ' ' << count
        << "\r\n";

    for (const ExportedLead& lead : leads) {
        // A lead that cannot be read still gets one 0 per sampling instant, because dataContents()
        // writes zeros for it too and the checksum must match them.
        std::vector<int> values;
        if (lead.readable())
            values = samples.ReadLSChannel(lead.lead);
        else
            values.assign(static_cast<std::size_t>(qMax(count, 0)), 0);
        // The first value and the checksum of the values as the signal file
        // holds them; 0 stands in for the first value when there are no
        // samples.
        for (int& value : values)
            value = wfdbSample(value);
        const int first = values.empty() ? 0 : values.front();
        out << dataFileName << " 16 1000 16 0 " << first << ' '
            << CalculateECGLeadChecksum(std::move(values)) << " 0 " << description(lead.lead)
            << "\r\n";
    }
    // The stream buffers its text, so without the flush the end of the header could be missing
    // from the returned array.
    out.flush();
    return text;
}

QByteArray MITBIHFileExporter::dataContents(const ECGDocument& document) const
{
    // The local array keeps the samples referred to below alive until the loop is done.
    const RecordedSampleArray array = document.sampleArray();
    const QList<ExportedLead> leads = exportedLeads(*this, array.leadSystem());
    const QVector<RecordedSample>& samples = array.samples();

    // The first factor is widened so that the whole product is computed in 64 bits; two bytes per
    // value and 12 leads make 24 bytes per instant.
    const qint64 size = qint64(samples.size()) * leads.size() * 2;
    if (size > std::numeric_limits<int>::max() - 64) {
        qDebug() << "MITBIHFileExporter::dataContents: signal file of" << size
                 << "bytes is too large, nothing written";
        // A record without samples or without exported leads gives an empty array as well, so the
        // result alone does not tell the cases apart.
        return QByteArray();
    }

    // The bytes may start uninitialised because the loops write each of them: samples times leads
    // times two, with out moving on by two per value.
    QByteArray data(static_cast<int>(size), Qt::Uninitialized);
    char* out = data.data();
    for (const RecordedSample& sample : samples) {
        for (const ExportedLead& lead : leads) {
            qToLittleEndian<qint16>(wfdbSample(lead.valueOf(sample)), out);
            out += 2;
        }
    }
    return data;
}

// The unsigned sum wraps modulo 65536 and is then seen as signed: 32767 + 1 gives -32768, and
// 32767 + 32767 + 2 gives 0.
short MITBIHFileExporter::CalculateECGLeadChecksum(std::vector<int> values)
{
    quint16 sum = 0;
    for (const int value : values)
        sum = static_cast<quint16>(sum + static_cast<quint16>(value));
    return static_cast<short>(sum);
}

// Unlike the header, this sums the values as ReadLSChannel() returns them, without wfdbSample(),
// and includes channels that have no description. A stored -32768 therefore gives a different
// checksum here than in the header.
QMap<ECGChannelNames, short> MITBIHFileExporter::CalculateECGLeadChecksum(
    const RecordedSampleArray& samples) const
{
    QMap<ECGChannelNames, short> checksums;
    const LeadSystemConversion conversion = samples.leadSystem();
    for (const ECGChannelNames channel : samples.availableChannels()) {
        if (channel == ECGChannelNames::Resp)
            continue;
        // The sign of 1 has no effect, since this entry is only asked whether its raw channel is
        // readable.
        const ExportedLead lead { channel, conversion.GetConversionFromSystem(channel).rawChannel,
            1 };
        if (lead.readable() || lead.raw == ECGChannelNames::None)
            checksums.insert(channel, CalculateECGLeadChecksum(samples.ReadLSChannel(channel)));
        else
            checksums.insert(channel, 0);
    }
    return checksums;
}
