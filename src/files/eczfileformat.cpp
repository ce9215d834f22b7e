/*
 * Unpacks a memory file whose head is stored plain, so that the inherited reader finds head,
 * samples and trailing block in their usual places.
 */
#include "files/eczfileformat.h"

#include "files/ecgdeltadecoder.h"
#include "files/translatedlzwdecompressor.h"

#include <QDebug>
#include <QFileInfo>

ECZFileFormat::ECZFileFormat(QObject* parent)
    : ECLegacyFileFormat(parent)
{ }

bool ECZFileFormat::supports(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("ecz");
}

QString ECZFileFormat::supportedSchemeName()
{
    return tr("Файлы Паск (*.ecz)");
}

QByteArray ECZFileFormat::DecompressFile(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(HeadSize);
    const bool trailing
        = bytes.size() > HeaderSize && (static_cast<quint8>(bytes[HeaderSize]) & 0x1);

    QByteArray packed;
    if (bytes.size() > HeadSize) {
        // The trailing block is not part of the code stream: with it, a 20000-byte file holds
        // 20000 - 512 - 10844 = 8644 packed bytes.
        const qint64 length
            = qint64(bytes.size()) - head.size() - (trailing ? TrailingMeasurementsSize : 0);
        packed = bytes.mid(HeadSize, length < 0 ? -1 : static_cast<int>(length));
    }
    QByteArray decoded = TranslatedLZWDecompressor(&packed, DictionarySize).decompress();
    packed.clear();

    QByteArray output = head;
    {
        // The inner scope closes the stream on output before bytes are appended to it directly.
        QDataStream in(decoded);
        QDataStream out(&output, QIODevice::WriteOnly | QIODevice::Append);
        ECGDeltaDecoder::DecodeStream(in, out);
    }
    decoded.clear();
    // The copied head still carries the flag, so for version 2 the inherited reader cuts these
    // bytes off again.
    if (trailing)
        output += bytes.right(TrailingMeasurementsSize);

    qDebug().nospace() << "ECZFileFormat::DecompressFile: decompressed: " << output.size();
    return output;
}
