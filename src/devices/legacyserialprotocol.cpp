/*
 * Builds and takes apart the bytes exchanged with the serial devices, in functions that keep no
 * state between calls. The transfer functions fit together over one growing buffer:
 * checkTransferHeader judges the first block and yields the file size, isTransferComplete tells
 * from that size when enough has arrived, and fileFromTransfer cuts the file out. Short input is
 * reported as a status or an empty result.
 */
#include "devices/legacyserialprotocol.h"

#include <QSerialPort>

namespace LegacySerialProtocol {

QByteArray namePacket(quint8 command, const QString& fileName)
{
    QByteArray packet;
    packet.append(static_cast<char>(command));
    packet.append(fileName.toUtf8());
    packet.append(static_cast<char>(Separator));
    return packet;
}

qint32 announcedFileSize(const QByteArray& held)
{
    if (held.size() < 8)
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(held.constData());
    // Lowest byte first: 0x10 0x27 0x00 0x00 gives 10000. A top byte of 0x80 or more turns
    // negative in the cast, which checkTransferHeader then refuses as BadSize.
    const quint32 value = quint32(p[4]) | (quint32(p[5]) << 8) | (quint32(p[6]) << 16)
        | (quint32(p[7]) << 24);
    return static_cast<qint32>(value);
}

HeaderCheck checkTransferHeader(const QByteArray& held, qint64* fileSize)
{
    if (held.size() < BlockSize)
        return HeaderCheck::NeedMore;
    for (int i : { 0, 1, 2, 3, 8, 9, 10, 11 }) {
        if (static_cast<quint8>(held.at(i)) != Separator)
            return HeaderCheck::BadHeader;
    }
    const qint64 size = announcedFileSize(held);
    // Written before the range check, so the caller also gets the refused size on BadSize; on
    // NeedMore and BadHeader the target stays untouched.
    if (fileSize != nullptr)
        *fileSize = size;
    if (size < 0 || size > MaxFileSize)
        return HeaderCheck::BadSize;
    return HeaderCheck::Valid;
}

bool isTransferComplete(qint64 held, qint64 fileSize)
{
    return held > fileSize + TransferHeaderSize - 1;
}

qint64 transferLength(qint64 fileSize)
{
    const qint64 needed = qMax<qint64>(fileSize, 0) + TransferHeaderSize;
    // Rounds up to whole blocks: a file of 2988 bytes needs 3000, one block, which the minimum
    // raises to two, so 6000; 5989 bytes need 6001, so 9000.
    const qint64 blocks = qMax<qint64>((needed + BlockSize - 1) / BlockSize, 2);
    return blocks * BlockSize;
}

QByteArray fileFromTransfer(const QByteArray& held, qint64 fileSize)
{
    if (fileSize < 0 || fileSize > MaxFileSize || held.size() < TransferHeaderSize + fileSize)
        return QByteArray();
    return held.mid(TransferHeaderSize, static_cast<int>(fileSize));
}

QString serialText(const QByteArray& reply)
{
    return QString::fromUtf8(reply.mid(1, SerialReplySize - 1));
}

FileListSplit splitFileList(const QByteArray& block)
{
    FileListSplit result;
    if (block.size() < BlockSize)
        return result;
    int offset = 0;
    while (true) {
        if (offset >= block.size() || block.at(offset) == '\0') {
            result.status = FileListSplit::Status::Complete;
            return result;
        }
        // Both searches start at the entry's offset, so a ">" ahead of the "<" makes the
        // difference negative and the entry Malformed.
        const int open = block.indexOf('<', offset);
        const int close = block.indexOf('>', offset);
        // At least the leading and the trailing byte stand between them.
        if (open < 0 || close < 0 || close - open < 3) {
            result.status = FileListSplit::Status::Malformed;
            result.openPosition = open < 0 ? -1 : open - offset;
            result.closePosition = close < 0 ? -1 : close - offset;
            return result;
        }
        // In "<1ab2>" the brackets are at 0 and 5, so two bytes from position 2 are taken: "ab".
        // The shortest entry accepted, "<12>", gives an empty name.
        result.names.append(QString::fromUtf8(block.constData() + open + 2, close - open - 3));
        offset = close + 1;
    }
}

bool hasLineSpeed(const QSerialPort& port, int baud)
{
    return port.baudRate(QSerialPort::Input) == baud && port.baudRate(QSerialPort::Output) == baud;
}

} // namespace LegacySerialProtocol
