/*
 * Unpacks a memory file into the layout of the old record file, which the inherited reader then
 * parses as usual.
 */
#include "files/ecxfileformat.h"

#include "files/ecgdeltadecoder.h"
#include "files/translatedlzwdecompressor.h"

#include <QDebug>
#include <QFileInfo>

ECXFileFormat::ECXFileFormat(QObject* parent)
    : ECLegacyFileFormat(parent)
{ }

bool ECXFileFormat::supports(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("ecx");
}

QString ECXFileFormat::supportedSchemeName()
{
    return tr("Файлы Зелк (*.ecx)");
}

QByteArray ECXFileFormat::DecompressFile(const QByteArray& bytes)
{
    constexpr int CompressedHeadPart = HeadSize - HeaderSize; // 458

    QByteArray packed = bytes.mid(HeaderSize);
    const QByteArray decoded = TranslatedLZWDecompressor(&packed, DictionarySize).decompress();
    packed.clear();

    QByteArray output = bytes.left(HeaderSize);
    // The 54 header bytes and these 458 make up the 512-byte head, behind which the inherited
    // reader expects the samples.
    output += decoded.left(CompressedHeadPart);

    const QByteArray differences = decoded.mid(CompressedHeadPart);
    QDataStream in(differences);
    // Append makes the samples follow the head; without it they would be written over it.
    QDataStream out(&output, QIODevice::WriteOnly | QIODevice::Append);
    ECGDeltaDecoder::DecodeStream(in, out);

    qDebug().nospace() << "ECXFileFormat::DecompressFile: decompressed: " << output.size();
    return output;
}
